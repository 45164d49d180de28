#include "plan/budget_status.h"

#include "common/exact_sum.h"
#include "common/money_text.h"
#include "plan/plan_texts.h"

namespace qinghe::plan {

namespace {

BudgetFigure figureOf(std::string item, double budget, double spent) {
    return {std::move(item), budget, spent, exactTotal({budget, -spent}), levelOf(spent, budget)};
}

}  // namespace

BudgetLevel levelOf(double spent, double budget) {
    if (spent > budget) return BudgetLevel::Over;
    if (spent >= budget * kNearShare) return BudgetLevel::Near;
    return BudgetLevel::Within;
}

BudgetMonth budgetMonth(const Budgets& budgets, const MonthSpending& spending) {
    BudgetMonth month{spending.year(), spending.month(), {}, std::nullopt};
    for (const auto& [item, budget] : budgets.items)
        month.items.push_back(figureOf(item, budget, spending.spentOn(item)));
    if (budgets.total) month.total = figureOf("", *budgets.total, spending.spent());
    return month;
}

BudgetMonth budgetMonth(const Budgets& budgets, const LedgerRows& rows, int year, int month) {
    MonthSpending spending;
    spending.reset(rows, year, month);
    return budgetMonth(budgets, spending);
}

std::optional<BudgetLine> budgetLine(const Budgets& budgets, const MonthSpending& spending) {
    if (budgets.empty()) return std::nullopt;
    double spent = 0;
    double budget = 0;
    if (budgets.total) {
        spent = spending.spent();
        budget = *budgets.total;
    } else {
        ExactSum spentSum, budgetSum;
        for (const auto& [item, amount] : budgets.items) {
            spentSum.add(spending.spentOn(item));
            budgetSum.add(amount);
        }
        spent = spentSum.value();
        budget = budgetSum.value();
    }
    return BudgetLine{
        kBudgetLinePrefix + moneyText(spent) + kBudgetLineMiddle + moneyText(budget) + kYuan,
        levelOf(spent, budget)};
}

std::optional<std::string> overBudgetNote(const Budgets& budgets, const MonthSpending& spending,
                                          std::string_view item, double before,
                                          double totalBefore) {
    const auto budget = budgets.items.find(std::string(item));
    if (budget != budgets.items.end()) {
        const double after = spending.spentOn(item);
        if (before <= budget->second && after > budget->second) {
            return kOverBudgetPrefix + std::string(item) + kOverBudgetMiddle + moneyText(after) +
                   kBudgetLineMiddle + moneyText(budget->second) + kYuan;
        }
    }
    if (budgets.total) {
        const double after = spending.spent();
        if (totalBefore <= *budgets.total && after > *budgets.total) {
            return kOverTotalPrefix + moneyText(after) + kBudgetLineMiddle +
                   moneyText(*budgets.total) + kYuan;
        }
    }
    return std::nullopt;
}

}  // namespace qinghe::plan
