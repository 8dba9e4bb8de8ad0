/*
 * Builds the "Общие" options page, whose controls write straight into the shared Settings as the
 * user changes them. Each check box is made by bindBox, which pairs it with an accessor returning
 * a reference to its bool setting. The pairs kept in m_boxes let load copy every such setting back
 * into its box. load sets m_loading around the copy so the change signals it raises are not
 * written back. The size-unit radio group needs no such guard, because idClicked fires only on a
 * user click.
 */
#include "general_page.h"

#include "config/settings.h"
#include "hints.h"
#include "options_context.h"
#include "session/display_hooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vdx {

GeneralPage::GeneralPage(OptionsContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    setObjectName(QStringLiteral("pageGeneral"));

    auto* gbStart = new QGroupBox(QStringLiteral("Установить при запуске"), this);
    gbStart->setObjectName(QStringLiteral("gbStart"));
    auto* rules = new QGroupBox(QStringLiteral("Правила"), gbStart);
    // Each accessor returns a reference into whatever Settings it is given, so one lambda serves
    // both to read the value in load and to write it on toggle.
    cbWinRul = bindBox("cbWinRul", QStringLiteral("Показать окно правил"),
                       [](Settings& s) -> bool& { return s.ShowRulez; });
    cbAutoRul = bindBox("cbAutoRul", QStringLiteral("Использовать правила"),
                        [](Settings& s) -> bool& { return s.AutoRulez; });
    cbOnlyRul = bindBox("cbOnlyRul", QStringLiteral("Показать только правила"),
                        [](Settings& s) -> bool& { return s.OnlyRulez; });
    cbMirror = bindBox("cbMirror", QStringLiteral("Зеркало Src=Dst"),
                       [](Settings& s) -> bool& { return s.MirrorRulez; });
    cbAbs = bindBox("cbAbs", QStringLiteral("Полное соответствие"),
                    [](Settings& s) -> bool& { return s.AbsRulez; });
    auto* rulesColumn = new QVBoxLayout(rules);
    rulesColumn->setSpacing(2);
    for (QCheckBox* box : {cbWinRul, cbAutoRul, cbOnlyRul, cbMirror, cbAbs})
        rulesColumn->addWidget(box);

    cbFTP =
        bindBox("cbFTP", QStringLiteral("FTP соединение"), [](Settings& s) -> bool& { return s.AutoFTP; });
    cbHints = bindBox("cbHints", QStringLiteral("Показывать Hints"),
                      [](Settings& s) -> bool& { return s.ShowHints; });
    cbSavePoz = bindBox("cbSavePoz", QStringLiteral("Сохранять позицию программы"),
                        [](Settings& s) -> bool& { return s.SavePoz; });
    // Hints switch at once, here as in the other windows.
    connect(cbHints, &QCheckBox::toggled, this, &GeneralPage::hintsChanged);

    sePozCnt = new QSpinBox(gbStart);
    sePozCnt->setObjectName(QStringLiteral("sePozCnt"));
    // The upper bound is the number of summary grid columns, so the day column can be put at any
    // position from the first to the last. A stored PozCountDay outside that range is clamped by
    // setValue in load, but because m_loading is set then, the clamped value is not written back
    // until the user changes it.
    sePozCnt->setRange(1, kSummaryGridColumns);
    // Only the arrows change it.
    if (auto* text = sePozCnt->findChild<QLineEdit*>()) text->setReadOnly(true);
    connect(sePozCnt, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_loading) m_ctx.settings.PozCountDay = v;
    });
    auto* pozRow = new QHBoxLayout;
    pozRow->addWidget(new QLabel(QStringLiteral("Позиция колонки [Дн.] "), gbStart));
    pozRow->addWidget(sePozCnt);
    pozRow->addStretch(1);

    auto* startColumn = new QVBoxLayout(gbStart);
    startColumn->setSpacing(2);
    startColumn->addWidget(rules);
    for (QCheckBox* box : {cbFTP, cbHints, cbSavePoz})
        startColumn->addWidget(box);
    startColumn->addLayout(pozRow);
    startColumn->addStretch(1);

    auto* sums = new QGroupBox(QStringLiteral("Суммы в"), this);
    sums->setObjectName(QStringLiteral("rgFS"));
    rgFS = new QButtonGroup(sums);
    auto* sumsColumn = new QVBoxLayout(sums);
    sumsColumn->setSpacing(2);
    int unit = 0;
    // The button ids follow the captions: 0 for bytes, 1 for kilobytes, 2 for megabytes. FormatSum
    // stores that id, and load checks the button with the same id.
    for (const char* caption : {"байтах", "кбайтах", "Мбайтах"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), sums);
        radio->setObjectName(QStringLiteral("rgFS%1").arg(unit));
        rgFS->addButton(radio, unit++);
        sumsColumn->addWidget(radio);
    }
    // No m_loading check is needed here because setChecked in load does not emit idClicked. The id
    // is kept as FormatSum and also turned into the display unit at once, so the grids can redraw
    // on sizeUnitChanged without waiting for the dialog to close.
    connect(rgFS, &QButtonGroup::idClicked, this, [this](int id) {
        m_ctx.settings.FormatSum = id;
        m_ctx.display.sizeUnit = sizeUnitFromIndex(id);
        emit sizeUnitChanged();
    });

    auto* gbCopyBuf = new QGroupBox(QStringLiteral("Копировать в буфер данные"), this);
    gbCopyBuf->setObjectName(QStringLiteral("gbCopyBuf"));
    cbSRC = bindBox("cbSRC", QStringLiteral("Источника"),
                    [](Settings& s) -> bool& { return s.CopyToBuffer.SRC; });
    cbDST = bindBox("cbDST", QStringLiteral("Назначения"),
                    [](Settings& s) -> bool& { return s.CopyToBuffer.DST; });
    cbTotal = bindBox("cbTotal", QStringLiteral("Итоговые"),
                      [](Settings& s) -> bool& { return s.CopyToBuffer.Total; });
    cbOnlySel = bindBox("cbOnlySel", QStringLiteral("Только выделенные"),
                        [](Settings& s) -> bool& { return s.CopyToBuffer.OnlySel; });
    cbFormat = bindBox("cbFormat", QStringLiteral("Формат как на экране"),
                       [](Settings& s) -> bool& { return s.CopyToBuffer.Format; });
    auto* copyColumn = new QVBoxLayout(gbCopyBuf);
    copyColumn->setSpacing(2);
    for (QCheckBox* box : {cbSRC, cbDST, cbTotal, cbOnlySel, cbFormat})
        copyColumn->addWidget(box);

    auto* gbCPUsege = new QGroupBox(QStringLiteral("Загрузка процессора"), this);
    gbCPUsege->setObjectName(QStringLiteral("gbCPUsege"));
    tbCPUsege = new QSlider(Qt::Horizontal, gbCPUsege);
    tbCPUsege->setObjectName(QStringLiteral("tbCPUsege"));
    // The eleven positions 0 to 10 are stored as CPUsage unchanged; with a page step of 5, PageUp
    // from 2 lands on 7.
    tbCPUsege->setRange(0, 10);
    tbCPUsege->setPageStep(5);
    tbCPUsege->setTickPosition(QSlider::TicksBelow);
    setHint(tbCPUsege, QStringLiteral("min <---> max"));
    connect(tbCPUsege, &QSlider::valueChanged, this, [this](int v) {
        if (!m_loading) m_ctx.settings.CPUsage = v;
    });
    auto* cpuColumn = new QVBoxLayout(gbCPUsege);
    cpuColumn->addWidget(tbCPUsege);

    auto* right = new QVBoxLayout;
    right->addWidget(sums);
    right->addWidget(gbCopyBuf);
    right->addWidget(gbCPUsege);
    right->addStretch(1);
    auto* columns = new QHBoxLayout(this);
    columns->addWidget(gbStart, 1);
    columns->addLayout(right, 1);
}

