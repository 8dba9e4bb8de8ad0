/*
 * Builds the bottom panel once as a grid of nested layouts, then only rewrites its widgets' texts,
 * widths, colours and enabled state through the show and set methods its owner calls. Button, link
 * and slider-value signals are relayed unchanged as the panel's own signals, while slider drags
 * write the time labels directly. Each read-out carries its reserve texts as a dynamic property
 * set at creation, which setReadout reads back to fix the label's width. The filter description is
 * kept whole in m_filterText and re-cut by an event filter whenever its label is shown or resized.
 */
#include "totals_bar.h"

#include "hints.h"
#include "link_label.h"
#include "present/number_format.h"
#include "qt_text.h"
#include "report/periods.h"
#include "report/summary.h"
#include "report/view_filter.h"
#include "tables/record_table.h"
#include "tables/schemas.h"
#include "window_slider.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

namespace vdx {

namespace {

// What the read-outs keep room for: a day count of a year, a hundred million records, a
// terabyte in bytes (and its kilobytes and megabytes), a hundred thousand addresses, a cost in
// the millions. A larger value widens its read-out.
constexpr const char* kReserveProperty = "vdxReserve";

// The object name is set only when one is given, so caption labels stay unnamed.
QLabel* makeLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* makeReadout(QWidget* parent, const char* name, const QStringList& reserve) {
    QLabel* label = makeLabel(QString(), parent, name);
    // The reserve list travels on the label itself as a dynamic property, so setReadout needs
    // nothing but the label to find it.
    label->setProperty(kReserveProperty, reserve);
    // Since setReadout fixes the width to the widest of the value and its reserves, a shorter
    // value leaves room on the right; left alignment keeps it next to its caption.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QStringList byteReserve() {
    constexpr double kTerabyte = 1099511627776.0 - 1;
    QStringList texts;
    // One text per unit, because the unit chosen at show time changes the text's length; the texts
    // are trimmed as showTotals and showCurrentRow trim theirs, so the widths compare like with
    // like.
    for (SizeUnit unit : {SizeUnit::Bytes, SizeUnit::KiloBytes, SizeUnit::MegaBytes})
        texts << fromUtf8(formatByteCount(kTerabyte, unit)).trimmed();
    return texts;
}

LinkLabel* makeLink(const QString& caption, const QString& hint, QWidget* parent, const char* name) {
    auto* link = new LinkLabel(caption, parent);
    link->setObjectName(QString::fromLatin1(name));
    setHint(link, hint);
    return link;
}

} // namespace

TotalsBar::TotalsBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("bottomPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 1, 4, 1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    // Left: the current destination row, a rule line, the totals.
    lDays = makeReadout(this, "lDays", {QStringLiteral("366")});
    // The reserve goes through formatValues rather than being written as a literal, so its width
    // follows whatever that formatter prints.
    lRecords = makeReadout(this, "lRecords", {fromUtf8(formatValues("%.0n", {99999999.0}))});
    lSum = makeReadout(this, "lSum", byteReserve());
    auto* current = new QHBoxLayout;
    current->setSpacing(3);
    // Each caption is a grey label placed directly before its read-out in a single row.
    for (auto [caption, value] : {std::pair{"Дн.", lDays}, {"Зап.", lRecords}, {"Сумма", lSum}}) {
        QLabel* c = makeLabel(QString::fromUtf8(caption), this);
        c->setStyleSheet(QStringLiteral("color: gray"));
        current->addWidget(c);
        current->addWidget(value);
    }
    current->addStretch(1);
    // The current-row line spans grid columns 0 to 3, the same span as the totals block, so the
    // left section lines up as one column group.
    grid->addLayout(current, 0, 0, 1, 4);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setFixedHeight(2);

    lRecv = makeReadout(this, "lRecv", byteReserve());
    lSend = makeReadout(this, "lSend", byteReserve());
    lIPSrc = makeReadout(this, "lIPSrc", {QStringLiteral("99999"), QStringLiteral("нет")});
    lIPDst = makeReadout(this, "lIPDst", {QStringLiteral("99999"), QStringLiteral("нет")});
    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(4);
    totals->setVerticalSpacing(0);
    // The rule takes the totals grid's first row across all four columns, so the received and sent
    // lines land on rows 1 and 2.
    totals->addWidget(rule, 0, 0, 1, 4);
    totals->addWidget(makeLabel(QStringLiteral("Всего принято -"), this), 1, 0);
    totals->addWidget(lRecv, 1, 1);
    totals->addWidget(makeLabel(QStringLiteral("IP ист."), this), 1, 2);
    totals->addWidget(lIPSrc, 1, 3);
    totals->addWidget(makeLabel(QStringLiteral("Всего послано -"), this), 2, 0);
    totals->addWidget(lSend, 2, 1);
    totals->addWidget(makeLabel(QStringLiteral("IP наз."), this), 2, 2);
    totals->addWidget(lIPDst, 2, 3);
    // The totals grid covers outer rows 1 and 2 under the current-row line in row 0; the middle
    // and right sections share the same three rows.
    grid->addLayout(totals, 1, 0, 2, 4);

    // Middle: the two commands and the cost, the filter description.
    const auto imageButton = [this](QStyle::StandardPixmap image, const QString& hint, const char* name) {
        // Icons come from the current style's standard pixmaps; the fixed 22 by 22 size keeps the
        // button from growing with the icon.
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(image));
        b->setAutoRaise(true);
        b->setFixedSize(22, 22);
        setHint(b, hint);
        return b;
    };
    sbReCalc = imageButton(QStyle::SP_BrowserReload, QStringLiteral("Пересчет данных"), "sbReCalc");
    sbCopy2Clip = imageButton(QStyle::SP_FileDialogDetailedView, QStringLiteral("Копировать в буфер обмена"),
                              "sbCopy2Clip");
    // Clicks are relayed as the panel's own signals; the panel takes no action on them itself.
    connect(sbReCalc, &QToolButton::clicked, this, &TotalsBar::recalcClicked);
    connect(sbCopy2Clip, &QToolButton::clicked, this, &TotalsBar::copyClicked);
    ePrice = new QLineEdit(this);
    ePrice->setObjectName(QStringLiteral("ePrice"));
    ePrice->setReadOnly(true);
    ePrice->setAlignment(Qt::AlignRight);
    // The width is that of a sample cost with two decimals plus the currency word, plus 12 pixels;
    // a longer cost is not fully visible rather than widening the panel.
    ePrice->setFixedWidth(ePrice->fontMetrics().horizontalAdvance(
                              fromUtf8(formatValues("%12.2n", {9999999.99})) + QStringLiteral("руб.")) +
                          12);
    auto* commands = new QHBoxLayout;
    commands->setSpacing(3);
    commands->addWidget(sbReCalc);
    commands->addWidget(sbCopy2Clip);
    commands->addSpacing(2);
    commands->addWidget(makeLabel(QStringLiteral("Всего по отчету:"), this));
    commands->addWidget(ePrice);
    commands->addStretch(1);
    // The commands row spans outer rows 0 and 1 of column 4, centred vertically, above the filter
    // row in row 2.
    grid->addLayout(commands, 0, 4, 2, 1, Qt::AlignVCenter);

