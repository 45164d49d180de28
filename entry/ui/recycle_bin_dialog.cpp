#include "entry/ui/recycle_bin_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "common/ole_date.h"
#include "common/ui/gbk_text.h"
#include "entry/recycle_bin_flows.h"
#include "session/app_state.h"

namespace qinghe::ui {

void BinListModel::setBin(entry::BinContents bin) {
    bin_ = std::move(bin);
    setRows(std::make_shared<const LedgerRows>(entry::binEntryRows(bin_)));
}

int BinListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : EntryListModel::columnCount(parent) + 1;
}

QVariant BinListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() < EntryListModel::columnCount()) {
        return EntryListModel::data(index, role);
    }
    if (role != Qt::DisplayRole) return {};
    const std::size_t row = ledgerRow(index.row());
    return row < bin_.entries.size()
               ? QString::fromStdString(dateTimeText(bin_.entries[row].deletedAt))
               : QVariant();
}

QVariant BinListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        section == EntryListModel::columnCount()) {
        return QStringLiteral("删除时间");
    }
    return EntryListModel::headerData(section, orientation, role);
}

RecycleBinDialog::RecycleBinDialog(QWidget* parent, AppState& state, entry::EntryListView& lists)
    : QDialog(parent), state_(state), lists_(lists) {
    setWindowTitle(QStringLiteral("回收站"));
    model_ = new BinListModel(this);
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    list_->horizontalHeader()->setStretchLastSection(true);
    size_ = new QLabel(this);
    restore_ = new QPushButton(QStringLiteral("还原"), this);
    restore_->setToolTip(QStringLiteral("把选定的条目放回账簿"));
    purge_ = new QPushButton(QStringLiteral("彻底删除"), this);
    purge_->setToolTip(QStringLiteral("从回收站中永久删除选定的条目"));
    empty_ = new QPushButton(QStringLiteral("清空回收站"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore_);
    buttons->addWidget(purge_);
    buttons->addWidget(empty_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(size_);
    layout->addLayout(buttons);
    resize(820, 420);

    connect(restore_, &QPushButton::clicked, this, [this] {
        if (entry::restoreChosenEntries(state_, chosenIds(), lists_)) reload();
    });
    connect(purge_, &QPushButton::clicked, this, [this] {
        if (entry::purgeChosenEntries(state_, chosenIds())) reload();
    });
    connect(empty_, &QPushButton::clicked, this, [this] {
        if (entry::emptyRecycleBinAsked(state_, model_->bin().entries.size())) reload();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecycleBinDialog::updateButtons);
    reload();
}

void RecycleBinDialog::reload() {
    const auto bin = entry::readRecycleBin(state_);
    model_->setBin(bin.value_or(entry::BinContents{}));
    size_->setText(bin ? fromGbk(entry::binSizeText(*bin))
                       : QStringLiteral("回收站文件无法读取。"));
    list_->resizeColumnsToContents();
    updateButtons();
}

std::vector<std::int32_t> RecycleBinDialog::chosenIds() const {
    std::set<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::vector<std::int32_t> ids;
    const auto& entries = model_->bin().entries;
    for (const int row : rows) {
        const std::size_t at = model_->ledgerRow(row);
        if (at < entries.size()) ids.push_back(entries[at].id);
    }
    return ids;
}

void RecycleBinDialog::updateButtons() {
    const bool chosen = list_->selectionModel()->hasSelection();
    restore_->setEnabled(chosen);
    purge_->setEnabled(chosen);
    empty_->setEnabled(!model_->bin().entries.empty());
}

}  // namespace qinghe::ui
