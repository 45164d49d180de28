#include "plan/budgets.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "entry/entry_form.h"
#include "plan/plan_text.h"
#include "store/sealed_file.h"

namespace qinghe::plan {

namespace {

constexpr std::string_view kFirstLine = "qinghe budgets 1\n";
constexpr std::size_t kMostFileBytes = std::size_t{4} << 20;

bool validBudget(double amount) {
    return std::isfinite(amount) && amount > 0 && amount <= kMostBudget;
}

bool parse(std::string_view body, Budgets& budgets) {
    for (const std::string_view line : lines(body)) {
        std::vector<std::string_view> words = splitWords(line);
        double amount = 0;
        if (words.size() == 2 && words[0] == "total" && !budgets.total &&
            readNumber(words[1], amount) && validBudget(amount)) {
            budgets.total = amount;
        } else if (words.size() == 3 && words[0] == "item" && readNumber(words[1], amount) &&
                   validBudget(amount)) {
            auto name = fromHex(words[2]);
            if (!name || !budgets.items.emplace(std::move(*name), amount).second) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::filesystem::path budgetsPath(const std::filesystem::path& table) {
    std::filesystem::path path = table;
    path.replace_extension(".budget");
    return path;
}

BudgetsRead readBudgets(store::FileSystem& files, const std::filesystem::path& path,
                        Budgets& budgets) {
    budgets = Budgets{};
    std::string body;
    const store::SealedRead read =
        store::readSealedFile(files, path, kFirstLine, kMostFileBytes, body);
    if (read != store::SealedRead::Read) return read;
    if (!parse(body, budgets)) {
        budgets = Budgets{};
        return BudgetsRead::Damaged;
    }
    return BudgetsRead::Read;
}

bool writeBudgets(store::FileSystem& files, const std::filesystem::path& path,
                  const Budgets& budgets) {
    std::string body;
    if (budgets.total) body += "total " + numberText(*budgets.total) + "\n";
    for (const auto& [item, amount] : budgets.items)
        body += "item " + numberText(amount) + " " + toHex(item) + "\n";
    return store::writeSealedFile(files, path, kFirstLine, body);
}

std::optional<double> budgetFromText(std::string_view gbk) {
    const auto amount = entry::amountFromText(gbk);
    if (!amount || !validBudget(*amount)) return std::nullopt;
    return amount;
}

}  // namespace qinghe::plan
