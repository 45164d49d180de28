#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_layer.h"
#include "store/sealed_file.h"

namespace qinghe::plan {

// A ledger's monthly budgets: an amount a month per expense item, and an
// optional total for all expenses of a month. Kept in a file beside the
// ledger's entry table ("家庭.edb" keeps them in "家庭.budget"), so the
// table's format stays as it is and a backup, which copies every file of the
// data folder, keeps them with it.
struct Budgets {
    std::map<std::string, double> items;  // GBK item name to its amount a month
    std::optional<double> total;
    bool empty() const { return items.empty() && !total; }
    friend bool operator==(const Budgets&, const Budgets&) = default;
};

// The file beside a ledger's data file.
std::filesystem::path budgetsPath(const std::filesystem::path& table);

using BudgetsRead = store::SealedRead;
// Reads the file; a missing one holds no budgets. Damaged: not what this
// program writes (cut short, changed by hand), and nothing of it is trusted.
BudgetsRead readBudgets(store::FileSystem& files, const std::filesystem::path& path,
                        Budgets& budgets);
// Replaces the file whole (written beside it, flushed, renamed over it, the
// folder flushed); false, the old file left as it was, when that fails.
[[nodiscard]] bool writeBudgets(store::FileSystem& files, const std::filesystem::path& path,
                                const Budgets& budgets);

// The most a month's budget may be: a household's month never needs more, and
// a larger figure is a slip of the keyboard.
inline constexpr double kMostBudget = 1e9;
// A budget amount as typed (GBK), read as the amount boxes read theirs:
// nothing when it is not a number above 0 and at most kMostBudget.
std::optional<double> budgetFromText(std::string_view gbk);

}  // namespace qinghe::plan
