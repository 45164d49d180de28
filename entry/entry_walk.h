#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "entry/entry_values.h"

namespace qinghe {
struct AppState;
}

namespace qinghe::store {
class RecordReader;
struct FieldInfo;
}  // namespace qinghe::store

namespace qinghe::entry {

// One entry as a walk of its table reads it (walkLedgerEntries): each field
// is deciphered when it is asked for, and reads as loadLedgerRows reads it. A
// record that cannot be read reads as an empty entry.
class EntryRecord {
  public:
    double date();
    Direction direction();
    bool income() { return direction() == Direction::Income; }
    double amount();
    std::string_view item();
    std::string_view member();
    std::string_view note();
    bool hasVoucher();
    EntryValues values();

  private:
    friend bool walkLedgerEntries(AppState&, const std::filesystem::path&,
                                  const std::function<void(std::size_t row, EntryRecord& entry)>&);
    struct Fields {
        const store::FieldInfo *date, *direction, *item, *amount, *member, *note, *voucher;
    };
    std::string_view text(const store::FieldInfo& field);

    store::RecordReader* record_ = nullptr;  // null: unreadable
    const Fields* fields_ = nullptr;
};

// Walks every entry of the table at `table` in record order (opened as
// loadLedgerRows opens it), deciphering of each only the fields `visit` asks
// for and keeping nothing: for a reading command that filters or sums the
// entries without their list. False when the table cannot be opened or lacks
// the entry fields.
bool walkLedgerEntries(AppState& state, const std::filesystem::path& table,
                       const std::function<void(std::size_t row, EntryRecord& entry)>& visit);

}  // namespace qinghe::entry