    lClearFilter = makeLink(QStringLiteral("Фильтр:"), QStringLiteral("Показать все | Удалить фильтр"), this,
                            "lClearFilter");
    lClearFilter->setPressLook(true);
    connect(lClearFilter, &LinkLabel::clicked, this, &TotalsBar::clearFilterClicked);
    // A long description is cut with "…" and shows whole as its hint; it never widens the panel.
    lFilter = makeLabel(QString(), this, "lFilter");
    QFont bold = lFilter->font();
    bold.setBold(true);
    lFilter->setFont(bold);
    // With an ignored horizontal policy the layout disregards the text's size hint, and the label
    // gets whatever column 4 has left; elideFilter then fits the text to that width.
    lFilter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lFilter->setMinimumWidth(20);
    // The panel watches its own label so that it can re-cut the text whenever the label's width
    // may have changed.
    lFilter->installEventFilter(this);
    auto* filter = new QHBoxLayout;
    filter->setSpacing(4);
    filter->addWidget(lClearFilter);
    // Stretch 1 gives the description all the row's spare width after the link.
    filter->addWidget(lFilter, 1);
    grid->addLayout(filter, 2, 4);

    // Right: the links and the time-of-day window.
    lWinRule = makeLink(QStringLiteral("Показать правила"), QStringLiteral("Показать окно правил"), this,
                        "lWinRule");
    connect(lWinRule, &LinkLabel::clicked, this, &TotalsBar::rulesLinkClicked);
    lPeriod = makeLink(QStringLiteral("Период"), QStringLiteral("Изменить период"), this, "lPeriod");
    connect(lPeriod, &LinkLabel::clicked, this, &TotalsBar::periodLinkClicked);
    // The links that are switches show their state by their shadow: upper left is "off" (rules
    // window hidden, inside mode).
    lWinRule->setShadowLowerRight(false);
    lPeriod->setShadowLowerRight(false);
    auto* links = new QHBoxLayout;
    links->addWidget(lWinRule);
    links->addStretch(1);
    links->addWidget(lPeriod);
    // The two links share row 0 across columns 5 to 7, above the two slider rows.
    grid->addLayout(links, 0, 5, 1, 3);

