#include "plan/ui/budget_month_model.h"

#include <QPainter>
#include <algorithm>

#include "common/money_text.h"
#include "common/ui/gbk_text.h"

namespace qinghe::ui {

namespace {
constexpr int kColumns = 5;
}

BudgetMonthModel::BudgetMonthModel(QObject* parent) : QAbstractTableModel(parent) {}

void BudgetMonthModel::setMonth(plan::BudgetMonth month) {
    beginResetModel();
    month_ = std::move(month);
    endResetModel();
}

bool BudgetMonthModel::isTotal(int row) const {
    return month_.total && row == static_cast<int>(month_.items.size());
}

const plan::BudgetFigure& BudgetMonthModel::figure(int row) const {
    return isTotal(row) ? *month_.total : month_.items[static_cast<std::size_t>(row)];
}

int BudgetMonthModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(month_.items.size()) + (month_.total ? 1 : 0);
}

int BudgetMonthModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant BudgetMonthModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const plan::BudgetFigure& shown = figure(index.row());
    const double share = shown.budget > 0 ? shown.spent / shown.budget : 0;
    switch (role) {
        case kLevelRole:
            return static_cast<int>(shown.level);
        case Qt::TextAlignmentRole:
            if (index.column() == 0) return {};
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::DisplayRole:
            break;
        default:
            return {};
    }
    switch (index.column()) {
        case 0:
            return isTotal(index.row()) ? QStringLiteral("全部支出") : fromGbk(shown.item);
        case 1:
            return QString::fromStdString(moneyText(shown.budget));
        case 2:
            return QString::fromStdString(moneyText(shown.spent));
        case 3:
            return QString::fromStdString(moneyText(shown.left));
        default:
            return QStringLiteral("%1%").arg(share * 100, 0, 'f', 0);
    }
}

QVariant BudgetMonthModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char16_t* const kHeaders[] = {u"项目", u"预算", u"已用", u"剩余", u"进度"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromUtf16(kHeaders[section]);
}

QColor BudgetProgressDelegate::colourOf(plan::BudgetLevel level) {
    switch (level) {
        case plan::BudgetLevel::Over:
            return QColor(205, 60, 50);
        case plan::BudgetLevel::Near:
            return QColor(230, 160, 30);
        case plan::BudgetLevel::Within:
            break;
    }
    return QColor(60, 160, 90);
}

void BudgetProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    if (index.column() != BudgetMonthModel::kProgressColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto* model = static_cast<const BudgetMonthModel*>(index.model());
    const plan::BudgetFigure& shown = model->figure(index.row());
    const double share = shown.budget > 0 ? std::clamp(shown.spent / shown.budget, 0.0, 1.0) : 0;
    const QRect bar = option.rect.adjusted(3, 4, -3, -4);
    painter->save();
    painter->setPen(QColor(190, 190, 190));
    painter->setBrush(QColor(240, 240, 240));
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    QRect filled = bar.adjusted(1, 1, -1, -1);
    filled.setWidth(static_cast<int>(filled.width() * share));
    painter->fillRect(
        filled,
        colourOf(static_cast<plan::BudgetLevel>(index.data(BudgetMonthModel::kLevelRole).toInt())));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(bar, Qt::AlignCenter, index.data().toString());
    painter->restore();
}

}  // namespace qinghe::ui
