#include "plan/ui/due_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "common/ui/gbk_text.h"

namespace qinghe::ui {

DueDialog::DueDialog(QWidget* parent, const std::vector<plan::DueEntry>& due) : QDialog(parent) {
    setWindowTitle(QStringLiteral("周期记账到期"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("以下周期记账已经到期，每条按它自己的日期记入账簿。"
                                                "取消勾选的条目将被跳过，以后不再提醒："),
                                 this));
    list_ = new QTableWidget(static_cast<int>(due.size()), 6, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("方向"),
                                      QStringLiteral("项目"), QStringLiteral("金额"),
                                      QStringLiteral("成员"), QStringLiteral("备注")});
    list_->verticalHeader()->hide();
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(due.size()); ++row) {
        const EntryValues& values = due[static_cast<std::size_t>(row)].values;
        auto* date = new QTableWidgetItem(QString::fromStdString(dateToText(values.date)));
        date->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        date->setCheckState(Qt::Checked);
        list_->setItem(row, 0, date);
        const QString cells[] = {
            values.direction == Direction::Income ? QStringLiteral("收入") : QStringLiteral("支出"),
            fromGbk(values.item), QString::fromStdString(moneyText(values.amount)),
            fromGbk(values.member), fromGbk(values.note)};
        for (int column = 1; column < 6; ++column)
            list_->setItem(row, column, new QTableWidgetItem(cells[column - 1]));
    }
    list_->resizeColumnsToContents();
    list_->setMinimumSize(560, 240);
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    post_ = new QPushButton(QStringLiteral("记账"), this);
    post_->setDefault(true);
    later_ = new QPushButton(QStringLiteral("以后再说"), this);
    buttons->addWidget(post_);
    buttons->addWidget(later_);
    layout->addLayout(buttons);
    connect(post_, &QPushButton::clicked, this, &QDialog::accept);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<bool> DueDialog::ticked() const {
    std::vector<bool> ticked;
    for (int row = 0; row < list_->rowCount(); ++row)
        ticked.push_back(list_->item(row, 0)->checkState() == Qt::Checked);
    return ticked;
}

}  // namespace qinghe::ui
