/*
 * Builds the options page for Vardex filter sets: a read-only grid and a navigator over
 * context.filters, a name edit, and two group boxes of the same shape (packet logs and HTTP host
 * logs), each with a path field and a mask field of the current filter record. Each group's folder
 * button calls chooseFolder with that group's path field. Each group's mask edit calls maskTyped,
 * which sets that group's hint to the example file name for the typed text. showExamples builds
 * the same hints from the current record of a given table. The import command stores any pending
 * edit, then reads a configuration file into the workspace's filter table and may update the LAT
 * setting.
 */
#include "vardex_page.h"

#include "config/filter_sets.h"
#include "config/settings.h"
#include "field_edit.h"
#include "hints.h"
#include "ingest/file_template.h"
#include "models/editable_table_model.h"
#include "options_context.h"
#include "platform/service_registry.h"
#include "prompts.h"
#include "record_grid.h"
#include "session/workspace.h"
#include "table_editor.h"
#include "table_navigator.h"
#include "tables/datetime.h"
#include "tables/schemas.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdx {
namespace {

const QString kFolderText = QStringLiteral("Выберите папку с Log-файлами Vardex");

// Formats the file name that the folder and mask would produce at the current local time; this
// text is the example shown in the group hints.
QString example(const std::string& folder, const std::string& mask) {
    return QString::fromStdString(exampleFileName(folder, mask, localNow()));
}

} // namespace

VardexPage::VardexPage(OptionsContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_lookup(findServiceConfiguration) {
    setObjectName(QStringLiteral("pageVardex"));
    auto* title = new QLabel(QStringLiteral("Набор протоколируемых фильтров Vardex"), this);

    // The grid shows only the Name field of each filter set. The other fields are edited through
    // the FieldEdits below.
    m_model = new EditableTableModel(context.filters, {FilterField::Name}, this);
    m_grid = new RecordGrid(*m_model, context.prompts, this);
    m_grid->setObjectName(QStringLiteral("vardexFilterGrid"));
    // The grid is read-only; the name is edited in dbeName, which is bound to the same Name field.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_navigator = new TableNavigator(context.filters, context.prompts, TableNavigator::All,
                                     QStringLiteral("vardexNavigator"), this);
    sbFImp = new QPushButton(QStringLiteral("Импорт"), this);
    sbFImp->setObjectName(QStringLiteral("sbFImp"));
    sbFImp->setAutoDefault(false);
    setHint(sbFImp, QStringLiteral("Импорт фильтров"));
    connect(sbFImp, &QPushButton::clicked, this, &VardexPage::importConfiguration);

    dbeName = new FieldEdit(context.filters, FilterField::Name, this);
    dbeName->setObjectName(QStringLiteral("dbeName"));

    // Builds one group box with a path row (edit plus folder button) and a mask row whose edit
    // spans two columns. path, button and mask are out-parameters, so each call fills the page's
    // own member pointers. Both edits are bound to context.filters on the given field numbers.
    const auto group = [this](const char* name, const QString& caption, FieldEdit*& path,
                              QToolButton*& button, FieldEdit*& mask, int pathField, int maskField,
                              const char* pathName, const char* buttonName, const char* maskName) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        path = new FieldEdit(m_ctx.filters, pathField, box);
        path->setObjectName(QString::fromLatin1(pathName));
        button = new QToolButton(box);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setText(QStringLiteral("..."));
        mask = new FieldEdit(m_ctx.filters, maskField, box);
        mask->setObjectName(QString::fromLatin1(maskName));
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(3);
        grid->addWidget(new QLabel(QStringLiteral("Путь"), box), 0, 0);
        grid->addWidget(path, 0, 1);
        grid->addWidget(button, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Маска"), box), 1, 0);
        grid->addWidget(mask, 1, 1, 1, 2);
        // pathField is captured by value, so each button opens the chooser for its own group's
        // path field.
        connect(button, &QToolButton::clicked, this, [this, pathField] { chooseFolder(pathField); });
        // The new edits are copied into plain pointers and captured by value, so the handler
        // always uses this group's own path and mask.
        FieldEdit* p = path;
        FieldEdit* m = mask;
        // textEdited fires only on user typing and not on programmatic setText, so the hint is
        // refreshed only for the user's keystrokes.
        connect(mask, &QLineEdit::textEdited, this, [this, box, p, m] { maskTyped(box, p, m); });
        return box;
    };
    gbPP = group("gbPP", QStringLiteral("Протоколирование пакетов"), dbePath, deLocPath, dbeMask,
                 FilterField::Path, FilterField::Mask, "dbePath", "deLocPath", "dbeMask");
    gbPH = group("gbPH", QStringLiteral("Протоколирование хостов HTTP"), dbeHostPath, deHostPath, dbeHostMask,
                 FilterField::HostPath, FilterField::HostMask, "dbeHostPath", "deHostPath", "dbeHostMask");

    auto* commands = new QHBoxLayout;
    commands->addWidget(m_navigator);
    commands->addStretch(1);
    commands->addWidget(sbFImp);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Название"), this));
    nameRow->addWidget(dbeName, 1);

    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(m_grid, 1);
    column->addLayout(commands);
    column->addLayout(nameRow);
    column->addWidget(gbPP);
    column->addWidget(gbPH);
    // The first hints are taken from the workspace's filter table, ws.mFilter.
    showExamples(context.ws.mFilter);
}

