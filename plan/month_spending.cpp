#include "plan/month_spending.h"

#include <algorithm>

#include "report/periods.h"

namespace qinghe::plan {

void MonthSpending::reset(const LedgerRows& rows, int year, int month) {
    year_ = year;
    month_ = month;
    firstDay_ = report::calendarDay(report::dayDate(year, month, 1));
    lastDay_ =
        report::calendarDay(report::dayDate(year, month, report::lastDayOfMonth(year, month)));
    counted_.clear();
    byItem_.clear();
    total_.clear();
    for (std::size_t row = 0; row < rows.size(); ++row) count(rows, row);
}

std::vector<MonthSpending::Counted>::iterator MonthSpending::at(std::size_t row) {
    return std::lower_bound(
        counted_.begin(), counted_.end(), row,
        [](const Counted& counted, std::size_t wanted) { return counted.row < wanted; });
}

void MonthSpending::count(const LedgerRows& rows, std::size_t row) {
    if (rows.income(row)) return;
    const std::int64_t day = report::calendarDay(rows.date(row));
    if (day < firstDay_ || day > lastDay_) return;
    const double amount = rows.amount(row);
    const auto counted = counted_.insert(at(row), {row, std::string(rows.item(row)), amount});
    byItem_[counted->item].add(amount);
    total_.add(amount);
}

void MonthSpending::forget(std::vector<Counted>::iterator counted) {
    // Taken away exactly: the sums stay those of the rows still counted.
    byItem_[counted->item].subtract(counted->amount);
    total_.subtract(counted->amount);
}

void MonthSpending::added(const LedgerRows& rows, std::size_t row) {
    for (auto later = at(row); later != counted_.end(); ++later) ++later->row;
    count(rows, row);
}

void MonthSpending::changed(const LedgerRows& rows, std::size_t row) {
    const auto found = at(row);
    if (found != counted_.end() && found->row == row) {
        forget(found);
        counted_.erase(found);
    }
    count(rows, row);
}

void MonthSpending::removed(std::size_t row) {
    auto later = at(row);
    if (later != counted_.end() && later->row == row) {
        forget(later);
        later = counted_.erase(later);
    }
    for (; later != counted_.end(); ++later) --later->row;
}

double MonthSpending::spentOn(std::string_view item) const {
    const auto found = byItem_.find(std::string(item));
    return found == byItem_.end() ? 0.0 : found->second.value();
}

}  // namespace qinghe::plan
