#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "common/temporary_folder.h"
#include "ledger/ledger_files.h"
#include "plan/budget_status.h"
#include "plan/budget_watch.h"
#include "plan/budgets.h"
#include "plan/month_spending.h"
#include "tests/report/report_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/ledger_data.h"

namespace qinghe {
namespace {

namespace fs = std::filesystem;
using testing::gbk;

double day(int y, int m, int d) {
    return *dateFromCivil(y, m, d);
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

plan::Budgets sampleBudgets() {
    plan::Budgets budgets;
    budgets.items[gbk("餐饮")] = 1500;
    budgets.items[gbk("交通 出行")] = 0.1 + 0.2;  // kept to the last bit
    budgets.items[""] = 10;                       // entries without an item
    budgets.total = 3000.5;
    return budgets;
}

TEST(BudgetsFile, ReadsBackWhatWasWrittenAndTellsDamage) {
    TemporaryFolder folder;
    store::PosixFileSystem files;
    const fs::path path = plan::budgetsPath(folder / "家庭.edb");
    EXPECT_EQ(path.filename(), "家庭.budget");
    plan::Budgets read;
    EXPECT_EQ(plan::readBudgets(files, path, read), plan::BudgetsRead::Missing);
    EXPECT_TRUE(read.empty());

    ASSERT_TRUE(plan::writeBudgets(files, path, sampleBudgets()));
    EXPECT_EQ(plan::readBudgets(files, path, read), plan::BudgetsRead::Read);
    EXPECT_EQ(read, sampleBudgets());
    EXPECT_FALSE(fs::exists(path.string() + ".new"));

    const std::string good = bytesOf(path);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 10)},
        {"a byte changed", std::string(good).replace(good.find("1500"), 1, "9")},
        {"empty", ""},
        {"another kind of file", "qinghe imported numbers 1\n" + good.substr(good.find('\n') + 1)},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        read.items[gbk("旧的")] = 1;
        EXPECT_EQ(plan::readBudgets(files, path, read), plan::BudgetsRead::Damaged) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
    }
}

TEST(BudgetsFile, AFailedWriteLeavesTheOldFileWhole) {
    TemporaryFolder folder;
    const fs::path path = plan::budgetsPath(folder / "家庭.edb");
    store::PosixFileSystem disk;
    ASSERT_TRUE(plan::writeBudgets(disk, path, sampleBudgets()));
    const std::string before = bytesOf(path);
    plan::Budgets changed = sampleBudgets();
    changed.items[gbk("房租")] = 4200;
    // Every step of the write in turn is the one that fails.
    for (long failAt = 0;; ++failAt) {
        testing::FaultyFileSystem files(failAt, 7);
        const bool written = plan::writeBudgets(files, path, changed);
        plan::Budgets read;
        ASSERT_EQ(plan::readBudgets(disk, path, read), plan::BudgetsRead::Read) << failAt;
        if (written) {
            EXPECT_EQ(read, changed);
            break;
        }
        EXPECT_EQ(read, sampleBudgets()) << failAt;
        EXPECT_EQ(bytesOf(path), before) << failAt;
    }
}

EntryValues spend(double date, const std::string& item, double amount) {
    return {.date = date, .direction = Direction::Expense, .item = gbk(item), .amount = amount};
}

TEST(MonthSpending, CountsTheMonthsExpensesToItsLastMinute) {
    const double minute = 1.0 / 1440;
    LedgerRows rows;
    struct Row {
        EntryValues entry;
        bool counted;
    } entries[] = {
        {spend(day(2024, 2, 1), "餐饮", 10), true},
        {spend(day(2024, 2, 29) + 1439 * minute, "餐饮", 20), true},  // 23:59 of the leap day
        {spend(day(2024, 3, 1), "餐饮", 40), false},
        {spend(day(2024, 1, 31) + 1439 * minute, "餐饮", 80), false},
        {spend(day(2023, 2, 15), "餐饮", 160), false},
        {{.date = day(2024, 2, 10),
          .direction = Direction::Income,
          .item = gbk("餐饮"),
          .amount = 320},
         false},
        {spend(day(2024, 2, 10), "交通", 0.1), true},
        {spend(day(2024, 2, 11), "交通", 0.2), true},
    };
    for (const Row& row : entries) rows.append(row.entry);
    plan::MonthSpending spending;
    spending.reset(rows, 2024, 2);
    EXPECT_EQ(spending.spentOn(gbk("餐饮")), 30);
    EXPECT_EQ(moneyText(spending.spentOn(gbk("交通"))), "0.3");
    EXPECT_EQ(spending.spentOn(gbk("房租")), 0);
    EXPECT_EQ(moneyText(spending.spent()), "30.3");
}

