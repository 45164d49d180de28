#include "app/plan_actions.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "common/standard_messages.h"
#include "common/ui/gbk_text.h"
#include "entry/ui/entry_page.h"
#include "plan/plan_texts.h"
#include "plan/recurring.h"
#include "plan/ui/budget_dialog.h"
#include "plan/ui/due_dialog.h"
#include "plan/ui/recurring_dialog.h"
#include "report/ui/statistics_page.h"
#include "session/app_state.h"

namespace qinghe::ui {

PlanActions::PlanActions(MainWindow& window, AppState& state, entry::EntryListView& lists)
    : QObject(&window), window_(window), state_(state), lists_(lists) {
    connect(window_.entryMenu().budgets, &QAction::triggered, this, &PlanActions::showBudgets);
    connect(window_.entryMenu().recurring, &QAction::triggered, this, &PlanActions::showRecurring);
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, [this] {
        showLine();  // a new month has a new line
        offerDue();
        waitForMidnight();
    });
    waitForMidnight();
    connect(window_.statisticsPage()->budgetButton(), &QPushButton::clicked, this,
            &PlanActions::showBudgets);
}

void PlanActions::showBudgets() {
    if (!state_.currentLedger.isOpen()) {
        showError(state_.user, kNoLedgerOpen);
        return;
    }
    if (!watch_.isOpen() && !watch_.open(state_)) return;
    BudgetDialog dialog(&window_, state_, watch_);
    dialog.onBudgetsChanged = [this] { showLine(); };
    dialog.exec();
}

void PlanActions::showRecurring() {
    if (!state_.currentLedger.isOpen()) {
        showError(state_.user, kNoLedgerOpen);
        return;
    }
    RecurringDialog dialog(&window_, state_);
    dialog.exec();
    // What is due of what was added now.
    offerDue();
}

void PlanActions::offerDue() {
    // Never over the lock page or another window's question.
    if (!state_.currentLedger.isOpen() || state_.locked || QApplication::activeModalWidget())
        return;
    plan::RecurringRead how = plan::RecurringRead::Read;
    const auto recurring = plan::settleRecurring(state_, &how);
    if (!recurring) {
        if (how == plan::RecurringRead::Damaged) showError(state_.user, plan::kRecurringDamaged);
        return;
    }
    const auto due = plan::dueEntries(*recurring, state_.clock.now());
    if (due.empty()) return;
    DueDialog dialog(&window_, due);
    if (dialog.exec() != QDialog::Accepted) return;  // 以后再说: all stay due
    // The core has told the user when it could not post.
    static_cast<void>(plan::postDue(state_, due, dialog.ticked(), &lists_));
}

void PlanActions::waitForMidnight() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    midnight_.start(static_cast<int>(std::min<qint64>(now.msecsTo(next), 24 * 3600 * 1000)));
}

void PlanActions::showLine() {
    const auto line = watch_.line(state_);
    window_.entryPage()->showBudgetLine(line ? fromGbk(line->text) : QString(),
                                        line && line->level == plan::BudgetLevel::Over);
}

void PlanActions::tell(const std::optional<std::string>& note) {
    showLine();
    if (!note) return;
    // A note, not a question: it leaves every window usable, and a later one
    // takes its place.
    if (note_) note_->close();
    note_ = new QMessageBox(QMessageBox::Information, QStringLiteral("预算提醒"), fromGbk(*note),
                            QMessageBox::Ok, &window_);
    note_->setAttribute(Qt::WA_DeleteOnClose);
    note_->setWindowModality(Qt::NonModal);
    note_->show();
}

void PlanActions::showEntryList(std::shared_ptr<const LedgerRows> rows, const entry::EntryLabels&) {
    const auto table = entry::currentLedgerTable(state_);
    if (!rows || !table) {
        watch_.close();
    } else if (watch_.isOpen() && watch_.ledgerTable() == *table) {
        watch_.recount(state_);  // the same ledger's rows, read anew
    } else {
        watch_.open(state_);
        // Another ledger is open: what is due of it, once the opening is done.
        QTimer::singleShot(0, this, &PlanActions::offerDue);
    }
    showLine();
}

void PlanActions::entryAdded(std::size_t row, const entry::EntryLabels&) {
    tell(watch_.added(state_, row));
}

void PlanActions::entryChanged(std::size_t row, const entry::EntryLabels&) {
    tell(watch_.changed(state_, row));
}

void PlanActions::entryRemoved(std::size_t row, const entry::EntryLabels&) {
    watch_.removed(state_, row);
    showLine();
}

}  // namespace qinghe::ui
