// budget and recurring: a ledger's monthly budgets and its recurring
// entries, through the same core as the windows "预算" and "周期记账".

#include <cstdint>
#include <cstdio>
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
#include "common/money_text.h"
#include "common/number_text.h"
#include "common/ole_date.h"
#include "entry/entry_form.h"
#include "entry/entry_texts.h"
#include "plan/budget_watch.h"
#include "plan/recurring.h"
#include "session/app_state.h"

namespace qinghe::cli {
namespace {

struct BudgetOptions {
    RunDirectoryArgument runDirectory;
    std::int32_t recordNumber = 0;
    std::optional<std::string> ledgerPassword;
    std::vector<std::string> items;  // ITEM=AMOUNT
    std::optional<std::string> total;
    std::optional<std::string> month;
};

// "YYYY-MM" as a year and a month.
std::optional<std::pair<int, int>> monthOption(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || text.size() - dash - 1 != 2 ||
        text.find_first_not_of("0123456789-") != std::string::npos ||
        text.find('-', dash + 1) != std::string::npos) {
        return std::nullopt;
    }
    const int year = static_cast<int>(textToInteger(text.substr(0, dash)));
    const int month = static_cast<int>(textToInteger(text.substr(dash + 1)));
    if (year < 100 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    return std::pair{year, month};
}

JsonLine figureLine(const plan::BudgetFigure& figure) {
    static const char* const kLevels[] = {"within", "near", "over"};
    return {{"budget", moneyText(figure.budget)},
            {"spent", moneyText(figure.spent)},
            {"left", moneyText(figure.left)},
            {"level", kLevels[static_cast<int>(figure.level)]}};
}

int runBudgetCommand(const BudgetOptions& options) {
    std::optional<std::pair<int, int>> month;
    if (options.month) {
        month = monthOption(*options.month);
        if (!month) {
            std::cerr << "the month \"" << *options.month << "\" is not YYYY-MM\n";
            return 1;
        }
    }
    // Every change as the core keeps it; the core checks them all before it
    // saves any.
    std::vector<plan::BudgetWatch::Change> changes;
    for (const std::string& pair : options.items) {
        const std::size_t equals = pair.find('=');
        const auto item = utf8ToGbk(pair.substr(0, equals));
        const auto amount = utf8ToGbk(equals == std::string::npos ? "" : pair.substr(equals + 1));
        if (equals == std::string::npos) {
            std::cerr << "--set takes ITEM=AMOUNT (ITEM= removes the item's budget)\n";
            return 1;
        }
        if (!item || !amount) {
            std::cerr << "\"" << pair << "\" cannot be written in GBK\n";
            return 1;
        }
        changes.push_back({*item, *amount});
    }
    if (options.total) {
        const auto amount = utf8ToGbk(*options.total);
        if (!amount) {
            std::cerr << "the total cannot be written in GBK\n";
            return 1;
        }
        changes.push_back({std::nullopt, *amount});
    }

    bool wrong = false;
    auto password = ledgerPasswordInGbk(options.ledgerPassword, wrong);
    if (wrong) return 1;
    RunSession session(options.runDirectory,
                       changes.empty() ? SessionUse::Reading : SessionUse::Writing,
                       std::move(password));
    if (!session.ready()) return 1;
    AppState& state = session.state();
    CapturedLists view;
    if (!openLedgerOrTell(state, options.recordNumber, view)) return 1;
    plan::BudgetWatch watch;
    if (!watch.open(state)) {
        std::cerr << "the ledger's entries could not be read\n";
        return 1;
    }
    // The core has said why on stderr.
    if (!changes.empty() && !watch.set(state, changes)) return 1;

    if (!month) {
        const CivilDate today = civilFromDate(state.clock.now());
        month = std::pair{today.year, today.month};
    }
    const plan::BudgetMonth figures = watch.month(state, month->first, month->second);
    for (const plan::BudgetFigure& figure : figures.items) {
        JsonLine line = {{"item", shownText(figure.item)}};
        line.update(figureLine(figure));
        printLine(line);
    }
    char monthText[16];
    std::snprintf(monthText, sizeof monthText, "%04d-%02d", figures.year, figures.month);
    JsonLine total = {{"month", monthText}};
    if (figures.total) {
        total["total"] = figureLine(*figures.total);
    } else {
        total["total"] = nullptr;
    }
    printLine(total);
    return 0;
}

// --- recurring ------------------------------------------------------------------------

struct RecurringOptions {
    RunDirectoryArgument runDirectory;
    std::int32_t recordNumber = 0;
    std::optional<std::string> ledgerPassword;
    // add
    std::string direction = "expense";
    std::string item, member, note, amount;
    std::optional<int> monthly, weekly;
    std::optional<std::string> yearly;  // MM-DD
    std::optional<std::string> start, end;
    // remove
    std::uint32_t id = 0;
    // post
    std::optional<std::string> until;
};

// YYYY-MM-DD as a day.
std::optional<double> dayOption(const std::string& text, const char* what) {
    int year = 0, month = 0, day = 0;
    char end = 0;
    std::optional<double> date;
    if (text.size() == 10 &&
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) == 3)
        date = dateFromCivil(year, month, day);
    if (!date) std::cerr << what << " takes a date YYYY-MM-DD: " << text << "\n";
    return date;
}

// The ledger opened as the program opens it (which settles a posting cut short).
std::unique_ptr<RunSession> openForRecurring(const RecurringOptions& options, SessionUse use) {
    bool wrong = false;
    auto password = ledgerPasswordInGbk(options.ledgerPassword, wrong);
    if (wrong) return nullptr;
    auto session = std::make_unique<RunSession>(options.runDirectory, use, std::move(password));
    if (!session->ready()) return nullptr;
    CapturedLists view;
    if (!openLedgerOrTell(session->state(), options.recordNumber, view)) return nullptr;
    return session;
}

const char* kindName(plan::RepeatKind kind) {
    switch (kind) {
        case plan::RepeatKind::Weekly:
            return "weekly";
        case plan::RepeatKind::Yearly:
            return "yearly";
        case plan::RepeatKind::Monthly:
            break;
    }
    return "monthly";
}

int listRecurring(const RecurringOptions& options) {
    auto session = openForRecurring(options, SessionUse::Reading);
    if (!session) return 1;
    AppState& state = session->state();
    plan::RecurringRead how = plan::RecurringRead::Read;
    const auto recurring = plan::settleRecurring(state, &how);
    if (!recurring) {
        std::cerr << (how == plan::RecurringRead::Damaged
                          ? "the ledger's recurring entries file is damaged\n"
                          : "a posting cut short waits to be settled by a writing command\n");
        return 1;
    }
    const double today = state.clock.now();
    for (const plan::RecurringTemplate& kept : recurring->templates) {
        const auto due = plan::occurrences(kept.rule, kept.doneThrough, today);
        const auto next = plan::occurrences(kept.rule, kept.doneThrough, kLatestDate, 1);
        JsonLine line = {
            {"id", kept.id},
            {"direction", shownText(kept.direction == Direction::Income ? entry::kIncomeText
                                                                        : entry::kExpenseText)},
            {"item", shownText(kept.item)},
            {"member", shownText(kept.member)},
            {"amount", moneyText(kept.amount)},
            {"note", shownText(kept.note)},
            {"repeat", kindName(kept.rule.kind)},
            {"day", kept.rule.day}};
        if (kept.rule.kind == plan::RepeatKind::Yearly) line["month"] = kept.rule.month;
        line["start"] = dateToText(kept.rule.start);
        line["end"] = kept.rule.end ? JsonLine(dateToText(*kept.rule.end)) : JsonLine(nullptr);
        line["next"] = next.empty() ? JsonLine(nullptr) : JsonLine(dateToText(next.front()));
        line["due"] = due.size();
        printLine(line);
    }
    return 0;
}

int addRecurring(const RecurringOptions& options) {
    plan::RecurringTemplate added;
    added.direction = options.direction == "income" ? Direction::Income : Direction::Expense;
    const int rules =
        (options.monthly ? 1 : 0) + (options.weekly ? 1 : 0) + (options.yearly ? 1 : 0);
    if (rules != 1) {
        std::cerr << "give exactly one of --monthly DAY, --weekly WEEKDAY, --yearly MM-DD\n";
        return 1;
    }
    if (options.monthly) {
        added.rule.kind = plan::RepeatKind::Monthly;
        added.rule.day = *options.monthly;
    } else if (options.weekly) {
        added.rule.kind = plan::RepeatKind::Weekly;
        added.rule.day = *options.weekly;
    } else {
        int month = 0, day = 0;
        char end = 0;
        if (std::sscanf(options.yearly->c_str(), "%2d-%2d%c", &month, &day, &end) != 2) {
            std::cerr << "--yearly takes MM-DD: " << *options.yearly << "\n";
            return 1;
        }
        added.rule.kind = plan::RepeatKind::Yearly;
        added.rule.day = day;
        added.rule.month = month;
    }
    const struct {
        const std::string& option;
        std::string& text;
        const char* what;
    } texts[] = {{options.item, added.item, "item"},
                 {options.member, added.member, "member"},
                 {options.note, added.note, "note"}};
    for (const auto& text : texts) {
        auto gbk = utf8ToGbk(text.option);
        if (!gbk) {
            std::cerr << "the " << text.what << " cannot be written in GBK\n";
            return 1;
        }
        text.text = std::move(*gbk);
    }
    const auto amountText = utf8ToGbk(options.amount);
    const auto amount = amountText ? entry::amountFromText(*amountText) : std::nullopt;
    if (!amount) {
        std::cerr << "--amount takes a number: " << options.amount << "\n";
        return 1;
    }
    added.amount = *amount;
    if (options.end) {
        const auto end = dayOption(*options.end, "--end");
        if (!end) return 1;
        added.rule.end = *end;
    }
    std::optional<double> start;
    if (options.start && !(start = dayOption(*options.start, "--start"))) return 1;

    auto session = openForRecurring(options, SessionUse::Writing);
    if (!session) return 1;
    AppState& state = session->state();
    added.rule.start = start.value_or(state.clock.now());
    // The core has said on stderr why it refused.
    const auto id = plan::addTemplate(state, added);
    if (!id) return 1;
    printLine({{"id", *id}});
    return 0;
}

int removeRecurring(const RecurringOptions& options) {
    auto session = openForRecurring(options, SessionUse::Writing);
    if (!session) return 1;
    return plan::removeTemplate(session->state(), options.id) ? 0 : 1;
}

int postRecurring(const RecurringOptions& options) {
    std::optional<double> until;
    if (options.until && !(until = dayOption(*options.until, "--until"))) return 1;
    auto session = openForRecurring(options, SessionUse::Writing);
    if (!session) return 1;
    AppState& state = session->state();
    const auto recurring = plan::settleRecurring(state);
    if (!recurring) {
        std::cerr << "the ledger's recurring entries file is damaged or cannot be written\n";
        return 1;
    }
    const auto due = plan::dueEntries(*recurring, until.value_or(state.clock.now()));
    if (due.empty()) return 0;
    const std::size_t before = state.currentLedger.rows ? state.currentLedger.rows->size() : 0;
    CapturedLists view;
    if (!plan::postDue(state, due, std::vector<bool>(due.size(), true), &view)) return 1;
    if (const auto& rows = state.currentLedger.rows) {
        EntryLines lines(*rows);
        std::string text;
        for (std::size_t row = before; row < rows->size(); ++row) lines.append(row, text);
        std::cout << text;
    }
    return 0;
}

}  // namespace

