#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entry/entry_values.h"
#include "report/periods.h"
#include "report/query.h"
#include "report/report_texts.h"

namespace qinghe::report {

// Whether a query lists an entry: date not before the start day, not after
// the end day, times of day ignored; the direction, where one is chosen, as
// the lists show it; item and member exactly; the note text. `entry` gives
// date(), income(), item(), member() and note(), asked in that order and only
// as far as needed, so that a walk of the table deciphers little of an entry
// the dates leave out. The rows in memory and the walk share it.
class QueryFilter {
  public:
    explicit QueryFilter(const QueryConditions& conditions)
        : first_(calendarDay(conditions.startDate)),
          last_(calendarDay(conditions.endDate)),
          direction_(conditions.direction),
          note_(conditions.note) {
        if (conditions.item != kAllChoice) item_ = conditions.item;
        if (conditions.member != kAllChoice) member_ = conditions.member;
    }

    template <typename Entry>
    bool lists(Entry& entry) const {
        const std::int64_t day = calendarDay(entry.date());
        if (day < first_ || day > last_) return false;
        if (direction_ && entry.income() != (*direction_ == Direction::Income)) return false;
        if (item_ && entry.item() != *item_) return false;
        if (member_ && entry.member() != *member_) return false;
        return note_.empty() || note_.foundIn(entry.note());
    }

  private:
    std::int64_t first_, last_;
    std::optional<Direction> direction_;
    std::optional<std::string> item_, member_;  // none: 全部
    NoteSearch note_;
};

}  // namespace qinghe::report
