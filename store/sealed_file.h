#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/file_layer.h"

namespace qinghe::store {

// A small text file the program keeps beside a table (the numbers of imported
// bills, a ledger's budgets): a first line naming what it holds, the body,
// and a last line "sum " with the MD5 of everything before it, so that a file
// cut short or changed by hand is told apart from one this program wrote.
// It is always replaced whole: written beside it, flushed, renamed over it.
enum class SealedRead { Read, Missing, Damaged };

// The body of the file at `path`; Damaged when it is not one whose first line
// is `firstLine` (which ends in a line break) with its sum matching, or is
// larger than `mostBytes`.
SealedRead readSealedFile(FileSystem& files, const std::filesystem::path& path,
                          std::string_view firstLine, std::size_t mostBytes, std::string& body);

// Replaces the file whole with `firstLine`, `body` (lines, each ended by a
// line break) and the sum. With `flushFolder`, the folder is flushed too, so
// the new name lasts at once; without, the old file may come back after a
// power loss. False (the old file left as it was) when any step fails.
[[nodiscard]] bool writeSealedFile(FileSystem& files, const std::filesystem::path& path,
                                   std::string_view firstLine, std::string_view body,
                                   bool flushFolder = true);

}  // namespace qinghe::store
