#include "report/statistics.h"

#include <algorithm>
#include <numeric>

#include "common/exact_sum.h"
#include "common/money_text.h"
#include "entry/entry_texts.h"
#include "entry/entry_walk.h"
#include "report/period_index.h"
#include "report/report_texts.h"
#include "report/table_reading.h"

namespace qinghe::report {

namespace {

bool validUnit(int unit) {
    return unit >= kDayUnit && unit <= kYearUnit;
}

bool validKind(int kind) {
    return kind >= kSummaryKind && kind <= kExpenseKind;
}

// The period of a calendar day in a unit, as a number that sorts as the
// periods do: the day count, year * 12 + month - 1, or the year.
std::int64_t periodOf(std::int64_t day, int unit) {
    if (unit == kDayUnit) return day;
    const CivilDate civil = civilFromDate(static_cast<double>(day));
    return unit == kMonthUnit ? std::int64_t{civil.year} * 12 + (civil.month - 1) : civil.year;
}

// The first day of a period.
double periodStart(double date, int unit) {
    const CivilDate civil = civilFromDate(date);
    switch (unit) {
        case kMonthUnit:
            return dayDate(civil.year, civil.month, 1);
        case kYearUnit:
            return dayDate(civil.year, 1, 1);
        default:
            return dayDate(civil.year, civil.month, civil.day);
    }
}

// Whether the kind keeps the directions of a period apart. By day, 收入 and
// 支出 list one direction of the day's elements, which hold both.
bool separatesDirections(int unit, int kind) {
    return kind == kBothKind || (unit == kDayUnit && kind != kSummaryKind);
}

// An element while it is being summed.
struct Bucket {
    StatRecord record;
    ExactSum sum;  // incomes less expenses for 汇总, otherwise the amounts
};

std::string directionText(int kind, Direction direction) {
    switch (kind) {
        case kSummaryKind:
            return kSummaryText;
        case kIncomeKind:
            return entry::kIncomeText;
        case kExpenseKind:
            return entry::kExpenseText;
        default:
            return direction == Direction::Income ? entry::kIncomeText : entry::kExpenseText;
    }
}

bool listed(int unit, int kind, Direction direction) {
    if (unit != kDayUnit) return true;  // the others left out what they do not list
    if (kind == kIncomeKind) return direction == Direction::Income;
    if (kind == kExpenseKind) return direction == Direction::Expense;
    return true;
}

}  // namespace

std::string periodLabel(double date, int unit) {
    const CivilDate civil = civilFromDate(date);
    switch (unit) {
        case kMonthUnit:
            return std::to_string(civil.year) + "-" + std::to_string(civil.month);
        case kYearUnit:
            return std::to_string(civil.year);
        default:
            return dateToText(date);
    }
}

namespace {

// The one pass of the statistics: entries added in table order, then the
// elements and the listed rows.
class StatisticsPass {
  public:
    StatisticsPass(int unit, int kind)
        : unit_(unit),
          kind_(kind),
          valid_(validUnit(unit) && validKind(kind)),
          byDirection_(separatesDirections(unit, kind)),
          summary_(kind == kSummaryKind),
          // Month and year 收入 / 支出 leave the other direction out altogether.
          incomesOnly_(unit != kDayUnit && kind == kIncomeKind),
          expensesOnly_(unit != kDayUnit && kind == kExpenseKind) {}

    bool valid() const { return valid_; }

    // Entry `row` (its record number less one): income(), date(), direction()
    // and amount() are asked of it, the direction first.
    template <typename Entry>
    void add(std::size_t row, Entry& entry) {
        const bool income = entry.income();
        if ((incomesOnly_ && !income) || (expensesOnly_ && income)) return;
        const double date = entry.date();
        const std::int64_t day = calendarDay(date);
        // Entries of one day mostly follow each other: the day's period is
        // worked out once for them.
        if (!anyDay_ || day != lastDay_) {
            lastPeriod_ = periodOf(day, unit_);
            lastDay_ = day;
            anyDay_ = true;
        }
        // Periods are far inside ±2^61; the lowest bit tells the directions apart.
        const std::uint64_t key =
            (static_cast<std::uint64_t>(lastPeriod_) << 1) | (byDirection_ && !income ? 1u : 0u);
        std::uint32_t element = index_.find(key);
        if (element == PeriodIndex::kMissing) {
            element = static_cast<std::uint32_t>(buckets_.size());
            index_.insert(key, element);
            Bucket& opened = buckets_.emplace_back();
            opened.record = {static_cast<std::int32_t>(row + 1), date, entry.direction(), 0.0};
        }
        Bucket& bucket = buckets_[element];
        const double amount = entry.amount();
        // A net carries its sign: a period of expenses alone is negative.
        if (summary_ && !income) {
            bucket.sum.subtract(amount);
        } else {
            bucket.sum.add(amount);
        }
    }