// Creates a check box owned by the page and ties it to one boolean setting. The toggled handler
// takes its own copy of setting before setting is moved into m_boxes; with these two steps
// swapped, the handler would hold an empty function.
QCheckBox* GeneralPage::bindBox(const char* name, const QString& caption,
                                std::function<bool&(Settings&)> setting) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QCheckBox::toggled, this, [this, setting](bool on) {
        if (!m_loading) setting(m_ctx.settings) = on;
    });
    m_boxes.emplace_back(box, std::move(setting));
    return box;
}

// setChecked and setValue emit toggled and valueChanged here, and m_loading turns those handlers
// into no-ops. hintsChanged is connected to toggled directly, so it is still emitted during load
// when the stored ShowHints differs from the box.
void GeneralPage::load() {
    m_loading = true;
    for (auto& [box, setting] : m_boxes)
        box->setChecked(setting(m_ctx.settings));
    sePozCnt->setValue(m_ctx.settings.PozCountDay);
    // A FormatSum outside 0..2 finds no button, so the group's check stays as it was.
    if (QAbstractButton* unit = rgFS->button(m_ctx.settings.FormatSum)) unit->setChecked(true);
    tbCPUsege->setValue(m_ctx.settings.CPUsage);
    m_loading = false;
}

} // namespace vdx
