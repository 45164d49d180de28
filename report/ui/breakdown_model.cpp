#include "report/ui/breakdown_model.h"

#include "common/money_text.h"
#include "common/ui/gbk_text.h"
#include "entry/entry_texts.h"

namespace qinghe::ui {

namespace {
constexpr int kColumns = 4;
}

BreakdownModel::BreakdownModel(QObject* parent) : QAbstractTableModel(parent) {}

void BreakdownModel::setBreakdown(std::shared_ptr<const report::Breakdown> breakdown) {
    beginResetModel();
    breakdown_ = std::move(breakdown);
    endResetModel();
}

int BreakdownModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !breakdown_) return 0;
    return static_cast<int>(breakdown_->rows.size());
}

int BreakdownModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant BreakdownModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !breakdown_) return {};
    if (role == Qt::TextAlignmentRole && index.column() >= 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const report::BreakdownRow& row = breakdown_->rows[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0:
            return fromGbk(row.name);
        case 1:
            return fromGbk(row.direction == Direction::Income ? entry::kIncomeText
                                                              : entry::kExpenseText);
        case 2:
            return QString::fromStdString(moneyText(row.amount));
        default:
            return QString::fromStdString(report::shareText(row.share));
    }
}

QVariant BreakdownModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const bool byMember = breakdown_ && breakdown_->conditions.by == report::BreakdownBy::Member;
    static const char16_t* const kHeaders[] = {u"项目", u"方向", u"金额", u"占比"};
    if (section == 0 && byMember) return QStringLiteral("成员");
    return QString::fromUtf16(kHeaders[section]);
}

}  // namespace qinghe::ui
