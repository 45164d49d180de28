#include "plan/ui/budget_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "common/ui/gbk_text.h"
#include "entry/ui/typed_date_edit.h"
#include "plan/budget_watch.h"
#include "plan/plan_texts.h"
#include "plan/ui/budget_month_model.h"
#include "session/app_state.h"

namespace qinghe::ui {

namespace {

// A typed amount as the core reads it; a text GBK cannot hold is no amount.
std::string typedAmount(const QLineEdit* edit) {
    return toGbk(edit->text().trimmed()).value_or("?");
}

}  // namespace

BudgetDialog::BudgetDialog(QWidget* parent, AppState& state, plan::BudgetWatch& watch)
    : QDialog(parent), state_(state), watch_(watch) {
    setWindowTitle(QStringLiteral("预算"));
    auto* layout = new QVBoxLayout(this);

    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("月份："), this));
    month_ = new TypedDateEdit(this);
    month_->setDisplayFormat(QStringLiteral("yyyy-MM"));
    month_->setCalendarPopup(true);
    month_->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    const CivilDate today = civilFromDate(state_.clock.now());
    month_->setDate(QDate(today.year, today.month, 1));
    monthRow->addWidget(month_);
    monthRow->addStretch();
    monthRow->addWidget(
        new QLabel(QStringLiteral("进度：绿色为正常，黄色为已用80%以上，红色为已超出预算"), this));
    layout->addLayout(monthRow);

    model_ = new BudgetMonthModel(this);
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new BudgetProgressDelegate(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->setMinimumSize(520, 220);
    layout->addWidget(list_);

    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(new QLabel(QStringLiteral("支出项目："), this));
    item_ = new QComboBox(this);
    item_->setMinimumWidth(120);
    itemRow->addWidget(item_);
    itemRow->addWidget(new QLabel(QStringLiteral("每月预算："), this));
    amount_ = new QLineEdit(this);
    amount_->setPlaceholderText(QStringLiteral("金额（元）"));
    itemRow->addWidget(amount_);
    set_ = new QPushButton(QStringLiteral("设定"), this);
    itemRow->addWidget(set_);
    remove_ = new QPushButton(QStringLiteral("删除所选"), this);
    remove_->setToolTip(QStringLiteral("删除列表中所选的预算"));
    itemRow->addWidget(remove_);
    layout->addLayout(itemRow);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("每月总预算："), this));
    total_ = new QLineEdit(this);
    total_->setPlaceholderText(QStringLiteral("不设总预算时留空"));
    totalRow->addWidget(total_);
    setTotal_ = new QPushButton(QStringLiteral("设定总预算"), this);
    totalRow->addWidget(setTotal_);
    totalRow->addStretch();
    layout->addLayout(totalRow);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(month_, &QDateEdit::dateChanged, this, &BudgetDialog::showMonth);
    connect(list_, &QTableView::clicked, this, &BudgetDialog::takeRow);
    connect(set_, &QPushButton::clicked, this, &BudgetDialog::setItemBudget);
    connect(amount_, &QLineEdit::returnPressed, this, &BudgetDialog::setItemBudget);
    connect(remove_, &QPushButton::clicked, this, &BudgetDialog::removeSelected);
    connect(setTotal_, &QPushButton::clicked, this, &BudgetDialog::setTotalBudget);
    connect(total_, &QLineEdit::returnPressed, this, &BudgetDialog::setTotalBudget);

    if (const auto total = watch_.budgets().total)
        total_->setText(QString::fromStdString(moneyText(*total)));
    fillItems();
    showMonth();
}

void BudgetDialog::fillItems() {
    const QString chosen = item_->currentText();
    item_->clear();
    for (const std::string& item : state_.settings.expenseItems) item_->addItem(fromGbk(item));
    for (const auto& [item, amount] : watch_.budgets().items) {
        if (item_->findText(fromGbk(item)) < 0) item_->addItem(fromGbk(item));
    }
    if (const int at = item_->findText(chosen); at >= 0) item_->setCurrentIndex(at);
}

void BudgetDialog::showMonth() {
    const QDate month = month_->date();
    model_->setMonth(watch_.month(state_, month.year(), month.month()));
    remove_->setEnabled(model_->rowCount() > 0);
}

void BudgetDialog::takeRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    const plan::BudgetFigure& figure = model_->figure(index.row());
    const QString amount = QString::fromStdString(moneyText(figure.budget));
    if (model_->isTotal(index.row())) {
        total_->setText(amount);
        return;
    }
    item_->setCurrentIndex(item_->findText(fromGbk(figure.item)));
    amount_->setText(amount);
}

void BudgetDialog::saved() {
    fillItems();
    showMonth();
    if (onBudgetsChanged) onBudgetsChanged();
}

void BudgetDialog::setItemBudget() {
    const auto item = toGbk(item_->currentText());
    if (!watch_.set(state_, item.value_or(std::string()), typedAmount(amount_))) {
        amount_->setFocus();
        amount_->selectAll();
        return;
    }
    saved();
}

void BudgetDialog::removeSelected() {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int row = rows.first().row();
    const bool total = model_->isTotal(row);
    const std::optional<std::string> item =
        total ? std::nullopt : std::optional(model_->figure(row).item);
    if (!watch_.set(state_, item, "")) return;
    if (total) total_->clear();
    saved();
}

void BudgetDialog::setTotalBudget() {
    if (!watch_.set(state_, std::nullopt, typedAmount(total_))) {
        total_->setFocus();
        total_->selectAll();
        return;
    }
    saved();
}

}  // namespace qinghe::ui
