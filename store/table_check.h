#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_layer.h"

namespace qinghe::store {

struct TableCheck {
    // False when the data file cannot be read at all (missing, not a table,
    // wrong password); then `problems` says why.
    bool readable = true;
    std::vector<std::string> problems;
    // What is not wrong but worth knowing: an interrupted change waiting to be
    // finished, bytes of an unfinished append.
    std::vector<std::string> notes;
    // The sums kept beside the table against the table as it reads: absent
    // (a table an older program wrote: not verified), damaged, agreeing, or
    // differing (`problems` says whether in the records or the companion
    // file: changed outside the program, or damaged).
    enum class Sums { Absent, Damaged, Agree, Differ };
    Sums sums = Sums::Absent;
};

// Verifies a table's files without changing them (as they will be once an
// interrupted change is finished): header values, record count
// against the file length, record size against the descriptors, field offsets,
// the companion header, every chain (acyclic, inside the file), the free chain
// against the free count, no block in two chains, and the records and the
// companion file against the sums kept beside them. Texts are GBK.
TableCheck checkTable(FileSystem& files, const std::filesystem::path& dataFile,
                      std::string_view password);

// The sums kept beside a table against its files as they will be once an
// interrupted change is finished, read in pieces and never deciphered but
// for the counts; `sums` Absent as well when the table cannot be read.
struct SumsVerdict {
    TableCheck::Sums sums = TableCheck::Sums::Absent;
    bool recordsDiffer = false;
    bool companionDiffers = false;
};
SumsVerdict verifySums(FileSystem& files, const std::filesystem::path& dataFile,
                       std::string_view password);

}  // namespace qinghe::store
