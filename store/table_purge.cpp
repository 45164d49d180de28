// The purge: the records marked deleted go, the ones after them move up,
// and their values in the companion file are freed, as one change. The moved
// records are never all in memory: they are read, moved and enciphered anew a
// batch at a time straight into the change log's record, and copied from
// there into the data file, so a purge takes the same memory at any size.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/key_stream_cache.h"
#include "store/table_file.h"

namespace qinghe::store {
namespace {

// About this many bytes of records are read and moved at a time.
constexpr std::size_t kBatchBytes = 1u << 20;

// The key streams of the pages a pass works on, each made once while the pass
// is near it: moved records are deciphered at their old place and enciphered
// at their new one, a little lower, mostly on the same pages.
class PageWindow {
  public:
    explicit PageWindow(KeyStreams& keys)
        : keys_(keys), scratch_(std::make_unique_for_overwrite<std::uint8_t[]>(kCipherPageSize)) {}

    // XORs bytes at a file offset (past the magic) with the key stream.
    void apply(std::uint64_t offset, std::uint8_t* data, std::size_t length) {
        xorPages(offset, data, length, [this](std::uint32_t page) { return stream(page); });
    }

    // The pass asks for no page below this one again.
    void forgetBelow(std::uint32_t page) {
        while (first_ < page && !window_.empty()) {
            window_.pop_front();
            ++first_;
        }
        if (window_.empty()) first_ = std::max(first_, page);
    }

  private:
    // Pages further ahead (the old places, when many records were dropped)
    // are made for each use instead.
    static constexpr std::uint32_t kMaxPages = 1024;

    const std::uint8_t* stream(std::uint32_t page) {
        if (const auto& files = keys_.files()) {
            if (const std::uint8_t* kept = files->page(page)) return kept;
        }
        if (page < first_ || page - first_ >= kMaxPages) {
            keys_.pageStream(page, scratch_.get());
            return scratch_.get();
        }
        while (first_ + window_.size() <= page) {
            auto next = std::make_unique_for_overwrite<std::uint8_t[]>(kCipherPageSize);
            keys_.pageStream(static_cast<std::uint32_t>(first_ + window_.size()), next.get());
            window_.push_back(std::move(next));
        }
        return window_[page - first_].get();
    }

    KeyStreams& keys_;
    std::uint32_t first_ = 0;
    std::deque<std::unique_ptr<std::uint8_t[]>> window_;
    std::unique_ptr<std::uint8_t[]> scratch_;
};

}  // namespace

void TableFile::learnMarks(std::vector<std::int32_t> marked) {
    marks_ = std::set<std::int32_t>(marked.begin(), marked.end());
}

std::optional<std::vector<std::int32_t>> TableFile::findMarks() {
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    const std::int32_t count = header_.recordCount;
    const auto perBatch = static_cast<std::int32_t>(std::max<std::size_t>(1, kBatchBytes / size));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(perBatch) * size);
    std::optional<PageWindow> window;
    if (keys_) window.emplace(*keys_);
    std::vector<std::int32_t> found;
    for (std::int32_t index = 0; index < count; index += perBatch) {
        const std::int32_t n = std::min(perBatch, count - index);
        const std::uint64_t at = recordsOffset_ + static_cast<std::uint64_t>(index) * size;
        if (!data_.held().readAt(at, bytes.data(), static_cast<std::size_t>(n) * size))
            return std::nullopt;
        for (std::int32_t k = 0; k < n; ++k) {
            std::uint8_t* sequence = bytes.data() + static_cast<std::size_t>(k) * size;
            if (window) window->apply(at + static_cast<std::uint64_t>(k) * size, sequence, 4);
            if (loadI32(sequence) < 0) found.push_back(index + k);
        }
        if (window) {
            window->forgetBelow(static_cast<std::uint32_t>(
                (at + static_cast<std::uint64_t>(n) * size) / kCipherPageSize));
        }
    }
    return found;
}

