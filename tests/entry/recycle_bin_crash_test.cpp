#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/temporary_folder.h"
#include "entry/entry_changes.h"
#include "entry/recycle_bin.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ledger_opening.h"
#include "session/app_state.h"
#include "store/table_check.h"
#include "tables/schemas.h"
#include "tests/support/bin_records.h"
#include "tests/support/crash_harness.h"
#include "tests/support/ledger_data.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_view.h"
#include "tests/support/scripted_user.h"

// Moving entries between a ledger and its recycle bin (deleting, clearing,
// restoring) and purging or emptying the bin, on a disk in memory that is
// killed, tears a write, loses power or fails a write or a flush at each step
// in turn: the next start finds both tables as they were before or as they are
// after, each entry in exactly one of them with its pictures, never anything
// else.

namespace qinghe {
namespace {

using testing::CrashHarness;
using testing::gbk;
using testing::MemoryFileSystem;
using Found = CrashHarness::Found;

struct Seen {
    std::vector<std::pair<EntryValues, std::string>> ledger;
    std::vector<std::pair<entry::BinEntry, std::string>> bin;
    friend bool operator==(const Seen&, const Seen&) = default;
};

const std::string kPhotoA = "\xFF\xD8\xFF photo A" + std::string(3000, 'a');
const std::string kPhotoB = "\xFF\xD8\xFF photo B" + std::string(5000, 'b');

class RecycleBinCrashTest : public ::testing::Test {
  protected:
    struct Run {
        Run(RecycleBinCrashTest& test, MemoryFileSystem& disk)
            : state(RunDirectory(test.folder_.path()), disk, test.clock_, user) {}
        testing::ScriptedUser user;
        AppState state;
        testing::RecordingView view;
    };

    // A ledger of three entries, the second with two pictures; the first of
    // them deleted into the bin already.
    MemoryFileSystem household() {
        MemoryFileSystem disk;
        Run run(*this, disk);
        EXPECT_EQ(ledger::createLedger(run.state, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        EXPECT_EQ(ledger::openLedger(run.state, 1, run.view), ledger::OpenLedgerResult::Opened);
        EXPECT_TRUE(entry::addEntry(run.state, {.date = 42130, .item = "gone", .amount = 0.1},
                                    kPhotoB, &run.view));
        EXPECT_TRUE(
            entry::addEntry(run.state, {.date = 42130, .item = "one", .amount = 1}, "", &run.view));
        EXPECT_TRUE(entry::addEntry(
            run.state, {.date = 42131, .item = "two", .amount = 2.345, .hasVoucher = true},
            kPhotoA + "|||" + kPhotoB, &run.view));
        EXPECT_TRUE(entry::addEntry(run.state, {.date = 42132, .item = "three", .amount = 4}, "",
                                    &run.view));
        EXPECT_TRUE(entry::deleteEntry(run.state, 0, &run.view));
        EXPECT_TRUE(run.state.tables.closeAll());
        return disk;
    }

    // Both tables as a fresh start reads them, each checked clean.
    std::optional<Seen> look(MemoryFileSystem& disk) {
        Run run(*this, disk);
        // Opening settles what a crash interrupted, as a start does.
        if (ledger::openLedger(run.state, 1, run.view) != ledger::OpenLedgerResult::Opened)
            return std::nullopt;
        for (const auto& table : {folder_ / "data/家庭.edb", folder_ / "data/家庭.recycle..edb"}) {
            if (!disk.exists(table)) continue;
            store::TableCheck check = store::checkTable(disk, table, tables::kStorePassword);
            for (const auto& problem : check.problems) ADD_FAILURE() << problem;
            if (!check.readable || !check.problems.empty()) return std::nullopt;
        }
        for (const Message& message : run.user.messages) ADD_FAILURE() << "told: " << message.text;
        // The open settled every move: the bin's file holds no marks, and the
        // entries it lists.
        std::size_t binRecords = 0;
        if (disk.exists(folder_ / "data/家庭.recycle..edb")) {
            const auto records = testing::readBinTable(disk, folder_ / "data/家庭.recycle..edb");
            if (!records) return std::nullopt;
            for (const auto& record : *records) EXPECT_EQ(record.state, 0) << record.item;
            binRecords = records->size();
        }
        Seen seen;
        const LedgerRows& rows = *run.state.currentLedger.rows;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto vouchers = entry::readStoredVouchers(run.state, row);
            if (!vouchers) return std::nullopt;
            seen.ledger.emplace_back(rows.values(row), *vouchers);
        }
        const auto bin = entry::readRecycleBin(run.state);
        if (!bin) return std::nullopt;
        for (const entry::BinEntry& entry : bin->entries) {
            const auto vouchers = entry::readBinVouchers(run.state, entry.id);
            if (!vouchers) return std::nullopt;
            seen.bin.emplace_back(entry, *vouchers);
        }
        EXPECT_EQ(seen.bin.size(), binRecords);
        return seen;
    }

    // An entry is never in both tables nor in neither: the ledger's and the
    // bin's entries together are the household's four, each once.
    static void expectEachOnce(const Seen& seen) {
        std::vector<std::string> items;
        for (const auto& [values, vouchers] : seen.ledger) items.push_back(values.item);
        for (const auto& [entry, vouchers] : seen.bin) items.push_back(entry.values.item);
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, (std::vector<std::string>{"gone", "one", "three", "two"}));
    }

