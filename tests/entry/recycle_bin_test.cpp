#include "entry/recycle_bin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/standard_messages.h"
#include "entry/change_history.h"
#include "entry/entry_action_texts.h"
#include "entry/entry_removal.h"
#include "entry/recycle_bin_flows.h"
#include "entry/recycle_bin_texts.h"
#include "ledger/ledger_lifecycle.h"
#include "tests/entry/entry_fixture.h"
#include "tests/support/bin_records.h"

namespace qinghe {
namespace {

using testing::gbk;
using Change = testing::RecordingView::Change;

const std::string kPhotoA = "\xFF\xD8\xFF photo A" + std::string(3000, 'a');
const std::string kPhotoB = "\xFF\xD8\xFF photo B" + std::string(700, 'b');

// A ledger of three entries, the second with two pictures and an amount no
// float keeps exactly.
class RecycleBinTest : public testing::EntryFlowTest {
  protected:
    RecycleBinTest() {
        EXPECT_TRUE(
            entry::addEntry(state_, {.date = 42130, .item = "one", .amount = 1}, "", &view_));
        EXPECT_TRUE(entry::addEntry(
            state_, {.date = 42131.75, .item = "two", .amount = 1234567.891, .hasVoucher = true},
            kPhotoA + "|||" + kPhotoB, &view_));
        EXPECT_TRUE(
            entry::addEntry(state_, {.date = 42132, .item = "three", .amount = 4}, "", &view_));
        view_.changes.clear();
    }

    std::filesystem::path binFile() const { return folder_ / "data/家庭.recycle..edb"; }

