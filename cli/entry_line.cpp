#include "cli/entry_line.h"

#include <cstdio>
#include <iostream>

#include "cli/json_lines.h"
#include "common/ole_date.h"
#include "entry/entry_rows.h"
#include "entry/entry_texts.h"

namespace qinghe::cli {

namespace {

// Lines are handed to the stream in pieces of about this size.
constexpr std::size_t kPrintBatch = 64 << 10;

}  // namespace

void appendJsonString(std::string_view utf8, std::string& out) {
    out += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
        }
    }
    out.append(utf8, plain, utf8.size() - plain);
    out += '"';
}

EntryLines::EntryLines(const LedgerRows& rows)
    : rows_(rows),
      income_(shownText(entry::kIncomeText)),
      expense_(shownText(entry::kExpenseText)),
      yes_(shownText(entry::kYesText)),
      no_(shownText(entry::kNoText)) {}

const std::string& EntryLines::name(std::vector<std::optional<std::string>>& names,
                                    std::uint32_t number, bool item) {
    if (names.size() <= number) names.resize(number + 1);
    auto& utf8 = names[number];
    if (!utf8) utf8 = shownText(item ? rows_.itemName(number) : rows_.memberName(number));
    return *utf8;
}

// Households write the same notes again and again: the last few thousand
// distinct ones keep their UTF-8.
const std::string& EntryLines::noteText(std::string_view note) {
    static const std::string none;
    if (note.empty()) return none;
    if (auto it = notes_.find(note); it != notes_.end()) return it->second;
    if (notes_.size() >= 4096) notes_.clear();
    return notes_.emplace(std::string(note), shownText(note)).first->second;
}

// Dates of one day share their text: entries come in days.
const std::string& EntryLines::dateText(double date) {
    if (date != lastDate_ || lastDateText_.empty()) {
        lastDate_ = date;
        lastDateText_ = dateToText(date);
    }
    return lastDateText_;
}

const std::string& EntryLines::amountText(std::size_t row) {
    amount_ = shownText(entry::entryCellText(rows_, row, entry::kAmountColumn));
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
        appendJsonString(*text, out);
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
