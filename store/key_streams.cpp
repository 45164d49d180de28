#include "store/key_streams.h"

#include <algorithm>
#include <cstring>

#include "store/table_format.h"

namespace qinghe::store {

KeyStreams::KeyStreams(std::string_view password, std::size_t maxCachedPages,
                       std::shared_ptr<KeyStreamCache> files)
    : cipher_(password),
      files_(std::move(files)),
      maxCachedPages_(maxCachedPages),
      scratch_(new std::uint8_t[kCipherPageSize]) {}

const std::uint8_t* KeyStreams::page(std::uint32_t index) {
    if (kept(index)) return pages_[index].get();
    if (files_) {
        if (const std::uint8_t* stream = files_->page(index)) return stream;
    }
    std::uint8_t* out = scratch_.get();
    if (index < maxCachedPages_) {
        if (index >= pages_.size()) pages_.resize(index + 1);
        pages_[index].reset(new std::uint8_t[kCipherPageSize]);
        ++cachedPages_;
        out = pages_[index].get();
    }
    cipher_.pageKeyStream(index, out);
    if (files_) files_->offer(index, out);
    return out;
}

void KeyStreams::pageStream(std::uint32_t index, std::uint8_t* out) {
    const std::uint8_t* stream = kept(index) ? pages_[index].get() : nullptr;
    if (!stream && files_) stream = files_->page(index);
    if (stream) {
        std::memcpy(out, stream, kCipherPageSize);
        return;
    }
    cipher_.pageKeyStream(index, out);
    if (files_) files_->offer(index, out);
}

void KeyStreams::applyTo(std::uint64_t offset, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t length) {
    if (in != out) std::memcpy(out, in, length);
    apply(offset, out, length);
}

void KeyStreams::apply(std::uint64_t offset, std::uint8_t* data, std::size_t length) {
    applyPages(offset, data, length, false);
}

void KeyStreams::applyForRead(std::uint64_t offset, std::uint8_t* data, std::size_t length) {
    applyPages(offset, data, length, true);
}

void KeyStreams::applyPages(std::uint64_t offset, std::uint8_t* data, std::size_t length,
                            bool forRead) {
    if (offset < kMagicSize) {
        std::size_t skip = std::min<std::uint64_t>(kMagicSize - offset, length);
        offset += skip;
        data += skip;
        length -= skip;
    }
    while (length > 0) {
        auto index = static_cast<std::uint32_t>(offset / kCipherPageSize);
        std::size_t within = offset % kCipherPageSize;
        std::size_t n = std::min(length, kCipherPageSize - within);
        if (forRead && n == kCipherPageSize && !kept(index)) {
            // Read whole: from the files, or made (and offered), not kept here.
            if (files_) {
                files_->apply(cipher_, offset, data, n);
            } else {
                cipher_.apply(offset, data, n);
            }
        } else {
            xorKeyStream(data, page(index) + within, n);
        }
        offset += n;
        data += n;
        length -= n;
    }
}

}  // namespace qinghe::store
