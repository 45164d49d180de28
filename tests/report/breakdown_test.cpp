#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "report/breakdown.h"
#include "tests/support/ledger_data.h"

namespace qinghe {
namespace {

using report::BreakdownBy;
using testing::gbk;

double day(int y, int m, int d) {
    return *dateFromCivil(y, m, d);
}

EntryValues entryOf(double date, Direction direction, const std::string& item, double amount,
                    const std::string& member = "") {
    return {.date = date,
            .direction = direction,
            .item = gbk(item),
            .amount = amount,
            .member = gbk(member)};
}

LedgerRows rowsOf(const std::vector<EntryValues>& entries) {
    LedgerRows rows;
    for (const EntryValues& entry : entries) rows.append(entry);
    return rows;
}

// A family's year: amounts in cents, a few items and members, some entries
// outside the range asked for, some at 23:59 of its last day.
TEST(RunBreakdown, TotalsEqualTheDirectSumInCents) {
    const char* items[] = {"餐饮", "交通", "房租", "水电", "工资", "购物"};
    const char* members[] = {"爸爸", "妈妈", "孩子", ""};
    std::mt19937 random(25);
    std::vector<EntryValues> entries;
    // By (by, direction, name): the sum in whole cents of the entries in range.
    std::map<std::tuple<int, Direction, std::string>, std::int64_t> cents;
    const double first = day(2024, 3, 1), last = day(2024, 3, 31);
    for (int i = 0; i < 5000; ++i) {
        const double date = day(2024, 2, 20) + random() % 50 + (random() % 1440) / 1440.0;
        const Direction direction = random() % 4 == 0 ? Direction::Income : Direction::Expense;
        const std::int64_t amount = random() % 300000 + 1;  // up to 3000 yuan
        const std::string item = items[random() % 6], member = members[random() % 4];
        entries.push_back(entryOf(date, direction, item, amount / 100.0, member));
        if (std::floor(date) < first || std::floor(date) > last) continue;
        cents[{0, direction, gbk(item)}] += amount;
        cents[{1, direction, gbk(member)}] += amount;
    }
    entries.push_back(entryOf(last + 1439.0 / 1440, Direction::Expense, "房租", 0.01, "爸爸"));
    cents[{0, Direction::Expense, gbk("房租")}] += 1;
    cents[{1, Direction::Expense, gbk("爸爸")}] += 1;
    entries.push_back(entryOf(last + 1, Direction::Expense, "房租", 1000, "爸爸"));  // next day
    const LedgerRows rows = rowsOf(entries);

    for (const BreakdownBy by : {BreakdownBy::Item, BreakdownBy::Member}) {
        const int byKey = by == BreakdownBy::Item ? 0 : 1;
        const report::Breakdown breakdown = report::runBreakdown(rows, {by, {}, {first, last}});
        std::size_t expected = 0;
        std::int64_t totals[2] = {0, 0};
        for (const auto& [key, sum] : cents) {
            if (std::get<0>(key) != byKey) continue;
            ++expected;
            totals[std::get<1>(key) == Direction::Income ? 0 : 1] += sum;
        }
        ASSERT_EQ(breakdown.rows.size(), expected);
        for (const report::BreakdownRow& row : breakdown.rows) {
            const std::int64_t sum = cents.at({byKey, row.direction, row.name});
            EXPECT_EQ(moneyText(row.amount), moneyText(static_cast<double>(sum) / 100))
                << gbkToUtf8Lossy(row.name);
            EXPECT_EQ(std::llround(roundMoney(row.amount) * 100), sum);
        }
        EXPECT_EQ(std::llround(roundMoney(breakdown.incomeTotal) * 100), totals[0]);
        EXPECT_EQ(std::llround(roundMoney(breakdown.expenseTotal) * 100), totals[1]);
    }
}

TEST(RunBreakdown, ListsIncomesFirstThenEachDirectionLargestFirst) {
    const double d = day(2024, 5, 1);
    const LedgerRows rows = rowsOf(
        {entryOf(d, Direction::Expense, "交通", 30), entryOf(d, Direction::Expense, "餐饮", 50),
         entryOf(d, Direction::Income, "工资", 8000), entryOf(d, Direction::Expense, "餐饮", 20),
         entryOf(d, Direction::Expense, "水电", 30), entryOf(d, Direction::Income, "餐饮", 5)});
    struct Case {
        std::optional<Direction> direction;
        std::vector<std::string> rows;  // name direction amount share
    } cases[] = {
        {std::nullopt,
         {"工资 1 8000 99.9%", "餐饮 1 5 0.1%", "餐饮 2 70 53.8%", "交通 2 30 23.1%",
          "水电 2 30 23.1%"}},
        {Direction::Expense, {"餐饮 2 70 53.8%", "交通 2 30 23.1%", "水电 2 30 23.1%"}},
        {Direction::Income, {"工资 1 8000 99.9%", "餐饮 1 5 0.1%"}},
    };
    for (const Case& c : cases) {
        const report::Breakdown breakdown =
            report::runBreakdown(rows, {BreakdownBy::Item, c.direction, {d, d}});
        std::vector<std::string> shown;
        for (const report::BreakdownRow& row : breakdown.rows) {
            shown.push_back(gbkToUtf8Lossy(row.name) + " " +
                            (row.direction == Direction::Income ? "1" : "2") + " " +
                            moneyText(row.amount) + " " + report::shareText(row.share));
        }
        EXPECT_EQ(shown, c.rows);
    }
}

// The slices of one expense pie for totals of the given sizes, as "name amount".
std::vector<std::string> slicesOf(const std::vector<double>& amounts) {
    std::vector<EntryValues> entries;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        entries.push_back(
            entryOf(day(2024, 1, 1), Direction::Expense, "项目" + std::to_string(i), amounts[i]));
    }
    const auto pies = report::piesOf(report::runBreakdown(rowsOf(entries), {}));
    std::vector<std::string> shown;
    for (const report::Pie& pie : pies) {
        for (const report::PieSlice& slice : pie.slices)
            shown.push_back(gbkToUtf8Lossy(slice.name) + " " + moneyText(slice.amount));
    }
    return shown;
}

TEST(PiesOf, MergesTheSmallSlicesIntoOther) {
    struct Case {
        const char* what;
        std::vector<double> amounts;
        std::vector<std::string> slices;
    } cases[] = {
        {"no small slice", {60, 40}, {"项目0 60", "项目1 40"}},
        {"one small slice stays itself", {98, 2}, {"项目0 98", "项目1 2"}},
        {"two small slices merge", {96, 2, 1.5, 0.5}, {"项目0 96", "其他 4"}},
        {"past the fifth largest merge",
         {20, 15, 14, 13, 12, 10, 8, 5, 3},
         {"项目0 20", "项目1 15", "项目2 14", "项目3 13", "项目4 12", "其他 26"}},
        {"a refund's negative total is left out", {100, -10, 10}, {"项目0 100", "项目2 10"}},
        {"nothing to draw when the total is not above 0", {-5, 5}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(slicesOf(c.amounts), c.slices) << c.what;
}

TEST(BreakdownDrillDown, LeadsToTheRowsEntriesOnTheQuery) {
    const double first = day(2024, 6, 1), last = day(2024, 6, 30);
    const LedgerRows rows = rowsOf({entryOf(first, Direction::Expense, "餐饮", 12, "妈妈"),
                                    entryOf(first, Direction::Income, "工资", 100, "爸爸")});
    const auto byItem = report::runBreakdown(rows, {BreakdownBy::Item, {}, {first, last}});
    const auto salary = report::drillDown(byItem, 0);
    ASSERT_TRUE(salary);
    EXPECT_EQ(salary->startDate, first);
    EXPECT_EQ(salary->endDate, last);
    EXPECT_EQ(salary->direction, Direction::Income);
    EXPECT_EQ(salary->item, gbk("工资"));
    EXPECT_EQ(salary->member, report::kAllChoice);

    const auto byMember = report::runBreakdown(rows, {BreakdownBy::Member, {}, {first, last}});
    const auto mother = report::drillDown(byMember, 1);
    ASSERT_TRUE(mother);
    EXPECT_EQ(mother->direction, Direction::Expense);
    EXPECT_EQ(mother->member, gbk("妈妈"));
    EXPECT_EQ(mother->item, report::kAllChoice);
    EXPECT_FALSE(report::drillDown(byMember, 2));
}

}  // namespace
}  // namespace qinghe
