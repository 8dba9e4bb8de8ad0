/*
 * Deletes every resolv row whose fromHttp flag is set; typed and scanned rows stay.
 */
#include "host_names.h"

#include "tables/record_table.h"
#include "tables/schemas.h"

namespace vdx {

void forgetHttpNames(RecordTable& resolv) {
    resolv.removeRowsIf([](const RecordTable& t, RowId r) { return t.boolAt(r, ResolvField::fromHttp); });
}

} // namespace vdx
