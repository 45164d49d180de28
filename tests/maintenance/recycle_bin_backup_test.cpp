#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/temporary_folder.h"
#include "config/settings.h"
#include "entry/entry_changes.h"
#include "entry/recycle_bin.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ledger_opening.h"
#include "maintenance/folder_operations.h"
#include "maintenance/maintenance_actions.h"
#include "maintenance/restore.h"
#include "session/app_state.h"
#include "store/file_layer.h"
#include "tests/support/ledger_data.h"
#include "tests/support/recording_view.h"
#include "tests/support/scripted_user.h"

// A ledger's recycle bin lives beside it in the data folder: a backup keeps it,
// a restore brings it back, an initialisation empties it.

namespace qinghe {
namespace {

namespace fs = std::filesystem;
using testing::gbk;

const std::string kPhoto = "\xFF\xD8\xFF receipt" + std::string(4000, 'p');

class RecycleBinBackupTest : public ::testing::Test {
  protected:
    RecycleBinBackupTest() {
        restart();
        EXPECT_EQ(ledger::createLedger(*state_, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        open();
        EXPECT_TRUE(
            entry::addEntry(*state_, {.date = 42130, .item = "kept", .amount = 1}, "", &view_));
        EXPECT_TRUE(entry::addEntry(
            *state_, {.date = 42131, .item = "binned", .amount = 0.07, .hasVoucher = true}, kPhoto,
            &view_));
        EXPECT_TRUE(entry::deleteEntry(*state_, 1, &view_));
    }

    void restart() {
        if (state_) {
            EXPECT_TRUE(state_->tables.closeAll());
        }
        state_ = std::make_unique<AppState>(RunDirectory(folder_.path()), files_, clock_, user_);
        state_->settings = loadSettings(state_->run, clock_);
    }
    void open() {
        ASSERT_EQ(ledger::openLedger(*state_, 1, view_), ledger::OpenLedgerResult::Opened);
    }
    // The bin's entries, each with its pictures.
    std::vector<std::pair<std::string, std::string>> bin() {
        std::vector<std::pair<std::string, std::string>> seen;
        const auto contents = entry::readRecycleBin(*state_);
        EXPECT_TRUE(contents);
        if (!contents) return seen;
        for (const entry::BinEntry& entry : contents->entries)
            seen.emplace_back(entry.values.item, entry::readBinVouchers(*state_, entry.id).value());
        return seen;
    }

    TemporaryFolder folder_;
    store::PosixFileSystem files_;
    maintenance::PosixFolderOperations ops_;
    FixedClock clock_{42136.5};
    testing::ScriptedUser user_;
    std::unique_ptr<AppState> state_;
    testing::RecordingView view_;
};

TEST_F(RecycleBinBackupTest, ABackupKeepsTheBinAndARestoreBringsItBack) {
    const auto expected = std::vector<std::pair<std::string, std::string>>{{"binned", kPhoto}};
    ASSERT_EQ(bin(), expected);
    restart();
    const auto backup = maintenance::backUpAndRecord(ops_, state_->run, clock_, &state_->settings);
    ASSERT_TRUE(backup.complete);

    // The bin emptied afterwards, the entry gone for good ...
    open();
    ASSERT_TRUE(entry::emptyRecycleBin(*state_));
    EXPECT_TRUE(bin().empty());
    restart();
    // ... and back with the restore, with its picture.
    ASSERT_EQ(maintenance::restoreGeneration(ops_, state_->run, backup.id),
              maintenance::RestoreResult::Restored);
    restart();
    open();
    EXPECT_EQ(bin(), expected);
    ASSERT_EQ(state_->currentLedger.rows->size(), 1u);
    EXPECT_EQ(state_->currentLedger.rows->item(0), "kept");
    // And it restores into the ledger as before.
    ASSERT_TRUE(
        entry::restoreFromBin(*state_, {entry::readRecycleBin(*state_)->entries[0].id}, &view_));
    EXPECT_EQ(state_->currentLedger.rows->values(1).amount, 0.07);
}

TEST_F(RecycleBinBackupTest, InitialisingEmptiesEveryBin) {
    restart();
    ASSERT_EQ(maintenance::initialiseData(ops_, state_->run),
              maintenance::InitialiseResult::Initialised);
    restart();
    EXPECT_FALSE(fs::exists(folder_ / "data/家庭.recycle..edb"));
    // A ledger of the same name starts with an empty bin.
    ASSERT_EQ(ledger::createLedger(*state_, gbk("家庭"), ""), ledger::CreateLedgerResult::Created);
    open();
    EXPECT_TRUE(bin().empty());
}

}  // namespace
}  // namespace qinghe
