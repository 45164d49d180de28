#include "entry/recycle_bin_flows.h"

#include "common/standard_messages.h"
#include "entry/entry_removal.h"
#include "entry/recycle_bin.h"
#include "entry/recycle_bin_texts.h"
#include "session/app_state.h"

namespace qinghe::entry {

bool restoreChosenEntries(AppState& state, const std::vector<std::int32_t>& ids,
                          EntryListView& lists) {
    if (ids.empty() || !state.currentLedger.isOpen()) return false;
    if (!restoreFromBin(state, ids, &lists)) {
        showError(state.user, kRestoreFailed);
        return false;
    }
    return true;
}

bool purgeChosenEntries(AppState& state, const std::vector<std::int32_t>& ids) {
    if (ids.empty() || !state.currentLedger.isOpen()) return false;
    if (!confirmDeletion(state, kPurgeQuestion, kPurgeTitle)) return false;
    if (!passImportantOperationGate(state)) return false;
    if (!purgeFromBin(state, ids)) {
        showError(state.user, kPurgeFailed);
        return false;
    }
    return true;
}

bool emptyRecycleBinAsked(AppState& state, std::size_t binEntries) {
    if (binEntries == 0 || !state.currentLedger.isOpen()) return false;
    if (!confirmDeletion(state, kEmptyBinQuestion, kEmptyBinTitle)) return false;
    if (!passImportantOperationGate(state)) return false;
    if (!emptyRecycleBin(state)) {
        showError(state.user, kEmptyBinFailed);
        return false;
    }
    return true;
}

}  // namespace qinghe::entry
