#include "about_dialog.h"

#include "app_info.h"
#include "help_actions.h"
#include "hints.h"
#include "link_label.h"

#include <QApplication>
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

QPixmap applicationIcon(const QWidget* parent) {
    QIcon icon = parent ? parent->window()->windowIcon() : QIcon();
    if (icon.isNull()) icon = QApplication::windowIcon();
    return icon.isNull() ? drawnIcon() : icon.pixmap(kIconSize, kIconSize);
}

QLabel* caption(const char* text) {
    return new QLabel(QString::fromUtf8(text));
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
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

    auto* version = new QLabel(app_info::versionText());
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* author = new QLabel(QString::fromUtf8(app_info::kAuthor));
    author->setObjectName(QStringLiteral("aboutAuthor"));

    m_homePage = new LinkLabel(QString::fromUtf8(app_info::kHomePage));
    m_homePage->setObjectName(QStringLiteral("aboutHomePage"));
    setHint(m_homePage, m_homePage->text());
    connect(m_homePage, &LinkLabel::clicked, this, [] { openHomePage(); });

    m_mail = new LinkLabel(QString::fromUtf8(app_info::kMail));
    m_mail->setObjectName(QStringLiteral("aboutMail"));
    setHint(m_mail, m_mail->text());
    connect(m_mail, &LinkLabel::clicked, this, [] { writeToAuthor(); });

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->addWidget(caption("Версия:"), 0, 0);
    facts->addWidget(version, 0, 1);
    facts->addWidget(caption("Автор:"), 1, 0);
    facts->addWidget(author, 1, 1);
    facts->addWidget(caption("Home Page:"), 2, 0);
    facts->addWidget(m_homePage, 2, 1);
    facts->addWidget(caption("E-Mail:"), 3, 0);
    facts->addWidget(m_mail, 3, 1);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addSpacing(8);
    text->addLayout(facts);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text);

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
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool AboutDialog::onBackground(const QPoint& pos) const {
    return rect().contains(pos) && !childAt(pos);
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    m_backgroundPressed = event->button() == Qt::LeftButton && onBackground(pos);
    QDialog::mousePressEvent(event);
}

void AboutDialog::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        event->button() == Qt::LeftButton && m_backgroundPressed && onBackground(event->position().toPoint());
    m_backgroundPressed = false;
    QDialog::mouseReleaseEvent(event);
    if (click) openHomePage();
}

} // namespace vdx
