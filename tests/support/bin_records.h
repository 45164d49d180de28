#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "store/file_layer.h"
#include "store/table_store.h"
#include "tables/schemas.h"

namespace qinghe::testing {

// A record of a recycle bin as its table holds it, read field by field by
// name, without the program's own reading of the bin.
struct BinRecord {
    std::int32_t sequence = 0;
    double date = 0;
    std::string item;
    double amount = 0;
    std::string vouchers;
    double deletedAt = 0;
    std::int32_t state = 0;  // 0 once a move is done
    friend bool operator==(const BinRecord&, const BinRecord&) = default;
};

// Every record of the bin table at `path`, opened only to read; nothing when
// it cannot be opened.
inline std::optional<std::vector<BinRecord>> readBinTable(store::FileSystem& files,
                                                          const std::filesystem::path& path) {
    namespace field = tables::field;
    FixedClock clock{42136.5};
    store::TableStore store(files, clock);
    store.setReadOnly(true);
    if (!store.open(path, "", tables::kStorePassword, store::Access::ReadOnly)) return std::nullopt;
    std::vector<BinRecord> records;
    store.first();
    for (int i = 0, n = store.recordCount(); i < n; ++i, store.skip()) {
        records.push_back(
            {store.currentSequence(), store::toDate(*store.read(field::kDate)),
             store::toText(*store.read(field::kItem)), store::toDouble(*store.read(field::kAmount)),
             store::toBytes(*store.read(field::kVouchers)),
             store::toDate(*store.read(field::kDeletedAt)),
             static_cast<std::int32_t>(store::toInteger(*store.read(field::kBinState)))});
    }
    return records;
}

}  // namespace qinghe::testing
