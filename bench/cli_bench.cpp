#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/household.h"
#include "bench/paired.h"

// Every command of the tool as a process against the `sqlite3` shell doing
// the same on the same rows (households of 100,000 and 1,000,000 entries),
// both sides alternating round by round: reading commands against the query
// that prints the same rows or figures, changes against the statement in a
// transaction of its own (WAL, synchronous=FULL). Each side is started by a
// small helper that reports its time and its peak memory. One untimed run of
// each side goes first, so that both meet the files in the page cache and the
// tool its key streams kept from an earlier process (the first run's time,
// with no streams kept, is the counter first_ms of `entries`).
// QINGHE_BENCH_CLI names another build of the tool to run (to compare builds).

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qinghe::bench::fail;
using qinghe::bench::Household;
using qinghe::bench::household;
using qinghe::bench::kScanSql;
using qinghe::bench::sizes;

using Command = std::vector<std::string>;

const std::string& tool() {
    static const std::string path = [] {
        const char* other = std::getenv("QINGHE_BENCH_CLI");
        return std::string(other && *other ? other : QINGHE_CLI);
    }();
    return path;
}

struct Run {
    double seconds = -1;
    long peakKiB = 0;
};

// Runs a command through the helper, its output into `out`.
Run measured(const Command& command, const std::string& out = "/dev/null") {
    std::vector<std::string> arguments = {QINGHE_MEASURE_CHILD, out};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t helper = 0;
    const int spawned = posix_spawn(&helper, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(helper, &status, 0) != helper) fail("measure_child");
    Run run;
    int exitStatus = -1;
    double seconds = 0;
    if (std::sscanf(report.c_str(), "%lf %ld %d", &seconds, &run.peakKiB, &exitStatus) == 3 &&
        exitStatus == 0) {
        run.seconds = seconds;
    } else {
        std::fprintf(stderr, "failed (%d): %s\n", exitStatus, command[1].c_str());
    }
    return run;
}

// The tool's caches (the ledger list's figures, the key streams) in the
// household's folder, not the user's. QINGHE_BENCH_WITHOUT_KEY_STREAMS=1
// leaves the tool no room for its key stream files (a file is where their
// folder would be), to measure what they save.
fs::path cacheHome(const Household& home) {
    const fs::path folder = home.root() / "cache";
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    const char* without = std::getenv("QINGHE_BENCH_WITHOUT_KEY_STREAMS");
    if (without && std::string(without) == "1") {
        const fs::path streams = folder / "qinghe" / "key-streams";
        fs::remove_all(streams);
        fs::create_directories(streams.parent_path());
        std::ofstream{streams};
    }
    return folder;
}

// `ours` and `theirs` make the command of each round (a change takes the
// round's entry); `before` runs untimed before each of our rounds.
void pairedCommands(benchmark::State& state, const std::function<Command(int)>& ours,
                    const std::function<Command(int)>& theirs,
                    const std::function<void()>& before = {},
                    const std::string& ourOut = "/dev/null",
                    const std::string& theirOut = "/dev/null") {
    int ourRound = 0, theirRound = 0;
    if (before) before();
    if (measured(ours(ourRound++), ourOut).seconds < 0 ||
        measured(theirs(theirRound++), theirOut).seconds < 0) {
        state.SkipWithError("a side failed");
        return;
    }
    long ourPeak = 0, theirPeak = 0;
    qinghe::bench::pairedRounds(
        state,
        [&] {
            if (before) before();
            const Run run = measured(ours(ourRound++), ourOut);
            ourPeak = std::max(ourPeak, run.peakKiB);
            return run.seconds;
        },
        [&] {
            const Run run = measured(theirs(theirRound++), theirOut);
            theirPeak = std::max(theirPeak, run.peakKiB);
            return run.seconds;
        });
    state.counters["peak_mib"] = static_cast<double>(ourPeak) / 1024;
    state.counters["theirs_peak_mib"] = static_cast<double>(theirPeak) / 1024;
}

Command sqlite(const Household& home, std::vector<std::string> statements,
               std::vector<std::string> options = {}) {
    Command command = {"sqlite3"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(home.sqlite().string());
    command.insert(command.end(), statements.begin(), statements.end());
    return command;
}

// A change in a transaction of its own, flushed as a program that keeps
// money must.
Command sqliteChange(const Household& home, std::vector<std::string> statements) {
    statements.insert(statements.begin(), {"PRAGMA synchronous=FULL", "BEGIN"});
    statements.push_back("COMMIT");
    return sqlite(home, statements);
}

Household& householdOf(const benchmark::State& state) {
    return household(static_cast<int>(state.range(0)));
}

void processBenchmark(benchmark::internal::Benchmark* benchmark) {
    benchmark->Apply(sizes)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// A change also on 1,000 entries: its cost must not grow with the ledger.
void changeBenchmark(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1000)->Apply(processBenchmark);
}

// --- reading ---------------------------------------------------------------------------------

void BM_CliEntriesAgainstSqlite3Json(benchmark::State& state) {
    Household& home = householdOf(state);
    const fs::path caches = cacheHome(home);
    // The first run of all: no key streams kept yet.
    if (fs::is_directory(caches / "qinghe" / "key-streams"))
        fs::remove_all(caches / "qinghe" / "key-streams");
    const double first = measured({tool(), "entries", home.root().string(), "1"}).seconds;
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(), "entries", home.root().string(), "1"};
        },
        [&](int) { return sqlite(home, {kScanSql}, {"-json"}); });
    state.counters["first_ms"] = first * 1000;
}
BENCHMARK(BM_CliEntriesAgainstSqlite3Json)->Apply(processBenchmark);

