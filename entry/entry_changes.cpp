#include "entry/entry_changes.h"

#include <cstdlib>
#include <utility>
#include <variant>

#include "common/gbk.h"
#include "common/ole_date.h"
#include "entry/change_history.h"
#include "entry/entry_list.h"
#include "entry/entry_rows.h"
#include "entry/ledger_change.h"
#include "entry/recycle_bin.h"
#include "session/app_state.h"
#include "tables/schemas.h"
#include "tables/store_failures.h"

namespace qinghe::entry {

namespace {

bool writeValues(store::TableStore& tables, const EntryValues& values) {
    return tables.write(tables::field::kDate, store::DateTime{values.date}) &&
           tables.write(tables::field::kDirection, storedDirection(values.direction)) &&
           tables.write(tables::field::kItem, values.item) &&
           tables.write(tables::field::kAmount, values.amount) &&
           tables.write(tables::field::kMember, values.member) &&
           tables.write(tables::field::kNote, values.note) &&
           tables.write(tables::field::kHasVoucher, values.hasVoucher);
}

// The values as the table keeps them: texts cut to their fields' widths.
EntryValues asStored(const EntryValues& values, store::TableStore& tables, UserInteraction& user) {
    EntryValues stored = values;
    stored.item = store::toText(tables::readField(tables, user, tables::field::kItem));
    stored.member = store::toText(tables::readField(tables, user, tables::field::kMember));
    stored.note = store::toText(tables::readField(tables, user, tables::field::kNote));
    return stored;
}

// A ledger opened to add alone: the entry goes to its table, whose entries
// are not read. After a failure that may have reached the disk, the table is
// opened again (which finishes or drops the change) and its count tells
// whether the entry was made.
bool appendToTable(AppState& state, const EntryValues& values, const std::string& vouchers) {
    const auto before = openLedgerEntries(state);
    if (!before) return false;
    auto& tables = state.tables;
    if (tables.append() && writeValues(tables, values) &&
        tables.write(tables::field::kVouchers, store::Bytes{vouchers}) && tables.commit()) {
        return true;
    }
    return settleFailedTableChange(state) &&
           static_cast<std::size_t>(tables.recordCount()) == *before + 1;
}

// The record of row `row` goes, in a ledger opened for one change alone. After
// a failure that may have reached the disk, the table is opened again (which
// finishes or drops the change) and its count tells whether the record went.
bool eraseFromTable(AppState& state, std::size_t row) {
    const auto table = currentLedgerTable(state);
    auto& tables = state.tables;
    if (!table || !tables.openForWriting(*table, "", tables::kStorePassword)) return false;
    const std::int32_t before = tables.recordCount();
    if (row >= static_cast<std::size_t>(before)) return false;
    // The purge makes the mark and the move one change.
    if (tables.goTo(static_cast<std::int32_t>(row + 1)) && tables.remove() && tables.purge())
        return true;
    if (!tables.currentUncertain()) {
        tables.discard();
        return false;
    }
    static_cast<void>(tables.close());
    return tables.openForWriting(*table, "", tables::kStorePassword) &&
           tables.recordCount() + 1 == before;
}

}  // namespace

bool addEntry(AppState& state, const EntryValues& values, const std::string& vouchers,
              EntryListView* view) {
    if (tableOnlyLedger(state)) return appendToTable(state, values, vouchers);
    LedgerRows* rows = openLedgerForChange(state, view);
    if (!rows) return false;
    auto& tables = state.tables;
    const bool written = tables.append() && writeValues(tables, values) &&
                         tables.write(tables::field::kVouchers, store::Bytes{vouchers});
    const EntryValues stored = written ? asStored(values, tables, state.user) : values;
    const std::int32_t sequence = written ? std::abs(tables.currentSequence()) : 0;
    if (!written || !tables.commit()) {
        const std::size_t before = rows->size();
        const auto settled = settleFailedChange(state, view);
        return settled && settled->size() == before + 1;
    }
    rows->append(stored);
    if (view) view->entryAdded(rows->size() - 1, entryLabels(state));
    if (ChangeHistory* history = currentHistory(state))
        history->recordAdd(sequence, stored, vouchers);
    return true;
}

bool addEntries(AppState& state, const std::vector<EntryValues>& entries, EntryListView* view,
                std::vector<EntryValues>* stored) {
    LedgerRows* rows = openLedgerForChange(state, view);
    if (!rows) return false;
    auto& tables = state.tables;
    const int fields[] = {tables.fieldNumber(tables::field::kDate),
                          tables.fieldNumber(tables::field::kDirection),
                          tables.fieldNumber(tables::field::kItem),
                          tables.fieldNumber(tables::field::kAmount),
                          tables.fieldNumber(tables::field::kMember),
                          tables.fieldNumber(tables::field::kNote),
                          tables.fieldNumber(tables::field::kHasVoucher)};
    std::vector<EntryValues> kept;
    kept.reserve(entries.size());
    bool written = true;
    for (const EntryValues& values : entries) {
        written = tables.append() && tables.write(fields[0], store::DateTime{values.date}) &&
                  tables.write(fields[1], storedDirection(values.direction)) &&
                  tables.write(fields[2], values.item) && tables.write(fields[3], values.amount) &&
                  tables.write(fields[4], values.member) && tables.write(fields[5], values.note) &&
                  tables.write(fields[6], false);
        if (!written) break;
        kept.push_back(storedForm(values));
        kept.back().hasVoucher = false;
    }
    const std::size_t before = rows->size();
    // One commit: the appends are one change, whole or absent.
    if (!written || !tables.commit()) {
        const auto settled = settleFailedChange(state, view);
        const bool whole = settled && settled->size() == before + entries.size();
        if (whole && stored) *stored = std::move(kept);
        return whole;
    }
    rows->reserve(before + kept.size());
    for (const EntryValues& values : kept) rows->append(values);
    if (view) fillEntryAndQueryLists(state, *view);
    if (stored) *stored = std::move(kept);
    return true;
}

EntryValues storedForm(const EntryValues& values) {
    // A text field ends at its width or at its first zero byte.
    auto kept = [](std::string_view text, std::size_t width) {
        const std::string_view cut = cutGbk(text, width);
        return std::string(cut.substr(0, cut.find('\0')));
    };
    EntryValues stored = values;
    stored.date = clampDate(values.date);
    stored.item = kept(values.item, tables::width::kItem);
    stored.member = kept(values.member, tables::width::kMember);
    stored.note = kept(values.note, tables::width::kNote);
    return stored;
}

bool changeEntry(AppState& state, std::size_t row, const EntryValues& values,
                 const std::optional<std::string>& vouchers, EntryListView* view) {
    // A ledger opened table-only has no rows: its one record is read and
    // written, and there are no lists to tell.
    LedgerRows* rows = nullptr;
    if (!tableOnlyLedger(state) && !(rows = openLedgerForChange(state, view))) return false;
    const std::optional<EntryValues> before = ledgerEntry(state, row);
    if (!before) return false;
    ChangeHistory* history = currentHistory(state);
    const bool recording = history && !history->replaying();
    std::optional<std::string> beforeVouchers;
    if (recording && vouchers) {
        beforeVouchers = readStoredVouchers(state, row);
        // Pictures that cannot be read could not be put back.
        if (!beforeVouchers) return false;
    }
    const std::int32_t sequence = recording ? sequenceOfRow(state, row) : 0;
    auto& tables = state.tables;
    const auto record = static_cast<std::int32_t>(row + 1);
    const bool written =
        tables.goTo(record) && writeValues(tables, values) &&
        (!vouchers || tables.write(tables::field::kVouchers, store::Bytes{*vouchers}));
    const EntryValues stored = written ? asStored(values, tables, state.user) : values;
    if (!written || !tables.commit()) {
        if (!rows) {
            return settleFailedTableChange(state) &&
                   loadLedgerEntry(tables, record) == std::optional<EntryValues>(stored);
        }
        const auto settled = settleFailedChange(state, view);
        return settled && row < settled->size() && settled->values(row) == stored;
    }
    if (rows) {
        rows->replace(row, stored);
        if (view) view->entryChanged(row, entryLabels(state));
    }
    if (recording) history->recordChange(sequence, *before, beforeVouchers, stored, vouchers);
    return true;
}

bool appendEntries(AppState& state, const std::vector<EntryValues>& entries,
                   const std::vector<std::string>& vouchers, EntryListView* view) {
    LedgerRows* rows = openLedgerForChange(state, view);
    if (!rows || vouchers.size() != entries.size()) return false;
    auto& tables = state.tables;
    const int voucherField = tables.fieldNumber(tables::field::kVouchers);
    bool written = true;
    for (std::size_t i = 0; written && i < entries.size(); ++i) {
        written = tables.append() && writeValues(tables, entries[i]) &&
                  tables.write(voucherField, store::Bytes{vouchers[i]});
    }
    const std::size_t before = rows->size();
    if (!written || !tables.commit()) {
        const auto settled = settleFailedChange(state, view);
        return settled && settled->size() == before + entries.size();
    }
    rows->reserve(before + entries.size());
    for (const EntryValues& values : entries) rows->append(storedForm(values));
    if (view) {
        if (entries.size() == 1) {
            view->entryAdded(before, entryLabels(state));
        } else {
            fillEntryAndQueryLists(state, *view);
        }
    }
    return true;
}

bool deleteEntry(AppState& state, std::size_t row, EntryListView* view) {
    std::optional<EntryValues> values;
    if (tableOnlyLedger(state)) {
        const auto table = currentLedgerTable(state);
        if (!table || !state.tables.openForWriting(*table, "", tables::kStorePassword))
            return false;
        values = loadLedgerEntry(state.tables, static_cast<std::int32_t>(row + 1));
    } else {
        const LedgerRows* rows = openLedgerForChange(state, view);
        if (rows && row < rows->size()) values = rows->values(row);
    }
    if (!values) return false;
    const auto binId = moveEntryToBin(state, row, view);
    if (!binId) return false;
    if (ChangeHistory* history = currentHistory(state)) history->recordDelete(*binId, *values);
    return true;
}

bool clearEntries(AppState& state, EntryListView* view) {
    if (!moveAllEntriesToBin(state, view)) return false;
    // The steps name entries that are in the bin now.
    if (ChangeHistory* history = currentHistory(state)) history->forget();
    return true;
}

bool eraseEntry(AppState& state, std::size_t row, EntryListView* view) {
    if (tableOnlyLedger(state)) return eraseFromTable(state, row);
    LedgerRows* rows = openLedgerForChange(state, view);
    if (!rows || row >= rows->size()) return false;
    auto& tables = state.tables;
    // The purge makes the mark and the move one change.
    const bool done =
        tables.goTo(static_cast<std::int32_t>(row + 1)) && tables.remove() && tables.purge();
    if (!done) {
        const std::size_t before = rows->size();
        const auto settled = settleFailedChange(state, view);
        return settled && settled->size() + 1 == before;
    }
    rows->erase(row);
    if (view) view->entryRemoved(row, entryLabels(state));
    return true;
}

bool eraseAllEntries(AppState& state, EntryListView* view) {
    LedgerRows* rows = openLedgerForChange(state, view);
    if (!rows) return false;
    if (!state.tables.zap()) {
        const auto settled = settleFailedChange(state, view);
        return settled && settled->empty();
    }
    rows->clear();
    if (view) fillEntryAndQueryLists(state, *view);
    return true;
}

std::string readVouchers(AppState& state, std::size_t row) {
    return readStoredVouchers(state, row).value_or(std::string());
}

std::optional<std::string> readStoredVouchers(AppState& state, std::size_t row) {
    const auto count = openLedgerEntries(state);
    if (!count || row >= *count || !state.tables.goTo(static_cast<std::int32_t>(row + 1)))
        return std::nullopt;
    store::Value value = tables::readField(state.tables, state.user, tables::field::kVouchers);
    if (state.tables.lastReadDamaged()) return std::nullopt;
    if (auto* bytes = std::get_if<store::Bytes>(&value)) return std::move(bytes->bytes);
    return store::toBytes(value);
}

}  // namespace qinghe::entry
