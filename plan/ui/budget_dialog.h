#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qinghe {
struct AppState;
}
namespace qinghe::plan {
class BudgetWatch;
}

namespace qinghe::ui {

class BudgetMonthModel;

// "预算": the open ledger's budgets for a chosen month, each with what was
// spent, what is left and its progress, the total last; under them, the
// setting of an expense item's budget a month and of the total. Each setting
// is saved at once; a bad amount is refused with a message where it was typed.
class BudgetDialog : public QDialog {
    Q_OBJECT

  public:
    BudgetDialog(QWidget* parent, AppState& state, plan::BudgetWatch& watch);

    QDateEdit* monthEdit() const { return month_; }
    QTableView* list() const { return list_; }
    BudgetMonthModel* model() const { return model_; }
    QComboBox* itemBox() const { return item_; }
    QLineEdit* amountEdit() const { return amount_; }
    QPushButton* setButton() const { return set_; }
    QPushButton* removeButton() const { return remove_; }
    QLineEdit* totalEdit() const { return total_; }
    QPushButton* setTotalButton() const { return setTotal_; }

    // Called after the budgets were saved (the 记账 line follows them).
    std::function<void()> onBudgetsChanged;

  private:
    void showMonth();
    void fillItems();
    void takeRow(const QModelIndex& index);
    void setItemBudget();
    void removeSelected();
    void setTotalBudget();
    void saved();

    AppState& state_;
    plan::BudgetWatch& watch_;
    QDateEdit* month_;
    BudgetMonthModel* model_;
    QTableView* list_;
    QComboBox* item_;
    QLineEdit* amount_;
    QPushButton* set_;
    QPushButton* remove_;
    QLineEdit* total_;
    QPushButton* setTotal_;
};

}  // namespace qinghe::ui
