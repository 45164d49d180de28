#include "entry/ledger_change.h"

#include <cstdlib>

#include "entry/entry_list.h"
#include "entry/entry_rows.h"
#include "session/app_state.h"
#include "tables/schemas.h"

namespace qinghe::entry {

LedgerRows* openLedgerForChange(AppState& state, EntryListView* view) {
    auto rows = currentLedgerRows(state);
    auto table = currentLedgerTable(state);
    if (!rows || !table) return nullptr;
    if (state.currentLedger.listsBehind && view) {
        fillEntryAndQueryLists(state, *view);
        state.currentLedger.listsBehind = false;
    }
    if (!state.tables.openForWriting(*table, "", tables::kStorePassword)) return nullptr;
    return rows.get();
}

std::shared_ptr<LedgerRows> settleFailedChange(AppState& state, EntryListView* view) {
    if (!state.tables.currentUncertain()) {
        state.tables.discard();
        return nullptr;
    }
    // A failed table keeps its change log: the open below finishes or drops
    // the change.
    static_cast<void>(state.tables.close());
    state.currentLedger.rows.reset();
    auto rows = currentLedgerRows(state);
    if (rows && view) {
        fillEntryAndQueryLists(state, *view);
    } else {
        state.currentLedger.listsBehind = true;
    }
    return rows;
}

bool tableOnlyLedger(const AppState& state) {
    return state.currentLedger.tableOnly && !state.currentLedger.rows;
}

std::optional<std::size_t> openLedgerEntries(AppState& state) {
    if (!tableOnlyLedger(state)) {
        const LedgerRows* rows = openLedgerForChange(state, nullptr);
        if (!rows) return std::nullopt;
        return rows->size();
    }
    const auto table = currentLedgerTable(state);
    if (!table || !state.tables.openForWriting(*table, "", tables::kStorePassword))
        return std::nullopt;
    return static_cast<std::size_t>(state.tables.recordCount());
}

std::optional<EntryValues> ledgerEntry(AppState& state, std::size_t row) {
    if (!tableOnlyLedger(state)) {
        const auto rows = currentLedgerRows(state);
        if (!rows || row >= rows->size()) return std::nullopt;
        return rows->values(row);
    }
    const auto count = openLedgerEntries(state);
    if (!count || row >= *count) return std::nullopt;
    return loadLedgerEntry(state.tables, static_cast<std::int32_t>(row + 1));
}

bool settleFailedTableChange(AppState& state) {
    auto& tables = state.tables;
    if (!tables.currentUncertain()) {
        tables.discard();
        return false;
    }
    // As in settleFailedChange: the open finishes or drops the change.
    static_cast<void>(tables.close());
    const auto table = currentLedgerTable(state);
    return table && tables.openForWriting(*table, "", tables::kStorePassword);
}

std::optional<std::size_t> ledgerRowOfSequence(AppState& state, std::int32_t sequence) {
    if (!openLedgerEntries(state)) return std::nullopt;
    return rowOfSequence(state.tables, sequence);
}

std::optional<std::size_t> rowOfSequence(store::TableStore& tables, std::int32_t sequence) {
    std::int32_t low = 1;
    std::int32_t high = tables.recordCount();
    while (low <= high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (!tables.goTo(middle)) return std::nullopt;
        const std::int32_t found = std::abs(tables.currentSequence());
        if (found == sequence) return static_cast<std::size_t>(middle - 1);
        if (found < sequence) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return std::nullopt;
}

std::int32_t sequenceOfRow(AppState& state, std::size_t row) {
    if (!openLedgerEntries(state) || !state.tables.goTo(static_cast<std::int32_t>(row + 1)))
        return 0;
    return std::abs(state.tables.currentSequence());
}

}  // namespace qinghe::entry
