#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entry/entry_list.h"
#include "entry/entry_rows.h"
#include "entry/voucher_list.h"
#include "report/query.h"
#include "report/statistics.h"
#include "report/table_reading.h"
#include "tables/schemas.h"
#include "tests/report/report_fixture.h"

// The query and the statistics read straight from the ledger's table, as the
// tool's reading commands run them, list and sum exactly what they list and
// sum over the rows in memory.

namespace qinghe {
namespace {

using report::QueryConditions;
using testing::gbk;

constexpr double k0512 = 42136;  // 2015-05-12

class TableReadingTest : public testing::ReportTest {
  protected:
    // Entries on many pages and in more than one window of a walk: GBK notes
    // and names, empty and long notes, times of day, pictures now and then.
    void addHousehold() {
        const std::vector<std::string> items = {gbk("工资"), gbk("餐饮"), gbk("交通")};
        const std::vector<std::string> members = {gbk("爸爸"), gbk("妈妈"), ""};
        const std::vector<std::string> notes = {
            "", gbk("孩子课外辅导班"),         "ABC",      gbk("五月 abc"),
            "", std::string(120, 'x') + "END", gbk("辅导")};
        for (int i = 0; i < 130; ++i) {
            const auto at = static_cast<std::size_t>(i);
            add({.date = k0512 - 40 + i * 0.5 + (i % 3) * 0.3,
                 .direction = i % 4 == 0 ? Direction::Income : Direction::Expense,
                 .item = items[at % items.size()],
                 .amount = 10.01 * i + 0.005,
                 .member = members[at % members.size()],
                 .note = notes[at % notes.size()],
                 .hasVoucher = i % 10 == 3},
                i % 10 == 3 ? entry::joinVouchers({"junk"}) : "");
        }
    }

    std::filesystem::path table() const { return *entry::currentLedgerTable(state_); }

    // Both ways of every query of the cases, and of every unit and kind.
    void expectTheSameAsInMemory(AppState& state) {
        const auto rows = entry::loadLedgerRows(state, table());
        ASSERT_TRUE(rows);
        const QueryConditions cases[] = {
            {},
            {.startDate = k0512 - 30, .endDate = k0512 - 20},
            {.startDate = k0512 - 30 + 0.9, .endDate = k0512 - 30 + 0.1},  // one day, times ignored
            {.startDate = k0512 + 10, .endDate = k0512},                   // end before start
            {.direction = Direction::Income},
            {.direction = Direction::Expense, .item = gbk("餐饮"), .member = gbk("妈妈")},
            {.member = ""},
            {.note = gbk("辅导")},
            {.note = "abc"},
            {.note = "END"},
            {.startDate = k0512 - 35, .endDate = k0512 + 5, .note = gbk("辅导")},
            {.note = gbk("没有")},
        };
        for (const QueryConditions& conditions : cases) {
            const report::QueryResult inMemory = report::runQuery(rows, conditions);
            const auto onTable = report::runQueryOnTable(state, table(), conditions);
            ASSERT_TRUE(onTable);
            EXPECT_EQ(onTable->matches, inMemory.matches);
            ASSERT_EQ(onTable->rows->size(), inMemory.matches.size());
            for (std::size_t k = 0; k < inMemory.matches.size(); ++k)
                EXPECT_EQ(onTable->rows->values(k), rows->values(inMemory.matches[k]));
            EXPECT_EQ(onTable->income, inMemory.income);
            EXPECT_EQ(onTable->expense, inMemory.expense);
            EXPECT_EQ(onTable->totalLabel, inMemory.totalLabel);
        }
        for (int unit = report::kDayUnit; unit <= report::kYearUnit; ++unit) {
            for (int kind = report::kSummaryKind; kind <= report::kExpenseKind; ++kind) {
                const report::Statistics inMemory = report::runStatistics(*rows, unit, kind);
                const auto onTable = report::runStatisticsOnTable(state, table(), unit, kind);
                ASSERT_TRUE(onTable);
                ASSERT_EQ(onTable->statList.size(), inMemory.statList.size());
                for (std::size_t i = 0; i < inMemory.statList.size(); ++i) {
                    const report::StatRecord &a = onTable->statList[i], &b = inMemory.statList[i];
                    EXPECT_EQ(a.recordNumber, b.recordNumber);
                    EXPECT_EQ(a.date, b.date);
                    EXPECT_EQ(a.direction, b.direction);
                    EXPECT_EQ(a.amount, b.amount);
                }
                ASSERT_EQ(onTable->rows.size(), inMemory.rows.size());
                for (std::size_t i = 0; i < inMemory.rows.size(); ++i) {
                    EXPECT_EQ(onTable->rows[i].period, inMemory.rows[i].period);
                    EXPECT_EQ(onTable->rows[i].direction, inMemory.rows[i].direction);
                    EXPECT_EQ(onTable->rows[i].amount, inMemory.rows[i].amount);
                    EXPECT_EQ(onTable->rows[i].element, inMemory.rows[i].element);
                }
            }
        }
    }
};

TEST_F(TableReadingTest, QueriesAndStatisticsOfTheTableAreThoseOfTheRows) {
    addHousehold();
    expectTheSameAsInMemory(state_);
    // Another process reading while the changes are still in the table's
    // change log only.
    testing::ScriptedUser user;
    AppState reader(RunDirectory(folder_ / "run"), files_, clock_, user);
    reader.tables.setReadOnly(true);
    reader.currentLedger = state_.currentLedger;
    expectTheSameAsInMemory(reader);
    // Once written into the table's files, from the file itself: its key
    // streams made, then (another process) read from their files.
    ASSERT_TRUE(state_.tables.closeAll());
    for (int process = 0; process < 2; ++process) {
        AppState later(RunDirectory(folder_ / "run"), files_, clock_, user);
        later.tables.setReadOnly(true);
        later.tables.useKeyStreamFiles(folder_ / "streams", tables::kStorePassword);
        later.currentLedger = state_.currentLedger;
        expectTheSameAsInMemory(later);
    }
    EXPECT_FALSE(std::filesystem::is_empty(folder_ / "streams"));
}

TEST_F(TableReadingTest, AnEmptyLedgerListsNothingAndAnotherTableIsRefused) {
    const auto listed = report::runQueryOnTable(state_, table(), {});
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->matches.empty());
    EXPECT_EQ(listed->totalLabel, gbk("当前累计：0元"));
    const auto statistics =
        report::runStatisticsOnTable(state_, table(), report::kMonthUnit, report::kSummaryKind);
    ASSERT_TRUE(statistics);
    EXPECT_TRUE(statistics->rows.empty());
    // The registry has no entry fields: nothing is read from it as entries.
    const std::filesystem::path registry = ledger::registryFile(state_);
    EXPECT_FALSE(report::runQueryOnTable(state_, registry, {}));
    EXPECT_FALSE(report::runStatisticsOnTable(state_, registry, report::kDayUnit, 0));
}

}  // namespace
}  // namespace qinghe
