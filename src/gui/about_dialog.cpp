/*
 * Builds the about window from an AboutFacts value: ofThisBuild gathers the version, licence,
 * author, absolute native paths and the two addresses, and the constructor lays them out as
 * caption and value rows beside an icon. A link row exists only for a non-empty address, and its
 * label is kept for callers. A mouse press and release on the bare dialog background are paired to
 * open the home page, as the home-page link does.
 */
#include "about_dialog.h"

#include "app_info.h"
#include "config/app_paths.h"
#include "help_actions.h"
#include "hints.h"
#include "link_label.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vdx {

namespace {

constexpr int kIconSize = 48;

// Without an application icon: three bars of a traffic chart on a light tile.
QPixmap drawnIcon() {
    // Draws on a transparent 48-pixel square: a rounded tile inset by one pixel, then three
    // 8-pixel bars at x 9, 20 and 31 standing 8 pixels above the bottom, so the last bar ends at
    // 39 and leaves the same 9-pixel margin as the first.
    QPixmap pix(kIconSize, kIconSize);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(230, 236, 250));
    p.drawRoundedRect(QRectF(1, 1, kIconSize - 2, kIconSize - 2), 6, 6);
    p.setPen(Qt::NoPen);
    const struct {
        int height;
        QColor colour;
    } bars[] = {{18, QColor(0x80, 0x00, 0x80)}, {30, QColor(0x80, 0x00, 0x00)}, {24, QColor(0, 0, 128)}};
    int x = 9;
    for (const auto& b : bars) {
        p.setBrush(b.colour);
        p.drawRect(x, kIconSize - 8 - b.height, 8, b.height);
        x += 11;
    }
    return pix;
}

// Prefers the parent window's icon, then the application's icon, and draws one only when both are
// null.
QPixmap applicationIcon(const QWidget* parent) {
    QIcon icon = parent ? parent->window()->windowIcon() : QIcon();
    if (icon.isNull()) icon = QApplication::windowIcon();
    return icon.isNull() ? drawnIcon() : icon.pixmap(kIconSize, kIconSize);
}

} // namespace

AboutFacts AboutFacts::ofThisBuild(const AppPaths& paths) {
    AboutFacts facts;
    facts.version = app_info::versionText();
    facts.licence = QString::fromUtf8(app_info::kLicence);
    facts.author = QString::fromUtf8(app_info::kAuthor);
    // QFileInfo resolves a relative path against the current directory, and the result is shown
    // with the platform's separators.
    facts.dataFolder =
        QDir::toNativeSeparators(QFileInfo(QString::fromStdString(paths.dataDir)).absoluteFilePath());
    facts.settingsFile =
        QDir::toNativeSeparators(QFileInfo(QString::fromStdString(paths.iniFile)).absoluteFilePath());
    facts.homePage = homePageUrl();
    facts.mail = mailUrl();
    return facts;
}

AboutDialog::AboutDialog(const AboutFacts& facts, QWidget* parent) : QDialog(parent), m_facts(facts) {
    setWindowTitle(QStringLiteral("О программе..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(applicationIcon(parent));

    auto* title = new QLabel(QString::fromUtf8(app_info::kDisplayName));
    title->setObjectName(QStringLiteral("aboutTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    title->setPalette(titlePalette);

    auto* factGrid = new QGridLayout;
    factGrid->setHorizontalSpacing(12);
    int row = 0;
    // row is captured by reference, so rows appear in call order and the link rows below follow
    // the five text rows.
    const auto fact = [&](const char* caption, QWidget* value) {
        factGrid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0, Qt::AlignTop);
        factGrid->addWidget(value, row, 1);
        ++row;
    };
    // Paths can be copied from the window.
    const auto text = [](const QString& value, const char* name) {
        auto* label = new QLabel(value);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    fact("Версия:", text(facts.version, "aboutVersion"));
    fact("Лицензия:", text(facts.licence, "aboutLicence"));
    fact("Автор:", text(facts.author, "aboutAuthor"));
    fact("Данные:", text(facts.dataFolder, "aboutDataFolder"));
    fact("Настройки:", text(facts.settingsFile, "aboutSettingsFile"));
    // An address shows as a link that opens it; a build that names none shows no row for it.
    const auto link = [&](const char* title, const QUrl& url, const QString& shown,
                          const char* name) -> LinkLabel* {
        if (url.isEmpty()) return nullptr;
        auto* label = new LinkLabel(shown);
        label->setObjectName(QString::fromLatin1(name));
        setHint(label, shown);
        connect(label, &LinkLabel::clicked, this, [this, url] { openAddress(this, url); });
        fact(title, label);
        return label;
    };
    // Null when the address is empty, which is what homePageLink() and mailLink() then report.
    m_homePage = link("Home Page:", facts.homePage, facts.homePage.toDisplayString(), "aboutHomePage");
    // The mail row shows only the URL's path, not the whole URL.
    m_mail = link("E-Mail:", facts.mail, facts.mail.path(), "aboutMail");

    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addSpacing(8);
    column->addLayout(factGrid);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(column);

    m_close = new QPushButton(QStringLiteral("Закрыть"));
    m_close->setObjectName(QStringLiteral("aboutClose"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Fixes the dialog at the size its layout asks for, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Background means inside the dialog with no child widget under the point; a label or button there
// does not count.
bool AboutDialog::onBackground(const QPoint& pos) const {
    return rect().contains(pos) && !childAt(pos);
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Only a left press on the background arms the click; any other press disarms it.
    m_backgroundPressed = event->button() == Qt::LeftButton && onBackground(pos);
    QDialog::mousePressEvent(event);
}

void AboutDialog::mouseReleaseEvent(QMouseEvent* event) {
    // The release must also be a left one on the background, so dragging off onto a child cancels
    // the click; the flag is cleared on every release, and the address opens after the base
    // handler has run.
    const bool click =
        event->button() == Qt::LeftButton && m_backgroundPressed && onBackground(event->position().toPoint());
    m_backgroundPressed = false;
    QDialog::mouseReleaseEvent(event);
    if (click) openAddress(this, m_facts.homePage);
}

} // namespace vdx
