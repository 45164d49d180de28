#include "bench/household.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "common/gbk.h"
#include "common/ole_date.h"
#include "ledger/ledger_lifecycle.h"
#include "ledger/registry.h"
#include "store/key_streams.h"
#include "store/table_format.h"
#include "store/table_store.h"
#include "tables/schemas.h"

namespace qinghe::bench {

namespace fs = std::filesystem;
namespace field = tables::field;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "ledger benchmark setup failed: %s\n", what.c_str());
    std::exit(1);
}

std::string gbk(const char* utf8) {
    auto text = utf8ToGbk(utf8);
    if (!text) fail(std::string("not GBK: ") + utf8);
    return *text;
}

bool millionWanted() {
    const char* value = std::getenv("QINGHE_BENCH_MILLION");
    return !value || std::string(value) != "0";
}

const Texts& Texts::get() {
    static const Texts texts;
    return texts;
}

// Nine notes, three of them empty; the others of 2 to 19 characters.
Texts::Texts() {
    for (const char* item : {"工资", "年终奖", "理财收益"}) incomeItems.push_back(gbk(item));
    for (const char* item :
         {"餐饮", "交通出行", "日用品", "房租", "水电燃气", "医疗", "子女教育", "娱乐", "人情往来"})
        expenseItems.push_back(gbk(item));
    for (const char* member : {"爸爸", "妈妈", "孩子", "全家", "爷爷奶奶", "外婆"})
        members.push_back(gbk(member));
    for (const char* note :
         {"", "超市", "地铁月票充值", "", "和朋友聚餐人均一百元", "孩子课外辅导班秋季学费", "",
          "缴纳第二季度房租及物业管理费收据在抽屉", "看病挂号费"}) {
        notes.push_back(gbk(note));
    }
}

EntryValues entryAt(int i, int count) {
    const Texts& texts = Texts::get();
    const bool income = i % 8 == 0;
    const auto& items = income ? texts.incomeItems : texts.expenseItems;
    EntryValues values;
    values.date = std::floor(40000.0 + static_cast<double>(i) * 3652.0 / count);
    values.direction = income ? Direction::Income : Direction::Expense;
    values.item = items[static_cast<std::size_t>(i) % items.size()];
    values.amount = static_cast<double>(1 + (std::int64_t{i} * 7919) % 500000) / 100.0;
    values.member = texts.members[static_cast<std::size_t>(i) % texts.members.size()];
    values.note = texts.notes[static_cast<std::size_t>(i) % texts.notes.size()];
    values.hasVoucher = i % 10 == 0;
    return values;
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100000);
    if (millionWanted()) benchmark->Arg(1000000);
}

Sqlite::Sqlite(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail(sqlite3_errmsg(db_));
}

Sqlite::~Sqlite() {
    sqlite3_close(db_);
}

void Sqlite::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(std::string(sql) + ": " + sqlite3_errmsg(db_));
}

