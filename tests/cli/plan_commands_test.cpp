#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/temporary_folder.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/registry.h"
#include "session/app_state.h"
#include "store/file_layer.h"
#include "tests/cli/cli_run.h"
#include "tests/support/ledger_data.h"
#include "tests/support/scripted_user.h"

// budget and recurring, run as a script would run them.

namespace qinghe {
namespace {

using testing::gbk;
using testing::runCli;
using testing::shellWord;

class PlanCommandsTest : public ::testing::Test {
  protected:
    PlanCommandsTest() {
        testing::ScriptedUser user;
        FixedClock clock{42136.5};
        AppState state(RunDirectory(run_.path()), files_, clock, user);
        EXPECT_TRUE(ledger::createRegistry(state));
        EXPECT_EQ(ledger::createLedger(state, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        EXPECT_TRUE(testing::appendEntries(
            state, run_ / "data" / "家庭.edb",
            {{42136, 1, gbk("工资"), 8500, "", "", false},
             {42137, 2, gbk("餐饮"), 12.345, "", "", false},
             {42155.999, 2, gbk("餐饮"), 90, "", "", false},  // 2015-05-31 23:58
             {42156, 2, gbk("餐饮"), 1000, "", "", false},    // 2015-06-01
             {42140, 0, gbk("交通"), 35.2, "", "", false}}));
        EXPECT_TRUE(state.tables.closeAll());
    }

    std::string budget(const std::string& options) const {
        return "budget " + shellWord(run_.path()) + " 1 " + options;
    }
    std::string budgetFile() const {
        std::ifstream in(run_ / "data" / "家庭.budget", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TemporaryFolder run_;
    store::PosixFileSystem files_;
};

TEST_F(PlanCommandsTest, BudgetSetsThenPrintsTheMonthsFigures) {
    struct Case {
        std::string options;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"--set 餐饮=100 --set 交通=50 --total 120 --month 2015-05",
         {R"({"item":"餐饮","budget":"100","spent":"102.35","left":"-2.35","level":"over"})",
          R"({"item":"交通","budget":"50","spent":"35.2","left":"14.8","level":"within"})",
          R"({"month":"2015-05","total":{"budget":"120","spent":"137.55","left":"-17.55","level":"over"}})"}},
        {"--month 2015-06",
         {R"({"item":"餐饮","budget":"100","spent":"1000","left":"-900","level":"over"})",
          R"({"item":"交通","budget":"50","spent":"0","left":"50","level":"within"})",
          R"({"month":"2015-06","total":{"budget":"120","spent":"1000","left":"-880","level":"over"}})"}},
        {"--set 交通= --total '' --month 2015-05",
         {R"({"item":"餐饮","budget":"100","spent":"102.35","left":"-2.35","level":"over"})",
          R"({"month":"2015-05","total":null})"}},
    };
    for (const Case& c : cases) {
        const testing::CliRun result = runCli(budget(c.options));
        EXPECT_EQ(result.exitCode, 0) << c.options << result.errors;
        EXPECT_EQ(result.lines, c.lines) << c.options;
    }
}

TEST_F(PlanCommandsTest, BudgetRefusesBadInputAndLeavesTheBudgetsAsTheyWere) {
    ASSERT_EQ(runCli(budget("--set 餐饮=100")).exitCode, 0);
    const std::string before = budgetFile();
    struct Case {
        std::string options;
        int exitCode;
        std::string error;  // a piece of what is said
    };
    const Case cases[] = {
        {"--set 餐饮=-5", 1, "请输入一个有效的预算金额"},
        {"--set 餐饮=0", 1, "请输入一个有效的预算金额"},
        {"--set 餐饮=5000000000", 1, "请输入一个有效的预算金额"},
        {"--total 1e3", 1, "请输入一个有效的预算金额"},
        {"--set 交通=10 --set 餐饮=abc", 1, "请输入一个有效的预算金额"},
        {"--set 餐饮", 1, "ITEM=AMOUNT"},
        {"--set =10", 1, "请选择一个支出项目"},
        {"--set '😀=10'", 1, "GBK"},
        {"--month 2015-13", 1, "YYYY-MM"},
        {"--month 2015-5", 1, "YYYY-MM"},
    };
    for (const Case& c : cases) {
        const testing::CliRun result = runCli(budget(c.options));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.options;
        EXPECT_NE(result.errors.find(c.error), std::string::npos) << c.options << result.errors;
        EXPECT_EQ(budgetFile(), before) << c.options;
    }
}

TEST_F(PlanCommandsTest, ABackupKeepsTheBudgetsAndRecurringEntriesAndARestoreBringsThemBack) {
    const std::string budgetOf = budget("--month 2015-05");
    const std::string list = "recurring " + shellWord(run_.path()) + " 1 list";
    ASSERT_EQ(runCli(budget("--set 餐饮=100")).exitCode, 0);
    ASSERT_EQ(runCli("recurring " + shellWord(run_.path()) +
                     " 1 add --item 房租 --amount 2500 --monthly 31 --start 2024-01-01")
                  .exitCode,
              0);
    const auto kept = runCli(budgetOf).lines;
    const auto keptList = runCli(list).lines;
    const testing::CliRun backup = runCli("backup " + shellWord(run_.path()));
    ASSERT_EQ(backup.exitCode, 0) << backup.errors;
    const std::string id = nlohmann::json::parse(backup.lines[0])["id"];

    ASSERT_EQ(runCli(budget("--set 餐饮=")).exitCode, 0);
    ASSERT_EQ(runCli("recurring " + shellWord(run_.path()) + " 1 remove 1").exitCode, 0);
    ASSERT_NE(runCli(budgetOf).lines, kept);
    const testing::CliRun restored = runCli("restore " + shellWord(run_.path()) + " " + id);
    ASSERT_EQ(restored.exitCode, 0) << restored.errors;
    EXPECT_EQ(runCli(budgetOf).lines, kept);
    EXPECT_EQ(runCli(list).lines, keptList);
}

std::vector<std::string> datesOf(const testing::CliRun& run) {
    std::vector<std::string> dates;
    for (const std::string& line : run.lines)
        dates.push_back(nlohmann::json::parse(line)["date"].get<std::string>());
    return dates;
}

TEST_F(PlanCommandsTest, RecurringAddsListsPostsEachDueDayOnceAndRemoves) {
    const std::string run = "recurring " + shellWord(run_.path()) + " 1 ";
    const testing::CliRun added =
        runCli(run +
               "add --item 房租 --member 爸爸 --amount 2500 --monthly 31 --start 2024-01-01 "
               "--end 2024-04-30 --note 每月房租");
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    EXPECT_EQ(added.lines, std::vector<std::string>{R"({"id":1})"});
    EXPECT_EQ(
        runCli(run + "list").lines,
        std::vector<std::string>{
            R"({"id":1,"direction":"支出","item":"房租","member":"爸爸","amount":"2500","note":"每月房租","repeat":"monthly","day":31,"start":"2024-01-01","end":"2024-04-30","next":"2024-01-31","due":4})"});

    const testing::CliRun february = runCli(run + "post --until 2024-02-29");
    ASSERT_EQ(february.exitCode, 0) << february.errors;
    EXPECT_EQ(datesOf(february), (std::vector<std::string>{"2024-01-31", "2024-02-29"}));
    EXPECT_EQ(nlohmann::json::parse(february.lines[0])["recno"], 6);
    EXPECT_EQ(nlohmann::json::parse(february.lines[0])["note"], "每月房租");
    // Posted once: a second run finds nothing due up to that day.
    const testing::CliRun again = runCli(run + "post --until 2024-02-29");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(datesOf(runCli(run + "post")),
              (std::vector<std::string>{"2024-03-31", "2024-04-30"}));
    EXPECT_TRUE(runCli(run + "post").lines.empty());  // its end has passed

    EXPECT_EQ(runCli(run + "remove 1").exitCode, 0);
    EXPECT_EQ(runCli(run + "remove 1").exitCode, 1);
    EXPECT_TRUE(runCli(run + "list").lines.empty());
}

TEST_F(PlanCommandsTest, RecurringRefusesRulesThatCannotBeKept) {
    const std::string add = "recurring " + shellWord(run_.path()) + " 1 add ";
    struct Case {
        std::string options;
        std::string error;
    } cases[] = {
        {"--monthly 0 --amount 10", "每月记账的日期必须是1到31之间的一天"},
        {"--monthly 32 --amount 10", "每月记账的日期必须是1到31之间的一天"},
        {"--weekly 8 --amount 10", "每周记账的日子必须是星期一到星期日之一"},
        {"--yearly 02-30 --amount 10", "每年记账的日期不存在"},
        {"--yearly 13-01 --amount 10", "每年记账的日期不存在"},
        {"--monthly 5 --start 2024-05-02 --end 2024-05-01 --amount 10", "结束日期不能早于开始日期"},
        {"--monthly 5 --weekly 1 --amount 10", "exactly one"},
        {"--monthly 5 --amount=-3", "请输入一个有效的金额"},
        {"--monthly 5 --item '😀' --amount 10", "GBK"},
    };
    for (const Case& c : cases) {
        const testing::CliRun result = runCli(add + c.options);
        EXPECT_EQ(result.exitCode, 1) << c.options;
        EXPECT_NE(result.errors.find(c.error), std::string::npos) << c.options << result.errors;
    }
    EXPECT_TRUE(runCli("recurring " + shellWord(run_.path()) + " 1 list").lines.empty());
}

}  // namespace
}  // namespace qinghe
