#pragma once

#include <QDialog>
#include <vector>

#include "plan/recurring.h"

class QPushButton;
class QTableWidget;

namespace qinghe::ui {

// "周期记账到期": every due occurrence with its own day, each ticked. "记账"
// (accepted) adds the ticked ones and skips the others for good; "以后再说"
// (rejected) leaves them all due.
class DueDialog : public QDialog {
    Q_OBJECT

  public:
    DueDialog(QWidget* parent, const std::vector<plan::DueEntry>& due);

    QTableWidget* list() const { return list_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* laterButton() const { return later_; }
    // Whether each occurrence is ticked, in the order given.
    std::vector<bool> ticked() const;

  private:
    QTableWidget* list_;
    QPushButton* post_;
    QPushButton* later_;
};

}  // namespace qinghe::ui
