#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/exact_sum.h"
#include "entry/ledger_rows.h"

namespace qinghe::plan {

// The expenses of one calendar month of the open ledger's rows, kept in step
// with them by each changed entry without walking the ledger again: it holds
// the month's expense rows and an exact sum an item, so an entry added costs
// the same on a ledger of a thousand entries or of a million.
class MonthSpending {
  public:
    // Walks every row once.
    void reset(const LedgerRows& rows, int year, int month);
    int year() const { return year_; }
    int month() const { return month_; }

    // Row `row` of `rows` was added (the rows after it moved on by one),
    // changed, or removed (the rows after it moved back by one).
    void added(const LedgerRows& rows, std::size_t row);
    void changed(const LedgerRows& rows, std::size_t row);
    void removed(std::size_t row);

    // The exact sums of the month's expenses of one item, and of all.
    double spentOn(std::string_view item) const;
    double spent() const { return total_.value(); }

  private:
    struct Counted {
        std::size_t row;
        std::string item;
        double amount;
    };
    // The first counted row at or after `row`.
    std::vector<Counted>::iterator at(std::size_t row);
    void count(const LedgerRows& rows, std::size_t row);
    void forget(std::vector<Counted>::iterator counted);

    std::vector<Counted> counted_;  // by row
    std::unordered_map<std::string, ExactSum> byItem_;
    ExactSum total_;
    std::int64_t firstDay_ = 0;
    std::int64_t lastDay_ = -1;
    int year_ = 0;
    int month_ = 0;
};

}  // namespace qinghe::plan
