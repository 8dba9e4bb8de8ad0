#include "display_hooks.h"

#include "ingest/host_log_parser.h"
#include "present/datetime_format.h"
#include "present/field_text.h"
#include "tables/schemas.h"
#include "workspace.h"

namespace vdx {
namespace {

std::optional<int64_t> intCell(const RecordTable& t, RowId r, int f) {
    if (t.isNullAt(r, f)) return std::nullopt;
    return t.intAt(r, f);
}

std::string addressText(const RecordTable& t, RowId r, int f) {
    return formatAddress(t.intAt(r, f));
}

std::string portText(const RecordTable& t, RowId r, int f) {
    if (t.isNullAt(r, f)) return {};
    return portCellText(Port(t.intAt(r, f)));
}

} // namespace

void installDisplayHooks(Workspace& ws, const DisplayOptions& options) {
    const DisplayOptions* opts = &options;
    auto size = [opts](const RecordTable& t, RowId r, int f) {
        return sizeCellText(intCell(t, r, f), opts->sizeUnit);
    };
    auto count = [](const RecordTable& t, RowId r, int f) { return countCellText(intCell(t, r, f)); };

    const auto named = ws.hostNames.addressDisplayHook();
    for (RecordTable* summary : {&ws.mSrc, &ws.mDst}) {
        summary->setDisplayHook(SumField::IP, named);
        for (int f : {int(SumField::SRecv), int(SumField::SSent), int(SumField::Summ)})
            summary->setDisplayHook(f, size);
        summary->setDisplayHook(SumField::Count, count);
    }

    ws.mLog.setDisplayHook(LogField::Time, [opts](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : formatDateTimeText(opts->logTimePattern, t.realAt(r, f));
    });
    ws.mLog.setDisplayHook(LogField::Date, [](const RecordTable& t, RowId r, int) {
        return t.isNullAt(r, LogField::Time) ? std::string() : logDateCellText(t.realAt(r, LogField::Time));
    });
    for (int f : {int(LogField::Dst_IP), int(LogField::Src_IP)})
        ws.mLog.setDisplayHook(f, named);
    for (int f : {int(LogField::Dst_port), int(LogField::Src_port)})
        ws.mLog.setDisplayHook(f, portText);

    ws.mHttp.setDisplayHook(HttpField::Time, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : formatDateTimeText(kHttpTimePattern, t.realAt(r, f));
    });
    ws.mHttp.setDisplayHook(HttpField::tHttp, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : httpKindText(int(t.intAt(r, f)));
    });
    ws.mHttp.setDisplayHook(HttpField::tcHttp, [](const RecordTable& t, RowId r, int f) {
        return t.isNullAt(r, f) ? std::string() : httpCompletionText(int(t.intAt(r, f)));
    });
    // The request's destination has its host name in a column of its own: show it dotted.
    ws.mHttp.setDisplayHook(HttpField::SrcIP, named);
    ws.mHttp.setDisplayHook(HttpField::DstIP, addressText);
    for (int f : {int(HttpField::SrcPort), int(HttpField::DstPort)})
        ws.mHttp.setDisplayHook(f, portText);
}

} // namespace vdx