bool TableFile::moveRecords(const PurgeMove& move, std::optional<TableSums>& sums,
                            const std::function<void(std::string_view)>& put) {
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    const auto perBatch = static_cast<std::int32_t>(std::max<std::size_t>(1, kBatchBytes / size));
    std::vector<std::uint8_t> in(static_cast<std::size_t>(perBatch) * size);
    std::vector<std::uint8_t> out(in.size());
    std::vector<std::uint8_t> logged(size);
    std::optional<PageWindow> window;
    if (keys_) window.emplace(*keys_);
    // The sums are of the records as logged, which the held bytes show but
    // for the records the held changes touch.
    const auto oldCount = static_cast<std::uint64_t>(std::max(sumsRecords_, 0));
    std::size_t differing = 0;
    std::uint64_t oldSum = 0;
    std::uint64_t newSum = 0;
    auto takeOut = [&](std::uint64_t from, std::uint64_t to, const std::uint8_t* bytes) {
        for (std::uint64_t index = from; index < to;) {
            const auto& ranges = move.differing;
            while (differing < ranges.size() && ranges[differing].to <= index) ++differing;
            if (differing < ranges.size() && ranges[differing].from <= index) {
                const std::uint64_t at = recordsOffset_ + index * size;
                if (!data_.logged().readAt(at, logged.data(), size)) return false;
                oldSum += recordsSum(logged.data(), 1, size, index);
                ++index;
                continue;
            }
            const std::uint64_t end =
                differing < ranges.size() ? std::min(to, ranges[differing].from) : to;
            oldSum += recordsSum(bytes + (index - from) * size,
                                 static_cast<std::size_t>(end - index), size, index);
            index = end;
        }
        return true;
    };

    std::uint64_t outAt = move.tailOffset;
    auto newIndex = static_cast<std::uint64_t>(move.first);
    for (std::int32_t index = move.first; index < move.count; index += perBatch) {
        const std::int32_t n = std::min(perBatch, move.count - index);
        const std::uint64_t inAt = recordsOffset_ + static_cast<std::uint64_t>(index) * size;
        if (!data_.held().readAt(inAt, in.data(), static_cast<std::size_t>(n) * size)) return false;
        if (sums) {
            const auto from = static_cast<std::uint64_t>(index);
            const std::uint64_t to = std::min<std::uint64_t>(from + n, oldCount);
            if (from < to && !takeOut(from, to, in.data())) return false;
        }
        if (window) window->apply(inAt, in.data(), static_cast<std::size_t>(n) * size);
        std::size_t kept = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* record = in.data() + static_cast<std::size_t>(k) * size;
            if (loadI32(record) < 0) continue;
            std::memcpy(out.data() + kept * size, record, size);
            ++kept;
        }
        // More records kept than the marks left room for: the bytes would
        // not be what the record's head announced.
        if (outAt + kept * size > move.newLength) return false;
        if (window) window->apply(outAt, out.data(), kept * size);
        if (sums) newSum += recordsSum(out.data(), kept, size, newIndex);
        put(std::string_view(reinterpret_cast<const char*>(out.data()), kept * size));
        outAt += kept * size;
        newIndex += kept;
        if (window) window->forgetBelow(static_cast<std::uint32_t>(outAt / kCipherPageSize));
    }
    if (outAt != move.newLength) return false;
    if (sums) sums->records = sums->records - oldSum + newSum;
    return true;
}

bool TableFile::purge() {
    if (readOnly() || failed_) return false;
    if (!marks_) {
        // Not known: every record's mark is looked at.
        auto found = findMarks();
        if (!found) return false;
        learnMarks(std::move(*found));
    }
    // Nothing marked: only what is held is made.
    if (marks_->empty()) return commit();

    PurgeMove move;
    move.first = *marks_->begin();
    move.count = header_.recordCount;
    move.live = move.count - static_cast<std::int32_t>(marks_->size());
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    move.tailOffset = recordsOffset_ + static_cast<std::uint64_t>(move.first) * size;
    move.newLength = move.tailOffset + static_cast<std::uint64_t>(move.live - move.first) * size;
    if (sums_) {
        move.differing = touchedUnits(data_.held().pending(), recordsOffset_, size,
                                      static_cast<std::uint64_t>(std::max(sumsRecords_, 0)),
                                      static_cast<std::uint64_t>(move.count));
    }

    std::vector<std::int32_t> releasedChains;
    for (const std::int32_t index : *marks_) {
        const std::uint8_t* bytes = record(index);
        if (!bytes) return false;
        for (const auto& field : fields_) {
            if (!usesCompanion(field.type)) continue;
            const std::int32_t block = loadI32(bytes + field.offset);
            if (block != 0) releasedChains.push_back(block);
        }
    }

    // The moved records, the new count, the cut and the freed values are one
    // change. The values of the dropped records are freed in it: a crash
    // leaves them in use by their records or free, never both.
    changing(move.tailOffset, UINT64_MAX);
    bool ok = writeCounts(move.live, header_.nextSequence);
    if (ok && companion_ && !releasedChains.empty()) ok = companion_->release(releasedChains);
    if (ok && commitPurge(move)) {
        marks_->clear();
        return true;
    }
    if (!failed_) discard();
    return false;
}