    lS1 = makeLabel(QStringLiteral("с"), this, "lS1");
    lE1 = makeLabel(QStringLiteral("до"), this, "lE1");
    lS = makeLabel(QStringLiteral("00:00"), this, "lS");
    lE = makeLabel(QStringLiteral("24:00"), this, "lE");
    tbPerS = new WindowSlider(this);
    tbPerE = new WindowSlider(this);
    tbPerS->setObjectName(QStringLiteral("tbPerS"));
    tbPerE->setObjectName(QStringLiteral("tbPerE"));
    for (WindowSlider* s : {tbPerS, tbPerE}) {
        s->setRange(0, kSliderMax);
        s->setPageStep(kSliderPage);
        s->setSingleStep(1);
        s->setMinimumWidth(70);
        s->setFixedHeight(16);
        // A drag re-filters once, where it ends; meanwhile the times follow the handle.
        s->setTracking(false);
    }
    // The end slider starts at the top of the shared range, so the initial window spans the whole
    // scale, as the initial 00:00 and 24:00 texts say.
    tbPerE->setValue(kSliderMax);
    // The word labels are as wide as "после" and the time labels as "24:00", plus 2 pixels, so
    // texts showWindow sets later, up to those widths, do not shift the sliders.
    const int wordWidth = lE1->fontMetrics().horizontalAdvance(QStringLiteral("после")) + 2;
    const int timeWidth = lS->fontMetrics().horizontalAdvance(QStringLiteral("24:00")) + 2;
    for (QLabel* l : {lS1, lE1})
        l->setFixedWidth(wordWidth);
    for (QLabel* l : {lS, lE})
        l->setFixedWidth(timeWidth);
    grid->addWidget(lS1, 1, 5);
    grid->addWidget(lS, 1, 6);
    grid->addWidget(tbPerS, 1, 7);
    grid->addWidget(lE1, 2, 5);
    grid->addWidget(lE, 2, 6);
    grid->addWidget(tbPerE, 2, 7);
    // With tracking off, valueChanged fires when a drag ends or when the keyboard or code changes
    // the value; only those changes reach the owner as beginMoved and endMoved.
    connect(tbPerS, &QSlider::valueChanged, this, &TotalsBar::beginMoved);
    connect(tbPerE, &QSlider::valueChanged, this, &TotalsBar::endMoved);
    // sliderMoved fires during a drag only, so the times follow the handle without re-filtering;
    // showWindow later replaces these texts.
    connect(tbPerS, &QSlider::sliderMoved, this,
            [this](int position) { lS->setText(fromUtf8(sliderTimeText(position))); });
    connect(tbPerE, &QSlider::sliderMoved, this,
            [this](int position) { lE->setText(fromUtf8(sliderTimeText(position))); });

    // Spare width is split three parts to the middle column and two to the slider column, e.g. 100
    // spare pixels go 60 and 40; the other columns keep their natural widths.
    grid->setColumnStretch(4, 3);
    grid->setColumnStretch(7, 2);
    // As tall as its three rows need, at least the classic 51 pixels.
    setFixedHeight(std::max(51, grid->sizeHint().height()));

    // The starting values come from the same methods later calls use, so the read-outs start at
    // their reserved fixed widths.
    showCleared();
    // The initial description is "нет" with the filter off, drawn in the panel's normal text
    // colour.
    showViewDescription({"нет", false});
}

// The width is fixed to the widest of the new text and every reserve, plus 2 pixels: with reserves
// "99999" and "нет", showing "12" keeps the width of "99999", while "123456" widens the label to
// fit.
void TotalsBar::setReadout(QLabel* label, const QString& text) {
    label->setText(text);
    int width = label->fontMetrics().horizontalAdvance(text);
    for (const QString& reserve : label->property(kReserveProperty).toStringList())
        width = std::max(width, label->fontMetrics().horizontalAdvance(reserve));
    label->setFixedWidth(width + 2);
}

