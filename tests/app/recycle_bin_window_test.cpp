#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/entry_actions.h"
#include "entry/ui/entry_list_model.h"
#include "entry/ui/entry_page.h"
#include "entry/ui/recycle_bin_dialog.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ui/ledger_page.h"
#include "session/user_store.h"
#include "tests/app/gui_fixture.h"
#include "tests/support/ledger_data.h"

// The recycle bin's window and the undo and redo of the 记账 page, wired to the
// core's flows.

namespace qinghe {
namespace {

using testing::gbk;

class RecycleBinWindowTest : public testing::GuiTest {
  protected:
    RecycleBinWindowTest() {
        EXPECT_TRUE(openUserStore(state_));
        EXPECT_EQ(ledger::createLedger(state_, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        EXPECT_TRUE(testing::appendEntries(
            state_, folder_ / "data/家庭.edb",
            {{.date = 42136, .item = gbk("餐饮"), .amount = 86.5, .member = gbk("妈妈")},
             {.date = 42137, .item = gbk("交通"), .amount = 3}}));
        finishStartUp();
        window_->show();
        window_->ledgerPage()->ledgerList()->selectRow(0);
        window_->ledgerMenu().open->trigger();
    }

    ui::EntryPage& page() { return *window_->entryPage(); }
    ui::EntryListModel& entryModel() { return *page().entryModel(); }
};

TEST_F(RecycleBinWindowTest, TheBinListsADeletedEntryAndRestoresIt) {
    page().entryList()->selectRow(0);
    page().deleteButton()->click();
    ASSERT_EQ(entryModel().rowCount(), 1);

    ui::RecycleBinDialog bin(window_.get(), state_, window_->entryActions()->screens().lists());
    ASSERT_EQ(bin.list()->model()->rowCount(), 1);
    EXPECT_EQ(bin.list()->model()->index(0, 2).data().toString(), QStringLiteral("餐饮"));
    EXPECT_EQ(bin.list()->model()->index(0, 3).data().toString(), QStringLiteral("86.5"));
    EXPECT_EQ(bin.list()->model()->headerData(7, Qt::Horizontal).toString(),
              QStringLiteral("删除时间"));
    EXPECT_TRUE(bin.sizeLabel()->text().startsWith(QStringLiteral("回收站中有 1 个条目")));
    // Nothing chosen: only emptying is offered.
    EXPECT_FALSE(bin.restoreButton()->isEnabled());
    EXPECT_FALSE(bin.purgeButton()->isEnabled());
    EXPECT_TRUE(bin.emptyButton()->isEnabled());

    bin.list()->selectRow(0);
    ASSERT_TRUE(bin.restoreButton()->isEnabled());
    bin.restoreButton()->click();
    EXPECT_EQ(bin.list()->model()->rowCount(), 0);
    EXPECT_FALSE(bin.emptyButton()->isEnabled());
    // The 记账 list shows it again, at its end.
    ASSERT_EQ(entryModel().rowCount(), 2);
    EXPECT_EQ(entryModel().index(1, 2).data().toString(), QStringLiteral("餐饮"));
}

TEST_F(RecycleBinWindowTest, CtrlZTakesTheDeleteBackAndTheMenuNamesIt) {
    page().entryList()->selectRow(0);
    page().deleteButton()->click();
    ASSERT_EQ(entryModel().rowCount(), 1);
    const MainWindow::EntryMenu& menu = window_->entryMenu();
    emit menu.menu->aboutToShow();
    EXPECT_EQ(menu.undo->text(), QStringLiteral("撤销删除 2015-05-12 餐饮 86.5"));
    EXPECT_TRUE(menu.undo->isEnabled());
    EXPECT_FALSE(menu.redo->isEnabled());
    emit menu.menu->aboutToHide();

    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    page().entryList()->setFocus();
    QTest::keyClick(page().entryList(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(entryModel().rowCount(), 2);
    EXPECT_EQ(entryModel().index(1, 2).data().toString(), QStringLiteral("餐饮"));
    QTest::keyClick(page().entryList(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(entryModel().rowCount(), 1);
    emit menu.menu->aboutToShow();
    EXPECT_EQ(menu.undo->text(), QStringLiteral("撤销删除 2015-05-12 餐饮 86.5"));
}

}  // namespace
}  // namespace qinghe
