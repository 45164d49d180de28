#include "ledger/ledger_opening.h"

#include <filesystem>

#include "common/standard_messages.h"
#include "entry/entry_rows.h"
#include "entry/recycle_bin.h"
#include "import/imported_numbers.h"
#include "ledger/access_password.h"
#include "ledger/ledger_texts.h"
#include "ledger/registry.h"
#include "plan/recurring.h"
#include "session/app_state.h"
#include "tables/schemas.h"
#include "tables/store_failures.h"

namespace qinghe::ledger {

namespace {

// "校验访问密码": true once the expected password has been typed.
bool askAccessPassword(AppState& state, const std::string& expected) {
    bool correct = false;
    state.user.runForm({FormKind::LedgerPassword, {""}},
                       [&](const std::vector<std::string>& fields) {
                           const std::string typed = fields.empty() ? std::string() : fields[0];
                           if (typed.empty()) {
                               showError(state.user, kEnterPassword);
                               return false;
                           }
                           if (!accessPasswordMatches(typed, expected)) {
                               showError(state.user, kWrongPassword);
                               return false;
                           }
                           correct = true;
                           return true;
                       });
    return correct;
}

}  // namespace

namespace {

// The access password, the registry record made current and the entry table
// opened to be written.
OpenLedgerResult openTable(AppState& state, std::int32_t recordNumber) {
    if (!goToRegistryRecord(state, recordNumber)) return OpenLedgerResult::Cancelled;
    auto& tables = state.tables;
    const std::string password =
        store::toText(tables::readField(tables, state.user, tables::field::kPass));
    if (!password.empty() && !askAccessPassword(state, password))
        return OpenLedgerResult::Cancelled;

    if (!goToRegistryRecord(state, recordNumber)) return OpenLedgerResult::Cancelled;
    CurrentLedger ledger;
    ledger.number = static_cast<std::int32_t>(
        store::toInteger(tables::readField(tables, state.user, tables::field::kNumber)));
    ledger.name = store::toText(tables::readField(tables, state.user, tables::field::kName));
    ledger.password = store::toText(tables::readField(tables, state.user, tables::field::kPass));
    ledger.saveTo = store::toText(tables::readField(tables, state.user, tables::field::kSaveTo));
    ledger.created =
        store::toDate(tables::readField(tables, state.user, tables::field::kCreateTime));
    state.currentLedger = ledger;

    // A table that is gone, leads outside the data folder or cannot be opened
    // is reported alike: its entries cannot be shown.
    const auto table = tables::storedPathToFile(state.run, ledger.saveTo, tables::kDataFolder);
    // Opened to be written: its entries are added and changed from here.
    if (!table || !state.files.exists(*table) ||
        !tables.openForWriting(*table, "", tables::kStorePassword)) {
        showError(state.user, kLedgerMissing);
        return OpenLedgerResult::MissingFile;
    }
    return OpenLedgerResult::Opened;
}

}  // namespace

namespace {

// What a full open does once the table is open: every entry read, whatever a
// step cut short left is settled, the lists filled and the 记账 page shown.
void readAndSettle(AppState& state, const std::filesystem::path& table, LedgerView& view) {
    // One walk reads every entry into memory; the lists show those rows.
    state.currentLedger.rows = entry::loadLedgerRows(state, table);
    // An import cut short between its steps is settled before anything else
    // can change the table: its numbers kept when the table holds its rows.
    static_cast<void>(import::settleImportedNumbers(state, table));
    // So is a posting of recurring entries.
    static_cast<void>(plan::settleRecurring(state));
    // So is a move between the ledger and its recycle bin.
    entry::settleRecycleBin(state, table);
    entry::fillEntryAndQueryLists(state, view);
    view.showEntryPage();
}

// Whether an import or a posting of recurring entries was cut short (or its
// file cannot be read): settling it compares the rows it added with a digest,
// so every row must be read before any can change.
bool batchUnsettled(AppState& state, const std::filesystem::path& table) {
    import::ImportedNumbers numbers;
    const auto imported =
        import::readImportedNumbers(state.files, import::importedNumbersPath(table), numbers);
    if (imported == import::NumbersRead::Damaged || numbers.pending) return true;
    plan::Recurring recurring;
    const auto posted = plan::readRecurring(state.files, plan::recurringPath(table), recurring);
    return posted == plan::RecurringRead::Damaged || recurring.pending.has_value();
}

}  // namespace

OpenLedgerResult openLedger(AppState& state, std::int32_t recordNumber, LedgerView& view) {
    if (const auto opened = openTable(state, recordNumber); opened != OpenLedgerResult::Opened)
        return opened;
    const auto table =
        tables::storedPathToFile(state.run, state.currentLedger.saveTo, tables::kDataFolder);
    readAndSettle(state, *table, view);
    return OpenLedgerResult::Opened;
}

OpenLedgerResult openLedgerToAdd(AppState& state, std::int32_t recordNumber) {
    const auto opened = openTable(state, recordNumber);
    // An import cut short waits for the next full open: entries appended
    // after its rows leave them where they are, which is all it looks at.
    if (opened == OpenLedgerResult::Opened) state.currentLedger.tableOnly = true;
    return opened;
}

OpenLedgerResult openLedgerToChange(AppState& state, std::int32_t recordNumber, LedgerView& view) {
    if (const auto opened = openTable(state, recordNumber); opened != OpenLedgerResult::Opened)
        return opened;
    const auto table =
        tables::storedPathToFile(state.run, state.currentLedger.saveTo, tables::kDataFolder);
    if (batchUnsettled(state, *table)) {
        readAndSettle(state, *table, view);
        return OpenLedgerResult::Opened;
    }
    state.currentLedger.tableOnly = true;
    // A move to or from the bin cut short is settled against the records it
    // names, before the entry can change.
    entry::settleRecycleBin(state, *table);
    return OpenLedgerResult::Opened;
}

}  // namespace qinghe::ledger
