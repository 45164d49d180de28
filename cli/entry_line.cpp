#include "cli/entry_line.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/json_lines.h"
#include "common/ole_date.h"
#include "entry/entry_rows.h"
#include "entry/entry_texts.h"

namespace qinghe::cli {

namespace {

// Lines are handed to the stream in pieces of about this size.
constexpr std::size_t kPrintBatch = 64 << 10;

// A text as a JSON string, quoted and escaped as the tool's other lines are.
// The line's texts come from a few names, days and notes that repeat: each is
// written once and kept so.
std::string jsonString(std::string utf8) {
    return nlohmann::ordered_json(std::move(utf8)).dump();
}

}  // namespace

EntryLines::EntryLines(const LedgerRows& rows)
    : rows_(rows),
      income_(jsonString(shownText(entry::kIncomeText))),
      expense_(jsonString(shownText(entry::kExpenseText))),
      yes_(jsonString(shownText(entry::kYesText))),
      no_(jsonString(shownText(entry::kNoText))) {}

const std::string& EntryLines::name(std::vector<std::optional<std::string>>& names,
                                    std::uint32_t number, bool item) {
    if (names.size() <= number) names.resize(number + 1);
    auto& utf8 = names[number];
    if (!utf8)
        utf8 = jsonString(shownText(item ? rows_.itemName(number) : rows_.memberName(number)));
    return *utf8;
}

// Households write the same notes again and again: the last few thousand
// distinct ones keep their UTF-8.
const std::string& EntryLines::noteText(std::string_view note) {
    static const std::string none = jsonString({});
    if (note.empty()) return none;
    if (auto it = notes_.find(note); it != notes_.end()) return it->second;
    if (notes_.size() >= 4096) notes_.clear();
    return notes_.emplace(std::string(note), jsonString(shownText(note))).first->second;
}

// Dates of one day share their text: entries come in days.
const std::string& EntryLines::dateText(double date) {
    if (date != lastDate_ || lastDateText_.empty()) {
        lastDate_ = date;
        lastDateText_ = jsonString(dateToText(date));
    }
    return lastDateText_;
}

const std::string& EntryLines::amountText(std::size_t row) {
    // Digits, a sign and a point: nothing to escape.
    amount_ = '"' + shownText(entry::entryCellText(rows_, row, entry::kAmountColumn)) + '"';
    return amount_;
}

void EntryLines::append(std::size_t row, std::string& out, std::size_t recordNumber) {
    out += "{\"recno\":";
    out += std::to_string(recordNumber ? recordNumber : row + 1);
    const std::pair<const char*, const std::string*> cells[] = {
        {",\"date\":", &dateText(rows_.date(row))},
        {",\"direction\":", rows_.income(row) ? &income_ : &expense_},
        {",\"item\":", &name(items_, rows_.itemNumber(row), true)},
        {",\"amount\":", &amountText(row)},
        {",\"member\":", &name(members_, rows_.memberNumber(row), false)},
        {",\"note\":", &noteText(rows_.note(row))},
        {",\"voucher\":", rows_.hasVoucher(row) ? &yes_ : &no_},
    };
    for (const auto& [key, text] : cells) {
        out += key;
        out += *text;
    }
    out += "}\n";
}

template <typename RowAt>
void EntryLines::printEach(std::size_t count, RowAt rowAt) {
    std::string batch;
    for (std::size_t k = 0; k < count; ++k) {
        append(rowAt(k), batch);
        if (batch.size() >= kPrintBatch) {
            std::cout << batch;
            batch.clear();
        }
    }
    std::cout << batch;
}

void EntryLines::print(std::span<const std::uint32_t> rows) {
    printEach(rows.size(), [&](std::size_t k) { return rows[k]; });
}

void EntryLines::printAll() {
    printEach(rows_.size(), [](std::size_t k) { return k; });
}

void printEntryLine(const LedgerRows& rows, std::size_t row, std::size_t recordNumber) {
    std::string line;
    EntryLines(rows).append(row, line, recordNumber);
    std::cout << line;
}

}  // namespace qinghe::cli
