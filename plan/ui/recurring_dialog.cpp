#include "plan/ui/recurring_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/money_text.h"
#include "common/ole_date.h"
#include "common/standard_messages.h"
#include "common/ui/gbk_text.h"
#include "entry/entry_action_texts.h"
#include "entry/entry_form.h"
#include "entry/ui/typed_date_edit.h"
#include "plan/plan_texts.h"
#include "report/periods.h"
#include "session/app_state.h"

namespace qinghe::ui {

namespace {

const char16_t* const kWeekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};

QDateEdit* addDateEdit(QWidget* parent, double date) {
    auto* edit = new TypedDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    const CivilDate civil = civilFromDate(date);
    edit->setDate(QDate(civil.year, civil.month, civil.day));
    return edit;
}

double dateOf(const QDateEdit* edit) {
    const QDate date = edit->date();
    return report::dayDate(date.year(), date.month(), date.day());
}

// A whole number typed; 0 (which every rule refuses) when it is none.
int numberOf(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

QString RecurringDialog::ruleText(const plan::RepeatRule& rule) {
    switch (rule.kind) {
        case plan::RepeatKind::Weekly:
            return QStringLiteral("每周") +
                   QString::fromUtf16(kWeekdays[std::clamp(rule.day, 1, 7) - 1]);
        case plan::RepeatKind::Yearly:
            return QStringLiteral("每年%1月%2日").arg(rule.month).arg(rule.day);
        case plan::RepeatKind::Monthly:
            break;
    }
    return QStringLiteral("每月%1日").arg(rule.day);
}

RecurringDialog::RecurringDialog(QWidget* parent, AppState& state)
    : QDialog(parent), state_(state) {
    setWindowTitle(QStringLiteral("周期记账"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTableWidget(0, 8, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("方向"), QStringLiteral("项目"),
                                      QStringLiteral("金额"), QStringLiteral("成员"),
                                      QStringLiteral("周期"), QStringLiteral("开始"),
                                      QStringLiteral("结束"), QStringLiteral("下次记账")});
    list_->verticalHeader()->hide();
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumSize(620, 180);
    layout->addWidget(list_);

    auto* form = new QFormLayout;
    auto* what = new QHBoxLayout;
    direction_ = new QComboBox(this);
    direction_->addItems({QStringLiteral("支出"), QStringLiteral("收入")});
    item_ = new QComboBox(this);
    item_->setEditable(true);
    item_->setMinimumWidth(110);
    member_ = new QComboBox(this);
    member_->setEditable(true);
    for (const std::string& member : state_.settings.members) member_->addItem(fromGbk(member));
    member_->setCurrentIndex(-1);
    amount_ = new QLineEdit(this);
    amount_->setPlaceholderText(QStringLiteral("金额（元）"));
    what->addWidget(direction_);
    what->addWidget(new QLabel(QStringLiteral("项目："), this));
    what->addWidget(item_);
    what->addWidget(new QLabel(QStringLiteral("成员："), this));
    what->addWidget(member_);
    what->addWidget(new QLabel(QStringLiteral("金额："), this));
    what->addWidget(amount_);
    form->addRow(QStringLiteral("方向："), what);
    note_ = new QLineEdit(this);
    form->addRow(QStringLiteral("备注："), note_);

    auto* when = new QHBoxLayout;
    repeat_ = new QComboBox(this);
    repeat_->addItems({QStringLiteral("每月"), QStringLiteral("每周"), QStringLiteral("每年")});
    month_ = new QLineEdit(this);
    month_->setMaximumWidth(40);
    day_ = new QLineEdit(QStringLiteral("1"), this);
    day_->setMaximumWidth(40);
    day_->setToolTip(QStringLiteral("1到31；月份较短时记在该月最后一天"));
    weekday_ = new QComboBox(this);
    for (const char16_t* weekday : kWeekdays)
        weekday_->addItem(QStringLiteral("星期") + QString::fromUtf16(weekday));
    when->addWidget(repeat_);
    when->addWidget(month_);
    when->addWidget(new QLabel(QStringLiteral("月"), this));
    when->addWidget(day_);
    when->addWidget(new QLabel(QStringLiteral("日"), this));
    when->addWidget(weekday_);
    when->addStretch();
    form->addRow(QStringLiteral("周期："), when);

    auto* span = new QHBoxLayout;
    start_ = addDateEdit(this, state_.clock.now());
    endCheck_ = new QCheckBox(QStringLiteral("结束于"), this);
    end_ = addDateEdit(this, state_.clock.now());
    end_->setEnabled(false);
    span->addWidget(start_);
    span->addWidget(endCheck_);
    span->addWidget(end_);
    span->addStretch();
    form->addRow(QStringLiteral("开始于："), span);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("添加"), this);
    remove_ = new QPushButton(QStringLiteral("删除所选"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(repeat_, &QComboBox::currentIndexChanged, this, &RecurringDialog::showRepeat);
    connect(direction_, &QComboBox::currentIndexChanged, this, &RecurringDialog::fillItems);
    connect(endCheck_, &QCheckBox::toggled, end_, &QWidget::setEnabled);
    connect(add_, &QPushButton::clicked, this, &RecurringDialog::addTemplate);
    connect(remove_, &QPushButton::clicked, this, &RecurringDialog::removeSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fillItems();
    showRepeat();
    showTemplates();
}

void RecurringDialog::fillItems() {
    const bool income = direction_->currentIndex() == 1;
    item_->clear();
    for (const std::string& item :
         income ? state_.settings.incomeItems : state_.settings.expenseItems)
        item_->addItem(fromGbk(item));
}

void RecurringDialog::showRepeat() {
    const auto kind = static_cast<plan::RepeatKind>(repeat_->currentIndex());
    const bool weekly = kind == plan::RepeatKind::Weekly;
    const bool yearly = kind == plan::RepeatKind::Yearly;
    weekday_->setVisible(weekly);
    day_->setVisible(!weekly);
    month_->setVisible(yearly);
    // The labels beside the boxes follow them.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("月")) label->setVisible(yearly);
        if (label->text() == QStringLiteral("日")) label->setVisible(!weekly);
    }
}

void RecurringDialog::showTemplates() {
    ids_.clear();
    list_->setRowCount(0);
    const auto recurring = plan::settleRecurring(state_);
    remove_->setEnabled(recurring && !recurring->templates.empty());
    if (!recurring) return;
    for (const plan::RecurringTemplate& kept : recurring->templates) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        const auto next = plan::occurrences(kept.rule, kept.doneThrough, kLatestDate, 1);
        const QString cells[] = {
            kept.direction == Direction::Income ? QStringLiteral("收入") : QStringLiteral("支出"),
            fromGbk(kept.item),
            QString::fromStdString(moneyText(kept.amount)),
            fromGbk(kept.member),
            ruleText(kept.rule),
            QString::fromStdString(dateToText(kept.rule.start)),
            kept.rule.end ? QString::fromStdString(dateToText(*kept.rule.end)) : QString(),
            next.empty() ? QStringLiteral("已结束") : QString::fromStdString(dateToText(next[0]))};
        for (int column = 0; column < 8; ++column)
            list_->setItem(row, column, new QTableWidgetItem(cells[column]));
        ids_.push_back(kept.id);
    }
    list_->resizeColumnsToContents();
}

void RecurringDialog::addTemplate() {
    plan::RecurringTemplate added;
    added.direction = direction_->currentIndex() == 1 ? Direction::Income : Direction::Expense;
    const auto item = toGbk(item_->currentText().trimmed());
    const auto member = toGbk(member_->currentText().trimmed());
    const auto note = toGbk(note_->text());
    if (!item || !member || !note) {
        showError(state_.user, texts::kUnstorableText);
        return;
    }
    added.item = *item;
    added.member = *member;
    added.note = *note;
    const auto amount = entry::amountFromText(toGbk(amount_->text()).value_or("?"));
    if (!amount || *amount <= 0) {
        showError(state_.user, plan::kBadRecurringAmount);
        amount_->setFocus();
        amount_->selectAll();
        return;
    }
    added.amount = *amount;
    const auto kind = static_cast<plan::RepeatKind>(repeat_->currentIndex());
    added.rule.kind = kind;
    added.rule.day =
        kind == plan::RepeatKind::Weekly ? weekday_->currentIndex() + 1 : numberOf(day_);
    added.rule.month = kind == plan::RepeatKind::Yearly ? numberOf(month_) : 1;
    added.rule.start = dateOf(start_);
    if (endCheck_->isChecked()) added.rule.end = dateOf(end_);
    if (const auto problem = plan::ruleProblem(added.rule)) {
        showError(state_.user, *problem);
        QWidget* typed =
            endCheck_->isChecked() && *problem == plan::kEndBeforeStart
                ? static_cast<QWidget*>(end_)
            : kind == plan::RepeatKind::Yearly && (numberOf(month_) < 1 || numberOf(month_) > 12)
                ? static_cast<QWidget*>(month_)
                : static_cast<QWidget*>(day_);
        typed->setFocus();
        return;
    }
    if (!plan::addTemplate(state_, added)) return;  // the core has told why
    amount_->clear();
    note_->clear();
    showTemplates();
}

void RecurringDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(ids_.size())) return;
    if (plan::removeTemplate(state_, ids_[static_cast<std::size_t>(row)])) showTemplates();
}

}  // namespace qinghe::ui
