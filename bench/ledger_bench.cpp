#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/household.h"
#include "bench/paired.h"
#include "common/clock.h"
#include "common/gbk.h"
#include "common/non_interactive_user.h"
#include "common/number_text.h"
#include "common/temporary_folder.h"
#include "config/settings.h"
#include "entry/add_entry.h"
#include "entry/entry_changes.h"
#include "entry/entry_list.h"
#include "entry/entry_removal.h"
#include "entry/entry_window.h"
#include "entry/recycle_bin.h"
#include "entry/voucher_list.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/ledger_list.h"
#include "ledger/ledger_opening.h"
#include "ledger/registry.h"
#include "report/csv.h"
#include "report/export_file.h"
#include "report/query.h"
#include "report/statistics.h"
#include "session/app_state.h"
#include "store/file_layer.h"
#include "store/key_streams.h"
#include "store/table_format.h"
#include "store/table_store.h"
#include "tables/schemas.h"

// The open ledger in memory against what it replaces or competes with, both
// sides of every ratio in one process, alternating round by round:
//   opening a ledger (walk into memory, both lists filled) against reading its
//   file and deciphering it in memory;
//   refilling both lists against SQLite's scan of the same rows;
//   the ledger list after the login, a 1M-entry household against an empty one;
//   deleting a middle entry right after opening against deciphering the file;
//   adding an entry with its flush against one 4 KiB write and fdatasync;
//   adding and changing an entry through the windows' flows on 100,000 entries
//   against 1,000, deleting the middle of 100,000 against the store's purge
//   alone, and opening the entry windows on 100,000 against 1,000;
//   a query with a note filter against SQLite's LIKE scan, statistics by day
//   against its GROUP BY (and over 3,650 days against 1,000), the CSV export
//   against a bare walk of the rows plus writing the same bytes.
// Sizes: 100,000 and 1,000,000 entries (QINGHE_BENCH_MILLION=0 leaves out the
// million, whose file is 611 MB).

namespace {

namespace fs = std::filesystem;
namespace field = qinghe::tables::field;
using qinghe::AppState;
using qinghe::bench::entryAt;
using qinghe::bench::fail;
using qinghe::bench::gbk;
using qinghe::bench::Household;
using qinghe::bench::household;
using qinghe::bench::kScanSql;
using qinghe::bench::millionWanted;
using qinghe::bench::pairedRounds;
using qinghe::bench::scan;
using qinghe::bench::sizes;
using qinghe::bench::Sqlite;
using qinghe::bench::Texts;
using qinghe::bench::timed;

// The pages of the main window reduced to keeping what they are shown.
class KeepingView final : public qinghe::ledger::LedgerView {
  public:
    void showLedgerList(const qinghe::ledger::LedgerList& list) override {
        ledgers = list.rows.size();
    }
    void showEntryPage() override {}
    void showEntryList(std::shared_ptr<const qinghe::LedgerRows> rows,
                       const qinghe::entry::EntryLabels&) override {
        entryRows = std::move(rows);
    }
    void showQueryList(std::shared_ptr<const qinghe::LedgerRows> rows) override {
        queryRows = std::move(rows);
    }
    void entryAdded(std::size_t, const qinghe::entry::EntryLabels&) override { ++changes; }
    void entryChanged(std::size_t, const qinghe::entry::EntryLabels&) override { ++changes; }
    void entryRemoved(std::size_t, const qinghe::entry::EntryLabels&) override { ++changes; }

    std::size_t shown() const {
        return (entryRows ? entryRows->size() : 0) + (queryRows ? queryRows->size() : 0);
    }

    std::shared_ptr<const qinghe::LedgerRows> entryRows, queryRows;
    std::size_t ledgers = 0;
    int changes = 0;
};

// Reading the ledger's file and deciphering it in memory.
double decipherFile(const fs::path& table) {
    return timed([&] {
        const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const auto size = static_cast<std::size_t>(fs::file_size(table));
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, bytes.get() + done, size - done, off_t(done));
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(fd);
        qinghe::store::PageCipher cipher(qinghe::tables::kStorePassword);
        cipher.apply(0, bytes.get(), done);
        benchmark::DoNotOptimize(bytes.get());
        return done == size;
    });
}

