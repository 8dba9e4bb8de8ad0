#include "host_name_cache.h"

#include "host_names.h"
#include "tables/schemas.h"
#include "tables/utf8.h"

#include <optional>

namespace vdx {

namespace {

constexpr size_t kHostNameChars = 31;

} // namespace

HostNameCache::HostNameCache(RecordTable& table, bool resolvOn, bool addrFromHttp)
    : m_table(table), m_resolv(resolvOn), m_addrFromHttp(addrFromHttp), m_watch(*this) {
    m_watch.observe(m_table);
}

void HostNameCache::installHooks() {
    m_table.setBeforeStore([this](RecordTable& t) {
        if (t.isNull(ResolvField::fromHttp)) t.setField(ResolvField::fromHttp, Cell::boolean(false));
        invalidate();
    });
    m_table.setAfterStore([this](RecordTable&) { invalidate(); });
    m_table.setAfterDelete([this](RecordTable&) { invalidate(); });
    m_table.setSaveTest(saveRecord);
    m_table.setFilterCallback(
        [](const RecordTable& t, RowId row) { return !t.boolAt(row, ResolvField::fromHttp); });
    m_table.setDisplayHook(ResolvField::IP_,
                           [](const RecordTable& t, RowId row, int) { return storedAddressText(t, row); });
    m_table.setRowFilter(!m_addrFromHttp);
    invalidate();
}

void HostNameCache::setAddrFromHttp(bool on) {
    m_addrFromHttp = on;
    m_table.setRowFilter(!on);
    invalidate();
}

void HostNameCache::refresh() const {
    if (m_valid && m_builtRows == m_table.storedRows() && m_builtFilterOn == m_table.rowFilterOn() &&
        m_builtOpen == m_table.isOpen())
        return;
    m_names.clear();
    m_present.clear();
    if (m_table.isOpen()) {
        // Visible rows come in the order of the address index, so the first of equal addresses wins.
        for (RowId r : m_table.visibleRows())
            m_names.try_emplace(m_table.intAt(r, ResolvField::IP), m_table.textAt(r, ResolvField::HostName));
        for (RowId r = 0; r < m_table.storedRows(); ++r)
            m_present.insert(m_table.intAt(r, ResolvField::IP));
    }
    m_builtRows = m_table.storedRows();
    m_builtFilterOn = m_table.rowFilterOn();
    m_builtOpen = m_table.isOpen();
    m_valid = true;
}

std::string HostNameCache::addressText(Address address) const {
    if (address == 0) return {};
    if (!m_resolv) return formatAddress(address);
    refresh();
    const auto it = m_names.find(address);
    return it != m_names.end() ? it->second : formatAddress(address);
}

std::string HostNameCache::addressText(const RecordTable& table, RowId row, int field) const {
    if (table.isNullAt(row, field)) return {};
    return addressText(table.intAt(row, field));
}

RecordTable::DisplayHook HostNameCache::addressDisplayHook() const {
    return [this](const RecordTable& t, RowId row, int f) { return addressText(t, row, f); };
}

bool HostNameCache::hasRow(Address address) const {
    refresh();
    return m_present.count(address) != 0;
}

size_t HostNameCache::learnNamesFromHttp(const RecordTable& http) {
    const std::vector<RowId> records = http.visibleRows();
    if (records.empty()) return 0;
    refresh();
    // Many rows at once: appended in a batch, which neither runs the store hooks (nothing for them to
    // do on a learned row) nor re-sorts the table after each row.
    std::optional<RowBatch> batch;
    size_t added = 0;
    std::string dotted;
    std::optional<Address> previous;
    for (RowId r : records) {
        const Address address = http.isNullAt(r, HttpField::DstIP) ? 0 : http.intAt(r, HttpField::DstIP);
        if (previous == address) continue;
        previous = address;
        const std::string_view name = http.textAt(r, HttpField::HostName);
        // A request without an address or a host name names nothing.
        if (address == 0 || name.empty() || m_present.count(address)) continue;
        if (!batch) batch.emplace(m_table);
        dotted = formatAddress(address);
        batch->setInt(ResolvField::IP, address);
        batch->setText(ResolvField::HostName, utf8::firstChars(name, kHostNameChars));
        batch->setInt(ResolvField::fromHttp, 1);
        batch->setText(ResolvField::IP_, dotted);
        batch->endRow();
        m_present.insert(address);
        ++added;
    }
    if (batch) batch->flush();
    invalidate();
    return added;
}

void HostNameCache::forgetHttpNames() {
    const bool filterOn = m_table.rowFilterOn();
    m_table.setRowFilter(false);
    vdx::forgetHttpNames(m_table);
    m_table.setRowFilter(filterOn);
    invalidate();
}

bool HostNameCache::addScannedAddress(Address address, std::string_view name) {
    if (hasRow(address)) return false;
    const std::string dotted = formatAddress(address);
    m_table.appendRow({Cell::integer(address), Cell::text(name), Cell::boolean(false), Cell::text(dotted)});
    // A scan adds thousands of rows one by one: the maps take the new row in instead of being built
    // again from the whole table for the next address. The address had no row, and a row not
    // learned from the HTTP log is never hidden, so the new row names it.
    const RowId added = RowId(m_table.storedRows() - 1);
    m_present.insert(address);
    m_names.try_emplace(address, m_table.textAt(added, ResolvField::HostName));
    m_builtRows = m_table.storedRows();
    m_valid = true;
    return true;
}

void HostNameCache::enterAddressText(RecordTable& resolv, std::string_view text) {
    std::string cleaned;
    bool onlyDots = true;
    for (char c : text) {
        if (c == ' ' || c == '_') continue;
        cleaned += c;
        onlyDots = onlyDots && c == '.';
    }
    // An untouched masked field holds nothing but blanks and the literal dots.
    if (onlyDots) return;
    Address address = 0;
    switch (parseAddress(cleaned, address)) {
    case ConvError::None:
        break;
    case ConvError::Range:
        throw StoreError(kRangeCheckText);
    case ConvError::Conversion:
        throw StoreError("'" + cleaned + "' - неверный IP адрес");
    }
    resolv.setField(ResolvField::IP_, Cell::text(cleaned));
    resolv.setField(ResolvField::IP, Cell::integer(address));
}

std::string HostNameCache::storedAddressText(const RecordTable& resolv, RowId row) {
    if (resolv.isNullAt(row, ResolvField::IP)) return {};
    return formatAddress(resolv.intAt(row, ResolvField::IP));
}

bool HostNameCache::saveRecord(const RecordTable& resolv, RowId row) {
    return !resolv.boolAt(row, ResolvField::fromHttp);
}

} // namespace vdx