std::int64_t scan(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) fail(sql);
    std::int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            } else {
                benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

namespace {

// A file changed an hour ago: the ledger list may keep its figures.
void age(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

}  // namespace

Household::Household(int count, bool withLedger) : folder_("qinghe-ledger-bench-"), count_(count) {
    if (!folder_.made()) fail("temporary folder");
    AppState state = newState();
    if (!ledger::createRegistry(state)) fail("registry");
    if (!withLedger) return;
    if (ledger::createLedger(state, gbk("家庭账本"), "") != ledger::CreateLedgerResult::Created)
        fail("ledger");
    static_cast<void>(state.tables.closeAll());
    table_ = folder_.path() / "data" / "家庭账本.edb";
    writeEntries();
    // The sums beside the table as the program keeps them: agreeing with it,
    // so that a backup takes it.
    {
        store::TableStore tables(files_, clock_);
        if (!tables.openForWriting(table_, "", tables::kStorePassword) ||
            !tables.currentFile()->resetSums())
            fail("sums");
        static_cast<void>(tables.closeAll());
    }
    writeSqlite();
    pristine_ = folder_.path() / "pristine.edb";
    fs::copy_file(table_, pristine_);
    age(table_);
    // QINGHE_BENCH_KEEP=DIR keeps a copy of the household, to try the
    // program or the tool on it.
    if (const char* keep = std::getenv("QINGHE_BENCH_KEEP")) {
        const fs::path copy = fs::path(keep) / std::to_string(count);
        fs::remove_all(copy);
        fs::copy(folder_.path(), copy, fs::copy_options::recursive);
    }
}

AppState Household::newState() {
    users_.push_back(std::make_unique<NonInteractiveUser>());
    return AppState(RunDirectory(folder_.path()), files_, clock_, *users_.back());
}

AppState Household::newState(UserInteraction& user) {
    return AppState(RunDirectory(folder_.path()), files_, clock_, user);
}

void Household::restore() {
    fs::copy_file(pristine_, table_, fs::copy_options::overwrite_existing);
    age(table_);
}

void Household::writeEntries() {
    std::ifstream in(table_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    store::KeyStreams keys(tables::kStorePassword, 0);
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    keys.apply(0, b, bytes.size());
    // Where the fields lie, from the table as the store made it.
    NonInteractiveUser user;
    store::TableStore tables(files_, clock_);
    if (!tables.open(table_, "", tables::kStorePassword)) fail("reading the layout");
    const store::TableFile& file = *tables.currentFile();
    const std::size_t size = static_cast<std::size_t>(file.header().recordSize);
    const std::size_t head = static_cast<std::size_t>(file.recordsOffset());
    auto offset = [&](std::string_view name) {
        return static_cast<std::size_t>(file.fields()[file.fieldIndex(name)].offset);
    };
    const std::size_t date = offset(field::kDate), direction = offset(field::kDirection),
                      item = offset(field::kItem), amount = offset(field::kAmount),
                      member = offset(field::kMember), note = offset(field::kNote),
                      voucher = offset(field::kHasVoucher);
    bytes.resize(head);
    bytes.resize(head + size * static_cast<std::size_t>(count_), '\0');
    b = reinterpret_cast<std::uint8_t*>(bytes.data());
    store::storeI32(b + store::kRecordCountOffset, count_);
    store::storeI32(b + store::kNextSequenceOffset, count_ + 1);
    for (int i = 0; i < count_; ++i) {
        std::uint8_t* r = b + head + size * static_cast<std::size_t>(i);
        const EntryValues values = entryAt(i, count_);
        store::storeI32(r, i + 1);
        store::storeF64(r + date, values.date);
        store::storeI32(r + direction, storedDirection(values.direction));
        std::memcpy(r + item, values.item.data(), values.item.size());
        store::storeF64(r + amount, values.amount);
        std::memcpy(r + member, values.member.data(), values.member.size());
        std::memcpy(r + note, values.note.data(), values.note.size());
        r[voucher] = values.hasVoucher ? 1 : 0;
    }
    static_cast<void>(tables.closeAll());
    keys.apply(0, b, bytes.size());
    std::ofstream(table_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void Household::writeSqlite() {
    Sqlite db(sqlite());
    db.exec("PRAGMA journal_mode=WAL");
    db.exec(
        "CREATE TABLE entries(date TEXT, direction TEXT, item TEXT, amount INTEGER, "
        "member TEXT, note TEXT, voucher INTEGER)");
    db.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db.db(), "INSERT INTO entries VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    const std::string income = gbkToUtf8Lossy(gbk("收入")), expense = gbkToUtf8Lossy(gbk("支出"));
    for (int i = 0; i < count_; ++i) {
        const EntryValues values = entryAt(i, count_);
        // The texts as UTF-8, as a database would keep them.
        const std::string date = dateToText(values.date);
        const std::string itemText = gbkToUtf8Lossy(values.item);
        const std::string memberText = gbkToUtf8Lossy(values.member);
        const std::string noteText = gbkToUtf8Lossy(values.note);
        const std::string& direction = values.direction == Direction::Income ? income : expense;
        sqlite3_bind_text(insert, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, direction.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, itemText.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, std::llround(values.amount * 100));
        sqlite3_bind_text(insert, 5, memberText.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, noteText.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, values.hasVoucher ? 1 : 0);
        if (sqlite3_step(insert) != SQLITE_DONE) fail("sqlite insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.exec("COMMIT");
}

Household& household(int count) {
    static std::map<int, std::unique_ptr<Household>> made;
    auto& slot = made[count];
    if (!slot) {
        std::fprintf(stderr, "preparing a household of %d entries\n", count);
        slot = std::make_unique<Household>(count);
    }
    return *slot;
}

}  // namespace qinghe::bench
