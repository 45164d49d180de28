// A ledger opened for one change alone (the tool's change-entry) never reads
// its entries, yet a save through the window leaves the ledger, the item and
// member lists, the figures and the undo history exactly as the same save on
// a ledger opened whole.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/temporary_folder.h"
#include "entry/change_history.h"
#include "entry/entry_window.h"
#include "entry/ledger_change.h"
#include "entry/voucher_list.h"
#include "import/imported_numbers.h"
#include "ledger/ledger_figures.h"
#include "plan/recurring.h"
#include "tables/schemas.h"
#include "tests/entry/entry_fixture.h"

namespace qinghe {
namespace {

using entry::EntryWindowModel;
using testing::gbk;

const std::string kPictures = "\xFF\xD8\xFF one|||\xFF\xD8\xFF two";

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One ledger of three entries (the middle one with pictures), made by the
// program's flows in a folder of its own and closed; then opened whole, as
// the window opens it, or for one change alone.
struct Home {
    TemporaryFolder folder;
    store::PosixFileSystem files;
    FixedClock clock{42136.5};
    testing::ScriptedUser user;
    AppState state{RunDirectory(folder.path()), files, clock, user};
    testing::RecordingView view;
    testing::RecordingScreens screens{view};

    explicit Home(bool alone) {
        state.settings = loadSettings(state.run, clock);
        state.settings.incomeItems = {gbk("工资")};
        state.settings.expenseItems = {gbk("餐饮"), gbk("交通")};
        state.settings.members = {gbk("爸爸"), gbk("妈妈")};
        EXPECT_TRUE(saveItemLists(state.run, state.settings));
        EXPECT_TRUE(saveMemberList(state.run, state.settings));
        EXPECT_EQ(ledger::createLedger(state, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        EXPECT_EQ(ledger::openLedger(state, 1, view), ledger::OpenLedgerResult::Opened);
        EXPECT_TRUE(entry::addEntry(state,
                                    {.date = 42130.25,
                                     .direction = Direction::Income,
                                     .item = gbk("工资"),
                                     .amount = 8500,
                                     .member = gbk("爸爸"),
                                     .note = gbk("五月")},
                                    "", &view));
        EXPECT_TRUE(entry::addEntry(state,
                                    {.date = 42131.5,
                                     .item = gbk("餐饮"),
                                     .amount = 12.345,
                                     .member = gbk("妈妈"),
                                     .note = gbk("午饭"),
                                     .hasVoucher = true},
                                    kPictures, &view));
        EXPECT_TRUE(
            entry::addEntry(state, {.date = 42132, .item = gbk("交通"), .amount = 3}, "", &view));
        state.currentLedger.close();
        EXPECT_TRUE(state.tables.closeAll());
        EXPECT_EQ(
            alone ? ledger::openLedgerToChange(state, 1, view) : ledger::openLedger(state, 1, view),
            ledger::OpenLedgerResult::Opened);
    }

    std::filesystem::path table() const { return folder / "data" / "家庭.edb"; }

    // Saves row `row` in the window "修改" after `edit`.
    bool save(std::size_t row, const std::function<void(EntryWindowModel&)>& edit) {
        user.windowVisits.push_back([edit](WindowKind, WindowModel& model) {
            auto& window = dynamic_cast<EntryWindowModel&>(model);
            edit(window);
            EXPECT_TRUE(window.save());
        });
        return entry::openEntryWindow(state, row, entry::EntryOpener::Modify, screens) ==
               EntryWindowModel::Outcome::Saved;
    }

    // What the disk holds, read by a fresh start: every entry with its
    // pictures, the two list files and the figures the ledger list shows.
    struct Disk {
        std::vector<EntryValues> entries;
        std::vector<std::string> pictures;
        std::string items, members;
        std::optional<ledger::LedgerFigures> figures;
        friend bool operator==(const Disk&, const Disk&) = default;
    };
    Disk disk() {
        Disk held;
        testing::ScriptedUser reader;
        AppState fresh(RunDirectory(folder.path()), files, clock, reader);
        fresh.tables.setReadOnly(true);
        if (auto rows = entry::loadLedgerRows(fresh, table())) {
            held.entries = testing::allValues(*rows);
            for (std::int32_t record = 1; record <= fresh.tables.recordCount(); ++record) {
                EXPECT_TRUE(fresh.tables.goTo(record));
                held.pictures.push_back(store::toBytes(
                    tables::readField(fresh.tables, reader, tables::field::kVouchers)));
            }
        }
        held.items = fileBytes(itemsIniFile(state.run));
        held.members = fileBytes(membersIniFile(state.run));
        held.figures = ledger::readLedgerFigures(files, table());
        return held;
    }
};

TEST(TableOnlyChange, ASaveLeavesWhatTheSameSaveOnALedgerOpenedWholeLeaves) {
    using Edit = std::function<void(EntryWindowModel&)>;
    const struct {
        const char* name;
        std::size_t row;
        Edit edit;
        bool changes = true;  // the entry's values
    } cases[] = {
        {"amount", 1,
         [](EntryWindowModel& w) {
             w.form().amount = "13.20";
             w.form().amountTyped = true;
         }},
        {"nothing typed: every digit kept", 1, [](EntryWindowModel&) {}, false},
        {"date", 0,
         [](EntryWindowModel& w) { w.form().date = entry::onDay(w.form().date, 41000); }},
        {"item to a new name", 2, [](EntryWindowModel& w) { w.form().item.text = gbk("新项目"); }},
        {"direction and an income item", 2,
         [](EntryWindowModel& w) {
             w.form().direction = Direction::Income;
             w.form().item.text = gbk("奖金");
         }},
        {"member to a new name", 0,
         [](EntryWindowModel& w) { w.form().member.text = gbk("外婆"); }},
        {"note", 1, [](EntryWindowModel& w) { w.form().note = gbk("改过的备注"); }},
        {"pictures replaced", 0,
         [](EntryWindowModel& w) { w.vouchers().reset({"\xFF\xD8\xFF new"}); }},
        {"pictures removed", 1, [](EntryWindowModel& w) { w.vouchers().reset({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Home whole(false);
        Home alone(true);
        const Home::Disk before = alone.disk();
        ASSERT_EQ(whole.disk(), before);

        ASSERT_TRUE(whole.save(c.row, c.edit));
        ASSERT_TRUE(alone.save(c.row, c.edit));
        EXPECT_FALSE(alone.state.currentLedger.rows);  // never read
        const Home::Disk changed = alone.disk();
        EXPECT_EQ(changed.entries != before.entries, c.changes);
        EXPECT_EQ(changed, whole.disk());
        // The lists in memory, and the entry as the tool prints it.
        EXPECT_EQ(alone.state.settings.incomeItems, whole.state.settings.incomeItems);
        EXPECT_EQ(alone.state.settings.expenseItems, whole.state.settings.expenseItems);
        EXPECT_EQ(alone.state.settings.members, whole.state.settings.members);
        EXPECT_EQ(entry::ledgerEntry(alone.state, c.row),
                  whole.state.currentLedger.rows->values(c.row));

        // The history takes it back alike: to the entry and pictures as they were.
        const entry::ChangeHistory* history = entry::currentHistory(alone.state);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->undoCaption(), entry::currentHistory(whole.state)->undoCaption());
        ASSERT_TRUE(entry::undoChange(whole.state, &whole.view));
        ASSERT_TRUE(entry::undoChange(alone.state, &alone.view));
        EXPECT_FALSE(alone.state.currentLedger.rows);
        EXPECT_EQ(alone.disk().entries, before.entries);
        EXPECT_EQ(alone.disk().pictures, before.pictures);
        EXPECT_EQ(alone.disk(), whole.disk());
    }
}

TEST(TableOnlyChange, ARecordThatIsNotThereIsRefusedAndNothingChanges) {
    Home alone(true);
    const Home::Disk before = alone.disk();
    EXPECT_EQ(entry::openLedgerEntries(alone.state), 3u);
    EXPECT_EQ(entry::ledgerEntry(alone.state, 3), std::nullopt);
    EXPECT_EQ(entry::openEntryWindow(alone.state, 3, entry::EntryOpener::Modify, alone.screens),
              std::nullopt);
    EXPECT_FALSE(entry::changeEntry(alone.state, 3, {.amount = 1}, std::nullopt, nullptr));
    EXPECT_EQ(alone.disk(), before);
    EXPECT_TRUE(alone.user.windowKinds.empty());
}

// An import or a posting of recurring entries cut short is settled against a
// digest of the rows it added: the ledger is then opened whole and settled
// before the entry can change, as the window's open does.
TEST(TableOnlyChange, ABatchCutShortIsSettledByReadingEveryRowFirst) {
    const std::function<void(Home&)> cutShort[] = {
        [](Home& home) {
            import::ImportedNumbers numbers;
            numbers.pending = import::PendingBatch{.rowsBefore = 1, .rowCount = 2, .digest = "x"};
            ASSERT_TRUE(import::writeImportedNumbers(
                home.files, import::importedNumbersPath(home.table()), numbers));
        },
        [](Home& home) {
            plan::Recurring recurring;
            recurring.pending = plan::PendingPosting{.rowsBefore = 1, .rowCount = 2, .digest = "x"};
            ASSERT_TRUE(
                plan::writeRecurring(home.files, plan::recurringPath(home.table()), recurring));
        },
    };
    for (std::size_t i = 0; i < std::size(cutShort); ++i) {
        SCOPED_TRACE(i);
        Home home(true);
        home.state.currentLedger.close();
        ASSERT_TRUE(home.state.tables.closeAll());
        cutShort[i](home);
        ASSERT_EQ(ledger::openLedgerToChange(home.state, 1, home.view),
                  ledger::OpenLedgerResult::Opened);
        ASSERT_TRUE(home.state.currentLedger.rows);
        EXPECT_EQ(home.state.currentLedger.rows->size(), 3u);
        import::ImportedNumbers numbers;
        import::readImportedNumbers(home.files, import::importedNumbersPath(home.table()), numbers);
        plan::Recurring recurring;
        plan::readRecurring(home.files, plan::recurringPath(home.table()), recurring);
        EXPECT_FALSE(numbers.pending);
        EXPECT_FALSE(recurring.pending);
        // The change goes on through the rows read.
        EXPECT_TRUE(home.save(0, [](EntryWindowModel& w) { w.form().note = gbk("好"); }));
        EXPECT_EQ(home.state.currentLedger.rows->note(0), gbk("好"));
    }
}

}  // namespace
}  // namespace qinghe
