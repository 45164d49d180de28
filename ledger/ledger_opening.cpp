#include "ledger/ledger_opening.h"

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

OpenLedgerResult openLedger(AppState& state, std::int32_t recordNumber, LedgerView& view) {
    if (const auto opened = openTable(state, recordNumber); opened != OpenLedgerResult::Opened)
        return opened;
    const auto table =
        tables::storedPathToFile(state.run, state.currentLedger.saveTo, tables::kDataFolder);
    // One walk reads every entry into memory; the lists show those rows.
    state.currentLedger.rows = entry::loadLedgerRows(state, *table);
    // An import cut short between its steps is settled before anything else
    // can change the table: its numbers kept when the table holds its rows.
    static_cast<void>(import::settleImportedNumbers(state, *table));
    // So is a posting of recurring entries.
    static_cast<void>(plan::settleRecurring(state));
    // So is a move between the ledger and its recycle bin.
    entry::settleRecycleBin(state, *table);
    entry::fillEntryAndQueryLists(state, view);
    view.showEntryPage();
    return OpenLedgerResult::Opened;
}

OpenLedgerResult openLedgerToDelete(AppState& state, std::int32_t recordNumber) {
    if (const auto opened = openTable(state, recordNumber); opened != OpenLedgerResult::Opened)
        return opened;
    const auto table =
        tables::storedPathToFile(state.run, state.currentLedger.saveTo, tables::kDataFolder);
    // What was cut short is settled as at a full open. An import or a posting
    // is decided by the rows it left: only then are the entries read.
    import::NumbersRead numbersRead = import::NumbersRead::Read;
    plan::RecurringRead recurringRead = plan::RecurringRead::Read;
    const bool numbersWait = !import::settleImportedNumbers(state, *table, &numbersRead) &&
                             numbersRead != import::NumbersRead::Damaged;
    const bool postingWaits = !plan::settleRecurring(state, &recurringRead) &&
                              recurringRead != plan::RecurringRead::Damaged;
    if (numbersWait || postingWaits) {
        state.currentLedger.rows = entry::loadLedgerRows(state, *table);
        static_cast<void>(import::settleImportedNumbers(state, *table));
        static_cast<void>(plan::settleRecurring(state));
    }
    entry::settleRecycleBin(state, *table);
    state.currentLedger.tableOnly = true;
    return OpenLedgerResult::Opened;
}

OpenLedgerResult openLedgerToAdd(AppState& state, std::int32_t recordNumber) {
    const auto opened = openTable(state, recordNumber);
    // An import cut short waits for the next full open: entries appended
    // after its rows leave them where they are, which is all it looks at.
    if (opened == OpenLedgerResult::Opened) state.currentLedger.tableOnly = true;
    return opened;
}

}  // namespace qinghe::ledger