    // The bin as its file holds it, read on its own.
    std::vector<testing::BinRecord> binTable() {
        auto records = testing::readBinTable(files_, binFile());
        return records ? *records : std::vector<testing::BinRecord>{};
    }
    std::vector<std::string> ledgerItems() {
        std::vector<std::string> items;
        for (const auto& values : walked()) items.push_back(values.item);
        return items;
    }
    std::vector<std::string> binItems() {
        std::vector<std::string> items;
        for (const auto& record : binTable()) items.push_back(record.item);
        return items;
    }
    std::vector<std::int32_t> binIds() {
        std::vector<std::int32_t> ids;
        const auto bin = entry::readRecycleBin(state_);
        EXPECT_TRUE(bin);
        if (bin) {
            for (const auto& entry : bin->entries) ids.push_back(entry.id);
        }
        return ids;
    }
};

TEST_F(RecycleBinTest, ADeletedEntryGoesIntoTheBinWithItsPicturesAndComesBack) {
    clock_.set(42140.25);
    ASSERT_TRUE(entry::deleteSelectedEntry(state_, 1, view_));
    EXPECT_EQ(ledgerItems(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(view_.changes, (std::vector<Change>{{Change::Removed, 1}}));
    const auto table = binTable();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].item, "two");
    EXPECT_EQ(table[0].amount, 1234567.891);
    EXPECT_EQ(table[0].date, 42131.75);
    EXPECT_EQ(table[0].vouchers, kPhotoA + "|||" + kPhotoB);
    EXPECT_EQ(table[0].deletedAt, 42140.25);
    EXPECT_EQ(table[0].state, 0);

    // The window's list: the same, with the size of the bin's files.
    const auto bin = entry::readRecycleBin(state_);
    ASSERT_TRUE(bin);
    ASSERT_EQ(bin->entries.size(), 1u);
    EXPECT_EQ(bin->entries[0].values.item, "two");
    EXPECT_EQ(bin->entries[0].deletedAt, 42140.25);
    EXPECT_GE(bin->bytes, kPhotoA.size() + kPhotoB.size());

    view_.changes.clear();
    ASSERT_TRUE(entry::restoreChosenEntries(state_, {bin->entries[0].id}, view_));
    EXPECT_TRUE(binTable().empty());
    // Back at the end of the ledger, every digit and its pictures as they were.
    EXPECT_EQ(ledgerItems(), (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_EQ(walked()[2].amount, 1234567.891);
    EXPECT_EQ(walked()[2].date, 42131.75);
    EXPECT_TRUE(walked()[2].hasVoucher);
    EXPECT_EQ(entry::readStoredVouchers(state_, 2), kPhotoA + "|||" + kPhotoB);
    EXPECT_EQ(testing::allValues(rows()), walked());
    EXPECT_EQ(view_.changes, (std::vector<Change>{{Change::Added, 2}}));
}

TEST_F(RecycleBinTest, ClearingPutsEveryEntryIntoTheBinAndPurgeAndEmptyRemoveThem) {
    ASSERT_TRUE(entry::clearAllEntries(state_, 3, view_));
    EXPECT_TRUE(walked().empty());
    EXPECT_EQ(binItems(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(binTable()[1].vouchers, kPhotoA + "|||" + kPhotoB);

    auto ids = binIds();
    ASSERT_TRUE(entry::purgeChosenEntries(state_, {ids[0], ids[2]}));
    EXPECT_EQ(binItems(), std::vector<std::string>{"two"});
    EXPECT_EQ(binIds(), std::vector<std::int32_t>{ids[1]});  // ids stay

    ASSERT_TRUE(entry::emptyRecycleBinAsked(state_, 1));
    EXPECT_TRUE(binTable().empty());
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{entry::kClearQuestion, entry::kPurgeQuestion,
                                        entry::kEmptyBinQuestion}));
    // An empty bin asks nothing.
    EXPECT_FALSE(entry::emptyRecycleBinAsked(state_, 0));
    EXPECT_EQ(user_.messages.size(), 3u);
}

TEST_F(RecycleBinTest, ARestoreOfAnIdNoLongerInTheBinChangesNothing) {
    ASSERT_TRUE(entry::deleteSelectedEntry(state_, 0, view_));
    const auto ids = binIds();
    ASSERT_TRUE(entry::purgeFromBin(state_, ids));
    user_.messages.clear();
    EXPECT_FALSE(entry::restoreChosenEntries(state_, ids, view_));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{entry::kRestoreFailed});
    EXPECT_EQ(ledgerItems(), (std::vector<std::string>{"two", "three"}));
}

// Purging and emptying ask for the ledger's password as deleting does; a
// cancelled question or password keeps the bin as it is.
TEST_F(RecycleBinTest, PurgeAndEmptyPassTheSameGateAsDeleting) {
    const struct {
        const char* name;
        const char* ledgerPassword;
        bool needPass;
        MessageAnswer answer;
        std::vector<std::vector<std::string>> typed;
        bool done;
    } cases[] = {
        {"no password", "", true, MessageAnswer::Ok, {}, true},
        {"setting off", "pw", false, MessageAnswer::Ok, {}, true},
        {"right password", "pw", true, MessageAnswer::Ok, {{"pw"}}, true},
        {"wrong password", "pw", true, MessageAnswer::Ok, {{"no"}}, false},
        {"question cancelled", "", true, MessageAnswer::Cancel, {}, false},
    };
    for (const bool emptying : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (emptying ? " (empty)" : " (purge)"));
            state_.currentLedger.password = "";
            if (walked().empty()) addEntries({{.item = "a"}});
            ASSERT_TRUE(entry::deleteSelectedEntry(state_, 0, view_));
            state_.currentLedger.password = c.ledgerPassword;
            state_.needPass = c.needPass;
            user_.answers = {c.answer};
            user_.passwordVisits.assign(c.typed.begin(), c.typed.end());
            const std::size_t before = binTable().size();
            const bool done = emptying ? entry::emptyRecycleBinAsked(state_, before)
                                       : entry::purgeChosenEntries(state_, {binIds().back()});
            EXPECT_EQ(done, c.done);
            EXPECT_EQ(binTable().size(), c.done ? (emptying ? 0 : before - 1) : before);
        }
    }
}

TEST_F(RecycleBinTest, ADamagedBinIsSetAsideAndTheLedgerOpens) {
    ASSERT_TRUE(entry::deleteSelectedEntry(state_, 0, view_));
    ASSERT_TRUE(state_.tables.closeAll());
    state_.currentLedger.close();
    {
        std::ofstream damage(binFile(), std::ios::binary | std::ios::trunc);
        damage << "not a table";
    }
    user_.messages.clear();
    ASSERT_EQ(ledger::openLedger(state_, 1, view_), ledger::OpenLedgerResult::Opened);
    EXPECT_EQ(rows().size(), 2u);
    ASSERT_EQ(user_.messages.size(), 1u);
    EXPECT_TRUE(user_.messages[0].text.starts_with(entry::kBinDamagedPrefix));
    // Its bytes are kept aside; the next deletion starts a new bin.
    int aside = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder_ / "data")) {
        if (file.path().filename().string().starts_with("家庭.recycle..edb.damaged-")) ++aside;
    }
    EXPECT_EQ(aside, 1);
    EXPECT_FALSE(std::filesystem::exists(binFile()));
    ASSERT_TRUE(entry::deleteSelectedEntry(state_, 0, view_));
    EXPECT_EQ(binItems(), std::vector<std::string>{"two"});
}

