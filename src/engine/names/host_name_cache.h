#pragma once

#include "tables/address.h"
#include "tables/record_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vdx {

/// Host names for addresses, kept in the table mResolv: names typed by hand, found by the network
/// scanner, or learned from the HTTP log of the last analysis (fromHttp true, never saved).
///
/// Address cells are drawn through addressText(), many thousands per screen, so lookups go to an
/// address → name map built from the table on first use and rebuilt after the table changed.
/// The table must outlive the cache.
class HostNameCache {
public:
    /// resolvOn: show names instead of dotted addresses; addrFromHttp: use the learned names.
    explicit HostNameCache(RecordTable& table, bool resolvOn = true, bool addrFromHttp = true);
    HostNameCache(const HostNameCache&) = delete;
    HostNameCache& operator=(const HostNameCache&) = delete;

    /// Installs the table's before-store, after-store and after-delete hooks, its save test, its row
    /// filter (learned rows hidden) switched on when learned names are not used, and the display hook
    /// of IP_.
    void installHooks();

    void setResolv(bool on) { m_resolv = on; }
    bool resolv() const { return m_resolv; }
    /// Switches the row filter: with learned names off their rows are hidden from the hosts grid and
    /// from display.
    void setAddrFromHttp(bool on);
    bool addrFromHttp() const { return m_addrFromHttp; }

    /// The text of an address cell: empty for no address, the dotted address while names are not
    /// shown or the address has no visible row, otherwise its host name.
    std::string addressText(Address address) const;
    /// The same for a stored field; an empty field shows nothing.
    std::string addressText(const RecordTable& table, RowId row, int field) const;
    /// A display hook for address fields of other tables that calls addressText.
    RecordTable::DisplayHook addressDisplayHook() const;

    /// Adds a learned row for every destination address of the HTTP table that has no row yet,
    /// walking the table from its first record. Existing rows are never changed. Returns the number
    /// of rows added.
    size_t learnNamesFromHttp(const RecordTable& http);
    /// Removes every learned row, whatever the row filter shows.
    void forgetHttpNames();
    /// Adds a row (address, name, not learned) unless the address has a row already; true when added.
    bool addScannedAddress(Address address, std::string_view name);
    /// True when any row, shown or hidden, has the address.
    bool hasRow(Address address) const;

    /// The entry of the IP_ column on the row being edited: blanks (and the input mask's "_") are
    /// removed, IP_ takes the text and IP its address. An empty entry changes nothing; a text that is
    /// no address changes nothing and fails with a StoreError.
    static void enterAddressText(RecordTable& resolv, std::string_view text);
    /// The display of IP_: the dotted form of IP, empty when IP has no value.
    static std::string storedAddressText(const RecordTable& resolv, RowId row);
    /// The save test: only rows not learned from the HTTP log are written.
    static bool saveRecord(const RecordTable& resolv, RowId row);

private:
    class Watch : public TableObserver {
    public:
        explicit Watch(HostNameCache& owner) : m_owner(owner) {}
        void tableReset() override { m_owner.invalidate(); }

    private:
        HostNameCache& m_owner;
    };

    void invalidate() { m_valid = false; }
    void refresh() const;

    RecordTable& m_table;
    bool m_resolv;
    bool m_addrFromHttp;
    Watch m_watch;

    // Names of the visible rows (the first row in index order wins) and the addresses of all rows.
    mutable std::unordered_map<Address, std::string> m_names;
    mutable std::unordered_set<Address> m_present;
    mutable bool m_valid = false;
    // What the maps were built from: changes made while the table's display is suspended reach no
    // observer until it resumes, so the shape of the table is checked as well.
    mutable size_t m_builtRows = 0;
    mutable bool m_builtFilterOn = false;
    mutable bool m_builtOpen = false;
};

} // namespace vdx
