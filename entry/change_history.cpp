#include "entry/change_history.h"

#include <utility>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "common/standard_messages.h"
#include "entry/entry_changes.h"
#include "entry/history_texts.h"
#include "entry/ledger_change.h"
#include "entry/recycle_bin.h"
#include "session/app_state.h"

namespace qinghe::entry {

void ChangeHistory::record(Step step) {
    if (replaying_) return;
    // A new change drops what was taken back and not made again.
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

void ChangeHistory::recordAdd(std::int32_t sequence, const EntryValues& values,
                              const std::string& vouchers) {
    Step step;
    step.kind = Kind::Add;
    step.sequence = sequence;
    step.after = values;
    step.afterVouchers = vouchers;
    record(std::move(step));
}

void ChangeHistory::recordChange(std::int32_t sequence, const EntryValues& before,
                                 const std::optional<std::string>& beforeVouchers,
                                 const EntryValues& after,
                                 const std::optional<std::string>& afterVouchers) {
    Step step;
    step.kind = Kind::Change;
    step.sequence = sequence;
    step.before = before;
    step.after = after;
    step.beforeVouchers = beforeVouchers;
    step.afterVouchers = afterVouchers;
    record(std::move(step));
}

void ChangeHistory::recordDelete(std::int32_t binId, const EntryValues& values) {
    Step step;
    step.kind = Kind::Delete;
    step.binId = binId;
    step.before = values;
    record(std::move(step));
}

void ChangeHistory::forget() {
    steps_.clear();
    done_ = 0;
}

std::string ChangeHistory::caption(const char* verb, const Step& step) {
    static const std::string kinds[] = {kAddedWord, kChangedWord, kDeletedWord};
    // The entry as the list shows it now (a deleted one as it was).
    const EntryValues& values = step.kind == Kind::Delete ? step.before : step.after;
    return std::string(verb) + kinds[static_cast<int>(step.kind)] + " " + dateToText(values.date) +
           " " + values.item + " " + moneyText(values.amount);
}

std::string ChangeHistory::undoCaption() const {
    return canUndo() ? caption(kUndoWord.c_str(), steps_[done_ - 1]) : std::string();
}

std::string ChangeHistory::redoCaption() const {
    return canRedo() ? caption(kRedoWord.c_str(), steps_[done_]) : std::string();
}

ChangeHistory* currentHistory(AppState& state) {
    if (!state.currentLedger.isOpen()) return nullptr;
    if (!state.currentLedger.history)
        state.currentLedger.history = std::make_shared<ChangeHistory>();
    return state.currentLedger.history.get();
}

namespace {

// Marks the history as replaying while a step is taken back or made again.
class Replaying {
  public:
    explicit Replaying(bool& flag) : flag_(flag) { flag_ = true; }
    ~Replaying() { flag_ = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

  private:
    bool& flag_;
};

// The ledger's next sequence number: the one the next appended record gets.
std::optional<std::int32_t> nextSequence(AppState& state) {
    if (!openLedgerForChange(state, nullptr)) return std::nullopt;
    return state.tables.currentFile()->header().nextSequence;
}

// Puts `values` and `vouchers` into the ledger record `sequence`.
bool setEntry(AppState& state, std::int32_t sequence, const EntryValues& values,
              const std::optional<std::string>& vouchers, EntryListView* view) {
    const auto row = ledgerRowOfSequence(state, sequence);
    return row && changeEntry(state, *row, values, vouchers, view);
}

}  // namespace

bool undoChange(AppState& state, EntryListView* view) {
    ChangeHistory* history = currentHistory(state);
    if (!history || !history->canUndo()) return false;
    ChangeHistory::Step& step = history->steps_[history->done_ - 1];
    bool done = false;
    {
        Replaying replaying(history->replaying_);
        switch (step.kind) {
            case ChangeHistory::Kind::Add: {
                // Taken back for good: it was never more than typed.
                const auto row = ledgerRowOfSequence(state, step.sequence);
                done = row && eraseEntry(state, *row, view);
                break;
            }
            case ChangeHistory::Kind::Change:
                done = setEntry(state, step.sequence, step.before, step.beforeVouchers, view);
                break;
            case ChangeHistory::Kind::Delete: {
                const auto next = nextSequence(state);
                done = next && restoreFromBin(state, {step.binId}, view);
                if (done) step.sequence = *next;
                break;
            }
        }
    }
    if (!done) {
        showError(state.user, kUndoFailed);
        return false;
    }
    --history->done_;
    return true;
}

bool redoChange(AppState& state, EntryListView* view) {
    ChangeHistory* history = currentHistory(state);
    if (!history || !history->canRedo()) return false;
    ChangeHistory::Step& step = history->steps_[history->done_];
    bool done = false;
    {
        Replaying replaying(history->replaying_);
        switch (step.kind) {
            case ChangeHistory::Kind::Add: {
                const auto next = nextSequence(state);
                done = next &&
                       appendEntries(state, {step.after}, {step.afterVouchers.value_or("")}, view);
                if (done) step.sequence = *next;
                break;
            }
            case ChangeHistory::Kind::Change:
                done = setEntry(state, step.sequence, step.after, step.afterVouchers, view);
                break;
            case ChangeHistory::Kind::Delete: {
                const auto row = ledgerRowOfSequence(state, step.sequence);
                const auto binId = row ? moveEntryToBin(state, *row, view) : std::nullopt;
                done = binId.has_value();
                if (done) step.binId = *binId;
                break;
            }
        }
    }
    if (!done) {
        showError(state.user, kRedoFailed);
        return false;
    }
    ++history->done_;
    return true;
}

}  // namespace qinghe::entry
