#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/ledger_rows.h"
#include "plan/budgets.h"
#include "plan/month_spending.h"

namespace qinghe::plan {

// How far a month's spending has gone into its budget: below 80 %, from 80 %
// up to the budget itself, over it.
enum class BudgetLevel { Within, Near, Over };
inline constexpr double kNearShare = 0.8;
BudgetLevel levelOf(double spent, double budget);

// One budget of a month: an item's, or (empty item) the total's.
struct BudgetFigure {
    std::string item;  // GBK; empty for the total
    double budget = 0;
    double spent = 0;  // exact
    double left = 0;   // exact budget - spent; below 0 when over
    BudgetLevel level = BudgetLevel::Within;
};

struct BudgetMonth {
    int year = 0;
    int month = 0;
    std::vector<BudgetFigure> items;    // in the order of their names
    std::optional<BudgetFigure> total;  // all expenses of the month, when a total is set
};

// The figures of the month a spending counts.
BudgetMonth budgetMonth(const Budgets& budgets, const MonthSpending& spending);
// The figures of any month, from the rows (one walk).
BudgetMonth budgetMonth(const Budgets& budgets, const LedgerRows& rows, int year, int month);

// The 记账 page's line, "本月预算：已用 X / Y 元": against the total when one
// is set (all expenses of the month), else against the items' budgets added
// up (what those items spent), with how far it has gone. Nothing without any
// budget.
struct BudgetLine {
    std::string text;  // GBK
    BudgetLevel level = BudgetLevel::Within;
};
std::optional<BudgetLine> budgetLine(const Budgets& budgets, const MonthSpending& spending);

// What a change that took `item`'s spending from `before` to the spending's
// figure now says, once: when it went over the item's budget just now, or
// took the month over the total (`totalBefore`). Nothing otherwise.
std::optional<std::string> overBudgetNote(const Budgets& budgets, const MonthSpending& spending,
                                          std::string_view item, double before, double totalBefore);

}  // namespace qinghe::plan
