#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/non_interactive_user.h"
#include "common/temporary_folder.h"
#include "entry/entry_values.h"
#include "session/app_state.h"
#include "store/file_layer.h"

// A household as a family keeps it, on disk as the program writes it, and the
// same rows in an SQLite database beside it: the yardstick of the ledger
// benchmarks, in process and as commands.

namespace qinghe::bench {

[[noreturn]] void fail(const std::string& what);
// UTF-8 text of the source in GBK, as the program stores it.
std::string gbk(const char* utf8);
// QINGHE_BENCH_MILLION=0 leaves out the ledgers of a million entries.
bool millionWanted();
// 100,000 entries, and a million unless left out.
void sizes(benchmark::internal::Benchmark* benchmark);

// Texts as a household types them, in GBK: item and member names of two to
// four characters, notes of up to twenty, a third of them empty.
struct Texts {
    std::vector<std::string> incomeItems, expenseItems, members, notes;

    static const Texts& get();

  private:
    Texts();
};

// Entry i of `count`: dates spread over ten years, an income now and then,
// amounts with cents, a voucher flag for every tenth.
EntryValues entryAt(int i, int count);

class Sqlite {
  public:
    explicit Sqlite(const std::filesystem::path& path);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    sqlite3* db() { return db_; }
    void exec(const char* sql);

  private:
    sqlite3* db_ = nullptr;
};

// The database keeps what a program built on it would: dates as YYYY-MM-DD,
// the direction as its word, amounts as whole cents. Its rows read as the
// program shows them: the amount with its two decimals.
inline constexpr char kScanSql[] =
    "SELECT rowid, date, direction, item, printf('%.2f', amount / 100.0), member, note, voucher "
    "FROM entries";

// Steps through every row of a query, reading every column as the list does.
std::int64_t scan(sqlite3* db, const char* sql);

// A run directory made as the program makes it, with one ledger of `count`
// entries (its file written straight, so that a million entries take seconds)
// and the same rows in an SQLite database beside it (WAL).
class Household {
  public:
    explicit Household(int count, bool withLedger = true);

    const std::filesystem::path& root() const { return folder_.path(); }
    const std::filesystem::path& table() const { return table_; }
    std::filesystem::path sqlite() const { return folder_.path() / "entries.sqlite"; }
    int count() const { return count_; }

    AppState newState();
    // With answers of the caller's own (windows run by a benchmark).
    AppState newState(UserInteraction& user);

    // The ledger's table as it was made (after a deletion changed it).
    void restore();

  private:
    void writeEntries();
    void writeSqlite();

    TemporaryFolder folder_;
    int count_;
    store::PosixFileSystem files_;
    FixedClock clock_{46360.5};  // 2026-12-10
    std::vector<std::unique_ptr<NonInteractiveUser>> users_;
    std::filesystem::path table_;
    std::filesystem::path pristine_;
};

// One household of each size, made at the first use.
Household& household(int count);

}  // namespace qinghe::bench
