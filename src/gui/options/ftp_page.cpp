/*
 * Builds the FTP options page. Four line edits write the host, port, user and password into the
 * shared settings, and load fills them from the settings. A one-column grid, a path FieldEdit and
 * a TableNavigator all work on the filters table through context.filters. The settings edits write
 * only on textEdited, and not while load is running.
 */
#include "ftp_page.h"

#include "config/settings.h"
#include "field_edit.h"
#include "models/editable_table_model.h"
#include "options_context.h"
#include "record_grid.h"
#include "table_editor.h"
#include "table_navigator.h"
#include "tables/schemas.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vdx {

FtpPage::FtpPage(OptionsContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    setObjectName(QStringLiteral("pageFtp"));
    // Each edit is bound to a Settings string member through a member pointer, and only user
    // typing writes to it.
    const auto edit = [this](const char* name, std::string Settings::*setting) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        connect(e, &QLineEdit::textEdited, this, [this, setting](const QString& text) {
            if (!m_loading) m_ctx.settings.*setting = text.toStdString();
        });
        return e;
    };
    eHost = edit("eHost", &Settings::FTPHost);
    ePort = edit("ePort", &Settings::FTPPort);
    // This text shows until load replaces it, and it is not written to the settings because
    // setText does not emit textEdited.
    ePort->setText(QStringLiteral("21"));
    eUser = edit("eUser", &Settings::FTPUser);
    ePass = edit("ePass", &Settings::FTPPass);
    ePass->setEchoMode(QLineEdit::Password);

    auto* access = new QFormLayout;
    access->addRow(QStringLiteral("Имя хоста"), eHost);
    access->addRow(QStringLiteral("Порт"), ePort);
    access->addRow(QStringLiteral("Имя (Логин)"), eUser);
    access->addRow(QStringLiteral("Пароль"), ePass);

    // The grid shows only the filter name and registers no editable field; NoEditTriggers also
    // keeps cell editors from opening.
    m_model = new EditableTableModel(context.filters, {FilterField::Name}, this);
    m_grid = new RecordGrid(*m_model, context.prompts, this);
    m_grid->setObjectName(QStringLiteral("ftpFilterGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* remote = new QGroupBox(QStringLiteral("Удаленный каталог"), this);
    // Edits the rPath field of the filters table's current row, so it follows whichever row is
    // current.
    dberPath = new FieldEdit(context.filters, FilterField::rPath, remote);
    dberPath->setObjectName(QStringLiteral("dberPath"));
    auto* remoteRow = new QHBoxLayout(remote);
    remoteRow->addWidget(new QLabel(QStringLiteral("Путь"), remote));
    remoteRow->addWidget(dberPath, 1);
    auto* navigator =
        new TableNavigator(context.filters, context.prompts, TableNavigator::Store | TableNavigator::Cancel,
                           QStringLiteral("ftpNavigator"), this);

    auto* column = new QVBoxLayout(this);
    column->addLayout(access);
    column->addWidget(new QLabel(QStringLiteral("Набор протоколируемых фильтров Vardex"), this));
    column->addWidget(m_grid, 1);
    column->addWidget(remote);
    column->addWidget(navigator);
}

void FtpPage::load() {
    // Set around the setText calls out of caution, since setText does not emit textEdited anyway.
    m_loading = true;
    eHost->setText(QString::fromStdString(m_ctx.settings.FTPHost));
    ePort->setText(QString::fromStdString(m_ctx.settings.FTPPort));
    eUser->setText(QString::fromStdString(m_ctx.settings.FTPUser));
    ePass->setText(QString::fromStdString(m_ctx.settings.FTPPass));
    m_loading = false;
}

} // namespace vdx