// --- opening ---------------------------------------------------------------------------

void BM_OpenLedger(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    pairedRounds(
        state,
        [&] {
            AppState app = home.newState();
            KeepingView view;
            bool complete = true;
            const double seconds = timed(
                [&] {
                    return qinghe::ledger::openLedger(app, 1, view) ==
                               qinghe::ledger::OpenLedgerResult::Opened &&
                           view.shown() == 2 * std::size_t(home.count());
                },
                &complete);
            return complete ? seconds : -1;
        },
        [&] { return decipherFile(home.table()); });
}
BENCHMARK(BM_OpenLedger)
    ->Apply(sizes)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- the lists from memory -----------------------------------------------------------

void BM_RefillListsAgainstSqliteScan(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    AppState app = home.newState();
    KeepingView view;
    if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
        fail("opening");
    Sqlite db(home.sqlite());
    scan(db.db(), kScanSql);  // the page cache warm
    pairedRounds(
        state,
        [&] {
            return timed([&] {
                qinghe::entry::fillEntryAndQueryLists(app, view);
                // The rows a list shows are read when drawn: one screen of them.
                for (std::size_t row = 0; row < 30; ++row) {
                    for (int column = 0; column < qinghe::entry::kEntryColumnCount; ++column)
                        benchmark::DoNotOptimize(
                            qinghe::entry::entryCellText(*view.entryRows, row, column));
                }
                return view.shown() == 2 * std::size_t(home.count());
            });
        },
        [&] { return timed([&] { return scan(db.db(), kScanSql) == home.count(); }); });
}
BENCHMARK(BM_RefillListsAgainstSqliteScan)
    ->Apply(sizes)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- the ledger list after the login ------------------------------------------------------

void BM_LedgerListAfterLogin(benchmark::State& state) {
    Household& big = household(millionWanted() ? 1000000 : 100000);
    static Household empty(0, false);
    // The first listing reads the figures and keeps them beside the registry.
    {
        AppState app = big.newState();
        qinghe::ledger::rebuildLedgerList(app);
    }
    // What follows the login before the window shows: the settings loaded,
    // the ledger list built (the Qt window itself costs the same for both).
    auto listing = [](Household& home, std::size_t rows) {
        AppState app = home.newState();
        return timed([&] {
            app.settings = qinghe::loadSettings(app.run, app.clock);
            auto list = qinghe::ledger::rebuildLedgerList(app, qinghe::ledger::FiguresWhen::Later);
            return list.rows.size() == rows && list.pending.empty();
        });
    };
    pairedRounds(
        state, [&] { return listing(big, 1); }, [&] { return listing(empty, 0); });
}
BENCHMARK(BM_LedgerListAfterLogin)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- changes ---------------------------------------------------------------------------

