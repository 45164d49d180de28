#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entry/entry_values.h"

namespace qinghe {
struct AppState;
}

namespace qinghe::entry {

class EntryListView;

// The changes made to the open ledger since it was opened, to take them back
// ("撤销") one at a time, newest first, and to make them again ("重做"). Kept
// with the open ledger (CurrentLedger::history); entry_changes records every
// add, change and delete there. An entry is named by its record's sequence
// number, which no other record of the ledger ever gets, so a step finds its
// entry whatever was added or deleted since. Emptying the ledger ("清空账目")
// forgets the history: its entries are in the bin.
class ChangeHistory {
  public:
    enum class Kind { Add, Change, Delete };

    void recordAdd(std::int32_t sequence, const EntryValues& values, const std::string& vouchers);
    // Vouchers: nothing when the change kept them.
    void recordChange(std::int32_t sequence, const EntryValues& before,
                      const std::optional<std::string>& beforeVouchers, const EntryValues& after,
                      const std::optional<std::string>& afterVouchers);
    void recordDelete(std::int32_t binId, const EntryValues& values);
    void forget();

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // "撤销删除 2015-05-12 餐饮 86.5", "重做添加 ..." (GBK); empty when there is
    // nothing to take back or make again.
    std::string undoCaption() const;
    std::string redoCaption() const;

    // While a step is taken back or made again, the changes it makes are not
    // recorded as new ones.
    bool replaying() const { return replaying_; }

  private:
    friend bool undoChange(AppState&, EntryListView*);
    friend bool redoChange(AppState&, EntryListView*);

    struct Step {
        Kind kind = Kind::Add;
        std::int32_t sequence = 0;  // the ledger record (Add, Change; Delete once undone)
        std::int32_t binId = 0;     // Delete: where the entry is in the bin
        EntryValues before, after;  // Add: after; Delete: before
        std::optional<std::string> beforeVouchers, afterVouchers;
    };
    void record(Step step);
    static std::string caption(const char* verb, const Step& step);

    std::vector<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) are made; the rest taken back
    bool replaying_ = false;
};

// The open ledger's history, made when first needed; null without a ledger.
ChangeHistory* currentHistory(AppState& state);

// Takes back the newest change made (Ctrl+Z) / makes the newest taken back
// again (Ctrl+Y); the list is told the one row. False when there is none or it
// could not be done (the user told why).
bool undoChange(AppState& state, EntryListView* view);
bool redoChange(AppState& state, EntryListView* view);

}  // namespace qinghe::entry
