#include "workspace.h"

#include "tables/schemas.h"

namespace vdx {

Workspace::Workspace()
    : mLog(logSchema()), mHttp(httpSchema()), mSrc(srcSchema()), mDst(dstSchema()), mResolv(resolvSchema()),
      mFilter(filterSchema()), mPrice(priceSchema()), filterSets(mFilter, mPrice), hostNames(mResolv) {
    filterSets.installHooks();
    hostNames.installHooks();
    // The host names and the filter sets are in use from the start; the price table opens when
    // the window is first shown.
    mResolv.open();
    mFilter.open();
    for (RecordTable* t : {&mLog, &mHttp})
        t->setIndexUpkeep(false);
    state.log = &mLog;
    state.http = &mHttp;
    state.accumulator = &accumulator;
    installViewFilter(mLog, viewFilter);
}

std::vector<RecordTable*> Workspace::tables() {
    return {&mLog, &mHttp, &mSrc, &mDst, &mResolv, &mFilter, &mPrice};
}

} // namespace vdx
