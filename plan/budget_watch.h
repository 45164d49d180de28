#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/budget_status.h"
#include "plan/budgets.h"
#include "plan/month_spending.h"

namespace qinghe {
struct AppState;
}

namespace qinghe::plan {

// The open ledger's budgets and this month's spending, kept in step with its
// rows by each changed entry: the 记账 page's line, the note when a change
// goes over a budget, and the setting of budgets, for the window and the tool.
class BudgetWatch {
  public:
    // Reads the open ledger's budgets and walks its rows for this month (the
    // clock's). A damaged file is told (the ledger is not affected) and no
    // budget is kept until one is set again. False when no ledger is open.
    bool open(AppState& state);
    void close();
    bool isOpen() const { return open_; }
    // The data file of the ledger whose budgets are kept (empty while none).
    const std::filesystem::path& ledgerTable() const { return table_; }
    // Walks the open ledger's rows for this month again (after they were read anew).
    void recount(AppState& state);
    const Budgets& budgets() const { return budgets_; }

    // After row `row` of the open ledger's rows was added, changed or removed:
    // the note when the change took its item or the month over budget.
    std::optional<std::string> added(AppState& state, std::size_t row);
    std::optional<std::string> changed(AppState& state, std::size_t row);
    void removed(AppState& state, std::size_t row);

    // "本月预算：已用 X / Y 元"; nothing without a budget. A month that has
    // turned since (midnight) is walked anew.
    std::optional<BudgetLine> line(AppState& state);
    // The figures of a month: this month's from what is kept, any other by a walk.
    BudgetMonth month(AppState& state, int year, int month);

    // Sets an item's budget (`item` GBK) or, with no item, the total, from the
    // text typed: an empty text removes it. A bad amount or no item is refused
    // with a message, and a file that cannot be written is told; true when the
    // budgets were saved. Several at once are checked first and saved together:
    // all or none.
    struct Change {
        std::optional<std::string> item;
        std::string typed;
    };
    bool set(AppState& state, const std::vector<Change>& changes);
    bool set(AppState& state, std::optional<std::string> item, std::string_view typed) {
        return set(state, {{std::move(item), std::string(typed)}});
    }

  private:
    // This month's spending, walked again when the month has turned.
    void followClock(AppState& state);
    // Follows one step of the spending for row `row`: the note when it went over.
    std::optional<std::string> follow(AppState& state, std::size_t row,
                                      void (MonthSpending::*step)(const LedgerRows&, std::size_t));

    bool open_ = false;
    std::filesystem::path table_;
    std::filesystem::path file_;
    Budgets budgets_;
    MonthSpending spending_;
};

}  // namespace qinghe::plan
