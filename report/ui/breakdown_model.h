#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "report/breakdown.h"

namespace qinghe::ui {

// The 数据统计 list by item or by member: 项目 (成员), 方向, 金额, 占比, in the
// order of the breakdown (incomes first, each direction largest first).
class BreakdownModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit BreakdownModel(QObject* parent = nullptr);

    // The rows of a run; null shows none.
    void setBreakdown(std::shared_ptr<const report::Breakdown> breakdown);
    const std::shared_ptr<const report::Breakdown>& breakdown() const { return breakdown_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::shared_ptr<const report::Breakdown> breakdown_;
};

}  // namespace qinghe::ui