// Adding, changing and removing entries in any order keeps the figures those
// of a fresh walk over the rows as they are.
TEST(MonthSpending, KeptInStepItAgreesWithAFreshWalk) {
    const char* items[] = {"餐饮", "交通", "房租"};
    std::mt19937 random(7);
    const auto entryOf = [&] {
        const double date = day(2024, 4, 25) + random() % 12 + (random() % 1440) / 1440.0;
        EntryValues entry = spend(date, items[random() % 3], (random() % 100000) / 100.0);
        if (random() % 5 == 0) entry.direction = Direction::Income;
        return entry;
    };
    LedgerRows rows;
    for (int i = 0; i < 50; ++i) rows.append(entryOf());
    plan::MonthSpending kept;
    kept.reset(rows, 2024, 5);
    for (int step = 0; step < 600; ++step) {
        const std::size_t row = random() % rows.size();
        switch (random() % 3) {
            case 0:
                rows.append(entryOf());
                kept.added(rows, rows.size() - 1);
                break;
            case 1:
                rows.replace(row, entryOf());
                kept.changed(rows, row);
                break;
            default:
                rows.erase(row);
                kept.removed(row);
                break;
        }
        plan::MonthSpending walked;
        walked.reset(rows, 2024, 5);
        for (const char* item : items)
            ASSERT_EQ(kept.spentOn(gbk(item)), walked.spentOn(gbk(item))) << step;
        ASSERT_EQ(kept.spent(), walked.spent()) << step;
    }
}

TEST(BudgetStatus, TheLineAndTheNoteWhenAChangeGoesOver) {
    plan::Budgets budgets;
    EXPECT_FALSE(plan::budgetLine(budgets, plan::MonthSpending{}));
    budgets.items[gbk("餐饮")] = 100;
    budgets.items[gbk("交通")] = 50;
    LedgerRows rows;
    plan::MonthSpending spending;
    spending.reset(rows, 2024, 5);
    const auto add = [&](const std::string& item, double amount) {
        const double before = spending.spentOn(gbk(item)), total = spending.spent();
        rows.append(spend(day(2024, 5, 3), item, amount));
        spending.added(rows, rows.size() - 1);
        const auto note = plan::overBudgetNote(budgets, spending, gbk(item), before, total);
        return note ? gbkToUtf8Lossy(*note) : std::string();
    };
    EXPECT_EQ(add("餐饮", 80), "");  // 80 %: near, not over
    EXPECT_EQ(plan::levelOf(80, 100), plan::BudgetLevel::Near);
    EXPECT_EQ(add("房租", 4000), "");  // no budget of its own, no total
    EXPECT_EQ(add("餐饮", 20), "");    // exactly the budget is not over it
    EXPECT_EQ(add("餐饮", 0.01), "“餐饮”本月已超出预算：已用 100.01 / 100 元");
    EXPECT_EQ(add("餐饮", 5), "");  // once: it was over already
    EXPECT_EQ(gbkToUtf8Lossy(plan::budgetLine(budgets, spending)->text),
              "本月预算：已用 105.01 / 150 元");  // the items' budgets and spending

    budgets.total = 4200;
    EXPECT_EQ(gbkToUtf8Lossy(plan::budgetLine(budgets, spending)->text),
              "本月预算：已用 4105.01 / 4200 元");  // every expense of the month
    EXPECT_EQ(add("水电", 95), "本月支出已超出总预算：已用 4200.01 / 4200 元");
    const plan::BudgetMonth month = plan::budgetMonth(budgets, spending);
    ASSERT_EQ(month.items.size(), 2u);
    EXPECT_EQ(gbkToUtf8Lossy(month.items[0].item), "餐饮");  // by the names' GBK bytes
    EXPECT_EQ(moneyText(month.items[0].left), "-5.01");
    EXPECT_EQ(month.items[0].level, plan::BudgetLevel::Over);
    EXPECT_EQ(month.items[1].level, plan::BudgetLevel::Within);
}

