// The sums file of a table open for writing: read or made at the open, and
// kept with each commit by the records and blocks the change touches.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "store/store_texts.h"
#include "store/table_file.h"

namespace qinghe::store {
std::vector<UnitRange> touchedUnits(const OverlayFile::Commit& commit, std::uint64_t start,
                                    std::uint64_t unit, std::uint64_t oldCount,
                                    std::uint64_t newCount) {
    const std::uint64_t limit = std::max(oldCount, newCount);
    std::vector<UnitRange> ranges{{std::min(oldCount, newCount), limit}};
    for (const auto& write : commit.writes) {
        const std::uint64_t end = write.offset + write.bytes.size();
        if (end <= start || write.bytes.empty()) continue;
        const std::uint64_t first = (std::max(write.offset, start) - start) / unit;
        const std::uint64_t last = (end - 1 - start) / unit + 1;
        if (first < limit) ranges.push_back({first, std::min(last, limit)});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const UnitRange& a, const UnitRange& b) { return a.from < b.from; });
    std::vector<UnitRange> joined;
    for (const UnitRange& range : ranges) {
        if (range.from >= range.to) continue;
        if (!joined.empty() && range.from <= joined.back().to) {
            joined.back().to = std::max(joined.back().to, range.to);
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

std::optional<TableSums> TableFile::computeSums() {
    TableSums sums;
    const auto head = headSumOf(data_.held(), recordsOffset_);
    const auto records =
        recordsSumOf(data_.held(), 0, static_cast<std::uint64_t>(header_.recordCount),
                     recordsOffset_, static_cast<std::size_t>(header_.recordSize));
    if (!head || !records) return std::nullopt;
    sums.records = *head + *records;
    if (companionFile_) {
        auto blocks = blocksSumOf(companionFile_->held(), 0,
                                  static_cast<std::uint64_t>(companion_->header().blockCount));
        if (!blocks) return std::nullopt;
        sums.companion = *blocks;
        sums.hasCompanion = true;
    }
    return sums;
}

std::optional<std::uint64_t> TableFile::nextRecordsSum(std::uint64_t current) {
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    const auto oldHead = headSumOf(data_.logged(), recordsOffset_);
    const auto newHead = headSumOf(data_.held(), recordsOffset_);
    if (!oldHead || !newHead) return std::nullopt;
    const auto oldCount = static_cast<std::uint64_t>(std::max(sumsRecords_, 0));
    const auto newCount = static_cast<std::uint64_t>(header_.recordCount);
    // Emptied: nothing of the records before is read to take it out.
    if (newCount == 0) return *newHead;
    std::uint64_t sum = current - *oldHead + *newHead;
    for (const UnitRange& range :
         touchedUnits(data_.held().pending(), recordsOffset_, size, oldCount, newCount)) {
        auto before = recordsSumOf(data_.logged(), range.from, std::min(range.to, oldCount),
                                   recordsOffset_, size);
        auto after = recordsSumOf(data_.held(), range.from, std::min(range.to, newCount),
                                  recordsOffset_, size);
        if (!before || !after) return std::nullopt;
        sum = sum - *before + *after;
    }
    return sum;
}

std::optional<std::uint64_t> TableFile::nextCompanionSum(std::uint64_t current) {
    OverlayFile& before = companionFile_->logged();
    OverlayFile& after = companionFile_->held();
    const auto oldCount = static_cast<std::uint64_t>(std::max(sumsBlocks_, 1));
    const auto newCount = static_cast<std::uint64_t>(std::max(1, companion_->header().blockCount));
    // Back to the header alone: nothing of the blocks before is read.
    if (newCount == 1) return blocksSumOf(after, 0, 1);
    std::uint64_t sum = current;
    for (const UnitRange& range :
         touchedUnits(after.pending(), 0, kBlockSize, oldCount, newCount)) {
        auto was = blocksSumOf(before, range.from, std::min(range.to, oldCount));
        auto is = blocksSumOf(after, range.from, std::min(range.to, newCount));
        if (!was || !is) return std::nullopt;
        sum = sum - *was + *is;
    }
    return sum;
}

std::optional<TableSums> TableFile::purgeSums(std::int32_t first, const OverlayFile::Commit& head) {
    TableSums next = *sums_;
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    const auto oldHead = headSumOf(data_.logged(), recordsOffset_);
    const auto newHead = headSumOf(data_.held(), recordsOffset_);
    if (!oldHead || !newHead) return std::nullopt;
    const auto kept = static_cast<std::uint64_t>(first);
    const std::uint64_t oldKept = std::min<std::uint64_t>(std::max(sumsRecords_, 0), kept);
    std::uint64_t sum = next.records - *oldHead + *newHead;
    for (const UnitRange& range : touchedUnits(head, recordsOffset_, size, oldKept, kept)) {
        auto before = recordsSumOf(data_.logged(), range.from, std::min(range.to, oldKept),
                                   recordsOffset_, size);
        auto after = recordsSumOf(data_.held(), range.from, range.to, recordsOffset_, size);
        if (!before || !after) return std::nullopt;
        sum = sum - *before + *after;
    }
    next.records = sum;
    if (companionFile_ && companionFile_->held().changed()) {
        auto companion = nextCompanionSum(next.companion);
        if (!companion) return std::nullopt;
        next.companion = *companion;
    }
    return next;
}

std::optional<TableSums> TableFile::nextSums() {
    TableSums next = *sums_;
    if (data_.held().changed()) {
        auto records = nextRecordsSum(next.records);
        if (!records) return std::nullopt;
        next.records = *records;
    }
    if (companionFile_ && companionFile_->held().changed()) {
        auto companion = nextCompanionSum(next.companion);
        if (!companion) return std::nullopt;
        next.companion = *companion;
    }
    return next;
}

void TableFile::keptSums(std::optional<TableSums> sums) {
    sums_ = sums;
    sumsRecords_ = header_.recordCount;
    sumsBlocks_ = companion_ ? companion_->header().blockCount : 1;
}

bool TableFile::holdSums(const std::optional<TableSums>& sums) {
    OverlayFile& file = sumsFile_->held();
    if (!sums) return file.truncate(0);
    const std::string bytes = encodeSums(*sums);
    return file.writeAt(0, bytes.data(), bytes.size()) && file.truncate(bytes.size());
}

bool TableFile::openSums() {
    const auto path = sumsPath(path_);
    // Without a sums file the table works all the same: it is only not verified.
    auto disk = files_.open(path, files_.exists(path) ? OpenMode::ReadWrite : OpenMode::Create);
    if (!disk) return true;
    sumsFile_.emplace(std::move(disk));
    std::string bytes(kSumsFileSize + 1, '\0');
    const auto got = sumsFile_->held().readSomeAt(0, bytes.data(), bytes.size());
    bytes.resize(got.value_or(0));
    TableSums found;
    const SumsFound state = got ? decodeSums(bytes, found) : SumsFound::Damaged;
    if (state == SumsFound::Found && !repairedAtOpen_ &&
        found.hasCompanion == static_cast<bool>(companionFile_)) {
        // Taken as they are: whether they agree with the table is for check
        // and the backup to find, never worth a whole read at each open.
        keptSums(found);
        return true;
    }
    const bool made = resetSums();
    if (made && state == SumsFound::Damaged) findings_.push_back(texts::kSumsDamagedRemade);
    return made || !failed_;
}

bool TableFile::resetSums() {
    if (readOnly() || failed_ || !sumsFile_ || !commit()) return false;
    keptSums(computeSums());
    if (!sums_) return false;
    if (holdSums(sums_) && commit()) return true;
    sums_.reset();
    return false;
}

}  // namespace qinghe::store
