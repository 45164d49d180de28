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
