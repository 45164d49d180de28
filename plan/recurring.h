#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entry/entry_values.h"
#include "store/file_layer.h"
#include "store/sealed_file.h"

namespace qinghe {
struct AppState;
}
namespace qinghe::entry {
class EntryListView;
}

namespace qinghe::plan {

// How often a recurring entry falls due.
enum class RepeatKind { Monthly, Weekly, Yearly };

// Every month on day `day` (the month's last day when it is shorter), every
// week on weekday `day` (1 Monday .. 7 Sunday), or every year on `month`-`day`
// (28 February in the years without a 29th); from `start` on, up to `end`
// (both days included) when there is one.
struct RepeatRule {
    RepeatKind kind = RepeatKind::Monthly;
    int day = 1;
    int month = 1;
    double start = 0;
    std::optional<double> end;
    friend bool operator==(const RepeatRule&, const RepeatRule&) = default;
};

// The message that refuses a rule (a day 0 or 32, a weekday 8, a month 13, an
// end before the start), or nothing when it can be kept.
std::optional<std::string> ruleProblem(const RepeatRule& rule);

// The days the rule falls on after `after` (none: from its start on) up to
// `until`, both as days (times of day ignored), at most `most` of them.
inline constexpr std::size_t kMostOccurrences = 400;
std::vector<double> occurrences(const RepeatRule& rule, std::optional<double> after, double until,
                                std::size_t most = kMostOccurrences);

// A recurring entry: the values each occurrence gets, its rule, and the last
// day whose occurrences are done (posted, or skipped for good).
struct RecurringTemplate {
    std::uint32_t id = 0;
    Direction direction = Direction::Expense;
    std::string item;  // GBK, as the entries keep them
    std::string member;
    std::string note;
    double amount = 0;
    RepeatRule rule;
    std::optional<double> doneThrough;
    friend bool operator==(const RecurringTemplate&, const RecurringTemplate&) = default;
};

// A posting named before it is made (as an import's numbers are): the table's
// row count before it, the count of rows it appends, a digest of their stored
// values, and the day each template is done through once it is made.
struct PendingPosting {
    std::size_t rowsBefore = 0;
    std::size_t rowCount = 0;
    std::string digest;
    std::vector<std::pair<std::uint32_t, double>> doneThrough;
    friend bool operator==(const PendingPosting&, const PendingPosting&) = default;
};

// The recurring entries of one ledger, in a file beside its entry table
// ("家庭.edb" keeps them in "家庭.recurring"), replaced whole at each change.
struct Recurring {
    std::vector<RecurringTemplate> templates;
    std::uint32_t nextId = 1;
    std::optional<PendingPosting> pending;
    friend bool operator==(const Recurring&, const Recurring&) = default;
};

std::filesystem::path recurringPath(const std::filesystem::path& table);

using RecurringRead = store::SealedRead;
RecurringRead readRecurring(store::FileSystem& files, const std::filesystem::path& path,
                            Recurring& recurring);
// Replaces the file whole; with `flushFolder` false its new name may be lost
// to a power loss (the old file comes back).
[[nodiscard]] bool writeRecurring(store::FileSystem& files, const std::filesystem::path& path,
                                  const Recurring& recurring, bool flushFolder = true);

// One occurrence that is due: its template, its day and the entry it makes
// (dated that day).
struct DueEntry {
    std::uint32_t id = 0;
    double date = 0;
    EntryValues values;
};
// Every occurrence of every template after the day it is done through, up to
// `today`, by date (a template's in their order): missed months caught up,
// each on its own day.
std::vector<DueEntry> dueEntries(const Recurring& recurring, double today);

// The open ledger's recurring entries, a posting cut short settled against
// its rows (read just now from its table): kept done when the table holds its
// rows, forgotten when not (its occurrences are due again); the file is
// rewritten unless the store only reads. Nothing when no ledger is open, the
// file is damaged (`how` says which) or could not be rewritten.
std::optional<Recurring> settleRecurring(AppState& state, RecurringRead* how = nullptr);

// Posts the occurrences `listed` (as dueEntries gave them): the `ticked` ones
// are added to the open ledger in one change, and every listed one is done
// afterwards (an unticked one is skipped for good). The file names the change
// before the table gets it, so that a kill or a power loss at any step leaves
// the entries added and their occurrences done, or neither: never added
// twice. False (told to the user) when nothing was posted.
[[nodiscard]] bool postDue(AppState& state, const std::vector<DueEntry>& listed,
                           const std::vector<bool>& ticked, entry::EntryListView* view);

// Adds a template (its id given here; its occurrences start at its rule's
// start) or removes one; refused with a message when its rule or amount
// cannot be kept or the file cannot be read or written. The new template's id,
// or nothing.
std::optional<std::uint32_t> addTemplate(AppState& state, RecurringTemplate added);
[[nodiscard]] bool removeTemplate(AppState& state, std::uint32_t id);

}  // namespace qinghe::plan
