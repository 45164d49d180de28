#include "report/breakdown.h"

#include <algorithm>
#include <cstdio>

#include "common/exact_sum.h"
#include "report/report_texts.h"

namespace qinghe::report {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Bucket {
    std::uint32_t name = 0;  // item or member number of the rows
    Direction direction = Direction::Expense;
    ExactSum sum;
    std::size_t entries = 0;
};

bool before(const BreakdownRow& a, const BreakdownRow& b) {
    if (a.direction != b.direction) return a.direction == Direction::Income;
    if (a.amount != b.amount) return a.amount > b.amount;
    return a.name < b.name;
}

}  // namespace

Breakdown runBreakdown(const LedgerRows& rows, const BreakdownConditions& conditions) {
    Breakdown breakdown;
    breakdown.conditions = conditions;
    const std::int64_t first = calendarDay(conditions.dates.start);
    const std::int64_t last = calendarDay(conditions.dates.end);
    const bool byItem = conditions.by == BreakdownBy::Item;

    // The bucket of each name number, one table a direction: names are few.
    std::vector<std::uint32_t> bucketOf[2];
    std::vector<Bucket> buckets;
    ExactSum totals[2];
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Direction direction = rows.direction(row);
        if (conditions.direction && *conditions.direction != direction) continue;
        const std::int64_t day = calendarDay(rows.date(row));
        if (day < first || day > last) continue;
        const std::uint32_t name = byItem ? rows.itemNumber(row) : rows.memberNumber(row);
        const int side = direction == Direction::Income ? 0 : 1;
        std::vector<std::uint32_t>& index = bucketOf[side];
        if (name >= index.size()) index.resize(name + 1, kNone);
        if (index[name] == kNone) {
            index[name] = static_cast<std::uint32_t>(buckets.size());
            buckets.push_back({name, direction, {}, 0});
        }
        Bucket& bucket = buckets[index[name]];
        bucket.sum.add(rows.amount(row));
        ++bucket.entries;
        totals[side].add(rows.amount(row));
    }

    breakdown.incomeTotal = totals[0].value();
    breakdown.expenseTotal = totals[1].value();
    breakdown.rows.reserve(buckets.size());
    for (const Bucket& bucket : buckets) {
        const double total =
            bucket.direction == Direction::Income ? breakdown.incomeTotal : breakdown.expenseTotal;
        const double amount = bucket.sum.value();
        breakdown.rows.push_back(
            {std::string(byItem ? rows.itemName(bucket.name) : rows.memberName(bucket.name)),
             bucket.direction, amount, total > 0 ? amount / total : 0.0, bucket.entries});
    }
    std::sort(breakdown.rows.begin(), breakdown.rows.end(), before);
    return breakdown;
}

std::vector<Pie> piesOf(const Breakdown& breakdown) {
    std::vector<Pie> pies;
    for (const Direction direction : {Direction::Income, Direction::Expense}) {
        const double total =
            direction == Direction::Income ? breakdown.incomeTotal : breakdown.expenseTotal;
        if (!(total > 0)) continue;
        Pie pie{direction, total, {}};
        std::vector<PieSlice> small;
        ExactSum rest;
        for (const BreakdownRow& row : breakdown.rows) {
            if (row.direction != direction || !(row.amount > 0)) continue;
            if (row.share < kSmallShare || pie.slices.size() >= kMostSlices) {
                small.push_back({row.name, row.amount, row.share, false});
                rest.add(row.amount);
            } else {
                pie.slices.push_back({row.name, row.amount, row.share, false});
            }
        }
        if (small.size() == 1) {
            pie.slices.push_back(small.front());
        } else if (!small.empty()) {
            const double amount = rest.value();
            pie.slices.push_back({kOtherSlice, amount, amount / total, true});
        }
        if (!pie.slices.empty()) pies.push_back(std::move(pie));
    }
    return pies;
}

std::string shareText(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

std::optional<QueryConditions> drillDown(const Breakdown& breakdown, std::size_t row) {
    if (row >= breakdown.rows.size()) return std::nullopt;
    QueryConditions conditions;
    const BreakdownRow& shown = breakdown.rows[row];
    conditions.startDate = breakdown.conditions.dates.start;
    conditions.endDate = breakdown.conditions.dates.end;
    conditions.direction = shown.direction;
    if (breakdown.conditions.by == BreakdownBy::Item) {
        conditions.item = shown.name;
    } else {
        conditions.member = shown.name;
    }
    return conditions;
}

}  // namespace qinghe::report
