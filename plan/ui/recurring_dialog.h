#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "plan/recurring.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qinghe {
struct AppState;
}

namespace qinghe::ui {

// "周期记账": the open ledger's recurring entries with their rules and next
// days, and the form that adds one (every month on a day, every week on a
// weekday, every year on a date; an optional end). What cannot be kept is
// refused with a message where it was typed.
class RecurringDialog : public QDialog {
    Q_OBJECT

  public:
    RecurringDialog(QWidget* parent, AppState& state);

    QTableWidget* list() const { return list_; }
    QComboBox* directionBox() const { return direction_; }
    QComboBox* itemBox() const { return item_; }
    QComboBox* memberBox() const { return member_; }
    QLineEdit* amountEdit() const { return amount_; }
    QLineEdit* noteEdit() const { return note_; }
    // 每月, 每周, 每年.
    QComboBox* repeatBox() const { return repeat_; }
    QLineEdit* dayEdit() const { return day_; }
    QComboBox* weekdayBox() const { return weekday_; }
    QLineEdit* monthEdit() const { return month_; }
    QDateEdit* startEdit() const { return start_; }
    QCheckBox* endCheck() const { return endCheck_; }
    QDateEdit* endEdit() const { return end_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }

    // The rule's text in the list: "每月31日", "每周一", "每年2月29日".
    static QString ruleText(const plan::RepeatRule& rule);

  private:
    void showTemplates();
    void showRepeat();
    void fillItems();
    void addTemplate();
    void removeSelected();

    AppState& state_;
    std::vector<std::uint32_t> ids_;  // of the rows listed
    QTableWidget* list_;
    QComboBox* direction_;
    QComboBox* item_;
    QComboBox* member_;
    QLineEdit* amount_;
    QLineEdit* note_;
    QComboBox* repeat_;
    QLineEdit* day_;
    QComboBox* weekday_;
    QLineEdit* month_;
    QDateEdit* start_;
    QCheckBox* endCheck_;
    QDateEdit* end_;
    QPushButton* add_;
    QPushButton* remove_;
};

}  // namespace qinghe::ui
