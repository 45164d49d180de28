#include "plan/recurring.h"

#include <algorithm>
#include <cmath>

#include "common/ole_date.h"
#include "common/standard_messages.h"
#include "entry/entry_changes.h"
#include "entry/entry_form.h"
#include "entry/entry_list.h"
#include "import/imported_numbers.h"
#include "plan/plan_text.h"
#include "plan/plan_texts.h"
#include "report/periods.h"
#include "session/app_state.h"
#include "store/sealed_file.h"
#include "tables/schemas.h"

namespace qinghe::plan {

namespace {

constexpr std::string_view kFirstLine = "qinghe recurring 1\n";
constexpr std::size_t kMostFileBytes = std::size_t{16} << 20;

double wholeDay(double date) {
    return static_cast<double>(report::calendarDay(date));
}

// 1 Monday .. 7 Sunday; day 0 (1899-12-30) was a Saturday.
int weekdayOf(std::int64_t day) {
    return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

// The day of `month` of `year` a monthly or yearly rule falls on.
double ruleDay(int year, int month, int day) {
    return report::dayDate(year, month, std::min(day, report::lastDayOfMonth(year, month)));
}

char kindLetter(RepeatKind kind) {
    switch (kind) {
        case RepeatKind::Weekly:
            return 'w';
        case RepeatKind::Yearly:
            return 'y';
        case RepeatKind::Monthly:
            break;
    }
    return 'm';
}

std::optional<RepeatKind> kindOf(std::string_view letter) {
    if (letter == "m") return RepeatKind::Monthly;
    if (letter == "w") return RepeatKind::Weekly;
    if (letter == "y") return RepeatKind::Yearly;
    return std::nullopt;
}

std::string optionalDay(const std::optional<double>& day) {
    return day ? numberText(*day) : "-";
}

bool readOptionalDay(std::string_view text, std::optional<double>& day) {
    if (text == "-") {
        day.reset();
        return true;
    }
    double value = 0;
    if (!readNumber(text, value)) return false;
    day = value;
    return true;
}

bool readSize(std::string_view text, std::size_t& value) {
    long long number = 0;
    if (!readInteger(text, number) || number < 0) return false;
    value = static_cast<std::size_t>(number);
    return true;
}

bool readId(std::string_view text, std::uint32_t& id) {
    long long number = 0;
    if (!readInteger(text, number) || number < 1 || number > 0xFFFFFFFFll) return false;
    id = static_cast<std::uint32_t>(number);
    return true;
}

bool parseTemplate(const std::vector<std::string_view>& words, RecurringTemplate& read) {
    // template ID KIND DAY MONTH START END DONE DIRECTION AMOUNT ITEM MEMBER NOTE
    if (words.size() != 13) return false;
    long long day = 0, month = 0, direction = 0;
    const auto kind = kindOf(words[2]);
    auto item = fromHex(words[10]), member = fromHex(words[11]), note = fromHex(words[12]);
    if (!readId(words[1], read.id) || !kind || !readInteger(words[3], day) ||
        !readInteger(words[4], month) || !readNumber(words[5], read.rule.start) ||
        !readOptionalDay(words[6], read.rule.end) || !readOptionalDay(words[7], read.doneThrough) ||
        !readInteger(words[8], direction) || (direction != 1 && direction != 2) ||
        !readNumber(words[9], read.amount) || !item || !member || !note)
        return false;
    read.rule.kind = *kind;
    read.rule.day = static_cast<int>(day);
    read.rule.month = static_cast<int>(month);
    read.direction = direction == 1 ? Direction::Income : Direction::Expense;
    read.item = std::move(*item);
    read.member = std::move(*member);
    read.note = std::move(*note);
    return !ruleProblem(read.rule);
}

bool parse(std::string_view body, Recurring& recurring) {
    bool sawNext = false;
    for (const std::string_view line : lines(body)) {
        const std::vector<std::string_view> words = splitWords(line);
        if (words[0] == "next" && words.size() == 2 && !sawNext) {
            if (!readId(words[1], recurring.nextId)) return false;
            sawNext = true;
        } else if (words[0] == "template") {
            RecurringTemplate read;
            if (!parseTemplate(words, read)) return false;
            recurring.templates.push_back(std::move(read));
        } else if (words[0] == "pending" && words.size() == 4 && !recurring.pending) {
            PendingPosting pending;
            if (!readSize(words[1], pending.rowsBefore) || !readSize(words[2], pending.rowCount))
                return false;
            pending.digest = std::string(words[3]);
            recurring.pending = std::move(pending);
        } else if (words[0] == "done" && words.size() == 3 && recurring.pending) {
            std::uint32_t id = 0;
            double day = 0;
            if (!readId(words[1], id) || !readNumber(words[2], day)) return false;
            recurring.pending->doneThrough.emplace_back(id, day);
        } else {
            return false;
        }
    }
    // Ids are never given twice.
    for (const RecurringTemplate& read : recurring.templates) {
        if (read.id >= recurring.nextId) return false;
    }
    return sawNext;
}

void applyDone(Recurring& recurring, const std::vector<std::pair<std::uint32_t, double>>& done) {
    for (const auto& [id, day] : done) {
        for (RecurringTemplate& changed : recurring.templates) {
            if (changed.id == id && (!changed.doneThrough || *changed.doneThrough < day))
                changed.doneThrough = day;
        }
    }
}

// The open ledger's file, or nothing (told) when none is open.
std::optional<std::filesystem::path> fileOfOpenLedger(AppState& state) {
    const auto table = entry::currentLedgerTable(state);
    if (!table) return std::nullopt;
    return recurringPath(*table);
}

// The settled file, told when it is damaged.
std::optional<Recurring> settledOrTold(AppState& state) {
    RecurringRead how = RecurringRead::Read;
    auto recurring = settleRecurring(state, &how);
    if (!recurring) {
        showError(state.user,
                  how == RecurringRead::Damaged ? kRecurringDamaged : kRecurringNotSaved);
    }
    return recurring;
}

}  // namespace

std::optional<std::string> ruleProblem(const RepeatRule& rule) {
    switch (rule.kind) {
        case RepeatKind::Monthly:
            if (rule.day < 1 || rule.day > 31) return kBadMonthDay;
            break;
        case RepeatKind::Weekly:
            if (rule.day < 1 || rule.day > 7) return kBadWeekday;
            break;
        case RepeatKind::Yearly:
            // Any day a year can have, 29 February included.
            if (rule.month < 1 || rule.month > 12 || rule.day < 1 ||
                rule.day > report::lastDayOfMonth(2000, rule.month))
                return kBadYearDate;
            break;
    }
    if (rule.end && wholeDay(*rule.end) < wholeDay(rule.start)) return kEndBeforeStart;
    return std::nullopt;
}

std::vector<double> occurrences(const RepeatRule& rule, std::optional<double> after, double until,
                                std::size_t most) {
    std::vector<double> found;
    if (ruleProblem(rule)) return found;
    const double first =
        std::max(wholeDay(rule.start), after ? wholeDay(*after) + 1 : kEarliestDate);
    const double last = std::min(wholeDay(until), rule.end ? wholeDay(*rule.end) : kLatestDate);
    if (first > last) return found;
    const auto take = [&](double day) {
        if (day >= first && day <= last && found.size() < most) found.push_back(day);
    };
    const CivilDate from = civilFromDate(first);
    switch (rule.kind) {
        case RepeatKind::Weekly: {
            const auto day = static_cast<std::int64_t>(first);
            const int ahead = ((rule.day - weekdayOf(day)) % 7 + 7) % 7;
            for (double at = first + ahead; at <= last && found.size() < most; at += 7) take(at);
            break;
        }
        case RepeatKind::Monthly:
            for (int year = from.year, month = from.month;
                 found.size() < most && report::dayDate(year, month, 1) <= last && year <= 9999;) {
                take(ruleDay(year, month, rule.day));
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
            break;
        case RepeatKind::Yearly:
            for (int year = from.year;
                 found.size() < most && year <= 9999 && report::dayDate(year, 1, 1) <= last; ++year)
                take(ruleDay(year, rule.month, rule.day));
            break;
    }
    return found;
}

std::filesystem::path recurringPath(const std::filesystem::path& table) {
    std::filesystem::path path = table;
    path.replace_extension(".recurring");
    return path;
}

RecurringRead readRecurring(store::FileSystem& files, const std::filesystem::path& path,
                            Recurring& recurring) {
    recurring = Recurring{};
    std::string body;
    const store::SealedRead read =
        store::readSealedFile(files, path, kFirstLine, kMostFileBytes, body);
    if (read != store::SealedRead::Read) return read;
    if (!parse(body, recurring)) {
        recurring = Recurring{};
        return RecurringRead::Damaged;
    }
    return RecurringRead::Read;
}

bool writeRecurring(store::FileSystem& files, const std::filesystem::path& path,
                    const Recurring& recurring, bool flushFolder) {
    std::string body = "next " + std::to_string(recurring.nextId) + "\n";
    for (const RecurringTemplate& kept : recurring.templates) {
        body += "template " + std::to_string(kept.id) + " " + kindLetter(kept.rule.kind) + " " +
                std::to_string(kept.rule.day) + " " + std::to_string(kept.rule.month) + " " +
                numberText(kept.rule.start) + " " + optionalDay(kept.rule.end) + " " +
                optionalDay(kept.doneThrough) + " " +
                (kept.direction == Direction::Income ? "1" : "2") + " " + numberText(kept.amount) +
                " " + toHex(kept.item) + " " + toHex(kept.member) + " " + toHex(kept.note) + "\n";
    }
    if (const auto& pending = recurring.pending) {
        body += "pending " + std::to_string(pending->rowsBefore) + " " +
                std::to_string(pending->rowCount) + " " + pending->digest + "\n";
        for (const auto& [id, day] : pending->doneThrough)
            body += "done " + std::to_string(id) + " " + numberText(day) + "\n";
    }
    return store::writeSealedFile(files, path, kFirstLine, body, flushFolder);
}

std::vector<DueEntry> dueEntries(const Recurring& recurring, double today) {
    std::vector<DueEntry> due;
    for (const RecurringTemplate& kept : recurring.templates) {
        for (const double day : occurrences(kept.rule, kept.doneThrough, today)) {
            due.push_back({kept.id,
                           day,
                           {.date = day,
                            .direction = kept.direction,
                            .item = kept.item,
                            .amount = kept.amount,
                            .member = kept.member,
                            .note = kept.note}});
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const DueEntry& a, const DueEntry& b) { return a.date < b.date; });
    return due;
}

std::optional<Recurring> settleRecurring(AppState& state, RecurringRead* how) {
    const auto path = fileOfOpenLedger(state);
    if (!path) return std::nullopt;
    Recurring recurring;
    const RecurringRead read = readRecurring(state.files, *path, recurring);
    if (how) *how = read;
    if (read == RecurringRead::Damaged) return std::nullopt;
    if (!recurring.pending) return recurring;
    const auto& rows = state.currentLedger.rows;
    // Without the table's rows nothing can be decided: the posting waits.
    if (!rows) return std::nullopt;
    const PendingPosting pending = std::move(*recurring.pending);
    recurring.pending.reset();
    const bool made =
        rows->size() >= pending.rowsBefore + pending.rowCount &&
        import::rowsDigest(*rows, pending.rowsBefore, pending.rowCount) == pending.digest;
    if (made) applyDone(recurring, pending.doneThrough);
    if (!state.tables.readOnly() && !writeRecurring(state.files, *path, recurring))
        return std::nullopt;
    return recurring;
}

bool postDue(AppState& state, const std::vector<DueEntry>& listed, const std::vector<bool>& ticked,
             entry::EntryListView* view) {
    const auto path = fileOfOpenLedger(state);
    if (!path || !entry::currentLedgerRows(state)) return false;
    auto recurring = settledOrTold(state);
    if (!recurring) return false;

    // Only what is still due: another posting may have taken some meanwhile.
    std::vector<EntryValues> values;
    std::vector<std::pair<std::uint32_t, double>> done;
    for (std::size_t at = 0; at < listed.size(); ++at) {
        const DueEntry& due = listed[at];
        const auto kept = std::find_if(recurring->templates.begin(), recurring->templates.end(),
                                       [&](const RecurringTemplate& t) { return t.id == due.id; });
        if (kept == recurring->templates.end() ||
            (kept->doneThrough && wholeDay(due.date) <= *kept->doneThrough))
            continue;
        if (at < ticked.size() && ticked[at]) values.push_back(entry::storedForm(due.values));
        done.emplace_back(due.id, wholeDay(due.date));
    }
    if (done.empty()) return true;
    if (values.empty()) {  // all skipped: no entry to add
        applyDone(*recurring, done);
        if (writeRecurring(state.files, *path, *recurring)) return true;
        showError(state.user, kRecurringNotSaved);
        return false;
    }

    const auto& rows = state.currentLedger.rows;
    recurring->pending =
        PendingPosting{rows->size(), values.size(), import::rowsDigest(values), done};
    if (!writeRecurring(state.files, *path, *recurring)) {
        showError(state.user, kRecurringNotSaved);
        return false;
    }
    if (!entry::addEntries(state, values, view)) {
        // The posting names rows the table does not hold: the next settling
        // forgets it in any case; it goes now where it can.
        recurring->pending.reset();
        static_cast<void>(writeRecurring(state.files, *path, *recurring));
        showError(state.user, kPostingFailed);
        return false;
    }
    recurring->pending.reset();
    applyDone(*recurring, done);
    // Should the old file with the pending posting come back after a power
    // loss, the next open finds the rows there and counts them done.
    static_cast<void>(writeRecurring(state.files, *path, *recurring, false));
    return true;
}

std::optional<std::uint32_t> addTemplate(AppState& state, RecurringTemplate added) {
    if (const auto problem = ruleProblem(added.rule)) {
        showError(state.user, *problem);
        return std::nullopt;
    }
    if (!std::isfinite(added.amount) || added.amount <= 0 || added.amount > entry::kLargestAmount) {
        showError(state.user, kBadRecurringAmount);
        return std::nullopt;
    }
    // The entries keep no more: nothing given is cut.
    if (added.item.size() > tables::width::kItem || added.member.size() > tables::width::kMember ||
        added.note.size() > tables::width::kNote) {
        showError(state.user, kTemplateTextTooLong);
        return std::nullopt;
    }
    const auto path = fileOfOpenLedger(state);
    if (!path || !entry::currentLedgerRows(state)) return std::nullopt;
    auto recurring = settledOrTold(state);
    if (!recurring) return std::nullopt;
    added.id = recurring->nextId++;
    added.rule.start = wholeDay(added.rule.start);
    if (added.rule.end) added.rule.end = wholeDay(*added.rule.end);
    added.doneThrough.reset();
    recurring->templates.push_back(added);
    if (!writeRecurring(state.files, *path, *recurring)) {
        showError(state.user, kRecurringNotSaved);
        return std::nullopt;
    }
    return added.id;
}

bool removeTemplate(AppState& state, std::uint32_t id) {
    const auto path = fileOfOpenLedger(state);
    if (!path || !entry::currentLedgerRows(state)) return false;
    auto recurring = settledOrTold(state);
    if (!recurring) return false;
    const auto gone = std::remove_if(recurring->templates.begin(), recurring->templates.end(),
                                     [&](const RecurringTemplate& t) { return t.id == id; });
    if (gone == recurring->templates.end()) {
        showError(state.user, kNoSuchTemplate);
        return false;
    }
    recurring->templates.erase(gone, recurring->templates.end());
    if (!writeRecurring(state.files, *path, *recurring)) {
        showError(state.user, kRecurringNotSaved);
        return false;
    }
    return true;
}

}  // namespace qinghe::plan