void BM_DeleteMiddleAfterOpening(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    pairedRounds(
        state,
        [&] {
            home.restore();
            AppState app = home.newState();
            KeepingView view;
            if (qinghe::ledger::openLedger(app, 1, view) !=
                qinghe::ledger::OpenLedgerResult::Opened)
                return -1.0;
            bool complete = true;
            const double seconds = timed(
                [&] {
                    return qinghe::entry::deleteEntry(app, std::size_t(home.count() / 2), &view);
                },
                &complete);
            return complete ? seconds : -1.0;
        },
        [&] { return decipherFile(home.table()); });
    home.restore();
}
BENCHMARK(BM_DeleteMiddleAfterOpening)
    ->Apply(sizes)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Deleting the middle entry into the recycle bin (its values and pictures
// taken into the bin, the record removed and purged, the bin's mark dropped)
// against deleting it for good as the ledger did before it had a bin (removed
// and purged), each right after opening the ledger as it was made.
void BM_DeleteIntoBinAgainstDelete(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    const std::size_t middle = std::size_t(home.count() / 2);
    auto deletion = [&](bool intoBin) {
        home.restore();
        AppState app = home.newState();
        KeepingView view;
        if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
            return -1.0;
        bool complete = true;
        const double seconds = timed(
            [&] {
                return intoBin ? qinghe::entry::deleteEntry(app, middle, &view)
                               : qinghe::entry::eraseEntry(app, middle, &view);
            },
            &complete);
        return complete ? seconds : -1.0;
    };
    pairedRounds(
        state, [&] { return deletion(true); }, [&] { return deletion(false); });
    home.restore();
}
BENCHMARK(BM_DeleteIntoBinAgainstDelete)
    ->Apply(sizes)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "回收站..." over 10,000 deleted entries: the bin read (every entry's values
// and time of deletion, its size) and made the rows its list shows, against
// one frame (16.7 ms).
void BM_OpenRecycleBin(benchmark::State& state) {
    static Household home(10000);
    AppState app = home.newState();
    KeepingView view;
    if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened ||
        !qinghe::entry::clearEntries(app, &view)) {
        state.SkipWithError("cannot clear the ledger into its bin");
        return;
    }
    pairedRounds(
        state,
        [&] {
            return timed([&] {
                const auto bin = qinghe::entry::readRecycleBin(app);
                if (!bin) return false;
                const qinghe::LedgerRows rows = qinghe::entry::binEntryRows(*bin);
                benchmark::DoNotOptimize(rows.size());
                return bin->entries.size() == 10000;
            });
        },
        [] { return 1.0 / 60; });
}
BENCHMARK(BM_OpenRecycleBin)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// One 4 KiB write and its flush: the floor of anything that lasts.
double writeAndFlush(const fs::path& file) {
    static std::vector<char> page(4096, 'x');
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const double seconds = timed([&] {
        return ::pwrite(fd, page.data(), page.size(), 0) == ssize_t(page.size()) &&
               ::fdatasync(fd) == 0;
    });
    ::close(fd);
    return seconds;
}

void BM_AddEntryAgainstAFlushedWrite(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    AppState app = home.newState();
    KeepingView view;
    if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
        fail("opening");
    const fs::path scratch = home.root() / "scratch";
    int added = 0;
    pairedRounds(
        state,
        [&] {
            const qinghe::EntryValues values = entryAt(added++, 1000);
            return timed([&] { return qinghe::entry::addEntry(app, values, "", &view); });
        },
        [&] { return writeAndFlush(scratch); });
    static_cast<void>(app.tables.closeAll());
    home.restore();
}
BENCHMARK(BM_AddEntryAgainstAFlushedWrite)
    ->Arg(100000)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Writing `bytes` to a new file and one fdatasync: what a change of that many
// bytes costs at the least.
double writeAndFlush(const fs::path& file, const std::string& bytes) {
    fs::remove(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const double seconds = timed([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return ::fdatasync(fd) == 0;
    });
    ::close(fd);
    return seconds;
}

// Five phone photos of 4 MB as the voucher field stores them: bytes that look
// like JPEG files, incompressible as photos are.
std::string fivePhotos(std::uint32_t seed) {
    std::vector<std::string> photos;
    for (int i = 0; i < 5; ++i) {
        std::string photo(4u << 20, '\0');
        std::uint32_t x = seed * 7919u + static_cast<std::uint32_t>(i) + 1u;
        for (char& c : photo) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        photo[0] = '\xFF', photo[1] = '\xD8', photo[2] = '\xFF';
        photos.push_back(std::move(photo));
    }
    return qinghe::entry::joinVouchers(photos);
}

// An entry with five 4 MB photos added with its flush, against writing the
// same bytes to a file with one fdatasync. The photos cost their bytes.
void BM_AddEntryWithFivePhotosAgainstAFlushedWrite(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    AppState app = home.newState();
    KeepingView view;
    if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
        fail("opening");
    const fs::path scratch = home.root() / "scratch";
    int added = 0;
    pairedRounds(
        state,
        [&] {
            const qinghe::EntryValues values = entryAt(added, 1000);
            const std::string photos = fivePhotos(static_cast<std::uint32_t>(added++));
            return timed([&] { return qinghe::entry::addEntry(app, values, photos, &view); });
        },
        [&] { return writeAndFlush(scratch, fivePhotos(static_cast<std::uint32_t>(added))); });
    static_cast<void>(app.tables.closeAll());
    home.restore();
}
BENCHMARK(BM_AddEntryWithFivePhotosAgainstAFlushedWrite)
    ->Arg(100000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- the entry windows ----------------------------------------------------------------------

// Answers like NonInteractiveUser (questions with OK) and does what it is
// given in each window over a model of the core.
class WindowUser final : public qinghe::NonInteractiveUser {
  public:
    void runWindow(qinghe::WindowKind kind, qinghe::WindowModel& model) override {
        if (visit) visit(kind, model);
    }
    std::function<void(qinghe::WindowKind, qinghe::WindowModel&)> visit;
};

// One ledger opened for the entry windows, its table restored afterwards.
struct OpenHousehold {
    explicit OpenHousehold(int count)
        : home(household(count)), app(home.newState(user)), screens(view) {
        if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
            fail("opening");
    }
    ~OpenHousehold() {
        static_cast<void>(app.tables.closeAll());
        home.restore();
    }
    Household& home;
    WindowUser user;
    AppState app;
    KeepingView view;
    qinghe::entry::EntryScreens screens;
};

// "添加" in the window "添加一个项目", from reading the form to both lists and
// the totals told: on 100,000 entries against 1,000.
void BM_AddEntryScaling(benchmark::State& state) {
    OpenHousehold big(100000);
    OpenHousehold small(1000);
    int added = 0;
    auto add = [&](OpenHousehold& open) {
        const qinghe::EntryValues values = entryAt(added++, 1000);
        qinghe::entry::AddEntryForm form = qinghe::entry::newAddEntryForm(open.app);
        qinghe::entry::chooseDirection(open.app.settings, form, values.direction);
        form.item.text = values.item;
        form.member.text = values.member;
        form.amount = qinghe::numberToText(values.amount);
        form.note = values.note;
        qinghe::entry::VoucherStripModel vouchers;
        const int before = open.view.changes;
        return timed([&] {
            return qinghe::entry::addEntryFromForm(open.app, form, vouchers, open.screens) ==
                       qinghe::entry::AddEntryResult::Added &&
                   open.view.changes == before + 1;
        });
    };
    pairedRounds(
        state, [&] { return add(big); }, [&] { return add(small); });
}
BENCHMARK(BM_AddEntryScaling)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// "添加" with a new item name when the family keeps 100,000 item names: the
// name goes in front of its list and the lists are saved, against the same
// with 100 names. The goal is the time itself: under 0.1 s (ours_ms).
void BM_AddEntryWithManyItemNames(benchmark::State& state) {
    OpenHousehold open(1000);
    auto names = [](int count) {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i) list.push_back(gbk("项目") + std::to_string(i));
        return list;
    };
    const std::vector<std::string> many = names(100000), few = names(100);
    int added = 0;
    auto add = [&](const std::vector<std::string>& items) {
        open.app.settings.expenseItems = items;
        qinghe::entry::AddEntryForm form = qinghe::entry::newAddEntryForm(open.app);
        form.item.text = gbk("新的项目") + std::to_string(added++);
        form.member.text = Texts::get().members[0];
        form.amount = "12.5";
        qinghe::entry::VoucherStripModel vouchers;
        return timed([&] {
            return qinghe::entry::addEntryFromForm(open.app, form, vouchers, open.screens) ==
                       qinghe::entry::AddEntryResult::Added &&
                   open.app.settings.expenseItems.size() == items.size() + 1;
        });
    };
    pairedRounds(
        state, [&] { return add(many); }, [&] { return add(few); });
}
BENCHMARK(BM_AddEntryWithManyItemNames)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "保存" in the window "查看、修改项目内容" on the middle entry, the amount
// typed anew: opening the window, rewriting the record, one row of each list.
void BM_ChangeEntryScaling(benchmark::State& state) {
    OpenHousehold big(100000);
    OpenHousehold small(1000);
    int changes = 0;
    auto change = [&](OpenHousehold& open) {
        const std::size_t middle = open.app.currentLedger.rows->size() / 2;
        const std::string amount = std::to_string(100 + changes++) + ".25";
        open.user.visit = [&](qinghe::WindowKind, qinghe::WindowModel& model) {
            auto& window = dynamic_cast<qinghe::entry::EntryWindowModel&>(model);
            window.form().amount = amount;
            window.form().amountTyped = true;
            window.save();
        };
        return timed([&] {
            return qinghe::entry::openEntryWindow(
                       open.app, middle, qinghe::entry::EntryOpener::Modify, open.screens) ==
                   qinghe::entry::EntryWindowModel::Outcome::Saved;
        });
    };
    pairedRounds(
        state, [&] { return change(big); }, [&] { return change(small); });
}
BENCHMARK(BM_ChangeEntryScaling)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// "删除条目" on the middle of 100,000 entries (asked, the record removed and
// purged, the rows and both lists told) against the store's remove and purge
// of that record alone, each on the ledger as it was made.
void BM_DeleteEntryAgainstPurge(benchmark::State& state) {
    Household& home = household(100000);
    const std::size_t middle = 50000;
    pairedRounds(
        state,
        [&] {
            home.restore();
            AppState app = home.newState();
            KeepingView view;
            if (qinghe::ledger::openLedger(app, 1, view) !=
                qinghe::ledger::OpenLedgerResult::Opened)
                return -1.0;
            bool complete = true;
            const double seconds = timed(
                [&] {
                    return qinghe::entry::deleteSelectedEntry(app, middle, view) &&
                           app.currentLedger.rows->size() == 99999;
                },
                &complete);
            return complete ? seconds : -1.0;
        },
        [&] {
            home.restore();
            AppState app = home.newState();
            if (!app.tables.open(home.table(), "", qinghe::tables::kStorePassword)) return -1.0;
            // A purge with nothing marked looks for marks once: from then on
            // the store knows them, as it does after the ledger's opening walk.
            if (!app.tables.purge()) return -1.0;
            bool complete = true;
            const double seconds = timed(
                [&] {
                    return app.tables.goTo(static_cast<std::int32_t>(middle + 1)) &&
                           app.tables.remove() && app.tables.purge() &&
                           app.tables.recordCount() == 99999;
                },
                &complete);
            return complete ? seconds : -1.0;
        });
    home.restore();
}
BENCHMARK(BM_DeleteEntryAgainstPurge)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Opening "添加一个项目" and "查看、修改项目内容" (the middle entry, closed
// again at once) reads the settings and that one record, never the table: on
// 100,000 entries against 1,000, and its time against one frame (16.7 ms).
void BM_OpenEntryWindows(benchmark::State& state) {
    OpenHousehold big(100000);
    OpenHousehold small(1000);
    auto open = [](OpenHousehold& household) {
        household.user.visit = {};
        const std::size_t middle = household.app.currentLedger.rows->size() / 2;
        return timed([&] {
            const qinghe::entry::AddEntryForm form = qinghe::entry::newAddEntryForm(household.app);
            benchmark::DoNotOptimize(form);
            return qinghe::entry::openEntryWindow(
                       household.app, middle, qinghe::entry::EntryOpener::EntryList,
                       household.screens) == qinghe::entry::EntryWindowModel::Outcome::None;
        });
    };
    pairedRounds(
        state, [&] { return open(big); }, [&] { return open(small); });
}
BENCHMARK(BM_OpenEntryWindows)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- memory ---------------------------------------------------------------------------------

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// What the open ledger holds in memory: its rows against the bytes of their
// texts plus 40 bytes an entry (the goal: at most that), and what opening it
// adds to the process.
void BM_OpenLedgerMemory(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const long before = residentKiB();
        AppState app = home.newState();
        KeepingView view;
        if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
            fail("opening");
        const long after = residentKiB();
        const qinghe::LedgerRows& rows = *app.currentLedger.rows;
        double texts = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            texts += double(rows.item(i).size() + rows.member(i).size() + rows.note(i).size());
        const double budget = 2 * texts + 40.0 * double(rows.size());
        state.counters["rows_mib"] = double(rows.bytes()) / (1 << 20);
        state.counters["ratio"] = double(rows.bytes()) / budget;
        state.counters["ratio_min"] = state.counters["ratio"];
        state.counters["ratio_max"] = state.counters["ratio"];
        state.counters["rss_growth_mib"] = double(after - before) / 1024;
    }
}
BENCHMARK(BM_OpenLedgerMemory)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- query, statistics, export ------------------------------------------------------

// The open ledger of a household, as the 查账 and 数据统计 pages see it.
struct ReadingHousehold {
    explicit ReadingHousehold(Household& home) : app(home.newState()) {
        if (qinghe::ledger::openLedger(app, 1, view) != qinghe::ledger::OpenLedgerResult::Opened)
            fail("opening");
    }
    const qinghe::LedgerRows& rows() const { return *app.currentLedger.rows; }

    AppState app;
    KeepingView view;
};

// The number of rows a query gives, stepping through all of them.
std::int64_t countRows(sqlite3* db, const char* sql) {
    return scan(db, sql);
}

void BM_QueryNoteAgainstSqlite(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    ReadingHousehold open(home);
    Sqlite db(home.sqlite());
    static const char kLikeSql[] =
        "SELECT rowid, date, direction, item, printf('%.2f', amount / 100.0), member, note, "
        "voucher FROM entries WHERE note LIKE '%辅导%'";
    const std::int64_t expected = countRows(db.db(), kLikeSql);  // the page cache warm
    qinghe::report::QueryConditions conditions;
    conditions.note = gbk("辅导");
    std::size_t listed = 0;
    pairedRounds(
        state,
        [&] {
            return timed([&] {
                const auto result =
                    qinghe::report::runQuery(open.app.currentLedger.rows, conditions);
                // The list reads the rows it draws: one screen of them.
                for (std::size_t i = 0; i < 30 && i < result.matches.size(); ++i) {
                    for (int column = 0; column < qinghe::entry::kEntryColumnCount; ++column)
                        benchmark::DoNotOptimize(
                            qinghe::entry::entryCellText(*result.rows, result.matches[i], column));
                }
                benchmark::DoNotOptimize(result.totalLabel.data());
                listed = result.matches.size();
                return std::int64_t(listed) == expected;
            });
        },
        [&] { return timed([&] { return countRows(db.db(), kLikeSql) == expected; }); });
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_QueryNoteAgainstSqlite)
    ->Apply(sizes)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Totals per day and direction, as 数据统计 by day with 全部 lists them.
constexpr char kGroupByDaySql[] =
    "SELECT date, direction, SUM(amount), MIN(rowid) FROM entries GROUP BY date, direction";

void BM_StatisticsByDayAgainstSqlite(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    ReadingHousehold open(home);
    Sqlite db(home.sqlite());
    const std::int64_t groups = countRows(db.db(), kGroupByDaySql);  // the page cache warm
    pairedRounds(
        state,
        [&] {
            return timed([&] {
                const auto statistics = qinghe::report::runStatistics(
                    open.rows(), qinghe::report::kDayUnit, qinghe::report::kBothKind);
                return std::int64_t(statistics.rows.size()) == groups;
            });
        },
        [&] { return timed([&] { return countRows(db.db(), kGroupByDaySql) == groups; }); });
    state.counters["periods"] = static_cast<double>(groups);
}
BENCHMARK(BM_StatisticsByDayAgainstSqlite)
    ->Apply(sizes)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The day pass as the list was first built: each entry looked for among the
// elements made so far, so the time grows with entries times days.
std::size_t searchedDays(const qinghe::LedgerRows& rows) {
    struct Element {
        double day;
        bool income;
        double amount;
    };
    std::vector<Element> elements;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double day = std::trunc(rows.date(row));
        const bool income = rows.income(row);
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const Element& e) {
            return e.day == day && e.income == income;
        });
        if (found != elements.end()) {
            found->amount += rows.amount(row);
        } else {
            elements.push_back({day, income, rows.amount(row)});
        }
    }
    return elements.size();
}