bool TableFile::commitPurge(const PurgeMove& move) {
    LayeredFile* companionFile = companionFile_ ? &*companionFile_ : nullptr;
    ChangeLog::Change change;
    // The data file's held bytes before the moved records; those from them on
    // are read through the held changes and streamed.
    OverlayFile::Commit data = data_.held().pending();
    if (data.cutFirst && *data.cutFirst >= move.tailOffset) data.cutFirst.reset();
    std::erase_if(data.writes, [&](const OverlayFile::Change& write) {
        return write.offset >= move.tailOffset;
    });
    for (auto& write : data.writes) {
        if (write.offset + write.bytes.size() > move.tailOffset)
            write.bytes = write.bytes.substr(0, move.tailOffset - write.offset);
    }
    data.length = move.newLength;
    change[ChangeLog::kData] = data;
    if (companionFile && companionFile->held().changed())
        change[ChangeLog::kCompanion] = companionFile->held().pending();

    // The sums ride behind the moved records in the same record, finished as
    // they are moved. Should the records they need not read, the table keeps
    // no sums until it is opened again, as after any change.
    std::optional<TableSums> sums;
    std::string sumsBytes;
    if (sums_) {
        sums = purgeSums(move.first, data);
        if (!holdSums(sums)) return false;
        OverlayFile::Commit held = sumsFile_->held().pending();
        if (sums) {
            sumsBytes = encodeSums(*sums);
            if (held.writes.size() != 1 || held.writes.front().bytes.size() != sumsBytes.size())
                return false;
            held.writes.front().bytes = sumsBytes;
        }
        change[ChangeLog::kSums] = held;
    }

    bool moved = false;
    ChangeLog::StreamedWrite stream;
    stream.file = ChangeLog::kData;
    stream.offset = move.tailOffset;
    stream.size = move.newLength - move.tailOffset;
    stream.produce = [&](const std::function<void(std::string_view)>& put) {
        moved = moveRecords(move, sums, put);
        // The same size: the record's bytes are changed in place.
        if (moved && sums) {
            const std::string finished = encodeSums(*sums);
            std::memcpy(sumsBytes.data(), finished.data(), sumsBytes.size());
        }
        return moved;
    };

    // The room the change takes is taken before it is logged (see commitLogged).
    if (!reserveRoom(change)) return false;
    if (!log_) {
        auto log = std::make_unique<ChangeLog>(files_, logPath(path_));
        if (!log->start(diskHead())) return false;
        log_ = std::move(log);
    }
    const std::uint64_t size = ChangeLog::recordSize(change, &stream);
    if (log_->full(size) && !checkpoint()) return false;
    switch (log_->append(change, &stream)) {
        case ChangeLog::Appended::Made:
            break;
        case ChangeLog::Appended::NotMade:
            return false;
        case ChangeLog::Appended::Unknown:
            return fail();
    }
    keptSums(sums);

    // Made: the log finishes it should anything below fail. The moved
    // records reach the file from the log, behind the changes logged before
    // (one larger than the log's area at once, on the disk); the rest as any
    // change.
    const bool large = size > ChangeLog::kArea - ChangeLog::kHeaderSize;
    auto place = [&](LayeredFile& file) -> File& { return large ? file.disk() : file.logged(); };
    bool placed = !large || writeOut();
    if (large) {
        changing(0, UINT64_MAX);
        // Written below both overlays: the flush that acknowledges it syncs them.
        data_.diskWritten();
        if (companionFile) companionFile->diskWritten();
        if (sumsFile_) sumsFile_->diskWritten();
    }
    placed =
        placed &&
        ChangeLog::apply(change, {&place(data_), companionFile ? &place(*companionFile) : nullptr,
                                  sumsFile_ ? &place(*sumsFile_) : nullptr}) &&
        log_->copyStreamed(place(data_));
    auto clear = [large](LayeredFile& file) {
        return large ? file.clearBoth() : file.held().clear();
    };
    placed = placed && clear(data_) && (!companionFile || clear(*companionFile)) &&
             (!sumsFile_ || clear(*sumsFile_));
    // The chunks from the first moved record on are read again when needed.
    for (auto index = static_cast<std::uint32_t>(move.tailOffset / kChunkSize);
         index < chunks_.size(); ++index) {
        dropChunk(index);
    }
    // The moved records are in the log only: the table is opened again to
    // read them (it refuses changes until then).
    if (!placed) return fail();
    return true;
}

}  // namespace qinghe::store
