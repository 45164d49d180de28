#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "cli/captured_lists.h"
#include "cli/commands.h"
#include "cli/entry_line.h"
#include "cli/json_lines.h"
#include "cli/ledger_command.h"
#include "cli/run_directory_argument.h"
#include "cli/run_session.h"
#include "common/ole_date.h"
#include "entry/entry_order.h"
#include "entry/entry_rows.h"
#include "entry/entry_texts.h"
#include "ledger/ledger_opening.h"
#include "ledger/registry.h"
#include "session/app_state.h"

namespace qinghe::cli {
namespace {

struct EntriesOptions {
    RunDirectoryArgument runDirectory;
    std::int32_t recordNumber = 0;
    std::optional<std::string> ledgerPassword;
    std::optional<std::string> sort;
    bool descending = false;
};

JsonLine labelsLine(const entry::EntryLabels& labels) {
    return {{"labels",
             {{"ledger", shownText(labels.ledger)},
              {"startDate", shownText(labels.startDate)},
              {"initialAmount", shownText(labels.initialAmount)},
              {"income", shownText(labels.income)},
              {"expense", shownText(labels.expense)},
              {"balance", shownText(labels.balance)}}}};
}

int runEntries(const EntriesOptions& options) {
    bool wrong = false;
    auto password = ledgerPasswordInGbk(options.ledgerPassword, wrong);
    if (wrong) return 1;
    RunSession session(options.runDirectory, SessionUse::Reading, std::move(password));
    if (!session.ready()) return 1;
    AppState& state = session.state();
    CapturedLists view;
    if (!openLedgerOrTell(state, options.recordNumber, view)) return 1;
    if (!view.entryRows || !view.entryLabels) {
        std::cerr << "the ledger was opened but its entry list was not filled\n";
        return 1;
    }
    EntryLines lines(*view.entryRows);
    if (options.sort) {
        const entry::EntryOrder order{*entry::sortKeyNamed(*options.sort),
                                      options.descending ? entry::SortDirection::Descending
                                                         : entry::SortDirection::Ascending};
        lines.print(entry::sortedRows(*view.entryRows, order));
    } else {
        lines.printAll();
    }
    printLine(labelsLine(*view.entryLabels));
    return 0;
}

}  // namespace

void addEntriesCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<EntriesOptions>();
    CLI::App* command = app.add_subcommand(
        "entries",
        "Open a ledger as the program does and print its entry list as JSON lines, one a row, "
        "then the six labels under it (texts as shown). Exit 1 when it cannot be opened");
    addRunDirectory(command, options->runDirectory);
    command->add_option("recno", options->recordNumber, "The ledger's registry record (1-based)")
        ->required();
    command->add_option("--ledger-password", options->ledgerPassword,
                        "The ledger's access password, typed once when it asks for one");
    command
        ->add_option("--sort", options->sort,
                     "List the rows sorted by date, amount, item or member, as a click on the "
                     "column's header does (equal keys keep the table's order)")
        ->check(CLI::IsMember({"date", "amount", "item", "member"}));
    command->add_flag("--descending", options->descending, "With --sort: the other way round");
    command->callback([options, &exitCode] { exitCode = runEntries(*options); });
}

}  // namespace qinghe::cli
