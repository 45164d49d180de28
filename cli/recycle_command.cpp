#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/captured_lists.h"
#include "cli/commands.h"
#include "cli/entry_line.h"
#include "cli/json_lines.h"
#include "cli/ledger_command.h"
#include "cli/run_directory_argument.h"
#include "cli/run_session.h"
#include "common/ole_date.h"
#include "entry/recycle_bin.h"
#include "entry/recycle_bin_flows.h"
#include "session/app_state.h"

// `recycle`: a ledger's recycle bin, listed as JSON lines, and what its window
// does with it (还原, 彻底删除, 清空回收站), through the same core flows.

namespace qinghe::cli {
namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;

struct RecycleOptions {
    RunDirectoryArgument runDirectory;
    std::int32_t ledger = 0;
    std::optional<std::string> ledgerPassword;
    std::vector<std::int32_t> restore;
    std::vector<std::int32_t> purge;
    bool empty = false;
};

// The ids not in the bin, said on stderr; true when every one is there.
bool allInBin(const entry::BinContents& bin, const std::vector<std::int32_t>& ids) {
    bool all = true;
    for (const std::int32_t id : ids) {
        const bool found =
            std::any_of(bin.entries.begin(), bin.entries.end(),
                        [id](const entry::BinEntry& entry) { return entry.id == id; });
        if (!found) {
            std::cerr << "there is no entry " << id << " in the recycle bin\n";
            all = false;
        }
    }
    return all;
}

void printBin(const entry::BinContents& bin) {
    const LedgerRows rows = entry::binEntryRows(bin);
    EntryLines lines(rows);
    std::string cells;
    for (std::size_t i = 0; i < bin.entries.size(); ++i) {
        std::string line =
            JsonLine{{"id", bin.entries[i].id}, {"deleted", dateTimeText(bin.entries[i].deletedAt)}}
                .dump();
        // Then the entry's cells as every entry line gives them, but for its
        // record number: the id names it in the bin.
        cells.clear();
        lines.append(i, cells);
        line.back() = ',';
        line.append(cells, cells.find(',') + 1);
        std::cout << line;
    }
}

int runRecycle(const RecycleOptions& options) {
    bool wrong = false;
    auto password = ledgerPasswordInGbk(options.ledgerPassword, wrong);
    if (wrong) return kRefused;
    RunSession session(options.runDirectory, SessionUse::Writing, std::move(password));
    if (!session.ready()) return kRefused;
    AppState& state = session.state();
    CapturedLists view;
    if (!openLedgerToChangeOrTell(state, options.ledger, &view)) return kRefused;
    auto bin = entry::readRecycleBin(state);
    if (!bin) {
        std::cerr << "the recycle bin cannot be read\n";
        return kRefused;
    }
    if (!allInBin(*bin, options.restore) || !allInBin(*bin, options.purge)) return kRefused;
    bool done = true;
    if (!options.restore.empty()) done = entry::restoreChosenEntries(state, options.restore, view);
    if (done && !options.purge.empty()) {
        done = entry::purgeChosenEntries(state, options.purge);
        if (!done && session.user().guardRefused()) {
            std::cerr << "the ledger's access password is needed to purge (--ledger-password), "
                         "since important operations ask for it\n";
        }
    }
    if (done && options.empty) {
        const auto now = entry::readRecycleBin(state);
        done = now &&
               (now->entries.empty() || entry::emptyRecycleBinAsked(state, now->entries.size()));
        if (!done && session.user().guardRefused()) {
            std::cerr << "the ledger's access password is needed to empty the bin "
                         "(--ledger-password), since important operations ask for it\n";
        }
    }
    // What the bin holds now.
    bin = entry::readRecycleBin(state);
    if (!bin) return kRefused;
    printBin(*bin);
    return done ? kDone : kRefused;
}

}  // namespace

void addRecycleCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RecycleOptions>();
    CLI::App* command = app.add_subcommand(
        "recycle",
        "List a ledger's recycle bin as JSON lines (id, time of deletion, the entry's cells) "
        "after restoring (--restore, back to the end of the ledger), purging (--purge) or "
        "emptying (--empty) as \"回收站...\" does. Exit 1 when an action was refused");
    addRunDirectory(command, options->runDirectory);
    command->add_option("recno", options->ledger, "The ledger's registry record (1-based)")
        ->required();
    command->add_option("--restore", options->restore,
                        "Put the entry with this id back into the ledger (repeat for more)");
    command->add_option("--purge", options->purge,
                        "Remove the entry with this id from the bin for good (repeat for more)");
    command->add_flag("--empty", options->empty, "Remove every entry from the bin for good");
    command->add_option("--ledger-password", options->ledgerPassword,
                        "The ledger's access password: typed when it asks for one, and when "
                        "purging or emptying needs it (\"重要操作需要校验密码\")");
    command->callback([options, &exitCode] { exitCode = runRecycle(*options); });
}

}  // namespace qinghe::cli
