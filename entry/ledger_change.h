#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "entry/ledger_rows.h"

namespace qinghe {
struct AppState;
}

namespace qinghe::store {
class TableStore;
}

namespace qinghe::entry {

class EntryListView;

// The open ledger's table, current and open to be written, with its rows;
// null when it cannot be. Lists left showing rows that a failed change could
// not read again are made again from the rows read now, so that no list
// counts rows of another copy.
LedgerRows* openLedgerForChange(AppState& state, EntryListView* view);

// After a failed change of the ledger's table. When the disk holds none of it,
// the held changes are given up and the table reads as before. When it may
// hold part of it (its change-log record may be whole), the table is opened
// again at once, which finishes or drops the change as the next start would,
// and the rows are read again, so that neither the lists nor the answer to the
// user disagree with the disk.
// The rows read again; null when they were not (nothing else changed).
std::shared_ptr<LedgerRows> settleFailedChange(AppState& state, EntryListView* view);

// Whether the open ledger was opened for a change of its table alone, its
// rows not read (CurrentLedger::tableOnly): a change then reads and writes the
// records it concerns and nothing else.
bool tableOnlyLedger(const AppState& state);
// The open ledger's table current and open to be written, and how many
// entries it holds: its rows (read now when they were not), or its records
// when it was opened table-only. Nothing when it cannot be opened.
std::optional<std::size_t> openLedgerEntries(AppState& state);
// The values of a row: its row in memory, or its record (read as the rows
// are read) when the ledger was opened table-only. Nothing when there is no
// such row.
std::optional<EntryValues> ledgerEntry(AppState& state, std::size_t row);
// settleFailedChange for a ledger opened table-only: the table alone is
// opened again. True when it was (the caller reads what it holds now); false
// when the disk holds none of the change or the table cannot be opened.
bool settleFailedTableChange(AppState& state);

// The row of the open ledger whose record has the sequence number `sequence`
// (the table made current), nothing when there is none. Sequence numbers rise
// with record numbers (an append takes the next, a purge keeps the order), so
// a binary search finds it.
std::optional<std::size_t> ledgerRowOfSequence(AppState& state, std::int32_t sequence);
// The same in the current table, which may be open only to read.
std::optional<std::size_t> rowOfSequence(store::TableStore& tables, std::int32_t sequence);
// The sequence number of a row's record (the table made current); 0 when it
// cannot be read.
std::int32_t sequenceOfRow(AppState& state, std::size_t row);

}  // namespace qinghe::entry