void VardexPage::showExamples(const RecordTable& filters) {
    // With no current record both texts are empty, so the example is built from an empty folder
    // and an empty mask.
    const auto text = [&](int f) { return filters.hasCurrent() ? filters.asText(f) : std::string(); };
    setHint(gbPP, QStringLiteral("Пример: ") + example(text(FilterField::Path), text(FilterField::Mask)));
    setHint(gbPH,
            QStringLiteral("Пример: ") + example(text(FilterField::HostPath), text(FilterField::HostMask)));
}

void VardexPage::maskTyped(QGroupBox* group, FieldEdit* path, FieldEdit* mask) {
    // Reads the edits' live text rather than the stored fields, so the hint follows input that is
    // not yet stored. This hint is the bare example without the "Пример: " prefix.
    setHint(group, example(path->text().toStdString(), mask->text().toStdString()));
}

void VardexPage::chooseFolder(int field) {
    // The chooser opens at the field's current value from ws.mFilter, converted to native path
    // form.
    const QString start = QString::fromStdString(nativePath(m_ctx.ws.mFilter.asText(field)));
    const QString folder = m_ctx.prompts.chooseFolder(this, kFolderText, start);
    // An empty result means the dialog was cancelled, and nothing changes.
    if (folder.isEmpty()) return;
    // The chosen folder is written into context.filters on the same field. setField returns an
    // error text on failure, and that text is shown.
    if (auto failure = m_ctx.filters.setField(field, Cell::text(folder.toStdString())))
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
}

void VardexPage::importConfiguration() {
    QString file;
    // When a lookup is set and finds a file, the user is asked to confirm it. If there is no
    // lookup, no file is found, or the user refuses, the file chooser is shown instead.
    if (const std::optional<std::string> found = m_lookup ? m_lookup() : std::nullopt) {
        const QString path = QString::fromStdString(*found);
        if (m_ctx.prompts.ask(this, QStringLiteral("Информация!"),
                              QStringLiteral("Найден файл конфигурации Vardex!\r") + path +
                                  QStringLiteral("\rИмпортировать данные?")))
            file = path;
    }
    if (file.isEmpty())
        file = m_ctx.prompts.chooseFile(this, QStringLiteral("Список файлов"),
                                        QStringLiteral("Файлы конфигурации Vardex (*.vdf);;Все файлы (*)"));
    // Cancelling the chooser leaves the filter table and settings untouched.
    if (file.isEmpty()) return;
    // A pending edit is stored first, as any move to another row would.
    if (auto failure = m_ctx.filters.store()) {
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
        return;
    }
    // The import works on a copy of LAT. The setting is written back, and localRangeImported is
    // emitted, only when the result reports the range was set.
    std::string lat = m_ctx.settings.LAT;
    const ImportResult result = importServiceConfiguration(file.toStdString(), m_ctx.ws.mFilter, lat);
    if (result.latSet) {
        m_ctx.settings.LAT = lat;
        emit localRangeImported();
    }
    // latSet and ok are checked separately, so an error is still shown after an import that did
    // set the range.
    if (!result.ok())
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(result.error));
}

} // namespace vdx
