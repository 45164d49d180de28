#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "store/store_texts.h"
#include "store/table_check.h"
#include "store/table_store.h"
#include "tables/schemas.h"
#include "tests/support/memory_file_system.h"

namespace qinghe::store {
namespace {

namespace field = tables::field;
using tables::entryFields;
using tables::kStorePassword;
using testing::MemoryFileSystem;

// An enciphered entry table of six entries with vouchers, as the program
// keeps them.
class TableSumsTest : public ::testing::Test {
  protected:
    void SetUp() override { fill(disk_, path_, 'a'); }

    void fill(MemoryFileSystem& disk, const std::filesystem::path& path, char voucher) {
        TableStore store(disk, clock_);
        ASSERT_TRUE(store.createTable(path, entryFields(), kStorePassword));
        ASSERT_TRUE(store.open(path, "", kStorePassword));
        for (int i = 1; i <= 6; ++i) {
            ASSERT_TRUE(store.append() && store.write(field::kAmount, i * 10.5) &&
                        store.write(field::kNote, "note " + std::to_string(i)) &&
                        store.write(field::kVouchers,
                                    Bytes{std::string(300 + 400 * i, char(voucher + i))}));
        }
        ASSERT_TRUE(store.closeAll());
    }

    TableCheck check(const std::string& password = kStorePassword) {
        return checkTable(disk_, path_, password);
    }

    // Where a field of a record lies in the data file.
    std::uint64_t fieldOffset(int record, std::string_view name) {
        TableStore store(disk_, clock_);
        EXPECT_TRUE(store.open(path_, "", kStorePassword, Access::ReadOnly));
        TableFile* file = store.currentFile();
        const FieldInfo& info = file->fields()[file->fieldIndex(name)];
        return file->recordsOffset() +
               static_cast<std::uint64_t>(record) * file->header().recordSize + info.offset;
    }

    void flipByte(const std::filesystem::path& path, std::uint64_t offset) {
        auto file = disk_.open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        std::uint8_t byte = 0;
        ASSERT_TRUE(file->readAt(offset, &byte, 1));
        byte ^= 0x10;
        ASSERT_TRUE(file->writeAt(offset, &byte, 1));
    }

    void replaceFile(const std::filesystem::path& path, const std::string& bytes) {
        auto file = disk_.open(path, OpenMode::Create);
        ASSERT_TRUE(file && file->writeAt(0, bytes.data(), bytes.size()));
    }

    const std::filesystem::path path_ = "/sums/entries.edb";
    const std::filesystem::path companion_ = "/sums/entries.EDT";
    MemoryFileSystem disk_;
    FixedClock clock_{42136.0};
};

TEST_F(TableSumsTest, EveryKindOfChangeKeepsTheSumsAgreeingWithTheTable) {
    struct Case {
        const char* name;
        std::function<bool(TableStore&)> change;
        std::string password = kStorePassword;
    };
    const std::vector<Case> cases = {
        {"an entry added with a voucher",
         [](TableStore& s) {
             return s.append() && s.write(field::kAmount, 99.5) &&
                    s.write(field::kVouchers, Bytes{std::string(2600, 'v')});
         }},
        {"an amount changed",
         [](TableStore& s) { return s.goTo(3) && s.write(field::kAmount, -7.25); }},
        {"a voucher replaced by a larger one",
         [](TableStore& s) {
             return s.goTo(2) && s.write(field::kVouchers, Bytes{std::string(5000, 'z')});
         }},
        // Freed blocks at the end are cut from the companion file.
        {"the last voucher emptied",
         [](TableStore& s) { return s.goTo(6) && s.write(field::kVouchers, Bytes{}); }},
        {"the first entry purged",
         [](TableStore& s) { return s.goTo(1) && s.remove() && s.purge(); }},
        {"two entries purged",
         [](TableStore& s) {
             return s.goTo(2) && s.remove() && s.goTo(5) && s.remove() && s.purge();
         }},
        // Held changes in the purged part are not committed before it.
        {"an entry added, one changed and one purged in one change",
         [](TableStore& s) {
             return s.append() && s.write(field::kAmount, 4.0) && s.goTo(5) &&
                    s.write(field::kNote, std::string("held")) && s.goTo(3) && s.remove() &&
                    s.purge();
         }},
        {"purged on a plain table",
         [](TableStore& s) {
             return s.setPassword("") && s.goTo(4) && s.write(field::kAmount, 2.0) && s.goTo(2) &&
                    s.remove() && s.purge();
         },
         ""},
        {"emptied", [](TableStore& s) { return s.zap(); }},
        {"emptied and refilled",
         [](TableStore& s) {
             return s.zap() && s.append() &&
                    s.write(field::kVouchers, Bytes{std::string(900, 'r')});
         }},
        {"a new password", [](TableStore& s) { return s.setPassword("another"); }, "another"},
        {"made plain", [](TableStore& s) { return s.setPassword(""); }, ""},
        // Across the cache's chunks and the cipher's pages, with a checkpoint
        // between changes.
        {"three hundred entries and a checkpoint",
         [](TableStore& s) {
             for (int i = 0; i < 300; ++i) {
                 if (!s.append() || !s.write(field::kAmount, i * 0.5) || !s.commit()) return false;
             }
             return s.checkpoint() && s.goTo(150) && s.write(field::kNote, std::string("mid"));
         }},
    };
    const MemoryFileSystem start(disk_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_ = start;
        TableStore store(disk_, clock_);
        ASSERT_TRUE(store.open(path_, "", kStorePassword));
        ASSERT_TRUE(c.change(store) && store.commit());
        // Still open: the changes are in the log, the sums with them.
        TableCheck open = check(c.password);
        EXPECT_TRUE(open.problems.empty()) << open.problems.front();
        EXPECT_EQ(open.sums, TableCheck::Sums::Agree);
        ASSERT_TRUE(store.closeAll());
        TableCheck closed = check(c.password);
        EXPECT_TRUE(closed.problems.empty()) << closed.problems.front();
        EXPECT_EQ(closed.sums, TableCheck::Sums::Agree);
    }
}

TEST_F(TableSumsTest, ChangesMadeOutsideTheProgramAreFound) {
    MemoryFileSystem other;
    fill(other, "/other/entries.edb", 'k');
    const std::string otherCompanion = *other.contents("/other/entries.EDT");
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"one bit of an amount", [&] { flipByte(path_, fieldOffset(3, field::kAmount) + 5); },
         texts::kRecordsDiffer},
        {"one bit of a note", [&] { flipByte(path_, fieldOffset(0, field::kNote) + 1); },
         texts::kRecordsDiffer},
        {"one bit of a voucher", [&] { flipByte(companion_, 3 * 512 + 100); },
         texts::kCompanionDiffers},
        {"the companion file of another ledger", [&] { replaceFile(companion_, otherCompanion); },
         texts::kCompanionDiffers},
    };
    const MemoryFileSystem start(disk_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_ = start;
        c.damage();
        const TableCheck found = check();
        EXPECT_TRUE(found.readable);
        EXPECT_EQ(found.sums, TableCheck::Sums::Differ);
        EXPECT_EQ(found.problems, std::vector<std::string>{c.problem});
        // Without its sums the format alone cannot tell.
        ASSERT_TRUE(disk_.remove(sumsPath(path_)));
        EXPECT_TRUE(check().problems.empty());
    }
}

