#pragma once

#include "present/byte_count.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vdx {

class LinkLabel;
class RecordTable;
class TimeWindowSliders;
class WindowSlider;
struct SummaryTotals;
struct ViewFilterText;

/// The panel under the work area: the current destination row ("Дн.", "Зап.", "Сумма"), the
/// totals and address counts, the recalculation and copy buttons with the cost, the view
/// filter's description with its links, and the time-of-day window with its two sliders.
///
/// Controls by object name: lDays, lRecords, lSum; lRecv, lSend, lIPSrc, lIPDst; sbReCalc,
/// sbCopy2Clip, ePrice; lClearFilter, lFilter, lWinRule, lPeriod; lS1, lS, tbPerS, lE1, lE,
/// tbPerE. The read-outs keep room for large values, so that the controls beside them stay in
/// place when the values change.
class TotalsBar : public QFrame {
    Q_OBJECT
public:
    explicit TotalsBar(QWidget* parent = nullptr);

    /// The day count, record count and sum of the current destination row; zeros without one.
    void showCurrentRow(const RecordTable& destinations);
    /// The totals and counts of the last build, or "0 b" and "нет" after a reset.
    void showTotals(const SummaryTotals& totals, SizeUnit unit);
    void showCost(const QString& cost);
    /// What a clearing leaves: no current row, totals "0 b" and "нет", no cost.
    void showCleared();
    /// The description of the view criteria in force, green while any is.
    void showViewDescription(const ViewFilterText& description);
    /// The window's times, words and highlights; the sliders' positions are not touched.
    void showWindow(const TimeWindowSliders& sliders);

    WindowSlider* beginSlider() const { return tbPerS; }
    WindowSlider* endSlider() const { return tbPerE; }
    /// The switch links' state, shown by their shadow.
    void showRulesWindowShown(bool shown);
    void showOutsideMode(bool outside);

    /// While an analysis runs, what would do nothing is disabled.
    void setBusy(bool busy);

signals:
    void recalcClicked();
    void copyClicked();
    void clearFilterClicked();
    void rulesLinkClicked();
    void periodLinkClicked();
    /// A slider was moved to a position (by the user or by code).
    void beginMoved(int position);
    void endMoved(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setReadout(QLabel* label, const QString& text);
    void elideFilter();

    QLabel* lDays;
    QLabel* lRecords;
    QLabel* lSum;
    QLabel* lRecv;
    QLabel* lSend;
    QLabel* lIPSrc;
    QLabel* lIPDst;
    QToolButton* sbReCalc;
    QToolButton* sbCopy2Clip;
    QLineEdit* ePrice;
    LinkLabel* lClearFilter;
    QLabel* lFilter;
    QString m_filterText;
    LinkLabel* lWinRule;
    LinkLabel* lPeriod;
    QLabel* lS1;
    QLabel* lS;
    QLabel* lE1;
    QLabel* lE;
    WindowSlider* tbPerS;
    WindowSlider* tbPerE;
};

} // namespace vdx
