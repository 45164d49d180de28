#include "report/ui/statistics_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "common/ui/anchored_layout.h"
#include "common/ui/page_widgets.h"
#include "entry/ui/typed_date_edit.h"
#include "report/ui/breakdown_chart.h"
#include "report/ui/breakdown_model.h"
#include "report/ui/statistics_chart.h"
#include "report/ui/statistics_model.h"

namespace qinghe::ui {

StatisticsPage::StatisticsPage(QWidget* parent) : QWidget(parent) {
    // A larger page: the list grows down, the chart beside it takes the rest.
    new AnchoredLayout(this, QSize(795, 509));
    model_ = new StatisticsModel(this);
    list_ = addListView(this, model_, {80, 50, 100}, QRect(5, 4, 379, 481));
    anchorWidget(list_, {0, 0, 0, 1});
    breakdownModel_ = new BreakdownModel(this);
    breakdownList_ = addListView(this, breakdownModel_, {110, 45, 100, 60}, QRect(5, 4, 379, 481));
    anchorWidget(breakdownList_, {0, 0, 0, 1});
    breakdownList_->hide();

    auto* panel = new QGroupBox(this);
    placeWidget(panel, QRect(390, -1, 394, 486));
    anchorWidget(panel, anchors::kFill);
    new AnchoredLayout(panel, QSize(394, 486));
    addPicture(panel, "statistics", QRect(5, 16, 48, 48));
    addLabel(panel, QStringLiteral("请设定下面的汇总统计条件，软件将为您统计最终数据："),
             QRect(59, 26, 322, 34))
        ->setWordWrap(true);
    ledger_ = addLabel(panel, QStringLiteral("当前账簿："), QRect(59, 72, 322, 24));

    // The two conditions sit closer than drawn, to leave room for the chart;
    // the time condition has a second line, the days of a total by item or
    // by member.
    auto* time = new QGroupBox(panel);
    placeWidget(time, QRect(13, 100, 368, 76));
    new AnchoredLayout(time, QSize(368, 76));
    addLabel(time, QStringLiteral("时间条件："), QRect(40, 15, 80, 24));
    unit_ = new QComboBox(time);
    placeWidget(unit_, QRect(158, 17, 151, 20));
    unit_->addItems({QStringLiteral("以日为统计单位"), QStringLiteral("以月为统计单位"),
                     QStringLiteral("以年为统计单位"), QStringLiteral("按项目"),
                     QStringLiteral("按成员")});
    range_ = new QComboBox(time);
    placeWidget(range_, QRect(8, 46, 104, 20));
    range_->addItems({QStringLiteral("查账页的日期"), QStringLiteral("本月"),
                      QStringLiteral("上月"), QStringLiteral("今年"), QStringLiteral("自定义")});
    range_->setCurrentIndex(static_cast<int>(Range::ThisMonth));
    const auto dateEdit = [time](const QRect& geometry) {
        auto* edit = new TypedDateEdit(time);
        placeWidget(edit, geometry);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        edit->setDate(QDate::currentDate());
        return edit;
    };
    rangeStart_ = dateEdit(QRect(118, 46, 108, 20));
    addLabel(time, QStringLiteral("至"), QRect(231, 46, 16, 20));
    rangeEnd_ = dateEdit(QRect(250, 46, 108, 20));
    connect(unit_, &QComboBox::currentIndexChanged, this, &StatisticsPage::enableRange);
    connect(range_, &QComboBox::currentIndexChanged, this, &StatisticsPage::enableRange);
    enableRange();

    auto* direction = new QGroupBox(panel);
    placeWidget(direction, QRect(13, 182, 368, 50));
    new AnchoredLayout(direction, QSize(368, 50));
    addLabel(direction, QStringLiteral("收支方向条件："), QRect(38, 15, 97, 24));
    kind_ = new QComboBox(direction);
    placeWidget(kind_, QRect(160, 17, 150, 20));
    kind_->addItems({QStringLiteral("汇总"), QStringLiteral("全部"), QStringLiteral("收入"),
                     QStringLiteral("支出")});

    chart_ = new StatisticsChart(panel);
    placeWidget(chart_, QRect(8, 238, 378, 196));
    anchorWidget(chart_, anchors::kFill);
    breakdownChart_ = new BreakdownChart(panel);
    placeWidget(breakdownChart_, QRect(8, 238, 378, 196));
    anchorWidget(breakdownChart_, anchors::kFill);
    breakdownChart_->hide();

    // Four buttons where three were drawn: "预算..." joins them.
    query_ = new QPushButton(QStringLiteral("查询"), panel);
    placeWidget(query_, QRect(13, 440, 86, 24));
    anchorWidget(query_, anchors::kBottom);
    clear_ = new QPushButton(QStringLiteral("清除"), panel);
    placeWidget(clear_, QRect(107, 440, 86, 24));
    anchorWidget(clear_, anchors::kBottomCentre);
    export_ = new QPushButton(QStringLiteral("导出..."), panel);
    placeWidget(export_, QRect(201, 440, 86, 24));
    anchorWidget(export_, anchors::kBottomCentre);
    budget_ = new QPushButton(QStringLiteral("预算..."), panel);
    placeWidget(budget_, QRect(295, 440, 86, 24));
    anchorWidget(budget_, anchors::kBottomRight);
}

std::optional<report::BreakdownBy> StatisticsPage::breakdownAt(int unit) {
    if (unit == kByItemUnit) return report::BreakdownBy::Item;
    if (unit == kByMemberUnit) return report::BreakdownBy::Member;
    return std::nullopt;
}

StatisticsPage::Range StatisticsPage::chosenRange() const {
    return static_cast<Range>(std::max(range_->currentIndex(), 0));
}

void StatisticsPage::enableRange() {
    const bool byName = breakdownAt(unit_->currentIndex()).has_value();
    range_->setEnabled(byName);
    const bool custom = byName && chosenRange() == Range::Custom;
    rangeStart_->setEnabled(custom);
    rangeEnd_->setEnabled(custom);
    const QString why = byName ? QString()
                               : QStringLiteral(
                                     "按日、月、年统计时统计全部账目；"
                                     "按项目或按成员统计时可以选择日期范围");
    for (QWidget* control : {static_cast<QWidget*>(range_), static_cast<QWidget*>(rangeStart_),
                             static_cast<QWidget*>(rangeEnd_)})
        control->setToolTip(why);
}

void StatisticsPage::showBreakdown(bool shown) {
    list_->setVisible(!shown);
    chart_->setVisible(!shown);
    breakdownList_->setVisible(shown);
    breakdownChart_->setVisible(shown);
}

bool StatisticsPage::showsBreakdown() const {
    return !breakdownList_->isHidden();
}

}  // namespace qinghe::ui
