#include "ledger/ledger_files.h"

#include "entry/recycle_bin.h"
#include "import/imported_numbers.h"
#include "plan/budgets.h"
#include "plan/recurring.h"
#include "session/app_state.h"
#include "store/companion_file.h"
#include "store/table_file.h"
#include "tables/schemas.h"

namespace qinghe::ledger {

bool deleteLedgerFiles(AppState& state, std::string_view saveTo) {
    const auto table = tables::storedPathToFile(state.run, saveTo, tables::kDataFolder);
    if (!table || !state.files.exists(*table)) return true;
    // Its files go: what did not reach them does not matter.
    if (state.tables.isOpen(*table)) static_cast<void>(state.tables.close(table->string()));
    bool gone = state.files.remove(*table);
    if (auto companion = store::CompanionFile::find(state.files, *table))
        gone = state.files.remove(*companion) && gone;
    gone = state.files.remove(store::TableFile::logPath(*table)) && gone;
    gone = state.files.remove(store::sumsPath(*table)) && gone;
    // Its recycle bin, the numbers of the bills imported into it, its budgets
    // and recurring entries: a later ledger of the same name must not take
    // them for its own.
    const auto bin = entry::recycleBinPath(*table);
    if (state.tables.isOpen(bin)) static_cast<void>(state.tables.close(bin.string()));
    for (const auto& file : entry::recycleBinFiles(state.files, *table))
        gone = state.files.remove(file) && gone;
    gone = state.files.remove(plan::budgetsPath(*table)) && gone;
    gone = state.files.remove(plan::recurringPath(*table)) && gone;
    return state.files.remove(import::importedNumbersPath(*table)) && gone;
}

}  // namespace qinghe::ledger
