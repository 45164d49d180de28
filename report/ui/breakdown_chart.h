#pragma once

#include <QChartView>
#include <QStringList>
#include <vector>

#include "report/breakdown.h"

namespace qinghe::ui {

// The donut beside the 数据统计 list by item or by member: one ring a
// direction (incomes left, expenses right when both are shown), each slice
// with its share written on it where it fits and its name and share in the
// legend beside; hovering a slice lifts it out and tells its amount.
class BreakdownChart : public QChartView {
    Q_OBJECT

  public:
    explicit BreakdownChart(QWidget* parent = nullptr);

    void showPies(const std::vector<report::Pie>& pies);
    void clear();

    // What is drawn, for tests: the rings, and every slice's name and share
    // as the legend writes them, in order.
    int pieCount() const;
    QStringList sliceLabels() const;
};

}  // namespace qinghe::ui
