#include "report/query.h"

#include <array>
#include <cmath>

#include "common/exact_sum.h"
#include "common/gbk.h"
#include "common/money_text.h"
#include "config/name_lists.h"
#include "config/settings.h"
#include "entry/entry_list.h"
#include "entry/entry_walk.h"
#include "report/periods.h"
#include "report/query_filter.h"
#include "report/table_reading.h"
#include "session/app_state.h"

namespace qinghe::report {

namespace {

// ASCII letters to lower case, every other byte as it is.
constexpr std::array<unsigned char, 256> makeFold() {
    std::array<unsigned char, 256> fold{};
    for (int c = 0; c < 256; ++c)
        fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return fold;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

// A sum counts as zero up to this much.
constexpr double kZero = 0.0000001;

bool isZero(double sum) {
    return std::fabs(sum) <= kZero;
}

}  // namespace

NoteSearch::NoteSearch(std::string_view text) {
    text_.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isGbkLeadByte(c) && i + 1 < text.size()) {
            text_ += text[i];
            text_ += text[++i];
        } else {
            text_ += static_cast<char>(kFold[c]);
        }
    }
    if (!text_.empty()) first_ = static_cast<unsigned char>(text_[0]);
}

bool NoteSearch::matchesAt(const unsigned char* at) const {
    const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t n = text_.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (isGbkLeadByte(text[j]) && j + 1 < n) {
            // A double-byte character: both bytes exactly.
            if (at[j] != text[j] || at[j + 1] != text[j + 1]) return false;
            ++j;
        } else if (kFold[at[j]] != text[j]) {
            // A lead byte of the note never equals a single-byte character
            // here: ASCII folds only to ASCII.
            return false;
        }
    }
    return true;
}

bool NoteSearch::foundIn(std::string_view note) const {
    const std::size_t n = text_.size();
    if (n == 0) return true;
    if (note.size() < n) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(note.data());
    const std::size_t size = note.size();
    const std::size_t last = size - n;
    // Character by character, so that a match starts on a character.
    for (std::size_t i = 0; i <= last;) {
        const unsigned char c = bytes[i];
        if (kFold[c] == first_ && matchesAt(bytes + i)) return true;
        i += isGbkLeadByte(c) && i + 1 < size ? 2 : 1;
    }
    return false;
}

namespace {

// The sums of the listed entries, exact, and the label they make.
class QuerySums {
  public:
    void add(bool income, double amount) {
        if (income) {
            income_.add(amount);
            balance_.add(amount);
        } else {
            expense_.add(amount);
            balance_.subtract(amount);
        }
    }
    void fill(QueryResult& result, std::optional<Direction> direction) const {
        result.income = income_.value();
        result.expense = expense_.value();
        result.balance = balance_.value();
        result.totalLabel = totalLabel(direction, result.income, result.expense, result.balance);
    }

  private:
    ExactSum income_, expense_, balance_;
};

// A row of the rows in memory as the filter asks for it.
struct RowEntry {
    const LedgerRows& rows;
    std::size_t row;
    double date() const { return rows.date(row); }
    bool income() const { return rows.income(row); }
    std::string_view item() const { return rows.item(row); }
    std::string_view member() const { return rows.member(row); }
    std::string_view note() const { return rows.note(row); }
};

}  // namespace

QueryResult runQuery(std::shared_ptr<const LedgerRows> rows, const QueryConditions& conditions) {
    QueryResult result;
    QuerySums sums;
    if (rows) {
        const LedgerRows& entries = *rows;
        const QueryFilter filter(conditions);
        const std::size_t count = entries.size();
        for (std::size_t row = 0; row < count; ++row) {
            RowEntry entry{entries, row};
            if (!filter.lists(entry)) continue;
            result.matches.push_back(static_cast<std::uint32_t>(row));
            sums.add(entry.income(), entries.amount(row));
        }
    }
    result.rows = std::move(rows);
    sums.fill(result, conditions.direction);
    return result;
}

std::optional<QueryResult> runQueryOnTable(AppState& state, const std::filesystem::path& table,
                                           const QueryConditions& conditions) {
    QueryResult result;
    QuerySums sums;
    auto listed = std::make_shared<LedgerRows>();
    const QueryFilter filter(conditions);
    const bool read =
        entry::walkLedgerEntries(state, table, [&](std::size_t row, entry::EntryRecord& entry) {
            if (!filter.lists(entry)) return;
            listed->append(entry.values());
            result.matches.push_back(static_cast<std::uint32_t>(row));
            sums.add(entry.income(), entry.amount());
        });
    if (!read) return std::nullopt;
    result.rows = std::move(listed);
    sums.fill(result, conditions.direction);
    return result;
}

QueryResult runQuery(AppState& state, const QueryConditions& conditions) {
    return runQuery(entry::currentLedgerRows(state), conditions);
}

std::string totalLabel(std::optional<Direction> direction, double income, double expense,
                       double balance) {
    std::string label = kTotalCaption;
    if (direction == Direction::Income) return label + moneyText(income) + kIncomeSuffix;
    if (direction == Direction::Expense) return label + moneyText(expense) + kExpenseSuffix;
    if (isZero(income) && isZero(expense)) return label + "0" + kYuan;
    if (!isZero(income)) return label + moneyText(balance) + kBalanceSuffix;
    return label + moneyText(expense) + kExpenseSuffix;
}

std::vector<std::string> memberChoices(const Settings& settings) {
    return filterChoices(settings).members;
}

std::vector<std::string> itemChoices(const Settings& settings, std::optional<Direction> direction) {
    if (!direction) return filterChoices(settings).items;
    std::vector<std::string> choices{kAllChoice};
    const auto& items =
        *direction == Direction::Income ? settings.incomeItems : settings.expenseItems;
    choices.insert(choices.end(), items.begin(), items.end());
    return choices;
}

}  // namespace qinghe::report