    // `toDelete`: the ledger opened as the tool opens it to delete one entry,
    // its rows not read.
    void crashTest(const std::string& name, const std::function<bool(Run&)>& flow,
                   bool toDelete = false) {
        CrashHarness::expectBeforeOrAfter<Seen>(
            name, household(),
            [&](MemoryFileSystem& disk) {
                Run run(*this, disk);
                const auto opened = toDelete ? ledger::openLedgerToChange(run.state, 1, run.view)
                                             : ledger::openLedger(run.state, 1, run.view);
                if (opened != ledger::OpenLedgerResult::Opened) return false;
                return flow(run);
            },
            [&](MemoryFileSystem& disk) { return look(disk); }, expectEachOnce);
    }

    std::int32_t firstBinId(Run& run) {
        const auto bin = entry::readRecycleBin(run.state);
        return bin && !bin->entries.empty() ? bin->entries.front().id : -1;
    }

    TemporaryFolder folder_;
    FixedClock clock_{42136.5};
};

TEST_F(RecycleBinCrashTest, DeletingAnEntryWithPictures) {
    crashTest("delete into the bin",
              [](Run& run) { return entry::deleteEntry(run.state, 1, &run.view); });
}

TEST_F(RecycleBinCrashTest, DeletingAnEntryOfALedgerOpenedForTheDeletionAlone) {
    crashTest(
        "delete into the bin, rows not read",
        [](Run& run) {
            const bool deleted = entry::deleteEntry(run.state, 1, &run.view);
            // Nothing read every row for it.
            EXPECT_FALSE(run.state.currentLedger.rows);
            return deleted;
        },
        true);
}

TEST_F(RecycleBinCrashTest, ClearingTheLedger) {
    crashTest("clear into the bin",
              [](Run& run) { return entry::clearEntries(run.state, &run.view); });
}

TEST_F(RecycleBinCrashTest, RestoringAnEntryWithPictures) {
    crashTest("restore from the bin", [this](Run& run) {
        return entry::restoreFromBin(run.state, {firstBinId(run)}, &run.view);
    });
}

TEST_F(RecycleBinCrashTest, PurgingAnEntry) {
    crashTest("purge from the bin",
              [this](Run& run) { return entry::purgeFromBin(run.state, {firstBinId(run)}); });
}

TEST_F(RecycleBinCrashTest, EmptyingTheBin) {
    crashTest("empty the bin", [](Run& run) { return entry::emptyRecycleBin(run.state); });
}

// The tool's change-entry: the ledger opened for the change alone (its bin
// looked at, its rows never read), one record rewritten and the table closed,
// its pictures left where they are or replaced.
TEST_F(RecycleBinCrashTest, ChangingAnEntryOfALedgerOpenedToChangeAlone) {
    for (const bool pictures : {false, true}) {
        CrashHarness::expectBeforeOrAfter<Seen>(
            pictures ? "change the pictures alone" : "change the amount alone", household(),
            [&](MemoryFileSystem& disk) {
                Run run(*this, disk);
                if (ledger::openLedgerToChange(run.state, 1, run.view) !=
                    ledger::OpenLedgerResult::Opened)
                    return false;
                const bool changed =
                    entry::changeEntry(
                        run.state, 1,
                        {.date = 42131, .item = "two", .amount = 7, .hasVoucher = true},
                        pictures ? std::optional<std::string>(kPhotoB) : std::nullopt, nullptr) &&
                    !run.state.currentLedger.rows;
                return run.state.tables.closeAll() && changed;
            },
            [&](MemoryFileSystem& disk) { return look(disk); }, expectEachOnce);
    }
}

}  // namespace
}  // namespace qinghe