// The same entries by day over 3,650 days against over 1,000 (the list holds
// 3.65 times the rows). The search through the elements made so far takes
// about 3.65 times as long (measured once for each, as search_ratio); one
// hashed pass grows only by the rows it lists.
void BM_StatisticsDaysGrowth(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto spread = [count](int days) {
        qinghe::LedgerRows rows;
        rows.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            qinghe::EntryValues values = entryAt(i, count);
            values.date = std::floor(40000.0 + static_cast<double>(i) * days / count);
            rows.append(values);
        }
        return rows;
    };
    const qinghe::LedgerRows tenYears = spread(3650), thousandDays = spread(1000);
    auto byDay = [](const qinghe::LedgerRows& rows, std::size_t periods) {
        return timed([&] {
            const auto statistics = qinghe::report::runStatistics(rows, qinghe::report::kDayUnit,
                                                                  qinghe::report::kSummaryKind);
            return statistics.rows.size() == periods;
        });
    };
    pairedRounds(
        state, [&] { return byDay(tenYears, 3650); }, [&] { return byDay(thousandDays, 1000); });
    const double searchTen = timed([&] { return searchedDays(tenYears) == 7300; });
    const double searchThousand = timed([&] { return searchedDays(thousandDays) == 2000; });
    state.counters["search_ms_3650"] = searchTen * 1000;
    state.counters["search_ms_1000"] = searchThousand * 1000;
    state.counters["search_ratio"] = searchTen / searchThousand;
}
BENCHMARK(BM_StatisticsDaysGrowth)
    ->Arg(100000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every field of every row touched, as any export must.
std::int64_t walkRows(const qinghe::LedgerRows& rows) {
    std::int64_t touched = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        benchmark::DoNotOptimize(rows.date(row));
        benchmark::DoNotOptimize(rows.direction(row));
        benchmark::DoNotOptimize(rows.amount(row));
        benchmark::DoNotOptimize(rows.hasVoucher(row));
        touched +=
            std::int64_t(rows.item(row).size() + rows.member(row).size() + rows.note(row).size());
    }
    return touched;
}

void BM_ExportCsv(benchmark::State& state) {
    Household& home = household(static_cast<int>(state.range(0)));
    ReadingHousehold open(home);
    const fs::path ours = home.root() / "ours.csv", theirs = home.root() / "theirs.csv";
    // The same bytes, made once (and the conversion table with them).
    const std::string bytes = qinghe::report::entriesCsv(open.rows(), nullptr);
    pairedRounds(
        state,
        [&] {
            return timed(
                [&] { return qinghe::report::writeEntriesCsv(ours, open.rows(), nullptr); });
        },
        [&] {
            return timed([&] {
                benchmark::DoNotOptimize(walkRows(open.rows()));
                return qinghe::report::writeExportFile(theirs, bytes);
            });
        });
    state.counters["csv_mib"] = static_cast<double>(bytes.size()) / (1 << 20);
    // The text alone, without writing it.
    state.counters["format_ms"] =
        1000 * timed([&] { return !qinghe::report::entriesCsv(open.rows(), nullptr).empty(); });
    fs::remove(ours);
    fs::remove(theirs);
}
BENCHMARK(BM_ExportCsv)
    ->Arg(100000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