TEST_F(RecycleBinTest, DeletingTheLedgerRemovesItsBin) {
    ASSERT_TRUE(entry::deleteSelectedEntry(state_, 1, view_));
    ASSERT_TRUE(std::filesystem::exists(binFile()));
    ASSERT_TRUE(ledger::deleteLedger(state_, 1, view_));
    for (const auto& file : std::filesystem::directory_iterator(folder_ / "data"))
        ADD_FAILURE() << "left: " << file.path().filename();
    // A new ledger of the same name starts with an empty bin.
    ASSERT_EQ(ledger::createLedger(state_, gbk("家庭"), ""), ledger::CreateLedgerResult::Created);
    ASSERT_EQ(ledger::openLedger(state_, 1, view_), ledger::OpenLedgerResult::Opened);
    EXPECT_TRUE(entry::readRecycleBin(state_).value().entries.empty());
}

// --- undo and redo ------------------------------------------------------------------

TEST_F(RecycleBinTest, EachChangeIsTakenBackAndMadeAgainNewestFirst) {
    entry::ChangeHistory& history = *entry::currentHistory(state_);
    const auto start = walked();
    const std::vector<std::string> startVouchers = {"", kPhotoA + "|||" + kPhotoB, ""};
    ASSERT_TRUE(entry::changeEntry(state_, 1, {.date = 42135, .item = "2b", .amount = 0.3},
                                   std::string(kPhotoB), &view_));
    ASSERT_TRUE(entry::deleteEntry(state_, 0, &view_));
    ASSERT_TRUE(
        entry::addEntry(state_, {.date = 42136, .item = "new", .amount = 86.5}, kPhotoA, &view_));
    const auto end = walked();
    // The captions name the entry: its date, item and amount.
    EXPECT_EQ(history.undoCaption(), gbk("撤销添加 2015-05-12 new 86.5"));

    const struct {
        std::string undo;  // what the next undo says (UTF-8)
        std::vector<std::string> itemsAfter;
    } undos[] = {
        {"撤销添加 2015-05-12 new 86.5", {"2b", "three"}},
        {"撤销删除 2015-05-06 one 1", {"2b", "three", "one"}},
        {"撤销修改 2015-05-11 2b 0.3", {"two", "three", "one"}},
    };
    for (const auto& step : undos) {
        SCOPED_TRACE(step.undo);
        EXPECT_EQ(history.undoCaption(), gbk(step.undo));
        view_.changes.clear();
        ASSERT_TRUE(entry::undoChange(state_, &view_));
        EXPECT_EQ(ledgerItems(), step.itemsAfter);
        EXPECT_EQ(view_.changes.size(), 1u);  // the one row, not the list
        EXPECT_EQ(testing::allValues(rows()), walked());
    }
    // Further back: the entries added since the ledger was opened.
    EXPECT_EQ(history.undoCaption(), gbk("撤销添加 2015-05-08 three 4"));
    // Back at the start: the change's pictures and every digit restored; the
    // deleted entry came back from the bin, which is empty again.
    EXPECT_EQ(walked()[0], start[1]);
    EXPECT_EQ(entry::readStoredVouchers(state_, 0), startVouchers[1]);
    EXPECT_EQ(walked()[2], start[0]);
    EXPECT_TRUE(binTable().empty());

    EXPECT_EQ(history.redoCaption(), gbk("重做修改 2015-05-11 2b 0.3"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(entry::redoChange(state_, &view_));
    EXPECT_FALSE(history.canRedo());
    auto items = ledgerItems();
    EXPECT_EQ(items, (std::vector<std::string>{"2b", "three", "new"}));
    EXPECT_EQ(walked(), end);
    EXPECT_EQ(entry::readStoredVouchers(state_, 2), kPhotoA);
    EXPECT_EQ(binItems(), std::vector<std::string>{"one"});
}

TEST_F(RecycleBinTest, ANewChangeDropsWhatWasTakenBackAndOpeningForgetsAll) {
    entry::ChangeHistory& history = *entry::currentHistory(state_);
    ASSERT_TRUE(entry::deleteEntry(state_, 0, &view_));
    ASSERT_TRUE(entry::undoChange(state_, &view_));
    ASSERT_TRUE(history.canRedo());
    ASSERT_TRUE(entry::changeEntry(state_, 0, {.item = "x", .amount = 5}, std::nullopt, &view_));
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.canUndo());
    // A step whose entry is gone for good says so and stays.
    ASSERT_TRUE(entry::deleteEntry(state_, 0, &view_));
    ASSERT_TRUE(entry::purgeFromBin(state_, binIds()));
    user_.messages.clear();
    EXPECT_FALSE(entry::undoChange(state_, &view_));
    EXPECT_EQ(user_.messages.size(), 1u);
    EXPECT_TRUE(history.canUndo());

    ASSERT_EQ(ledger::openLedger(state_, 1, view_), ledger::OpenLedgerResult::Opened);
    EXPECT_FALSE(entry::currentHistory(state_)->canUndo());
}

}  // namespace
}  // namespace qinghe
