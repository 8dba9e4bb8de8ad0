/*
 * Installs cell-text rules on the source and destination summaries, the traffic table and the HTTP
 * table, each through hook, which also records the table and field so the destructor can clear
 * exactly those hooks again. The size and log-time rules capture a pointer to the options member
 * rather than a copy, so a change to options shows at the next cell drawn. This ties every such
 * hook's life to the DisplayHooks object that installed it.
 */
#include "display_hooks.h"

#include "ingest/host_log_parser.h"
#include "present/datetime_format.h"
#include "present/field_text.h"
#include "tables/schemas.h"
#include "workspace.h"

namespace vdx {
namespace {

// A null cell becomes an empty optional, so the size and count texts can tell a missing value from
// a stored zero.
std::optional<int64_t> intCell(const RecordTable& t, RowId r, int f) {
    if (t.isNullAt(r, f)) return std::nullopt;
    return t.intAt(r, f);
}

std::string addressText(const RecordTable& t, RowId r, int f) {
    return formatAddress(t.intAt(r, f));
}

// A null port gives an empty cell instead of the text for port 0.
std::string portText(const RecordTable& t, RowId r, int f) {
    if (t.isNullAt(r, f)) return {};
    return portCellText(Port(t.intAt(r, f)));
}

} // namespace

DisplayHooks::DisplayHooks(Workspace& ws) {
    const DisplayOptions* opts = &options;
    auto size = [opts](const RecordTable& t, RowId r, int f) {
        return sizeCellText(intCell(t, r, f), opts->sizeUnit);
    };
    auto count = [](const RecordTable& t, RowId r, int f) { return countCellText(intCell(t, r, f)); };

    // The same host-name rule is given to every address field hooked below, in all three kinds of
    // table.
    const auto named = ws.hostNames.addressDisplayHook();
    for (RecordTable* summary : {&ws.mSrc, &ws.mDst}) {
        hook(*summary, SumField::IP, named);
        for (int f : {int(SumField::SRecv), int(SumField::SSent), int(SumField::Summ)})
            hook(*summary, f, size);
        hook(*summary, SumField::Count, count);
    }

    hook(ws.mLog, LogField::Time, [opts](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : formatDateTimeText(opts->logTimePattern, t.realAt(r, f));
    });
    // The Date column reads the Time field whatever field it is called for, so a null time leaves
    // both Time and Date empty.
    hook(ws.mLog, LogField::Date, [](const RecordTable& t, RowId r, int) {
        return t.isNullAt(r, LogField::Time) ? std::string() : logDateCellText(t.realAt(r, LogField::Time));
    });
    for (int f : {int(LogField::Dst_IP), int(LogField::Src_IP)})
        hook(ws.mLog, f, named);
    for (int f : {int(LogField::Dst_port), int(LogField::Src_port)})
        hook(ws.mLog, f, portText);

    hook(ws.mHttp, HttpField::Time, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : formatDateTimeText(kHttpTimePattern, t.realAt(r, f));
    });
    hook(ws.mHttp, HttpField::tHttp, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : httpKindText(int(t.intAt(r, f)));
    });
    hook(ws.mHttp, HttpField::tcHttp, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : httpCompletionText(int(t.intAt(r, f)));
    });
    // The request's destination has its host name in a column of its own: show it dotted.
    hook(ws.mHttp, HttpField::SrcIP, named);
    hook(ws.mHttp, HttpField::DstIP, addressText);
    for (int f : {int(HttpField::SrcPort), int(HttpField::DstPort)})
        hook(ws.mHttp, f, portText);
}

DisplayHooks::~DisplayHooks() {
    for (const auto& [table, field] : m_hooked)
        table->setDisplayHook(field, {});
}

void DisplayHooks::hook(RecordTable& table, int field, RecordTable::DisplayHook text) {
    table.setDisplayHook(field, std::move(text));
    m_hooked.emplace_back(&table, field);
}

} // namespace vdx
