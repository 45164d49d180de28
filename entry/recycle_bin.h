#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entry/entry_values.h"
#include "entry/ledger_rows.h"
#include "store/file_layer.h"

namespace qinghe {
struct AppState;
}

namespace qinghe::entry {

class EntryListView;

// A ledger's recycle bin: the entries deleted from it, with their pictures,
// in a table of the program's own format beside the ledger's table ("家庭.edb"
// keeps them in "家庭.recycle..edb"). The ledger's table stays as it was, and
// the backup, which copies every file of the data folder, keeps the bin. No
// ledger's file can have the bin's name or its companion's ("家庭.recycle..EDT"):
// a ledger's name never ends in a full stop.
//
// A move changes two tables, each change whole or absent, in three steps:
// the bin takes the entries first, marked with the move they belong to and the
// ledger record they name (its sequence number, never given to another
// record); then the ledger changes; then the bin drops the mark (or, for a
// restore, the entries). A kill or a power loss between the steps leaves a
// marked entry, which the next open of the ledger settles before anything can
// change it: a deletion whose ledger record still holds the entry is dropped
// from the bin, any other is kept; a restore whose ledger record holds it is
// dropped from the bin, any other goes back to the bin. An entry is thus in
// exactly one of the two tables.
std::filesystem::path recycleBinPath(const std::filesystem::path& table);
// The bin's files on the disk: the table, its companion file, its change log.
std::vector<std::filesystem::path> recycleBinFiles(store::FileSystem& files,
                                                   const std::filesystem::path& table);

struct BinEntry {
    std::int32_t id = 0;  // stays the entry's while it is in the bin
    EntryValues values;
    double deletedAt = 0;
    friend bool operator==(const BinEntry&, const BinEntry&) = default;
};

struct BinContents {
    std::vector<BinEntry> entries;  // in the order they were deleted
    std::uint64_t bytes = 0;        // the bin's table and companion file on the disk
};

// Run when the ledger at `table` opens, before anything changes it: settles a
// move cut short. A bin that cannot be read is copied aside (its name then
// ends in ".damaged-" and the date and time), the user told; the ledger opens
// all the same and the next deletion starts a new bin.
void settleRecycleBin(AppState& state, const std::filesystem::path& table);

// The entries of the bin as rows, for lists that show them as the entry list
// does (entryCellText): row i is entries[i].
LedgerRows binEntryRows(const BinContents& contents);

// "回收站中有 3 个条目，占用 12.5 KB" (GBK): what the bin's window says of its size.
std::string binSizeText(const BinContents& contents);

// The open ledger's bin; an empty one when there is none. Nothing when it
// cannot be read.
std::optional<BinContents> readRecycleBin(AppState& state);
// The stored pictures of an entry in the bin (joined as the ledger keeps them).
std::optional<std::string> readBinVouchers(AppState& state, std::int32_t id);

// The entry of row `row` of the open ledger moves into the bin: its id there,
// nothing when it did not move (the ledger as before, or, when the disk may
// hold part of the change, read again from it).
std::optional<std::int32_t> moveEntryToBin(AppState& state, std::size_t row, EntryListView* view);
// Every entry of the open ledger moves into the bin.
bool moveAllEntriesToBin(AppState& state, EntryListView* view);
// The entries of the bin with these ids go back to the end of the ledger, as
// one change, with their pictures, amounts and dates as they were. An id not
// in the bin refuses them all. True when they are back.
bool restoreFromBin(AppState& state, const std::vector<std::int32_t>& ids, EntryListView* view);
// The entries with these ids leave the bin for good.
bool purgeFromBin(AppState& state, const std::vector<std::int32_t>& ids);
// Every entry leaves the bin for good.
bool emptyRecycleBin(AppState& state);

}  // namespace qinghe::entry
