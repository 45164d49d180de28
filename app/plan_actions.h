#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "entry/entry_list.h"
#include "plan/budget_watch.h"

namespace qinghe {
struct AppState;
class MainWindow;
}  // namespace qinghe

namespace qinghe::ui {

// The budgets and the recurring entries on the main window: "预算..." of the
// 记账 list's menu and of the 数据统计 page open the window "预算"; the 记账
// page's budget line follows every changed entry; a change that goes over a
// budget says so in a note that does not block (the add window stays usable).
// "周期记账..." of the menu opens the recurring entries; their due occurrences
// are offered when a ledger opens (the first after the login) and at
// midnight while one is open.
//
// It follows the entry lists as the window's ledger view tells them.
class PlanActions : public QObject, public entry::EntryListView {
    Q_OBJECT

  public:
    PlanActions(MainWindow& window, AppState& state, entry::EntryListView& lists);

    void showBudgets();
    void showRecurring();
    // The window "周期记账到期" when occurrences of the open ledger are due.
    void offerDue();
    plan::BudgetWatch& budgetWatch() { return watch_; }
    // The last over-budget note while it is shown, else null.
    QMessageBox* overBudgetNote() const { return note_.data(); }

    void showEntryList(std::shared_ptr<const LedgerRows> rows,
                       const entry::EntryLabels& labels) override;
    void showQueryList(std::shared_ptr<const LedgerRows>) override {}
    void entryAdded(std::size_t row, const entry::EntryLabels& labels) override;
    void entryChanged(std::size_t row, const entry::EntryLabels& labels) override;
    void entryRemoved(std::size_t row, const entry::EntryLabels& labels) override;

  private:
    void showLine();
    void waitForMidnight();
    void tell(const std::optional<std::string>& note);

    MainWindow& window_;
    AppState& state_;
    entry::EntryListView& lists_;
    plan::BudgetWatch watch_;
    QPointer<QMessageBox> note_;
    QTimer midnight_;
};

}  // namespace qinghe::ui
