#pragma once

#include <QWidget>
#include <optional>

#include "report/breakdown.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace qinghe::ui {

class BreakdownChart;
class BreakdownModel;
class StatisticsChart;
class StatisticsModel;

// Page 4 "数据统计": totals of the open ledger per day, month or year, or by
// item or member over a range of days (a list and a donut instead).
class StatisticsPage : public QWidget {
    Q_OBJECT

  public:
    explicit StatisticsPage(QWidget* parent = nullptr);

    QTableView* resultList() const { return list_; }
    StatisticsModel* resultModel() const { return model_; }
    QLabel* ledgerLabel() const { return ledger_; }
    QComboBox* unitBox() const { return unit_; }
    QComboBox* kindBox() const { return kind_; }
    // The unit box's choices past the periods: 按项目 and 按成员.
    static constexpr int kByItemUnit = 3;
    static constexpr int kByMemberUnit = 4;
    // What the unit box's choice totals by, when not by period.
    static std::optional<report::BreakdownBy> breakdownAt(int unit);
    // The days of a breakdown: 查账页的日期, 本月, 上月, 今年 or 自定义 (the
    // two pickers beside it, which show the days of the others). Usable only
    // while the unit box totals by item or member.
    enum class Range { QueryPickers, ThisMonth, LastMonth, ThisYear, Custom };
    QComboBox* rangeBox() const { return range_; }
    Range chosenRange() const;
    QDateEdit* rangeStartEdit() const { return rangeStart_; }
    QDateEdit* rangeEndEdit() const { return rangeEnd_; }
    // The list and the donut by item or member, shown instead of the list and
    // chart by period after a run by item or member.
    QTableView* breakdownList() const { return breakdownList_; }
    BreakdownModel* breakdownModel() const { return breakdownModel_; }
    BreakdownChart* breakdownChart() const { return breakdownChart_; }
    void showBreakdown(bool shown);
    bool showsBreakdown() const;
    QPushButton* queryButton() const { return query_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* exportButton() const { return export_; }
    // "预算...": the open ledger's budgets.
    QPushButton* budgetButton() const { return budget_; }
    // Redrawn with each run, under the conditions.
    StatisticsChart* chart() const { return chart_; }

  private:
    void enableRange();

    StatisticsModel* model_;
    QTableView* list_;
    QLabel* ledger_;
    QComboBox* unit_;
    QComboBox* kind_;
    QPushButton* query_;
    QPushButton* clear_;
    QPushButton* export_;
    QPushButton* budget_;
    StatisticsChart* chart_;
    QComboBox* range_;
    QDateEdit* rangeStart_;
    QDateEdit* rangeEnd_;
    BreakdownModel* breakdownModel_;
    QTableView* breakdownList_;
    BreakdownChart* breakdownChart_;
};

}  // namespace qinghe::ui
