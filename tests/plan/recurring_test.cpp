#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ole_date.h"
#include "common/temporary_folder.h"
#include "entry/entry_changes.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ledger_opening.h"
#include "plan/recurring.h"
#include "session/app_state.h"
#include "store/table_check.h"
#include "tables/schemas.h"
#include "tests/support/crash_harness.h"
#include "tests/support/ledger_data.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_view.h"
#include "tests/support/scripted_user.h"

namespace qinghe {
namespace {

using plan::RepeatKind;
using plan::RepeatRule;
using testing::gbk;

double day(int y, int m, int d) {
    return *dateFromCivil(y, m, d);
}

std::vector<std::string> daysText(const std::vector<double>& days) {
    std::vector<std::string> texts;
    for (const double d : days) texts.push_back(dateToText(d));
    return texts;
}

TEST(Occurrences, FallOnTheDaysTheirRuleNames) {
    struct Case {
        const char* what;
        RepeatRule rule;
        std::optional<double> after;
        double until;
        std::vector<std::string> days;
    } cases[] = {
        {"the 31st: the last day of shorter months, 29 February in a leap year",
         {RepeatKind::Monthly, 31, 1, day(2024, 1, 15)},
         std::nullopt,
         day(2024, 4, 30),
         {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}},
        {"the 30th in February of a common year",
         {RepeatKind::Monthly, 30, 1, day(2023, 2, 1)},
         std::nullopt,
         day(2023, 3, 30),
         {"2023-02-28", "2023-03-30"}},
        {"not before its start: the 10th of the start month has passed",
         {RepeatKind::Monthly, 10, 1, day(2024, 1, 11)},
         std::nullopt,
         day(2024, 3, 10),
         {"2024-02-10", "2024-03-10"}},
        {"after the day done through, up to its end",
         {RepeatKind::Monthly, 5, 1, day(2024, 1, 1), day(2024, 5, 4)},
         day(2024, 2, 5),
         day(2024, 12, 31),
         {"2024-03-05", "2024-04-05"}},
        {"every Monday (1)",
         {RepeatKind::Weekly, 1, 1, day(2024, 5, 1)},
         std::nullopt,
         day(2024, 5, 20),
         {"2024-05-06", "2024-05-13", "2024-05-20"}},
        {"every Sunday (7), the start itself a Sunday",
         {RepeatKind::Weekly, 7, 1, day(2024, 5, 5)},
         std::nullopt,
         day(2024, 5, 12),
         {"2024-05-05", "2024-05-12"}},
        {"29 February every year: the 28th in the other years",
         {RepeatKind::Yearly, 29, 2, day(2023, 1, 1)},
         std::nullopt,
         day(2025, 12, 31),
         {"2023-02-28", "2024-02-29", "2025-02-28"}},
        {"the end day itself is one",
         {RepeatKind::Yearly, 1, 6, day(2020, 6, 1), day(2021, 6, 1)},
         std::nullopt,
         day(2030, 1, 1),
         {"2020-06-01", "2021-06-01"}},
        {"times of day do not count",
         {RepeatKind::Monthly, 12, 1, day(2015, 5, 12) + 0.75},
         std::nullopt,
         day(2015, 5, 12) + 0.25,
         {"2015-05-12"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysText(plan::occurrences(c.rule, c.after, c.until)), c.days) << c.what;
    // A weekly rule far in the past is listed up to its cap.
    EXPECT_EQ(
        plan::occurrences({RepeatKind::Weekly, 3, 1, day(1990, 1, 1)}, {}, day(2024, 1, 1)).size(),
        plan::kMostOccurrences);
}

TEST(RuleProblem, RefusesRulesThatCannotBeKept) {
    struct Case {
        RepeatRule rule;
        const char* message;  // empty: kept
    } cases[] = {
        {{RepeatKind::Monthly, 0}, "每月记账的日期必须是1到31之间的一天！"},
        {{RepeatKind::Monthly, 32}, "每月记账的日期必须是1到31之间的一天！"},
        {{RepeatKind::Monthly, 31}, ""},
        {{RepeatKind::Weekly, 0}, "每周记账的日子必须是星期一到星期日之一！"},
        {{RepeatKind::Weekly, 8}, "每周记账的日子必须是星期一到星期日之一！"},
        {{RepeatKind::Yearly, 30, 2}, "每年记账的日期不存在，请输入有效的月份和日期！"},
        {{RepeatKind::Yearly, 1, 13}, "每年记账的日期不存在，请输入有效的月份和日期！"},
        {{RepeatKind::Yearly, 29, 2}, ""},
        {{RepeatKind::Monthly, 1, 1, day(2024, 5, 2), day(2024, 5, 1)},
         "结束日期不能早于开始日期！"},
        {{RepeatKind::Monthly, 1, 1, day(2024, 5, 2), day(2024, 5, 2)}, ""},
    };
    for (const Case& c : cases) {
        const auto problem = plan::ruleProblem(c.rule);
        EXPECT_EQ(problem ? gbkToUtf8Lossy(*problem) : "", c.message)
            << int(c.rule.kind) << " " << c.rule.day << " " << c.rule.month;
    }
}

// A ledger 家庭 of one entry on a disk in memory, opened; the clock on
// 2015-05-12.
class RecurringTest : public ::testing::Test {
  protected:
    struct Run {
        Run(RecurringTest& test, store::FileSystem& disk)
            : state(RunDirectory(test.folder_.path()), disk, test.clock_, user) {}
        bool open() {
            return ledger::openLedger(state, 1, view) == ledger::OpenLedgerResult::Opened;
        }
        testing::ScriptedUser user;
        AppState state;
        testing::RecordingView view;
    };

    testing::MemoryFileSystem household() {
        testing::MemoryFileSystem disk;
        Run run(*this, disk);
        EXPECT_EQ(ledger::createLedger(run.state, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        EXPECT_TRUE(run.open());
        EXPECT_TRUE(entry::addEntry(run.state,
                                    {.date = day(2015, 1, 3), .item = gbk("餐饮"), .amount = 12},
                                    "", &run.view));
        // Rent on the 31st from January; a salary every year on 29 February.
        EXPECT_EQ(plan::addTemplate(run.state, rent()), 1u);
        EXPECT_EQ(
            plan::addTemplate(run.state, {.direction = Direction::Income,
                                          .item = gbk("奖金"),
                                          .amount = 500,
                                          .rule = {RepeatKind::Yearly, 29, 2, day(2012, 1, 1)}}),
            2u);
        EXPECT_TRUE(run.state.tables.closeAll());
        return disk;
    }

    static plan::RecurringTemplate rent() {
        return {.item = gbk("房租"),
                .member = gbk("爸爸"),
                .note = gbk("每月房租"),
                .amount = 2500,
                .rule = {RepeatKind::Monthly, 31, 1, day(2015, 1, 1)}};
    }

    static std::vector<std::string> dueText(const plan::Recurring& recurring, double today) {
        std::vector<std::string> texts;
        for (const plan::DueEntry& due : plan::dueEntries(recurring, today))
            texts.push_back(std::to_string(due.id) + " " + dateToText(due.date));
        return texts;
    }

    TemporaryFolder folder_;
    FixedClock clock_{day(2015, 5, 12) + 0.5};
};

TEST_F(RecurringTest, MissedOccurrencesAreCaughtUpEachOnItsDayAndUntickedOnesSkipped) {
    testing::MemoryFileSystem disk = household();
    Run run(*this, disk);
    ASSERT_TRUE(run.open());
    auto recurring = plan::settleRecurring(run.state);
    ASSERT_TRUE(recurring);
    const auto due = plan::dueEntries(*recurring, clock_.now());
    ASSERT_EQ(
        dueText(*recurring, clock_.now()),
        (std::vector<std::string>{"2 2012-02-29", "2 2013-02-28", "2 2014-02-28", "1 2015-01-31",
                                  "1 2015-02-28", "2 2015-02-28", "1 2015-03-31", "1 2015-04-30"}));

    // Post all but February's rent.
    std::vector<bool> ticked;
    for (const plan::DueEntry& entry : due)
        ticked.push_back(entry.id != 1 || dateToText(entry.date) != "2015-02-28");
    ASSERT_TRUE(plan::postDue(run.state, due, ticked, &run.view));
    const LedgerRows& rows = *run.state.currentLedger.rows;
    ASSERT_EQ(rows.size(), 1u + 7u);
    std::vector<std::string> added;
    for (std::size_t row = 1; row < rows.size(); ++row)
        added.push_back(dateToText(rows.date(row)) + " " + gbkToUtf8Lossy(rows.item(row)));
    EXPECT_EQ(added, (std::vector<std::string>{
                         "2012-02-29 奖金", "2013-02-28 奖金", "2014-02-28 奖金", "2015-01-31 房租",
                         "2015-02-28 奖金", "2015-03-31 房租", "2015-04-30 房租"}));
    EXPECT_EQ(gbkToUtf8Lossy(rows.note(4)), "每月房租");
    EXPECT_EQ(gbkToUtf8Lossy(rows.member(4)), "爸爸");

    // Nothing is due again, not even the skipped one; the next months are.
    recurring = plan::settleRecurring(run.state);
    EXPECT_TRUE(dueText(*recurring, clock_.now()).empty());
    EXPECT_EQ(dueText(*recurring, day(2015, 6, 30)),
              (std::vector<std::string>{"1 2015-05-31", "1 2015-06-30"}));
    // Posting the same list again adds nothing.
    ASSERT_TRUE(plan::postDue(run.state, due, ticked, &run.view));
    EXPECT_EQ(run.state.currentLedger.rows->size(), 8u);
}

TEST_F(RecurringTest, BadTemplatesAreRefusedWithAMessage) {
    testing::MemoryFileSystem disk = household();
    Run run(*this, disk);
    ASSERT_TRUE(run.open());
    plan::RecurringTemplate bad = rent();
    bad.rule.day = 32;
    EXPECT_FALSE(plan::addTemplate(run.state, bad));
    bad = rent();
    bad.amount = -5;
    EXPECT_FALSE(plan::addTemplate(run.state, bad));
    bad = rent();
    bad.rule.end = day(2014, 12, 31);
    EXPECT_FALSE(plan::addTemplate(run.state, bad));
    ASSERT_EQ(run.user.messages.size(), 3u);
    EXPECT_EQ(gbkToUtf8Lossy(run.user.messages[2].text), "结束日期不能早于开始日期！");
    EXPECT_FALSE(plan::removeTemplate(run.state, 9));
    EXPECT_TRUE(plan::removeTemplate(run.state, 1));
    EXPECT_EQ(plan::addTemplate(run.state, rent()), 3u);  // ids are never given again
}

// What a fresh start finds: the ledger's rows, the occurrences still due, and
// no posting left pending.
struct Seen {
    std::vector<EntryValues> rows;
    std::vector<std::string> due;
    friend bool operator==(const Seen&, const Seen&) = default;
};

TEST_F(RecurringTest, APostingIsWholeOrAbsentAndNeverTwice) {
    using Found = testing::CrashHarness::Found;
    const testing::MemoryFileSystem before = household();
    const auto look = [&](testing::MemoryFileSystem& disk) -> std::optional<Seen> {
        Run run(*this, disk);
        if (!run.open()) return std::nullopt;
        const auto table = folder_ / "data/家庭.edb";
        store::TableCheck check = store::checkTable(disk, table, tables::kStorePassword);
        for (const auto& problem : check.problems) ADD_FAILURE() << problem;
        plan::Recurring recurring;
        if (plan::readRecurring(disk, plan::recurringPath(table), recurring) !=
                plan::RecurringRead::Read ||
            recurring.pending) {
            ADD_FAILURE() << "the recurring file is damaged or a posting outlived the open";
            return std::nullopt;
        }
        Seen seen;
        const LedgerRows& rows = *run.state.currentLedger.rows;
        for (std::size_t row = 0; row < rows.size(); ++row) seen.rows.push_back(rows.values(row));
        seen.due = dueText(recurring, clock_.now());
        return seen;
    };
    const auto act = [&](testing::MemoryFileSystem& disk) {
        Run run(*this, disk);
        if (!run.open()) return false;
        const auto recurring = plan::settleRecurring(run.state);
        if (!recurring) return false;
        const auto due = plan::dueEntries(*recurring, clock_.now());
        return plan::postDue(run.state, due, std::vector<bool>(due.size(), true), &run.view);
    };
    testing::MemoryFileSystem beforeCopy(before);
    const auto seenBefore = look(beforeCopy);
    testing::MemoryFileSystem afterDisk(before);
    ASSERT_TRUE(act(afterDisk));
    testing::MemoryFileSystem afterCopy(afterDisk);
    const auto seenAfter = look(afterCopy);
    ASSERT_TRUE(seenBefore && seenAfter);
    ASSERT_EQ(seenBefore->rows.size(), 1u);
    ASSERT_EQ(seenBefore->due.size(), 8u);
    ASSERT_EQ(seenAfter->rows.size(), 9u);
    ASSERT_TRUE(seenAfter->due.empty());
    const auto judge = [&](testing::MemoryFileSystem& disk) {
        const auto seen = look(disk);
        if (!seen) return Found::Neither;
        if (*seen == *seenAfter) return Found::After;
        return *seen == *seenBefore ? Found::Before : Found::Neither;
    };
    const auto counts = testing::CrashHarness::run("recurring posting", before, act, judge);
    EXPECT_EQ(counts.bad, 0);
    EXPECT_GT(counts.crashes, 0);
    EXPECT_GT(counts.errors, 0);
}

}  // namespace
}  // namespace qinghe
