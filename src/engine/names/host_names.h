#pragma once

namespace vdx {

class RecordTable;

/// Removes from the host-name cache every name that was learned from the HTTP logs.
void forgetHttpNames(RecordTable& resolv);

} // namespace vdx
