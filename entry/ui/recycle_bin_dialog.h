#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "entry/recycle_bin.h"
#include "entry/ui/entry_list_model.h"

class QLabel;
class QPushButton;
class QTableView;

namespace qinghe {
struct AppState;
}

namespace qinghe::entry {
class EntryListView;
}

namespace qinghe::ui {

// The bin's list: the entry list's columns, then the time of deletion.
class BinListModel final : public EntryListModel {
    Q_OBJECT

  public:
    using EntryListModel::EntryListModel;

    void setBin(entry::BinContents bin);
    const entry::BinContents& bin() const { return bin_; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    entry::BinContents bin_;
};

// "回收站...": the open ledger's deleted entries with their fields and the
// time of deletion, the bin's size, and "还原", "彻底删除", "清空回收站".
class RecycleBinDialog final : public QDialog {
    Q_OBJECT

  public:
    RecycleBinDialog(QWidget* parent, AppState& state, entry::EntryListView& lists);

    QTableView* list() const { return list_; }
    QLabel* sizeLabel() const { return size_; }
    QPushButton* restoreButton() const { return restore_; }
    QPushButton* purgeButton() const { return purge_; }
    QPushButton* emptyButton() const { return empty_; }

  private:
    // The bin read again after it changed.
    void reload();
    std::vector<std::int32_t> chosenIds() const;
    void updateButtons();

    AppState& state_;
    entry::EntryListView& lists_;
    BinListModel* model_;
    QTableView* list_;
    QLabel* size_;
    QPushButton* restore_;
    QPushButton* purge_;
    QPushButton* empty_;
};

}  // namespace qinghe::ui
