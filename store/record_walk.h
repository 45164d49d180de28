#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/file_layer.h"
#include "store/key_stream_cache.h"
#include "store/page_cipher.h"

namespace qinghe::store {

class TableFile;

// One record of a walk that deciphers only what is asked of it
// (walkRecords): a query that filters on a date and a short note need not
// decipher the rest of each record.
class RecordReader {
  public:
    // The plain bytes [offset, offset + length) of the record, valid until the
    // next call on this reader.
    const std::uint8_t* bytes(std::size_t offset, std::size_t length);
    // A text field of `width` bytes at `offset`: its bytes up to the first NUL,
    // deciphered a little at a time, so that a short text in a wide field
    // costs only its length. Valid until the next call on this reader.
    std::string_view text(std::size_t offset, std::size_t width);

  private:
    friend void walkRecords(FileSystem&, TableFile&,
                            const std::function<void(std::int32_t, RecordReader*)>&);
    RecordReader(std::size_t recordSize, const PageCipher* cipher,
                 std::shared_ptr<KeyStreamCache> streams);
    void decipher(std::size_t offset, std::size_t length);
    const std::uint8_t* streamOf(std::uint32_t page);

    const std::uint8_t* raw_ = nullptr;  // the record as stored (plain: null cipher)
    std::uint64_t at_ = 0;               // its file offset
    std::vector<std::uint8_t> plain_;
    const PageCipher* cipher_;
    std::shared_ptr<KeyStreamCache> streams_;
    // The key streams of the last two pages used: a record lies on at most
    // two, and a walk goes through them in order.
    std::array<const std::uint8_t*, 2> stream_{};
    std::array<std::uint32_t, 2> streamPage_{UINT32_MAX, UINT32_MAX};
    std::array<std::vector<std::uint8_t>, 2> made_;  // streams made here
};

// Visits every record of `table` in order with a reader that deciphers only
// the bytes asked of it, keeping nothing: for a reading command that needs a
// few fields of each record. A table opened read-only that found nothing to
// set right is read from its data file a window of records at a time (the
// key streams from the files of the published password, when it is
// enciphered with that); any other table is read through its own chunks. A
// record that cannot be read is visited with a null reader.
void walkRecords(FileSystem& files, TableFile& table,
                 const std::function<void(std::int32_t index, RecordReader* record)>& visit);

}  // namespace qinghe::store
