#pragma once

#include "schema.h"

namespace vdx {

/// Field positions of the traffic table mLog.
namespace LogField {
enum : int {
    Time,
    Dst_IP,
    Dst_port,
    Src_IP,
    Src_port,
    Proto,
    Recv,
    Send,
    Dst_MAC,
    Src_MAC,
    TOS,
    Date,
    Count
};
}

/// Field positions of the HTTP request table mHttp.
namespace HttpField {
enum : int { Time, ID, tHttp, tcHttp, mHttp, HostName, SrcIP, SrcPort, DstIP, DstPort, Recv, Send, Count };
}

/// Field positions of the summary tables mSrc and mDst (the first field is SrcIP or DstIP).
namespace SumField {
enum : int { IP, SRecv, SSent, Count, LastDay, Summ, CountDay, FieldCount };
}

namespace ResolvField {
enum : int { IP, HostName, fromHttp, IP_, Count };
}

namespace FilterField {
enum : int { Name, Mask, Path, DB, HostMask, HostPath, HostDB, rPath, ID, Traf, Curr, Count };
}

namespace PriceField {
enum : int { IDFilter, BPer, EPer, Price, Count };
}

TableSchema logSchema();
TableSchema httpSchema();
TableSchema srcSchema();
TableSchema dstSchema();
TableSchema resolvSchema();
TableSchema filterSchema();
TableSchema priceSchema();

} // namespace vdx
