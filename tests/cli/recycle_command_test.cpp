#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/temporary_folder.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/registry.h"
#include "session/app_state.h"
#include "session/password_settings.h"
#include "session/user_store.h"
#include "store/file_layer.h"
#include "tests/cli/cli_run.h"
#include "tests/support/bin_records.h"
#include "tests/support/image_files.h"
#include "tests/support/ledger_data.h"
#include "tests/support/scripted_user.h"

// `recycle` with delete-entry and clear-entries, as a script runs them: what it
// prints against the bin's and the ledger's tables read on their own.

namespace qinghe {
namespace {

namespace fs = std::filesystem;
using testing::gbk;
using testing::runCli;
using testing::shellWord;

class RecycleCommandTest : public ::testing::Test {
  protected:
    RecycleCommandTest() {
        testing::ScriptedUser user;
        FixedClock clock{42136.5};
        AppState state(RunDirectory(run_.path()), files_, clock, user);
        EXPECT_TRUE(ledger::createRegistry(state));
        EXPECT_EQ(ledger::createLedger(state, gbk("家庭"), gbk("芝麻")),
                  ledger::CreateLedgerResult::Created);
        std::ofstream(run_ / "receipt.jpg", std::ios::binary) << kPhoto;
        for (const char* options :
             {"--date 2015-05-12 --direction expense --item 餐饮 --member 妈妈 --amount 86.5",
              "--date 2015-05-13 --direction income --item 工资 --member 爸爸 --amount 8500.125",
              "--date 2015-05-14 --direction expense --item 交通 --member 孩子 --amount 3"}) {
            const std::string voucher = std::string(options).find("工资") != std::string::npos
                                            ? " --voucher " + shellWord(run_ / "receipt.jpg")
                                            : "";
            EXPECT_EQ(runCli("add-entry " + run() + " 1 " + options + voucher + kPassword).exitCode,
                      0);
        }
    }

    std::string run() const { return shellWord(run_.path()); }

    testing::CliRun recycle(const std::string& options = "") {
        return runCli("recycle " + run() + " 1" + kPassword + options);
    }
    std::vector<nlohmann::json> parsed(const testing::CliRun& result) {
        std::vector<nlohmann::json> lines;
        for (const auto& line : result.lines) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    std::vector<testing::BinRecord> binTable() {
        auto records = testing::readBinTable(files_, run_ / "data/家庭.recycle..edb");
        return records ? *records : std::vector<testing::BinRecord>{};
    }
    std::vector<std::string> ledgerItems() {
        testing::CliRun entries = runCli("entries " + run() + " 1" + kPassword);
        std::vector<std::string> items;
        for (std::size_t i = 0; i + 1 < entries.lines.size(); ++i)
            items.push_back(nlohmann::json::parse(entries.lines[i])["item"]);
        return items;
    }

    const std::string kPassword = " --ledger-password 芝麻";
    const std::string kPhoto = testing::pngBytes(5, 4, testing::checkerboard());
    TemporaryFolder run_;
    store::PosixFileSystem files_;
};

TEST_F(RecycleCommandTest, DeletedEntriesAreListedRestoredPurgedAndEmptied) {
    ASSERT_EQ(runCli("delete-entry " + run() + " 1 2" + kPassword).exitCode, 0);
    testing::CliRun listed = recycle();
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    auto lines = parsed(listed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["item"], "工资");
    EXPECT_EQ(lines[0]["amount"], "8500.13");
    EXPECT_EQ(lines[0]["voucher"], "有");
    EXPECT_EQ(lines[0]["date"], "2015-05-13");
    EXPECT_EQ(std::string(lines[0]["deleted"]).size(), 19u);  // "YYYY-MM-DD hh:mm:ss"
    const int restoredId = lines[0]["id"];
    ASSERT_EQ(binTable().size(), 1u);
    EXPECT_EQ(binTable()[0].amount, 8500.125);
    EXPECT_EQ(binTable()[0].vouchers, kPhoto);

    ASSERT_EQ(runCli("clear-entries " + run() + " 1" + kPassword).exitCode, 0);
    EXPECT_TRUE(ledgerItems().empty());
    EXPECT_EQ(parsed(recycle()).size(), 3u);

    // Restored: back at the end of the ledger, every digit and its picture.
    listed = recycle(" --restore " + std::to_string(restoredId));
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_EQ(parsed(listed).size(), 2u);
    EXPECT_EQ(ledgerItems(), std::vector<std::string>{"工资"});
    {
        testing::ScriptedUser user;
        FixedClock clock{42136.5};
        AppState state(RunDirectory(run_.path()), files_, clock, user);
        state.tables.setReadOnly(true);
        ASSERT_TRUE(state.tables.open(run_ / "data/家庭.edb", "", tables::kStorePassword));
        ASSERT_TRUE(state.tables.goTo(1));
        EXPECT_EQ(store::toDouble(*state.tables.read(tables::field::kAmount)), 8500.125);
        EXPECT_EQ(store::toBytes(*state.tables.read(tables::field::kVouchers)), kPhoto);
    }

    const int purgedId = parsed(recycle())[0]["id"];
    listed = recycle(" --purge " + std::to_string(purgedId));
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_EQ(parsed(listed).size(), 1u);
    EXPECT_EQ(binTable().size(), 1u);

    listed = recycle(" --empty");
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_TRUE(listed.lines.empty());
    EXPECT_TRUE(binTable().empty());
    EXPECT_EQ(ledgerItems(), std::vector<std::string>{"工资"});
}

TEST_F(RecycleCommandTest, AnUnknownIdOrAMissingPasswordRefusesAndKeepsTheBin) {
    ASSERT_EQ(runCli("delete-entry " + run() + " 1 1" + kPassword).exitCode, 0);
    const int id = parsed(recycle())[0]["id"];
    testing::CliRun refused = recycle(" --restore 99");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("99"), std::string::npos) << refused.errors;
    EXPECT_EQ(binTable().size(), 1u);

    // With "重要操作需要校验密码" on, purging needs the ledger's password as
    // deleting does; opening the ledger alone does not give it.
    {
        testing::ScriptedUser user;
        FixedClock clock{42136.5};
        AppState state(RunDirectory(run_.path()), files_, clock, user);
        ASSERT_TRUE(openUserStore(state));
        changeNeedPassword(state, true);
    }
    refused = runCli("recycle " + run() + " 1 --purge " + std::to_string(id));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(binTable().size(), 1u);
    testing::CliRun purged = recycle(" --purge " + std::to_string(id));
    EXPECT_EQ(purged.exitCode, 0) << purged.errors;
    EXPECT_TRUE(binTable().empty());
}

}  // namespace
}  // namespace qinghe
