#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "plan/budget_status.h"

namespace qinghe::ui {

// A month's budgets as a list: 项目, 预算, 已用, 剩余, 进度; the total last,
// as "全部支出". The progress column's value is the share spent (0 to 1 and
// beyond), its colour the level.
class BudgetMonthModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kProgressColumn = 4;
    // The role that gives a row's BudgetLevel, as an int.
    static constexpr int kLevelRole = Qt::UserRole + 1;

    explicit BudgetMonthModel(QObject* parent = nullptr);

    void setMonth(plan::BudgetMonth month);
    const plan::BudgetMonth& month() const { return month_; }
    // The figure a row shows.
    const plan::BudgetFigure& figure(int row) const;
    // Whether a row is the total's.
    bool isTotal(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    plan::BudgetMonth month_;
};

// Draws the progress column as a bar: green, amber from 80 %, red over.
class BudgetProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor colourOf(plan::BudgetLevel level);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace qinghe::ui