void TotalsBar::showCurrentRow(const RecordTable& dst) {
    // A closed table, no current row or stale display text each give zeros instead of reading the
    // row.
    if (!dst.isOpen() || !dst.hasCurrent() || dst.displayStale()) {
        for (QLabel* l : {lDays, lRecords, lSum})
            setReadout(l, QStringLiteral("0"));
        return;
    }
    const RowId row = dst.currentRow();
    setReadout(lDays, fromUtf8(dst.displayText(row, SumField::CountDay)));
    setReadout(lRecords, fromUtf8(dst.displayText(row, SumField::Count)));
    // Only the sum is trimmed, matching its byteReserve texts, which are trimmed too.
    setReadout(lSum, fromUtf8(dst.displayText(row, SumField::Summ)).trimmed());
}

void TotalsBar::showTotals(const SummaryTotals& t, SizeUnit unit) {
    // Before a build, the byte read-outs show "0 b" whatever the unit, and the address counts show
    // "нет".
    if (t.built) {
        setReadout(lRecv, fromUtf8(formatByteCount(t.received, unit)).trimmed());
        setReadout(lSend, fromUtf8(formatByteCount(t.sent, unit)).trimmed());
    } else {
        setReadout(lRecv, QStringLiteral("0 b"));
        setReadout(lSend, QStringLiteral("0 b"));
    }
    setReadout(lIPSrc, t.built ? QString::number(t.sourceCount) : QStringLiteral("нет"));
    setReadout(lIPDst, t.built ? QString::number(t.destinationCount) : QStringLiteral("нет"));
}

void TotalsBar::showCleared() {
    for (QLabel* l : {lDays, lRecords, lSum})
        setReadout(l, QStringLiteral("0"));
    showTotals(SummaryTotals{}, SizeUnit::Bytes);
    showCost(QString());
}

void TotalsBar::showCost(const QString& cost) {
    // Trimmed, so padding from the cost formatter does not push the right-aligned digits away from
    // the edge.
    ePrice->setText(cost.trimmed());
}

void TotalsBar::showViewDescription(const ViewFilterText& description) {
    // The full text is kept so elideFilter always cuts from the whole description, never from an
    // already shortened one.
    m_filterText = fromUtf8(description.text);
    QPalette palette = lFilter->palette();
    // Only the label's own palette copy changes: dark green while the filter is on, otherwise the
    // panel's text colour, so turning it off restores the normal look.
    palette.setColor(QPalette::WindowText,
                     description.on ? QColor(Qt::darkGreen) : this->palette().color(QPalette::WindowText));
    lFilter->setPalette(palette);
    elideFilter();
}

void TotalsBar::elideFilter() {
    // Before its first showing the label has no width of its own yet.
    const QString shown =
        lFilter->isVisible()
            ? lFilter->fontMetrics().elidedText(m_filterText, Qt::ElideRight, lFilter->width())
            : m_filterText;
    lFilter->setText(shown);
    // When nothing was cut, the tooltip is cleared, so the full text of an earlier, longer
    // description does not linger.
    lFilter->setToolTip(shown == m_filterText ? QString() : m_filterText);
}

bool TotalsBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lFilter && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        elideFilter();
    // The base result is returned, so the label still receives its events; the panel only observes
    // them.
    return QFrame::eventFilter(watched, event);
}

void TotalsBar::showWindow(const TimeWindowSliders& sliders) {
    // These texts replace any that the sliderMoved handlers wrote during a drag.
    lS->setText(fromUtf8(sliders.beginText()));
    lE->setText(fromUtf8(sliders.endText()));
    lS1->setText(fromUtf8(sliders.beginWord()));
    lE1->setText(fromUtf8(sliders.endWord()));
    const SliderRange b = sliders.beginHighlight();
    const SliderRange e = sliders.endHighlight();
    tbPerS->setHighlight(b.from, b.to);
    tbPerE->setHighlight(e.from, e.to);
}

void TotalsBar::showRulesWindowShown(bool shown) {
    // True draws the shadow lower right, the "on" look set up in the constructor.
    lWinRule->setShadowLowerRight(shown);
}

void TotalsBar::showOutsideMode(bool outside) {
    lPeriod->setShadowLowerRight(outside);
}

void TotalsBar::setBusy(bool busy) {
    // The explicit QWidget* list is needed because the three pointers differ in type; the sliders
    // and the rules and period links stay enabled while busy.
    for (QWidget* w : std::initializer_list<QWidget*>{sbReCalc, sbCopy2Clip, lClearFilter})
        w->setEnabled(!busy);
}

} // namespace vdx
