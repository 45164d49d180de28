#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_ledger_view.h"
#include "bench/household.h"
#include "bench/paired.h"
#include "common/data_folder.h"
#include "config/settings.h"
#include "entry/ui/entry_list_model.h"
#include "entry/ui/entry_page.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_opening.h"
#include "report/ui/query_page.h"
#include "report/ui/query_result_model.h"
#include "session/app_state.h"
#include "tables/schemas.h"

// The main window opening a ledger, as a double click on the 账簿管理 list
// does: the program's own path from the registry record to both lists' Qt
// models filled (记账 and 查账), against SQLite reading every column of every
// row of the same household into memory. In process, on the offscreen
// platform; 100,000 and 1,000,000 entries (QINGHE_BENCH_MILLION=0 leaves out
// the million). The key streams are cached as the program caches them
// (QINGHE_BENCH_WITHOUT_KEY_STREAMS=1 leaves them out).

namespace {

using qinghe::AppState;
using qinghe::MainWindow;
using qinghe::bench::fail;
using qinghe::bench::Household;
using qinghe::bench::household;
using qinghe::bench::kScanSql;
using qinghe::bench::pairedRounds;
using qinghe::bench::sizes;
using qinghe::bench::Sqlite;
using qinghe::bench::timed;

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_window";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed, as Qt's globals may be gone when exit handlers run.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool withoutKeyStreams() {
    const char* without = std::getenv("QINGHE_BENCH_WITHOUT_KEY_STREAMS");
    return without && std::string(without) == "1";
}

// The key stream files in the household's folder, not the user's.
void useKeyStreamsOf(AppState& app, const Household& home) {
    if (withoutKeyStreams()) return;
    ::setenv("XDG_CACHE_HOME", (home.root() / "cache").c_str(), 1);
    app.tables.useKeyStreamFiles(qinghe::keyStreamFolderOfThisProcess(),
                                 qinghe::tables::kStorePassword);
}

// A row as a program built on SQLite would keep it.
struct SqliteRow {
    std::int64_t rowid = 0;
    std::string date, direction, item, amount, member, note;
    std::int64_t voucher = 0;
};

std::string textAt(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Every column of every row into memory.
std::size_t scanIntoMemory(sqlite3* db, std::vector<SqliteRow>& rows) {
    rows.clear();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kScanSql, -1, &statement, nullptr) != SQLITE_OK) fail(kScanSql);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        SqliteRow& row = rows.emplace_back();
        row.rowid = sqlite3_column_int64(statement, 0);
        row.date = textAt(statement, 1);
        row.direction = textAt(statement, 2);
        row.item = textAt(statement, 3);
        row.amount = textAt(statement, 4);
        row.member = textAt(statement, 5);
        row.note = textAt(statement, 6);
        row.voucher = sqlite3_column_int64(statement, 7);
    }
    sqlite3_finalize(statement);
    return rows.size();
}

// The window after the login over the household: settings loaded, the ledger
// list built (its registry open), nothing opened yet.
struct LoggedIn {
    explicit LoggedIn(Household& home) : app(home.newState()) {
        useKeyStreamsOf(app, home);
        app.settings = qinghe::loadSettings(app.run, app.clock);
        static_cast<void>(qinghe::ledger::rebuildLedgerList(app));
        window = std::make_unique<MainWindow>(app);
        view = std::make_unique<qinghe::ui::WindowLedgerView>(*window, app);
    }
    ~LoggedIn() {
        view.reset();
        window.reset();
        static_cast<void>(app.tables.closeAll());
    }

    int entryRows() const { return window->entryPage()->entryModel()->rowCount(); }
    int queryRows() const { return window->queryPage()->resultModel()->rowCount(); }

    AppState app;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<qinghe::ui::WindowLedgerView> view;
};

double openInWindow(Household& home) {
    LoggedIn window(home);
    bool complete = true;
    const double seconds = timed(
        [&] {
            return qinghe::ledger::openLedger(window.app, 1, *window.view) ==
                       qinghe::ledger::OpenLedgerResult::Opened &&
                   window.entryRows() == home.count() && window.queryRows() == home.count();
        },
        &complete);
    return complete ? seconds : -1;
}

void BM_WindowOpenLedgerAgainstSqliteScan(benchmark::State& state) {
    application();
    Household& home = household(static_cast<int>(state.range(0)));
    Sqlite db(home.sqlite());
    std::vector<SqliteRow> rows;
    auto theirs = [&] {
        rows = {};  // the last round's rows freed untimed, as ours are
        return timed([&] { return scanIntoMemory(db.db(), rows) == std::size_t(home.count()); });
    };
    // The first rounds fill the page cache (and the key stream files) for both.
    if (openInWindow(home) < 0 || theirs() <= 0) {
        state.SkipWithError("a side came short");
        return;
    }
    pairedRounds(
        state, [&] { return openInWindow(home); }, theirs);
}
BENCHMARK(BM_WindowOpenLedgerAgainstSqliteScan)
    ->Apply(sizes)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