    Statistics finish() {
        Statistics statistics;
        statistics.unit = unit_;
        statistics.kind = kind_;
        if (!valid_) return statistics;
        statistics.statList.reserve(buckets_.size());
        for (Bucket& bucket : buckets_) {
            StatRecord record = bucket.record;
            record.amount = bucket.sum.value();
            statistics.statList.push_back(record);
        }
        for (std::size_t i = 0; i < statistics.statList.size(); ++i) {
            const StatRecord& record = statistics.statList[i];
            if (!listed(unit_, kind_, record.direction)) continue;
            statistics.rows.push_back({periodLabel(record.date, unit_),
                                       directionText(kind_, record.direction),
                                       moneyText(record.amount), i});
        }
        return statistics;
    }

  private:
    const int unit_, kind_;
    const bool valid_, byDirection_, summary_, incomesOnly_, expensesOnly_;
    std::vector<Bucket> buckets_;
    PeriodIndex index_;
    std::int64_t lastDay_ = 0;
    std::int64_t lastPeriod_ = 0;
    bool anyDay_ = false;
};

// A row of the rows in memory as the pass asks for it.
struct RowEntry {
    const LedgerRows& rows;
    std::size_t row;
    bool income() const { return rows.income(row); }
    double date() const { return rows.date(row); }
    Direction direction() const { return rows.direction(row); }
    double amount() const { return rows.amount(row); }
};

}  // namespace

Statistics runStatistics(const LedgerRows& rows, int unit, int kind) {
    StatisticsPass pass(unit, kind);
    if (pass.valid()) {
        const std::size_t count = rows.size();
        for (std::size_t row = 0; row < count; ++row) {
            RowEntry entry{rows, row};
            pass.add(row, entry);
        }
    }
    return pass.finish();
}

std::optional<Statistics> runStatisticsOnTable(AppState& state, const std::filesystem::path& table,
                                               int unit, int kind) {
    StatisticsPass pass(unit, kind);
    const bool read =
        entry::walkLedgerEntries(state, table, [&](std::size_t row, entry::EntryRecord& entry) {
            if (pass.valid()) pass.add(row, entry);
        });
    if (!read) return std::nullopt;
    return pass.finish();
}

std::optional<DrillDown> drillDown(const Statistics& statistics, std::size_t row) {
    if (row >= statistics.rows.size()) return std::nullopt;
    const StatRecord& record = statistics.statList[statistics.rows[row].element];
    const CivilDate civil = civilFromDate(record.date);
    DrillDown target;
    switch (statistics.unit) {
        case kMonthUnit:
            target.dates = {
                dayDate(civil.year, civil.month, 1),
                dayDate(civil.year, civil.month, lastDayOfMonth(civil.year, civil.month))};
            break;
        case kYearUnit:
            target.dates = {dayDate(civil.year, 1, 1), dayDate(civil.year, 12, 31)};
            break;
        default: {
            const double day = dayDate(civil.year, civil.month, civil.day);
            target.dates = {day, day};
        }
    }
    switch (statistics.kind) {
        case kIncomeKind:
            target.direction = Direction::Income;
            break;
        case kExpenseKind:
            target.direction = Direction::Expense;
            break;
        case kBothKind:
            target.direction = record.direction;
            break;
        default:
            target.direction = std::nullopt;
    }
    return target;
}

StatChart chartOf(const Statistics& statistics) {
    StatChart chart;
    const int unit = statistics.unit;
    const int kind = statistics.kind;
    // The listed elements' periods, each once, in date order.
    struct Period {
        std::int64_t key;
        double start;
    };
    std::vector<Period> periods;
    for (const StatRow& row : statistics.rows) {
        const StatRecord& record = statistics.statList[row.element];
        periods.push_back({periodOf(calendarDay(record.date), unit), record.date});
    }
    std::sort(periods.begin(), periods.end(),
              [](const Period& a, const Period& b) { return a.key < b.key; });
    periods.erase(std::unique(periods.begin(), periods.end(),
                              [](const Period& a, const Period& b) { return a.key == b.key; }),
                  periods.end());
    for (const Period& period : periods) {
        chart.periods.push_back(periodLabel(period.start, unit));
        chart.periodDates.push_back(periodStart(period.start, unit));
    }

    // One series per direction shown, in the order 收入, 支出.
    const bool income = kind == kBothKind || kind == kIncomeKind;
    const bool expense = kind == kBothKind || kind == kExpenseKind;
    if (kind == kSummaryKind) chart.series.push_back({kSummaryText, std::nullopt, {}});
    if (income) chart.series.push_back({entry::kIncomeText, Direction::Income, {}});
    if (expense) chart.series.push_back({entry::kExpenseText, Direction::Expense, {}});
    for (ChartSeries& series : chart.series) series.values.assign(periods.size(), 0.0);

    auto slotOf = [&](std::int64_t key) {
        const auto at = std::lower_bound(
            periods.begin(), periods.end(), key,
            [](const Period& period, std::int64_t wanted) { return period.key < wanted; });
        return static_cast<std::size_t>(at - periods.begin());
    };
    for (const StatRow& row : statistics.rows) {
        const StatRecord& record = statistics.statList[row.element];
        const std::size_t slot = slotOf(periodOf(calendarDay(record.date), unit));
        std::size_t series = 0;
        if (kind == kBothKind && record.direction == Direction::Expense) series = 1;
        chart.series[series].values[slot] = record.amount;
    }
    return chart;
}

}  // namespace qinghe::report