TEST_F(TableSumsTest, ATableWithoutSumsIsNotVerifiedUntilItIsOpenedForWriting) {
    ASSERT_TRUE(disk_.remove(sumsPath(path_)));
    TableCheck old = check();
    EXPECT_TRUE(old.problems.empty());
    EXPECT_EQ(old.sums, TableCheck::Sums::Absent);
    EXPECT_NE(std::ranges::find(old.notes, texts::kSumsAbsent), old.notes.end());
    {
        // Reading writes nothing, the sums neither.
        TableStore store(disk_, clock_);
        ASSERT_TRUE(store.open(path_, "", kStorePassword, Access::ReadOnly));
        EXPECT_TRUE(store.currentFile()->findings().empty());
    }
    EXPECT_FALSE(disk_.exists(sumsPath(path_)));
    {
        TableStore store(disk_, clock_);
        ASSERT_TRUE(store.open(path_, "", kStorePassword));
        // Nothing was wrong: nothing is told.
        EXPECT_TRUE(store.currentFile()->findings().empty());
        ASSERT_TRUE(store.closeAll());
    }
    EXPECT_EQ(check().sums, TableCheck::Sums::Agree);
    flipByte(path_, fieldOffset(1, field::kAmount));
    EXPECT_EQ(check().sums, TableCheck::Sums::Differ);
}

TEST_F(TableSumsTest, DamagedOrMismatchedSumsAreMadeAnewOnlyWhenAsked) {
    // Damaged: told by check, made anew (and told) by the next open to write.
    replaceFile(sumsPath(path_), std::string(kSumsFileSize, 'x'));
    EXPECT_EQ(check().problems, std::vector<std::string>{texts::kSumsDamaged});
    {
        TableStore store(disk_, clock_);
        ASSERT_TRUE(store.open(path_, "", kStorePassword));
        EXPECT_EQ(store.currentFile()->findings(),
                  std::vector<std::string>{texts::kSumsDamagedRemade});
        ASSERT_TRUE(store.closeAll());
    }
    EXPECT_EQ(check().sums, TableCheck::Sums::Agree);

    // Differing: an open keeps the sums (the data may be what is wrong), and
    // a change keeps them differing; making them anew takes the data as right.
    flipByte(path_, fieldOffset(2, field::kAmount));
    TableStore store(disk_, clock_);
    ASSERT_TRUE(store.open(path_, "", kStorePassword));
    ASSERT_TRUE(store.goTo(1) && store.write(field::kAmount, 1.0) && store.commit());
    EXPECT_EQ(check().sums, TableCheck::Sums::Differ);
    ASSERT_TRUE(store.currentFile()->resetSums());
    EXPECT_EQ(check().sums, TableCheck::Sums::Agree);
}

TEST_F(TableSumsTest, ATableBuiltAgainUnderItsNameGetsItsOwnSums) {
    TableStore store(disk_, clock_);
    ASSERT_TRUE(store.createTable(path_, entryFields(), kStorePassword, [](TableStore& s) {
        return s.append() && s.write(field::kAmount, 3.5);
    }));
    EXPECT_FALSE(disk_.exists(sumsPath(path_.string() + ".new")));
    const TableCheck built = check();
    EXPECT_TRUE(built.problems.empty()) << built.problems.front();
    EXPECT_EQ(built.sums, TableCheck::Sums::Agree);
}

}  // namespace
}  // namespace qinghe::store