void addPlanCommands(CLI::App& app, int& exitCode) {
    {
        auto options = std::make_shared<RecurringOptions>();
        CLI::App* command = app.add_subcommand(
            "recurring",
            "A ledger's recurring entries (周期记账): list, add, remove, or post what is due");
        command->require_subcommand(1);
        addRunDirectory(command, options->runDirectory);
        command
            ->add_option("recno", options->recordNumber, "The ledger's registry record (1-based)")
            ->required();
        command->add_option("--ledger-password", options->ledgerPassword,
                            "The ledger's access password, typed once when it asks for one");
        command
            ->add_subcommand("list",
                             "One JSON line a recurring entry: its values, its rule, the next "
                             "day it falls on and how many of its days are due today")
            ->callback([options, &exitCode] { exitCode = listRecurring(*options); });
        CLI::App* add = command->add_subcommand(
            "add",
            "Adds a recurring entry (checked as the window checks it: a day 1 to 31, a weekday "
            "1 Monday to 7 Sunday, a date a year has, an end not before the start); prints its id. "
            "Days before today from --start on are due at once");
        add->add_option("--direction", options->direction, "income or expense")
            ->check(CLI::IsMember({"income", "expense"}));
        add->add_option("--item", options->item, "The item");
        add->add_option("--member", options->member, "The family member");
        add->add_option("--amount", options->amount, "The amount")->required();
        add->add_option("--note", options->note, "The note");
        add->add_option("--monthly", options->monthly,
                        "Every month on this day (the last day of a shorter month)");
        add->add_option("--weekly", options->weekly, "Every week on this weekday, 1 Monday .. 7");
        add->add_option("--yearly", options->yearly,
                        "Every year on MM-DD (02-29: 28 February in "
                        "the other years)");
        add->add_option("--start", options->start, "The first day, YYYY-MM-DD (default: today)");
        add->add_option("--end", options->end, "The last day, YYYY-MM-DD (default: none)");
        add->callback([options, &exitCode] { exitCode = addRecurring(*options); });
        CLI::App* remove = command->add_subcommand("remove", "Removes a recurring entry");
        remove->add_option("id", options->id, "Its id, as list prints it")->required();
        remove->callback([options, &exitCode] { exitCode = removeRecurring(*options); });
        CLI::App* post = command->add_subcommand(
            "post",
            "Adds every occurrence due up to --until (default today), each on its own day, in "
            "one change of the ledger, and prints a JSON line per entry added (as entries "
            "prints them). A posting cut short is never added twice");
        post->add_option("--until", options->until, "The last day to post, YYYY-MM-DD");
        post->callback([options, &exitCode] { exitCode = postRecurring(*options); });
    }
    auto options = std::make_shared<BudgetOptions>();
    CLI::App* command = app.add_subcommand(
        "budget",
        "A ledger's monthly budgets: sets what --set and --total give (each checked as the "
        "window checks it: above 0, at most 1000000000; an empty amount removes the budget), "
        "then prints one JSON line per budgeted item (item, budget, spent, left, level: within, "
        "near from 80 %, over) and one with the month and its total (null without one)");
    addRunDirectory(command, options->runDirectory);
    command->add_option("recno", options->recordNumber, "The ledger's registry record (1-based)")
        ->required();
    command->add_option("--ledger-password", options->ledgerPassword,
                        "The ledger's access password, typed once when it asks for one");
    command->add_option("--set", options->items, "ITEM=AMOUNT: an expense item's budget a month")
        ->expected(1)
        ->take_all();
    command->add_option("--total", options->total, "The budget of all expenses a month");
    command->add_option("--month", options->month, "YYYY-MM (default: this month)");
    command->callback([options, &exitCode] { exitCode = runBudgetCommand(*options); });
}

}  // namespace qinghe::cli
