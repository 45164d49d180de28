#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry/ledger_rows.h"

namespace qinghe::cli {

// Entries as JSON lines, the cells of 记账 and 查账 as the lists show them:
// {"recno":N,"date":..,"direction":..,"item":..,"amount":..,"member":..,
// "note":..,"voucher":..}. A list can hold a million entries: the lines are
// put together from pieces kept ready, each item and member name, day and
// note households write again and again converted to UTF-8 and made a JSON
// string (by nlohmann, as every line of the tool) once.
class EntryLines {
  public:
    explicit EntryLines(const LedgerRows& rows);

    // Appends the line of `row`, with its line break; its record number is
    // the row's unless given.
    void append(std::size_t row, std::string& out, std::size_t recordNumber = 0);
    // Prints the lines of these rows, in this order.
    void print(std::span<const std::uint32_t> rows);
    void printAll();

  private:
    template <typename RowAt>
    void printEach(std::size_t count, RowAt rowAt);
    const std::string& name(std::vector<std::optional<std::string>>& names, std::uint32_t number,
                            bool item);
    const std::string& noteText(std::string_view note);
    const std::string& dateText(double date);
    const std::string& amountText(std::size_t row);

    const LedgerRows& rows_;
    std::vector<std::optional<std::string>> items_, members_;
    std::map<std::string, std::string, std::less<>> notes_;
    const std::string income_, expense_, yes_, no_;
    double lastDate_ = 0;
    std::string lastDateText_;
    std::string amount_;
};

// One entry's line, printed (its record number the row's unless given).
void printEntryLine(const LedgerRows& rows, std::size_t row, std::size_t recordNumber = 0);

}  // namespace qinghe::cli
