#pragma once

#include "models/record_table_model.h"
#include "report/view_filter.h"
#include "tables/address.h"

#include <QStackedWidget>

namespace vdx {

class DataGrid;
struct GridLayout;

/// The traffic grid "dbgLog" over mLog or, in its place, the HTTP grid "dbgHttp" over mHttp.
class TrafficPanel : public QStackedWidget {
    Q_OBJECT
public:
    TrafficPanel(RecordTable& log, RecordTable& http, QWidget* parent = nullptr);

    DataGrid* logGrid() const { return m_log; }
    DataGrid* httpGrid() const { return m_http; }

    /// "HTTP" shows the HTTP grid, "Трафик" the traffic grid.
    void showHttp(bool http);
    /// The text colour of a traffic cell, when it has one (the rules' colours).
    void setLogCellColour(RecordTableModel::CellColour colour);
    /// After an analysis: every traffic column as wide as its widest text and its title (the
    /// layout's widths as minimums, addresses at most as wide as the widest dotted one), the MAC
    /// and TOS columns shown when the logs carried them; the HTTP columns fit what they show.
    void fitColumns(const GridLayout& layout, bool macSeen, bool tosSeen);

signals:
    /// A double-click anywhere on the traffic grid, also where no row is.
    void logDoubleClicked();
    /// A click on an address cell of the traffic grid.
    void addressClicked(AddressSide side, Address address);
    void titleClicked(DataGrid* grid, int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void logCellClicked(const QModelIndex& index);

    DataGrid* m_log;
    DataGrid* m_http;
};

} // namespace vdx
