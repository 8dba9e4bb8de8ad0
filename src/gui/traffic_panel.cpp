#include "traffic_panel.h"

#include "data_grid.h"
#include "hints.h"
#include "present/datetime_format.h"
#include "qt_text.h"
#include "session/analysis_run.h"
#include "tables/schemas.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace vdx {

namespace {

/// The texts of the largest and the smallest value of an integer field over every stored row:
/// the widest a plain number of the field can be.
QStringList extremeTexts(const RecordTable& table, int field) {
    if (!table.isOpen() || table.storedRows() == 0) return {};
    int64_t low = table.intAt(0, field), high = low;
    for (RowId r = 1; r < table.storedRows(); ++r) {
        const int64_t v = table.intAt(r, field);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {QString::number(low), QString::number(high)};
}

} // namespace

TrafficPanel::TrafficPanel(RecordTable& log, RecordTable& http, QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("trafficPanel"));
    m_log = new DataGrid(log,
                         {LogField::Proto, LogField::Src_IP, LogField::Src_MAC, LogField::Src_port,
                          LogField::Dst_IP, LogField::Dst_MAC, LogField::Dst_port, LogField::Recv,
                          LogField::Send, LogField::Time, LogField::TOS},
                         "dbgLog", this);
    m_log->setMinimumWidth(150);
    setHint(m_log, QStringLiteral("Двойной клик для отмены фильтра"));
    for (int hidden : {LogField::Src_MAC, LogField::Dst_MAC, LogField::TOS})
        m_log->setColumnOfFieldHidden(hidden, true);
    // The grid's own double-click fires on a cell only; the gesture works anywhere on the grid.
    m_log->viewport()->installEventFilter(this);
    connect(m_log, &QTableView::clicked, this, &TrafficPanel::logCellClicked);
    connect(m_log, &DataGrid::titleClicked, this, [this](int field) { emit titleClicked(m_log, field); });

    m_http = new DataGrid(http,
                          {HttpField::Time, HttpField::ID, HttpField::tHttp, HttpField::tcHttp,
                           HttpField::mHttp, HttpField::HostName, HttpField::SrcIP, HttpField::SrcPort,
                           HttpField::DstIP, HttpField::DstPort, HttpField::Recv, HttpField::Send},
                          "dbgHttp", this);
    addWidget(m_log);
    addWidget(m_http);
}

void TrafficPanel::showHttp(bool http) {
    setCurrentWidget(http ? m_http : m_log);
}

void TrafficPanel::setLogCellColour(RecordTableModel::CellColour colour) {
    m_log->recordModel()->setCellColour(std::move(colour));
}

void TrafficPanel::fitColumns(const GridLayout& layout, bool macSeen, bool tosSeen) {
    const RecordTable& log = m_log->table();
    m_log->setColumnOfFieldHidden(LogField::Src_MAC, !macSeen);
    m_log->setColumnOfFieldHidden(LogField::Dst_MAC, !macSeen);
    m_log->setColumnOfFieldHidden(LogField::TOS, !tosSeen);

    m_log->fitColumn(LogField::Proto, layout.protoWidth, m_log->sampleTexts(LogField::Proto));
    // Addresses take the widest dotted text they show; a longer host name is cut.
    const int dotted = m_log->cellWidth(QStringLiteral("255.255.255.255"));
    for (auto [field, minimum] :
         {std::pair{int(LogField::Src_IP), layout.srcWidth}, {LogField::Dst_IP, layout.dstWidth}}) {
        int width = minimum;
        for (const QString& text : m_log->sampleTexts(field))
            width = std::max(width, std::min(dotted, m_log->cellWidth(text)));
        m_log->fitColumn(field, width);
    }
    for (int field : {LogField::Src_port, LogField::Dst_port})
        m_log->fitColumn(field, 0,
                         m_log->sampleTexts(field) << QStringLiteral("client") << QStringLiteral("65534"));
    for (int field : {LogField::Recv, LogField::Send})
        m_log->fitColumn(field, 0, extremeTexts(log, field));
    for (int field : {LogField::Src_MAC, LogField::Dst_MAC, LogField::TOS})
        m_log->fitColumn(field, 0, m_log->sampleTexts(field));
    // Every time of the period prints as wide as any other: one made-up time stands for them all.
    const QString sample =
        fromUtf8(formatDateTimeText(layout.timePattern, encodeDate(2000, 12, 28) + encodeTime(23, 59, 58)));
    m_log->fitColumn(LogField::Time, layout.timeWidth, m_log->sampleTexts(LogField::Time) << sample);

    // The HTTP grid has no widths of its own: it takes those of the rows it shows first.
    m_http->resizeColumnsToContents();
}

bool TrafficPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_log->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit logDoubleClicked();
    return QStackedWidget::eventFilter(watched, event);
}

void TrafficPanel::logCellClicked(const QModelIndex& index) {
    if (!index.isValid() || !m_log->table().isOpen()) return;
    const int field = m_log->fieldAt(index.column());
    if (field != LogField::Dst_IP && field != LogField::Src_IP) return;
    const RowId row = m_log->recordModel()->rowIdAt(index.row());
    emit addressClicked(field == LogField::Dst_IP ? AddressSide::Destination : AddressSide::Source,
                        Address(m_log->table().intAt(row, field)));
}

} // namespace vdx
