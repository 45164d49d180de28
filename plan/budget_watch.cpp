#include "plan/budget_watch.h"

#include "common/ole_date.h"
#include "common/standard_messages.h"
#include "entry/entry_list.h"
#include "entry/ledger_rows.h"
#include "plan/plan_texts.h"
#include "session/app_state.h"

namespace qinghe::plan {

bool BudgetWatch::open(AppState& state) {
    close();
    const auto table = entry::currentLedgerTable(state);
    const auto rows = entry::currentLedgerRows(state);
    if (!table || !rows) return false;
    table_ = *table;
    file_ = budgetsPath(*table);
    if (readBudgets(state.files, file_, budgets_) == BudgetsRead::Damaged)
        showError(state.user, kBudgetsDamaged);
    open_ = true;
    recount(state);
    return true;
}

void BudgetWatch::close() {
    open_ = false;
    table_.clear();
    file_.clear();
    budgets_ = Budgets{};
    spending_ = MonthSpending{};
}

void BudgetWatch::recount(AppState& state) {
    const CivilDate today = civilFromDate(state.clock.now());
    if (const auto rows = state.currentLedger.rows) spending_.reset(*rows, today.year, today.month);
}

void BudgetWatch::followClock(AppState& state) {
    const CivilDate today = civilFromDate(state.clock.now());
    if (today.year != spending_.year() || today.month != spending_.month()) recount(state);
}

std::optional<std::string> BudgetWatch::follow(AppState& state, std::size_t row,
                                               void (MonthSpending::*step)(const LedgerRows&,
                                                                           std::size_t)) {
    const auto& rows = state.currentLedger.rows;
    if (!open_ || !rows || row >= rows->size()) return std::nullopt;
    followClock(state);
    // The row as it is now: its item's spending before the change and after.
    const std::string item(rows->item(row));
    const double before = spending_.spentOn(item);
    const double totalBefore = spending_.spent();
    (spending_.*step)(*rows, row);
    if (rows->income(row)) return std::nullopt;
    return overBudgetNote(budgets_, spending_, item, before, totalBefore);
}

std::optional<std::string> BudgetWatch::added(AppState& state, std::size_t row) {
    return follow(state, row, &MonthSpending::added);
}

std::optional<std::string> BudgetWatch::changed(AppState& state, std::size_t row) {
    return follow(state, row, &MonthSpending::changed);
}

void BudgetWatch::removed(AppState& state, std::size_t row) {
    if (!open_) return;
    followClock(state);
    spending_.removed(row);
}

std::optional<BudgetLine> BudgetWatch::line(AppState& state) {
    if (!open_) return std::nullopt;
    followClock(state);
    return budgetLine(budgets_, spending_);
}

BudgetMonth BudgetWatch::month(AppState& state, int year, int month) {
    followClock(state);
    if (year == spending_.year() && month == spending_.month())
        return budgetMonth(budgets_, spending_);
    const auto& rows = state.currentLedger.rows;
    return rows ? budgetMonth(budgets_, *rows, year, month) : BudgetMonth{year, month, {}, {}};
}

bool BudgetWatch::set(AppState& state, const std::vector<Change>& changes) {
    if (!open_) return false;
    Budgets changed = budgets_;
    for (const Change& change : changes) {
        if (change.item && change.item->empty()) {
            showError(state.user, kNoBudgetItem);
            return false;
        }
        std::optional<double> amount;
        if (change.typed.find_first_not_of(" \t") != std::string::npos) {
            amount = budgetFromText(change.typed);
            if (!amount) {
                showError(state.user, kBadBudget);
                return false;
            }
        }
        if (!change.item) {
            changed.total = amount;
        } else if (amount) {
            changed.items[*change.item] = *amount;
        } else {
            changed.items.erase(*change.item);
        }
    }
    if (!writeBudgets(state.files, file_, changed)) {
        showError(state.user, kBudgetsNotSaved);
        return false;
    }
    budgets_ = std::move(changed);
    return true;
}

}  // namespace qinghe::plan
