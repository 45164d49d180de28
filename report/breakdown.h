#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/ole_date.h"
#include "entry/ledger_rows.h"
#include "report/periods.h"
#include "report/query.h"

namespace qinghe::report {

// What the totals are taken by: the entry's item or its member.
enum class BreakdownBy { Item, Member };

// Which entries a breakdown takes: those of the days from `dates.start` to
// `dates.end` (both included, times of day ignored), of one direction or of
// both (kept apart: an item's incomes and expenses are never netted).
struct BreakdownConditions {
    BreakdownBy by = BreakdownBy::Item;
    std::optional<Direction> direction;  // none: both, each with its own rows
    DateRange dates{kEarliestDate, kLatestDate};
};

// One item (member) of one direction: its exact total, its share of that
// direction's total and how many entries made it.
struct BreakdownRow {
    std::string name;  // GBK, as stored
    Direction direction = Direction::Expense;
    double amount = 0;
    double share = 0;  // 0 to 1; 0 while the direction's total is not above 0
    std::size_t entries = 0;
};

struct Breakdown {
    BreakdownConditions conditions;
    // Incomes before expenses, each direction largest first (equal totals by
    // name).
    std::vector<BreakdownRow> rows;
    double incomeTotal = 0;   // exact
    double expenseTotal = 0;  // exact
};

// The totals of the entries of `rows` that the conditions take, one pass.
Breakdown runBreakdown(const LedgerRows& rows, const BreakdownConditions& conditions);

// A slice of the pie of one direction. Slices under kSmallShare, and those
// past the kMostSlices largest, are merged into one "其他" slice when two or
// more of them are left over; totals that are not above 0 cannot be drawn and
// are left out.
struct PieSlice {
    std::string name;  // GBK
    double amount = 0;
    double share = 0;
    bool merged = false;  // the "其他" slice
};
struct Pie {
    Direction direction = Direction::Expense;
    double total = 0;
    std::vector<PieSlice> slices;  // largest first, "其他" last
};
inline constexpr double kSmallShare = 0.03;
inline constexpr std::size_t kMostSlices = 5;
// One pie a direction with rows whose total is above 0: incomes first.
std::vector<Pie> piesOf(const Breakdown& breakdown);

// A share as the list and the chart write it: "35.2%", one decimal.
std::string shareText(double share);

// What a double-click on a row shows on 查账: the breakdown's days, the row's
// direction and its item (or member), every other condition left open;
// nothing for a row that is not there.
std::optional<QueryConditions> drillDown(const Breakdown& breakdown, std::size_t row);

}  // namespace qinghe::report