// A note and a range of five years.
void BM_CliQueryAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(), "query",  home.root().string(), "1",    "--note",
                           "辅导", "--from", "2012-01-01",         "--to", "2016-12-31"};
        },
        [&](int) {
            return sqlite(home,
                          {std::string(kScanSql) +
                           " WHERE note LIKE '%辅导%' AND date BETWEEN '2012-01-01' AND "
                           "'2016-12-31'"},
                          {"-json"});
        });
}
BENCHMARK(BM_CliQueryAgainstSqlite3)->Apply(processBenchmark);

// The net of each month.
void BM_CliStatsMonthAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    pairedCommands(
        state,
        [&](int) { return Command{tool(), "stats", home.root().string(), "1", "--unit", "month"}; },
        [&](int) {
            return sqlite(home,
                          {"SELECT substr(date, 1, 7) AS month, printf('%.2f', SUM(CASE WHEN "
                           "direction = '收入' THEN amount ELSE -amount END) / 100.0) FROM "
                           "entries GROUP BY month"},
                          {"-json"});
        });
}
BENCHMARK(BM_CliStatsMonthAgainstSqlite3)->Apply(processBenchmark);

void BM_CliExportCsvAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    const std::string ours = (home.root() / "ours.csv").string();
    const std::string theirs = (home.root() / "theirs.csv").string();
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(), "export-csv", home.root().string(), "1", ours, "--force"};
        },
        [&](int) {
            return sqlite(home, {kScanSql}, {"-csv", "-header"});
        },
        {}, "/dev/null", theirs);
    fs::remove(ours);
    fs::remove(theirs);
}
BENCHMARK(BM_CliExportCsvAgainstSqlite3)->Apply(processBenchmark);

// The ledger list with no figures kept from an earlier listing: every
// ledger's entries read for their count and sums.
void BM_CliLedgersAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    const fs::path caches = cacheHome(home);
    auto forgetFigures = [&] {
        for (const auto& entry : fs::directory_iterator(caches / "qinghe")) {
            if (entry.path().filename() != "key-streams") fs::remove_all(entry.path());
        }
    };
    fs::create_directories(caches / "qinghe");
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(), "ledgers", home.root().string()};
        },
        [&](int) {
            return sqlite(home, {"SELECT direction, COUNT(*), MAX(date), printf('%.2f', "
                                 "SUM(amount) / 100.0) FROM entries GROUP BY direction"});
        },
        forgetFigures);
}
BENCHMARK(BM_CliLedgersAgainstSqlite3)->Apply(processBenchmark);

// --- changes ---------------------------------------------------------------------------------

void BM_CliAddEntryAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(),        "add-entry", home.root().string(),
                           "1",           "--date",    "2026-12-10",
                           "--direction", "expense",   "--item",
                           "餐饮",        "--member",  "妈妈",
                           "--amount",    "12.50",     "--note",
                           "超市"};
        },
        [&](int) {
            return sqliteChange(home, {"INSERT INTO entries VALUES('2026-12-10', '支出', '餐饮', "
                                       "1250, '妈妈', '超市', 0)"});
        });
}
BENCHMARK(BM_CliAddEntryAgainstSqlite3)->Apply(changeBenchmark);

// The amount of a middle entry, a different one each round.
void BM_CliChangeEntryAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    auto middle = [&](int round) { return std::to_string(home.count() / 2 + round); };
    pairedCommands(
        state,
        [&](int round) {
            return Command{tool(),     "change-entry", home.root().string(), "1", middle(round),
                           "--amount", "13.20"};
        },
        [&](int round) {
            return sqliteChange(
                home, {"UPDATE entries SET amount = 1320 WHERE rowid = " + middle(round)});
        });
}
BENCHMARK(BM_CliChangeEntryAgainstSqlite3)->Apply(changeBenchmark);

// The middle entry goes and the later ones move up a record: in SQLite the
// later rows are numbered anew.
void BM_CliDeleteEntryAgainstSqlite3(benchmark::State& state) {
    Household& home = householdOf(state);
    cacheHome(home);
    const std::string middle = std::to_string(home.count() / 2);
    pairedCommands(
        state,
        [&](int) {
            return Command{tool(), "delete-entry", home.root().string(), "1", middle};
        },
        [&](int) {
            return sqliteChange(home,
                                {"DELETE FROM entries WHERE rowid = " + middle,
                                 "UPDATE entries SET rowid = rowid - 1 WHERE rowid > " + middle});
        });
}
BENCHMARK(BM_CliDeleteEntryAgainstSqlite3)->Apply(processBenchmark);

}  // namespace
