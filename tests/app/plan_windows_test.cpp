#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/ole_date.h"
#include "store/file_layer.h"

#include "app/entry_actions.h"
#include "app/plan_actions.h"
#include "entry/ui/add_entry_window.h"
#include "entry/ui/entry_list_model.h"
#include "entry/ui/entry_page.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ui/ledger_page.h"
#include "plan/recurring.h"
#include "plan/ui/budget_dialog.h"
#include "plan/ui/budget_month_model.h"
#include "plan/ui/due_dialog.h"
#include "plan/ui/recurring_dialog.h"
#include "report/ui/statistics_page.h"
#include "tests/app/gui_fixture.h"
#include "tests/support/ledger_data.h"

// The budgets and recurring entries on the main window: the window "预算",
// the 记账 page's line and the note when an entry goes over; the window
// "周期记账" and the due occurrences offered when a ledger opens.

namespace qinghe {
namespace {

using testing::gbk;

class PlanWindowsTest : public testing::GuiTest {
  protected:
    PlanWindowsTest() {
        state_.settings.expenseItems = {gbk("餐饮"), gbk("交通")};
        state_.settings.incomeItems = {gbk("工资")};
        EXPECT_EQ(ledger::createLedger(state_, gbk("家庭"), ""),
                  ledger::CreateLedgerResult::Created);
        // May 2015, the clock's month, and one entry of April.
        EXPECT_TRUE(testing::appendEntries(
            state_, folder_ / "data/家庭.edb",
            {{.date = 42130, .direction = 1, .item = gbk("工资"), .amount = 8500},
             {.date = 42131, .item = gbk("餐饮"), .amount = 12.345},
             {.date = 42124.999, .item = gbk("餐饮"), .amount = 500},  // 2015-04-30 23:58
             {.date = 42132, .item = gbk("交通"), .amount = 3}}));
    }

    void openLedger() {
        finishStartUp();
        window_->show();
        window_->ledgerPage()->ledgerList()->selectRow(0);
        window_->ledgerMenu().open->trigger();
    }

    // Opens "预算" from the 记账 list's menu, does `work` in it, closes it.
    void inBudgetWindow(const std::function<void(ui::BudgetDialog&)>& work) {
        bool visited = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ui::BudgetDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            visited = true;
            work(*dialog);
            dialog->reject();
        });
        window_->entryMenu().budgets->trigger();
        EXPECT_TRUE(visited);
    }

    static QStringList rowTexts(const ui::BudgetMonthModel& model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.index(row, column).data().toString();
            rows << cells.join(' ');
        }
        return rows;
    }

    QLabel& budgetLine() { return *window_->entryPage()->budgetLabel(); }
};

TEST_F(PlanWindowsTest, BudgetsAreSetInTheWindowAndTheLineFollowsTheEntries) {
    openLedger();
    EXPECT_TRUE(budgetLine().isHidden());  // no budget yet

    inBudgetWindow([&](ui::BudgetDialog& dialog) {
        dialog.itemBox()->setCurrentText("餐饮");
        for (const char* bad : {"-5", "0", "abc", "2000000000"}) {
            dialog.amountEdit()->setText(bad);
            dialog.setButton()->click();
        }
        EXPECT_EQ(user_.messages.size(), 4u);  // each refused with the message
        EXPECT_EQ(dialog.model()->rowCount(), 0);
        dialog.amountEdit()->setText("100");
        dialog.setButton()->click();
        dialog.totalEdit()->setText("1000");
        dialog.setTotalButton()->click();
        EXPECT_EQ(rowTexts(*dialog.model()),
                  (QStringList{"餐饮 100 12.35 87.66 12%", "全部支出 1000 15.35 984.66 2%"}));
        // April: its last minute counts to April.
        dialog.monthEdit()->setDate(QDate(2015, 4, 1));
        EXPECT_EQ(rowTexts(*dialog.model()),
                  (QStringList{"餐饮 100 500 -400 500%", "全部支出 1000 500 500 50%"}));
        EXPECT_EQ(dialog.model()->index(0, 4).data(ui::BudgetMonthModel::kLevelRole).toInt(),
                  static_cast<int>(plan::BudgetLevel::Over));
        // The total taken away again.
        dialog.totalEdit()->clear();
        dialog.setTotalButton()->click();
        EXPECT_EQ(dialog.model()->rowCount(), 1);
    });
    EXPECT_FALSE(budgetLine().isHidden());
    EXPECT_EQ(budgetLine().text(), "本月预算：已用 12.35 / 100 元");

    // An entry that takes 餐饮 over: a note that blocks nothing, once.
    window_->entryPage()->addButton()->click();
    ui::AddEntryWindow* add = window_->entryActions()->addWindow();
    ASSERT_NE(add, nullptr);
    add->itemBox()->setEditText("餐饮");
    add->amountBox()->setText("90");
    add->addButton()->click();
    EXPECT_EQ(budgetLine().text(), "本月预算：已用 102.35 / 100 元");
    QMessageBox* note = window_->planActions()->overBudgetNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "“餐饮”本月已超出预算：已用 102.35 / 100 元");
    EXPECT_FALSE(note->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(add->isVisible() && add->isEnabled());
    note->close();
    QApplication::processEvents();
    add->itemBox()->setEditText("餐饮");
    add->amountBox()->setText("1");
    add->addButton()->click();
    EXPECT_EQ(budgetLine().text(), "本月预算：已用 103.35 / 100 元");
    EXPECT_EQ(window_->planActions()->overBudgetNote(), nullptr);  // over already
    EXPECT_EQ(user_.messages.size(), 4u);
}

