#include "entry/recycle_bin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

#include "common/ole_date.h"
#include "common/standard_messages.h"
#include "entry/entry_changes.h"
#include "entry/entry_list.h"
#include "entry/entry_rows.h"
#include "entry/ledger_change.h"
#include "entry/recycle_bin_texts.h"
#include "session/app_state.h"
#include "store/companion_file.h"
#include "store/table_file.h"
#include "store/table_sums.h"
#include "tables/schemas.h"
#include "tables/store_failures.h"

namespace qinghe::entry {

namespace {

namespace field = tables::field;
using store::TableStore;

// The move a bin record is part of; the bin drops the mark when the move is
// done.
enum class BinState : std::int32_t {
    Kept = 0,       // in the bin
    Deleting = 1,   // taken in; the ledger record `origin` may still hold it
    Restoring = 2,  // on its way back as the ledger record `origin`
};

struct BinRecord {
    std::int32_t number = 0;  // record number in the bin
    BinEntry entry;
    BinState state = BinState::Kept;
    std::int32_t origin = 0;
};

// The bin's fields by number, looked up once for a walk.
struct BinFields {
    explicit BinFields(const TableStore& tables)
        : date(tables.fieldNumber(field::kDate)),
          direction(tables.fieldNumber(field::kDirection)),
          item(tables.fieldNumber(field::kItem)),
          amount(tables.fieldNumber(field::kAmount)),
          member(tables.fieldNumber(field::kMember)),
          note(tables.fieldNumber(field::kNote)),
          hasVoucher(tables.fieldNumber(field::kHasVoucher)),
          vouchers(tables.fieldNumber(field::kVouchers)),
          deletedAt(tables.fieldNumber(field::kDeletedAt)),
          state(tables.fieldNumber(field::kBinState)),
          origin(tables.fieldNumber(field::kOrigin)) {}
    bool complete() const {
        return date > 0 && direction > 0 && item > 0 && amount > 0 && member > 0 && note > 0 &&
               hasVoucher > 0 && vouchers > 0 && deletedAt > 0 && state > 0 && origin > 0;
    }
    int date, direction, item, amount, member, note, hasVoucher, vouchers, deletedAt, state, origin;
};

// Makes an open table current, opening it when it is not (to be written,
// unless the store only reads).
bool selectTable(AppState& state, const std::filesystem::path& table, bool forWriting) {
    TableStore& tables = state.tables;
    if (forWriting && !tables.readOnly())
        return tables.openForWriting(table, "", tables::kStorePassword);
    if (tables.isOpen(table)) return tables.select(TableStore::fullPath(table).string());
    return tables.open(table, "", tables::kStorePassword, store::Access::ReadOnly);
}

enum class BinOpened { Open, Missing, Unreadable };

// Makes the bin of the ledger at `table` current; a missing one is made when
// `create` says so.
BinOpened selectBin(AppState& state, const std::filesystem::path& table, bool create,
                    bool forWriting) {
    const std::filesystem::path bin = recycleBinPath(table);
    if (!state.tables.isOpen(bin) && !state.files.exists(bin)) {
        if (!create || state.tables.readOnly()) return BinOpened::Missing;
        if (!state.tables.createTable(bin, tables::recycleBinFields(), tables::kStorePassword))
            return BinOpened::Unreadable;
    }
    if (!selectTable(state, bin, forWriting || create)) return BinOpened::Unreadable;
    return BinFields(state.tables).complete() ? BinOpened::Open : BinOpened::Unreadable;
}

bool writeEntry(TableStore& tables, const BinFields& fields, const EntryValues& values,
                const std::string& vouchers) {
    return tables.write(fields.date, store::DateTime{values.date}) &&
           tables.write(fields.direction, storedDirection(values.direction)) &&
           tables.write(fields.item, values.item) && tables.write(fields.amount, values.amount) &&
           tables.write(fields.member, values.member) && tables.write(fields.note, values.note) &&
           tables.write(fields.hasVoucher, values.hasVoucher) &&
           tables.write(fields.vouchers, store::Bytes{vouchers});
}

bool writeMark(TableStore& tables, const BinFields& fields, BinState state, std::int32_t origin) {
    return tables.write(fields.state, static_cast<std::int32_t>(state)) &&
           tables.write(fields.origin, origin);
}

BinRecord readRecord(AppState& state, const BinFields& fields) {
    TableStore& tables = state.tables;
    auto read = [&](int number) { return tables::readField(tables, state.user, number); };
    BinRecord record;
    record.number = tables.recordNumber();
    record.entry.id = std::abs(tables.currentSequence());
    EntryValues& values = record.entry.values;
    values.date = clampDate(store::toDate(read(fields.date)));
    values.direction =
        directionFromStored(static_cast<std::int32_t>(store::toInteger(read(fields.direction))));
    values.item = store::toText(read(fields.item));
    values.amount = store::toDouble(read(fields.amount));
    values.member = store::toText(read(fields.member));
    values.note = store::toText(read(fields.note));
    values.hasVoucher = store::toBool(read(fields.hasVoucher));
    record.entry.deletedAt = store::toDate(read(fields.deletedAt));
    record.state = static_cast<BinState>(store::toInteger(read(fields.state)));
    record.origin = static_cast<std::int32_t>(store::toInteger(read(fields.origin)));
    return record;
}

// Every record of the current bin.
std::vector<BinRecord> readRecords(AppState& state) {
    TableStore& tables = state.tables;
    const BinFields fields(tables);
    std::vector<BinRecord> records;
    const std::int32_t count = tables.recordCount();
    records.reserve(static_cast<std::size_t>(count));
    for (std::int32_t number = 1; number <= count; ++number) {
        if (!tables.goTo(number)) break;
        records.push_back(readRecord(state, fields));
    }
    return records;
}

std::optional<std::string> readVouchersHere(AppState& state, int fieldNumber) {
    store::Value value = tables::readField(state.tables, state.user, fieldNumber);
    if (state.tables.lastReadDamaged()) return std::nullopt;
    return store::toBytes(value);
}

// Whether the ledger's record `origin` holds the entry of a bin record (its
// values and pictures): the move that marked it reached the ledger (a
// restore) or did not (a deletion). The ledger table ends up current.
bool ledgerHolds(AppState& state, const std::filesystem::path& table, const BinRecord& record,
                 const std::string& vouchers) {
    if (!selectTable(state, table, false)) return false;
    const auto row = rowOfSequence(state.tables, record.origin);
    if (!row) return false;
    // A ledger opened table-only has no rows: its record is read.
    const LedgerRows* rows = state.currentLedger.rows.get();
    const std::optional<EntryValues> values =
        rows ? (*row < rows->size() ? std::optional<EntryValues>(rows->values(*row)) : std::nullopt)
             : loadLedgerEntry(state.tables, static_cast<std::int32_t>(*row + 1));
    if (values != record.entry.values) return false;
    if (!state.tables.goTo(static_cast<std::int32_t>(*row + 1))) return false;
    // Pictures that cannot be read moved as none.
    const auto held = readVouchersHere(state, state.tables.fieldNumber(field::kVouchers));
    return held.value_or(std::string()) == vouchers;
}

struct Settlement {
    std::vector<std::int32_t> drop;  // bin record numbers
    std::vector<std::int32_t> keep;  // marked ones that stay in the bin
};

// What the marked records of the current bin come to against the ledger.
std::optional<Settlement> settlementOf(AppState& state, const std::filesystem::path& table,
                                       const std::vector<BinRecord>& records, bool forWriting) {
    const std::filesystem::path bin = recycleBinPath(table);
    Settlement settlement;
    for (const BinRecord& record : records) {
        if (record.state == BinState::Kept) continue;
        if (!selectTable(state, bin, forWriting) || !state.tables.goTo(record.number))
            return std::nullopt;
        const auto vouchers = readVouchersHere(state, BinFields(state.tables).vouchers);
        if (!vouchers) return std::nullopt;
        const bool held = ledgerHolds(state, table, record, *vouchers);
        // A deletion the ledger still holds did not happen; a restore it holds did.
        if (held) {
            settlement.drop.push_back(record.number);
        } else {
            settlement.keep.push_back(record.number);
        }
    }
    return settlement;
}

// Removes the records (numbers) and purges the current table, as part of its
// held change.
bool removeRecords(TableStore& tables, const std::vector<std::int32_t>& numbers) {
    for (const std::int32_t number : numbers) {
        if (!tables.goTo(number) || !tables.remove()) return false;
    }
    return numbers.empty() || tables.purge();
}

// Settles the bin of the open ledger as one change of the bin. The ledger
// table ends up current.
bool settleBin(AppState& state, const std::filesystem::path& table) {
    const BinOpened opened = selectBin(state, table, false, true);
    if (opened == BinOpened::Missing) {
        state.currentLedger.binUnsettled = false;
        return selectTable(state, table, true);
    }
    if (opened != BinOpened::Open) return false;
    const std::vector<BinRecord> records = readRecords(state);
    const bool marked = std::any_of(records.begin(), records.end(), [](const BinRecord& record) {
        return record.state != BinState::Kept;
    });
    if (marked) {
        const auto settlement = settlementOf(state, table, records, true);
        if (!settlement || !selectTable(state, recycleBinPath(table), true)) return false;
        TableStore& tables = state.tables;
        const BinFields fields(tables);
        bool written = true;
        for (const std::int32_t number : settlement->keep) {
            written =
                written && tables.goTo(number) && writeMark(tables, fields, BinState::Kept, 0);
        }
        written = written && removeRecords(tables, settlement->drop) && tables.commit();
        if (!written) {
            tables.discard();
            return false;
        }
    }
    state.currentLedger.binUnsettled = false;
    return selectTable(state, table, true);
}

// Before a move: a move that failed at its last step is settled first.
bool settledForMove(AppState& state, const std::filesystem::path& table) {
    return !state.currentLedger.binUnsettled || settleBin(state, table);
}

// After the bin failed to take a step: its held changes are given up; the
// bin is settled at the next move (or open).
void binStepFailed(AppState& state) {
    if (state.tables.hasCurrentTable()) state.tables.discard();
    state.currentLedger.binUnsettled = true;
}

// Takes `entries` (values, pictures, ledger sequence numbers) into the bin,
// marked as being deleted, as one change. The record numbers they got; nothing
// when the bin did not take them.
std::optional<std::vector<std::int32_t>> takeIntoBin(
    AppState& state, const std::filesystem::path& table,
    const std::vector<std::pair<EntryValues, std::int32_t>>& entries,
    const std::vector<std::string>& vouchers) {
    if (selectBin(state, table, true, true) != BinOpened::Open) return std::nullopt;
    TableStore& tables = state.tables;
    const BinFields fields(tables);
    const double now = state.clock.now();
    std::vector<std::int32_t> numbers;
    bool written = true;
    for (std::size_t i = 0; written && i < entries.size(); ++i) {
        written = tables.append() && writeEntry(tables, fields, entries[i].first, vouchers[i]) &&
                  tables.write(fields.deletedAt, store::DateTime{now}) &&
                  writeMark(tables, fields, BinState::Deleting, entries[i].second);
        numbers.push_back(tables.recordNumber());
    }
    if (!written || !tables.commit()) {
        // Whatever of it reached the disk names ledger records that still hold
        // their entries: settling drops it.
        binStepFailed(state);
        return std::nullopt;
    }
    return numbers;
}

// The last step of a move: the marks go (kept) or the records go (restored).
// A failure leaves the marks to the next settling.
void finishInBin(AppState& state, const std::filesystem::path& table,
                 const std::vector<std::int32_t>& numbers, bool removeThem) {
    if (selectBin(state, table, false, true) != BinOpened::Open) {
        state.currentLedger.binUnsettled = true;
        return;
    }
    TableStore& tables = state.tables;
    const BinFields fields(tables);
    bool written = true;
    if (removeThem) {
        written = removeRecords(tables, numbers);
    } else {
        for (const std::int32_t number : numbers) {
            written =
                written && tables.goTo(number) && writeMark(tables, fields, BinState::Kept, 0);
        }
    }
    if (!written || !tables.commit()) binStepFailed(state);
}

// ".damaged-" and the date and time now, as the store names what it copies aside.
std::string damagedSuffix(double now) {
    const CivilTime t = civilTimeOf(now);
    char text[40];
    std::snprintf(text, sizeof text, ".damaged-%04d%02d%02d-%02d%02d%02d", t.date.year,
                  t.date.month, t.date.day, t.hour, t.minute, t.second);
    return text;
}

std::vector<std::int32_t> numbersOf(const std::vector<BinRecord>& records) {
    std::vector<std::int32_t> numbers;
    for (const BinRecord& record : records) numbers.push_back(record.number);
    return numbers;
}

}  // namespace

std::filesystem::path recycleBinPath(const std::filesystem::path& table) {
    std::filesystem::path bin = table;
    bin.replace_filename(table.stem().string() + ".recycle..edb");
    return bin;
}

std::vector<std::filesystem::path> recycleBinFiles(store::FileSystem& files,
                                                   const std::filesystem::path& table) {
    const std::filesystem::path bin = recycleBinPath(table);
    std::vector<std::filesystem::path> found;
    if (files.exists(bin)) found.push_back(bin);
    if (auto companion = store::CompanionFile::find(files, bin)) found.push_back(*companion);
    if (files.exists(store::TableFile::logPath(bin)))
        found.push_back(store::TableFile::logPath(bin));
    if (files.exists(store::sumsPath(bin))) found.push_back(store::sumsPath(bin));
    return found;
}

LedgerRows binEntryRows(const BinContents& contents) {
    LedgerRows rows;
    rows.reserve(contents.entries.size());
    for (const BinEntry& entry : contents.entries) rows.append(entry.values);
    return rows;
}

std::string binSizeText(const BinContents& contents) {
    const double bytes = static_cast<double>(contents.bytes);
    char size[32];
    if (bytes < 1024) {
        std::snprintf(size, sizeof size, "%.0f B", bytes);
    } else if (bytes < 1024.0 * 1024) {
        std::snprintf(size, sizeof size, "%.1f KB", bytes / 1024);
    } else {
        std::snprintf(size, sizeof size, "%.1f MB", bytes / (1024.0 * 1024));
    }
    return kBinSizePrefix + std::to_string(contents.entries.size()) + kBinSizeMiddle + size;
}

void settleRecycleBin(AppState& state, const std::filesystem::path& table) {
    const std::filesystem::path bin = recycleBinPath(table);
    state.currentLedger.binUnsettled = false;
    if (state.tables.readOnly() || !state.files.exists(bin)) return;
    if (selectBin(state, table, false, true) == BinOpened::Open) {
        if (!settleBin(state, table)) state.currentLedger.binUnsettled = true;
        static_cast<void>(selectTable(state, table, true));
        return;
    }
    // What cannot be read is kept aside, never overwritten: a new bin starts.
    if (state.tables.isOpen(bin)) static_cast<void>(state.tables.close(bin.string()));
    const std::string suffix = damagedSuffix(state.clock.now());
    std::filesystem::path aside = bin;
    aside += suffix;
    bool moved = state.files.rename(bin, aside);
    if (auto companion = store::CompanionFile::find(state.files, bin)) {
        std::filesystem::path companionAside = *companion;
        companionAside += suffix;
        moved = state.files.rename(*companion, companionAside) && moved;
    }
    const std::filesystem::path log = store::TableFile::logPath(bin);
    if (state.files.exists(log)) {
        std::filesystem::path logAside = log;
        logAside += suffix;
        moved = state.files.rename(log, logAside) && moved;
    }
    moved = state.files.syncFolder(bin.parent_path()) && moved;
    const std::string name = pathToGbk(aside.filename());
    showError(state.user, moved ? kBinDamagedPrefix + name + kBinDamagedSuffix : kBinUnreadable);
    static_cast<void>(selectTable(state, table, true));
}

std::optional<BinContents> readRecycleBin(AppState& state) {
    const auto table = currentLedgerTable(state);
    if (!table || !state.currentLedger.rows) return std::nullopt;
    BinContents contents;
    const BinOpened opened = selectBin(state, *table, false, false);
    if (opened == BinOpened::Missing) return contents;
    if (opened != BinOpened::Open) return std::nullopt;
    // The entries' room in the table and its companion file, changes not yet
    // written into them included.
    if (const store::TableFile* file = state.tables.currentFile()) {
        contents.bytes =
            file->recordsOffset() + static_cast<std::uint64_t>(file->recordCount()) *
                                        static_cast<std::uint64_t>(file->header().recordSize);
        if (store::CompanionFile* companion = state.tables.currentFile()->companion())
            contents.bytes += static_cast<std::uint64_t>(companion->header().blockCount) * 512;
    }
    std::vector<BinRecord> records = readRecords(state);
    // Marks a failed step left are read as they will be settled.
    std::set<std::int32_t> dropped;
    if (std::any_of(records.begin(), records.end(),
                    [](const BinRecord& record) { return record.state != BinState::Kept; })) {
        const auto settlement = settlementOf(state, *table, records, false);
        if (!settlement) return std::nullopt;
        dropped.insert(settlement->drop.begin(), settlement->drop.end());
    }
    contents.entries.reserve(records.size());
    for (BinRecord& record : records) {
        if (!dropped.count(record.number)) contents.entries.push_back(std::move(record.entry));
    }
    static_cast<void>(selectTable(state, *table, false));
    return contents;
}

std::optional<std::string> readBinVouchers(AppState& state, std::int32_t id) {
    const auto table = currentLedgerTable(state);
    if (!table || selectBin(state, *table, false, false) != BinOpened::Open) return std::nullopt;
    std::optional<std::string> vouchers;
    TableStore& tables = state.tables;
    const int field = BinFields(tables).vouchers;
    for (std::int32_t number = tables.recordCount(); number >= 1; --number) {
        if (tables.goTo(number) && std::abs(tables.currentSequence()) == id) {
            vouchers = readVouchersHere(state, field);
            break;
        }
    }
    static_cast<void>(selectTable(state, *table, false));
    return vouchers;
}

std::optional<std::int32_t> moveEntryToBin(AppState& state, std::size_t row, EntryListView* view) {
    // A ledger opened for one change alone: its table has the entry.
    const bool tableOnly = tableOnlyLedger(state);
    LedgerRows* rows = tableOnly ? nullptr : openLedgerForChange(state, view);
    const auto table = currentLedgerTable(state);
    if ((!rows && !tableOnly) || !table || (rows && row >= rows->size())) return std::nullopt;
    if (!settledForMove(state, *table)) return std::nullopt;
    TableStore& tables = state.tables;
    if (!selectTable(state, *table, true) || !tables.goTo(static_cast<std::int32_t>(row + 1)))
        return std::nullopt;
    const std::optional<EntryValues> values =
        rows ? std::optional<EntryValues>(rows->values(row))
             : loadLedgerEntry(tables, static_cast<std::int32_t>(row + 1));
    if (!values) return std::nullopt;
    const std::int32_t sequence = std::abs(tables.currentSequence());
    // Pictures that cannot be read (a damaged chain) are gone already: the
    // entry moves without them rather than staying for ever.
    const std::string vouchers =
        readVouchersHere(state, tables.fieldNumber(field::kVouchers)).value_or(std::string());
    const auto numbers = takeIntoBin(state, *table, {{*values, sequence}}, {vouchers});
    if (!numbers) {
        static_cast<void>(selectTable(state, *table, true));
        return std::nullopt;
    }
    if (selectBin(state, *table, false, true) != BinOpened::Open ||
        !tables.goTo(numbers->front())) {
        state.currentLedger.binUnsettled = true;
        return std::nullopt;
    }
    const std::int32_t id = std::abs(tables.currentSequence());
    if (!eraseEntry(state, row, view)) {
        // The ledger keeps it: the bin's copy goes (or is settled away later).
        finishInBin(state, *table, *numbers, true);
        static_cast<void>(selectTable(state, *table, true));
        return std::nullopt;
    }
    finishInBin(state, *table, *numbers, false);
    static_cast<void>(selectTable(state, *table, true));
    return id;
}

bool moveAllEntriesToBin(AppState& state, EntryListView* view) {
    LedgerRows* rows = openLedgerForChange(state, view);
    const auto table = currentLedgerTable(state);
    if (!rows || !table) return false;
    if (rows->empty()) return true;
    if (!settledForMove(state, *table)) return false;
    TableStore& tables = state.tables;
    if (!selectTable(state, *table, true)) return false;
    std::vector<std::pair<EntryValues, std::int32_t>> entries;
    std::vector<std::string> vouchers;
    entries.reserve(rows->size());
    vouchers.reserve(rows->size());
    const int voucherField = tables.fieldNumber(field::kVouchers);
    for (std::size_t row = 0; row < rows->size(); ++row) {
        if (!tables.goTo(static_cast<std::int32_t>(row + 1))) return false;
        const std::int32_t sequence = std::abs(tables.currentSequence());
        entries.emplace_back(rows->values(row), sequence);
        vouchers.push_back(readVouchersHere(state, voucherField).value_or(std::string()));
    }
    const auto numbers = takeIntoBin(state, *table, entries, vouchers);
    if (!numbers) {
        static_cast<void>(selectTable(state, *table, true));
        return false;
    }
    const bool cleared = eraseAllEntries(state, view);
    finishInBin(state, *table, *numbers, !cleared);
    static_cast<void>(selectTable(state, *table, true));
    return cleared;
}

bool restoreFromBin(AppState& state, const std::vector<std::int32_t>& ids, EntryListView* view) {
    LedgerRows* rows = openLedgerForChange(state, view);
    const auto table = currentLedgerTable(state);
    if (!rows || !table) return false;
    if (!settledForMove(state, *table)) return false;
    if (selectBin(state, *table, false, true) != BinOpened::Open) return false;
    TableStore& tables = state.tables;
    const std::set<std::int32_t> wanted(ids.begin(), ids.end());
    std::vector<BinRecord> chosen;
    std::vector<std::string> vouchers;
    {
        const BinFields fields(tables);
        for (const BinRecord& record : readRecords(state)) {
            if (!wanted.count(record.entry.id)) continue;
            if (!tables.goTo(record.number)) return false;
            auto held = readVouchersHere(state, fields.vouchers);
            if (!held) return false;
            chosen.push_back(record);
            vouchers.push_back(std::move(*held));
        }
    }
    // An id that is not in the bin (purged meanwhile) refuses the whole restore.
    if (chosen.size() != wanted.size()) {
        static_cast<void>(selectTable(state, *table, true));
        return chosen.empty() && wanted.empty();
    }
    // Step one: each names the ledger record it will be, the next sequence
    // numbers of the ledger.
    if (!selectTable(state, *table, true)) return false;
    const std::int32_t next = tables.currentFile()->header().nextSequence;
    if (selectBin(state, *table, false, true) != BinOpened::Open) return false;
    {
        const BinFields fields(tables);
        bool marked = true;
        for (std::size_t i = 0; marked && i < chosen.size(); ++i) {
            marked =
                tables.goTo(chosen[i].number) &&
                writeMark(tables, fields, BinState::Restoring, next + static_cast<std::int32_t>(i));
        }
        if (!marked || !tables.commit()) {
            binStepFailed(state);
            static_cast<void>(selectTable(state, *table, true));
            return false;
        }
    }
    // Step two: the ledger takes them back, as one change.
    std::vector<EntryValues> values;
    for (const BinRecord& record : chosen) values.push_back(record.entry.values);
    const bool back = appendEntries(state, values, vouchers, view);
    // Step three: they leave the bin, or lose their marks.
    finishInBin(state, *table, numbersOf(chosen), back);
    static_cast<void>(selectTable(state, *table, true));
    return back;
}

namespace {

// Runs `change` on the open ledger's bin, current and settled; a missing bin
// has nothing to change. The ledger's table is current again afterwards.
bool changeBin(AppState& state, const std::function<bool(TableStore&)>& change) {
    const auto table = currentLedgerTable(state);
    if (!table || !state.currentLedger.rows) return false;
    if (!settledForMove(state, *table)) return false;
    const BinOpened opened = selectBin(state, *table, false, true);
    if (opened == BinOpened::Missing) return true;
    if (opened != BinOpened::Open) return false;
    const bool changed = change(state.tables);
    if (!changed) state.tables.discard();
    static_cast<void>(selectTable(state, *table, true));
    return changed;
}

}  // namespace

bool purgeFromBin(AppState& state, const std::vector<std::int32_t>& ids) {
    const std::set<std::int32_t> wanted(ids.begin(), ids.end());
    return changeBin(state, [&](TableStore& tables) {
        std::vector<std::int32_t> numbers;
        for (std::int32_t number = 1; number <= tables.recordCount(); ++number) {
            if (tables.goTo(number) && wanted.count(std::abs(tables.currentSequence())))
                numbers.push_back(number);
        }
        return numbers.empty() || (removeRecords(tables, numbers) && tables.commit());
    });
}

bool emptyRecycleBin(AppState& state) {
    return changeBin(state,
                     [](TableStore& tables) { return tables.recordCount() == 0 || tables.zap(); });
}

}  // namespace qinghe::entry