class BudgetWatchTest : public testing::ReportTest {};

TEST_F(BudgetWatchTest, SettingRefusesBadAmountsWithAMessageAndSavesGoodOnes) {
    plan::BudgetWatch watch;
    ASSERT_TRUE(watch.open(state_));
    struct Case {
        const char* typed;
        std::optional<double> saved;  // none: refused, or removed when `removes`
        bool removes = false;
    } cases[] = {
        {"1200", 1200},
        {"１２００.５", 1200.5},  // full-width, as the amount boxes take it
        {"-5", std::nullopt},
        {"0", std::nullopt},
        {"2000000000", std::nullopt},  // absurd for a month
        {"abc", std::nullopt},
        {"", std::nullopt, true},
    };
    for (const Case& c : cases) {
        watch.set(state_, gbk("餐饮"), "1");
        user_.messages.clear();
        const bool saved = watch.set(state_, gbk("餐饮"), gbk(c.typed));
        EXPECT_EQ(saved, c.saved.has_value() || c.removes) << c.typed;
        plan::Budgets onDisk;
        plan::readBudgets(files_, plan::budgetsPath(folder_ / "run" / "data" / "家庭.edb"), onDisk);
        EXPECT_EQ(onDisk, watch.budgets()) << c.typed;
        if (c.saved) {
            EXPECT_EQ(watch.budgets().items.at(gbk("餐饮")), *c.saved) << c.typed;
        } else if (c.removes) {
            EXPECT_FALSE(watch.budgets().items.count(gbk("餐饮"))) << c.typed;
        } else {
            ASSERT_EQ(user_.messages.size(), 1u) << c.typed;
            EXPECT_EQ(gbkToUtf8Lossy(user_.messages[0].text),
                      "请输入一个有效的预算金额：大于0、不超过1000000000（十亿）的数字！");
            EXPECT_EQ(watch.budgets().items.at(gbk("餐饮")), 1) << c.typed;  // kept
        }
    }
    EXPECT_FALSE(watch.set(state_, std::string(), "10"));
    EXPECT_TRUE(watch.set(state_, std::nullopt, "3000"));
    EXPECT_EQ(watch.budgets().total, 3000);
}

TEST_F(BudgetWatchTest, ADamagedFileIsToldAndTheLedgerStillWorks) {
    add({.date = clock_.now(), .direction = Direction::Expense, .item = gbk("餐饮"), .amount = 12});
    testing::writeFile(folder_ / "run" / "data" / "家庭.budget", "qinghe budgets 1\ntotal 5\n");
    plan::BudgetWatch watch;
    ASSERT_TRUE(watch.open(state_));
    ASSERT_EQ(user_.messages.size(), 1u);
    EXPECT_TRUE(gbkToUtf8Lossy(user_.messages[0].text).starts_with("这个账簿的预算文件已经损坏"));
    EXPECT_TRUE(watch.budgets().empty());
    EXPECT_FALSE(watch.line(state_));
    // Setting a budget writes a sound file in its place.
    ASSERT_TRUE(watch.set(state_, gbk("餐饮"), "10"));
    plan::BudgetWatch again;
    ASSERT_TRUE(again.open(state_));
    EXPECT_EQ(gbkToUtf8Lossy(again.line(state_)->text), "本月预算：已用 12 / 10 元");
}

TEST_F(BudgetWatchTest, DeletingTheLedgerDeletesItsBudgetsAndRecurringEntries) {
    plan::BudgetWatch watch;
    ASSERT_TRUE(watch.open(state_));
    ASSERT_TRUE(watch.set(state_, gbk("餐饮"), "10"));
    const fs::path data = folder_ / "run" / "data";
    testing::writeFile(data / "家庭.recurring", "kept beside it");
    ASSERT_TRUE(ledger::deleteLedgerFiles(state_, gbk("\\data\\家庭.edb")));
    EXPECT_FALSE(fs::exists(data / "家庭.edb"));
    EXPECT_FALSE(fs::exists(data / "家庭.budget"));
    EXPECT_FALSE(fs::exists(data / "家庭.recurring"));
}

}  // namespace
}  // namespace qinghe