TEST_F(PlanWindowsTest, ADamagedBudgetFileIsToldAndTheLedgerOpens) {
    std::ofstream(folder_ / "data/家庭.budget", std::ios::binary) << "qinghe budgets 1\nsum 0\n";
    openLedger();
    EXPECT_EQ(window_->currentPage(), MainWindow::kEntryPage);
    EXPECT_EQ(window_->entryPage()->entryModel()->rowCount(), 4);
    ASSERT_EQ(user_.messages.size(), 1u);
    EXPECT_TRUE(user_.messages[0].text.starts_with(gbk("这个账簿的预算文件已经损坏")));
    EXPECT_TRUE(budgetLine().isHidden());
}

TEST_F(PlanWindowsTest, TheStatisticsPageOpensTheBudgetsToo) {
    openLedger();
    bool visited = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::BudgetDialog*>(QApplication::activeModalWidget());
        visited = dialog != nullptr;
        if (dialog) dialog->reject();
    });
    window_->statisticsPage()->budgetButton()->click();
    EXPECT_TRUE(visited);
}

// Rent on the 31st from March: due on 31 March and 30 April (the clock: 12 May).
void writeRent(const std::filesystem::path& folder) {
    plan::Recurring recurring;
    recurring.nextId = 2;
    plan::RecurringTemplate rent{.id = 1, .item = gbk("房租"), .amount = 2500};
    rent.rule = {plan::RepeatKind::Monthly, 31, 1, 42064, std::nullopt};  // 2015-03-01
    recurring.templates.push_back(rent);
    store::PosixFileSystem files;
    ASSERT_TRUE(plan::writeRecurring(files, folder / "data/家庭.recurring", recurring));
}

// Answers the window "周期记账到期" when it comes: `answer` acts on it.
bool answerDueWindow(const std::function<void(ui::DueDialog&)>& answer) {
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* due = qobject_cast<ui::DueDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            answered = true;
            answer(*due);
        }
    });
    poll.start(10);
    return QTest::qWaitFor([&] { return answered; }, 3000);
}

TEST_F(PlanWindowsTest, DueOccurrencesAreOfferedWhenTheLedgerOpensAndPostedAsTicked) {
    writeRent(folder_.path());
    QStringList shown;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        answered = answerDueWindow([&](ui::DueDialog& due) {
            for (int row = 0; row < due.list()->rowCount(); ++row)
                shown << due.list()->item(row, 0)->text();
            due.list()->item(0, 0)->setCheckState(Qt::Unchecked);  // March skipped
            due.postButton()->click();
        });
    });
    openLedger();
    static_cast<void>(QTest::qWaitFor([&] { return answered; }, 3000));
    ASSERT_TRUE(answered);
    EXPECT_EQ(shown, (QStringList{"2015-03-31", "2015-04-30"}));
    const auto& rows = *state_.currentLedger.rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(dateToText(rows.date(4)), "2015-04-30");
    EXPECT_EQ(window_->entryPage()->entryModel()->rowCount(), 5);
    const auto recurring = plan::settleRecurring(state_);
    ASSERT_TRUE(recurring);
    EXPECT_TRUE(plan::dueEntries(*recurring, clock_.now()).empty());  // March too: skipped
}

TEST_F(PlanWindowsTest, LaterLeavesEveryOccurrenceDue) {
    writeRent(folder_.path());
    bool answered = false;
    QTimer::singleShot(0, [&] {
        answered = answerDueWindow([](ui::DueDialog& due) { due.laterButton()->click(); });
    });
    openLedger();
    static_cast<void>(QTest::qWaitFor([&] { return answered; }, 3000));
    ASSERT_TRUE(answered);
    EXPECT_EQ(state_.currentLedger.rows->size(), 4u);
    const auto recurring = plan::settleRecurring(state_);
    ASSERT_TRUE(recurring);
    EXPECT_EQ(plan::dueEntries(*recurring, clock_.now()).size(), 2u);
}

TEST_F(PlanWindowsTest, TheRecurringWindowRefusesABadDayWhereItIsTypedAndAddsAGoodOne) {
    openLedger();
    bool visited = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::RecurringDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        visited = true;
        dialog->itemBox()->setCurrentText("房租");
        dialog->amountEdit()->setText("2500");
        for (const char* day : {"0", "32", ""}) {
            dialog->dayEdit()->setText(day);
            dialog->addButton()->click();
        }
        ASSERT_EQ(user_.messages.size(), 3u);
        EXPECT_EQ(user_.messages[0].text, gbk("每月记账的日期必须是1到31之间的一天！"));
        EXPECT_EQ(dialog->list()->rowCount(), 0);
        dialog->dayEdit()->setText("20");
        dialog->endCheck()->setChecked(true);
        dialog->endEdit()->setDate(QDate(2015, 5, 1));  // before the start, today
        dialog->addButton()->click();
        ASSERT_EQ(user_.messages.size(), 4u);
        EXPECT_EQ(user_.messages[3].text, gbk("结束日期不能早于开始日期！"));
        dialog->endCheck()->setChecked(false);
        dialog->addButton()->click();
        ASSERT_EQ(dialog->list()->rowCount(), 1);
        EXPECT_EQ(dialog->list()->item(0, 4)->text(), "每月20日");
        EXPECT_EQ(dialog->list()->item(0, 7)->text(), "2015-05-20");  // its next day
        dialog->reject();
    });
    window_->entryMenu().recurring->trigger();
    EXPECT_TRUE(visited);
    EXPECT_EQ(state_.currentLedger.rows->size(), 4u);  // nothing due yet
}

}  // namespace
}  // namespace qinghe
