#include "store/table_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "store/change_log.h"
#include "store/companion_file.h"
#include "store/key_streams.h"
#include "store/overlay_file.h"
#include "store/store_texts.h"
#include "store/table_file.h"
#include "store/table_format.h"
#include "store/table_sums.h"

namespace qinghe::store {
namespace {

// The file's bytes as the table will hold them once the changes its log
// holds (when `log` is given) are finished.
std::optional<std::string> readWhole(FileSystem& files, const std::filesystem::path& path,
                                     const ChangeLog* log, ChangeLog::FileIndex index) {
    auto real = files.open(path, OpenMode::ReadOnly);
    if (!real) return std::nullopt;
    OverlayFile file(*real);
    if (log && !log->applyAllTo(index, file)) return std::nullopt;
    auto size = file.size();
    if (!size) return std::nullopt;
    std::string bytes(*size, '\0');
    if (!file.readAt(0, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

std::uint8_t* u8(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}

class Checker {
  public:
    Checker(FileSystem& files, std::filesystem::path path, std::string_view password)
        : files_(files), path_(std::move(path)), password_(password) {
        if (!password.empty()) keys_ = std::make_unique<KeyStreams>(password, 0);
    }

    TableCheck run() {
        // The log is replayed only when its records fit the data file.
        ChangeLog log(files_, TableFile::logPath(path_));
        if (log.load() == ChangeLog::Found::Pending) {
            auto head = readWhole(files_, path_, nullptr, ChangeLog::kData);
            if (head && log.fits(std::string_view(*head).substr(0, ChangeLog::kGuardSize))) {
                log_ = &log;
                result_.notes.push_back(
                    gbkText("变更日志中有尚未完成的更改：按软件完成它们之后的样子检查"));
            } else {
                result_.notes.push_back(
                    gbkText("变更日志与数据表不符：软件下次打开该表时把它另存一边，不会执行"));
            }
        }
        auto bytes = readWhole(files_, path_, log_, ChangeLog::kData);
        if (!bytes) return unreadable(gbkText("无法读取数据文件"));
        data_ = std::move(*bytes);
        if (data_.size() < kDescriptorsOffset)
            return unreadable(gbkText("数据文件比它的文件头还短"));
        const bool ciphered = std::memcmp(data_.data(), kCipheredMagic, 4) == 0;
        const bool plain = std::memcmp(data_.data(), kPlainMagic, 4) == 0;
        if (!ciphered && !plain) return unreadable(gbkText("不是本软件的数据文件（文件标识不对）"));
        if (ciphered && !keys_) return unreadable(gbkText("数据表已加密：需要密码"));
        if (plain && keys_) return unreadable(gbkText("数据表没有加密：不需要密码"));
        if (keys_) keys_->apply(0, u8(data_), data_.size());
        TableHeader header = decodeHeader(u8(data_));
        if (keys_) {
            std::string stored(reinterpret_cast<const char*>(header.check.data()), 32);
            if (stored != keys_->digest()) return unreadable(gbkText("密码不对"));
        }
        checkHeader(header);
        checkFields(header);
        checkCompanion(header);
        checkSums();
        return result_;
    }

  private:
    TableCheck unreadable(std::string why) {
        result_.readable = false;
        result_.problems.push_back(std::move(why));
        return result_;
    }
    void problem(std::string text) { result_.problems.push_back(std::move(text)); }

    void checkHeader(const TableHeader& header) {
        if (header.version > kFormatVersion) problem(gbkText("文件版本比 0x00010000 新"));
        if (header.recordSize <= 0) problem(gbkText("记录长度不是正数"));
        if (header.recordCount < 0) problem(gbkText("记录数是负数"));
        if (header.nextSequence <= 0) problem(gbkText("下一个序号不是正数"));
    }

    void checkFields(const TableHeader& header) {
        std::int32_t count = loadI32(u8(data_) + kFieldCountOffset);
        if (count < 1) return problem(gbkText("没有字段"));
        if (kDescriptorsOffset + std::uint64_t(count) * kDescriptorSize > data_.size())
            return problem(gbkText("字段说明超出了文件末尾"));
        recordsOffset_ = kDescriptorsOffset + std::uint64_t(count) * kDescriptorSize;
        std::int64_t expectedOffset = kSequenceSize;
        bool layoutOk = true;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* d = u8(data_) + kDescriptorsOffset + i * kDescriptorSize;
            std::string label = gbkText("第 " + std::to_string(i + 1) + " 个字段");
            if (!std::memchr(d, 0, 17)) {
                problem(label + gbkText("：名称没有结束符"));
                layoutOk = false;
                continue;
            }
            FieldInfo field;
            field.name = reinterpret_cast<const char*>(d);
            std::int32_t code = loadI32(d + 20);
            field.offset = loadI32(d + 24);
            std::int32_t declared = loadI32(d + 28);
            if (!isValidFieldType(code)) {
                problem(label +
                        gbkText("：类型代码 " + std::to_string(code) + " 不在 1 到 12 之间"));
                layoutOk = false;
                continue;
            }
            field.type = static_cast<FieldType>(code);
            if (field.type == FieldType::Text && declared <= 0) {
                problem(label + gbkText("：文本宽度不是正数"));
                layoutOk = false;
                continue;
            }
            field.width = fieldWidth(field.type, declared);
            if (field.offset != expectedOffset) {
                problem(label + gbkText("：偏移为 " + std::to_string(field.offset) + "，应为 " +
                                        std::to_string(expectedOffset)));
                layoutOk = false;
            }
            expectedOffset = std::int64_t(field.offset) + field.width;
            fields_.push_back(field);
        }
        if (layoutOk && expectedOffset != header.recordSize) {
            problem(gbkText("记录长度 " + std::to_string(header.recordSize) + " 与字段不符（应为 " +
                            std::to_string(expectedOffset) + "）"));
            layoutOk = false;
        }
        if (header.recordSize < std::int32_t(kSequenceSize) || header.recordCount < 0) return;
        std::uint64_t expectedLength =
            recordsOffset_ + std::uint64_t(header.recordCount) * header.recordSize;
        if (data_.size() < expectedLength) {
            problem(texts::wholeRecords((data_.size() - recordsOffset_) / header.recordSize,
                                        header.recordCount));
        } else if (data_.size() > expectedLength) {
            // What an append left before its count was written: never read,
            // cut off when the program next opens the table.
            result_.notes.push_back(texts::unfinishedAppend(data_.size() - expectedLength));
        }
        recordsOk_ = layoutOk;
        recordCount_ = std::min<std::uint64_t>(header.recordCount,
                                               (data_.size() - recordsOffset_) / header.recordSize);
        recordSize_ = header.recordSize;
        for (std::uint64_t r = 0; r < recordCount_; ++r) {
            std::int32_t sequence = loadI32(u8(data_) + recordsOffset_ + r * recordSize_);
            if (sequence == 0 || std::abs(std::int64_t(sequence)) >= header.nextSequence) {
                problem(gbkText("第 " + std::to_string(r + 1) + " 条记录：序号 " +
                                std::to_string(sequence) + " 不小于下一个序号（" +
                                std::to_string(header.nextSequence) + "）"));
            }
        }
    }

    void checkCompanion(const TableHeader& header) {
        bool needed = false;
        for (const auto& field : fields_) needed = needed || usesCompanion(field.type);
        if (!needed) return;
        auto path = CompanionFile::find(files_, path_);
        if (!path) return problem(gbkText("附属文件（.edt）不见了"));
        auto bytes = readWhole(files_, *path, log_, ChangeLog::kCompanion);
        if (!bytes || bytes->size() < kBlockSize)
            return problem(gbkText("附属文件比它的文件头还短"));
        companion_ = std::move(*bytes);
        if (std::memcmp(companion_.data(), kCompanionMagic, 4) != 0)
            return problem(gbkText("附属文件没有 WEDT 标识"));
        if (keys_) keys_->apply(0, u8(companion_), companion_.size());
        const std::uint8_t* h = u8(companion_);
        if (loadU32(h + 4) != header.version) problem(gbkText("附属文件的版本与数据文件的不同"));
        blockCount_ = loadI32(h + 16);
        std::int32_t freeCount = loadI32(h + 20);
        std::int32_t freeStart = loadI32(h + 24);
        if (blockCount_ <= 0) return problem(gbkText("附属文件的块数不是正数"));
        std::uint64_t wholeBlocks = companion_.size() / kBlockSize;
        if (wholeBlocks < std::uint64_t(blockCount_)) {
            problem(gbkText("附属文件中只有 " + std::to_string(wholeBlocks) + " 块，文件头记为 " +
                            std::to_string(blockCount_) + " 块"));
            blockCount_ = static_cast<std::int32_t>(wholeBlocks);
        }
        if (freeCount < 0 || freeCount >= blockCount_) problem(gbkText("空闲块数超出范围"));
        if (freeStart < 0 || freeStart >= blockCount_)
            return problem(gbkText("空闲链的起点超出范围"));

        std::int32_t freeLength = walk(freeStart, gbkText("空闲链"));
        if (freeLength >= 0 && freeLength != freeCount) {
            problem(gbkText("空闲链有 " + std::to_string(freeLength) + " 块，文件头记为 " +
                            std::to_string(freeCount) + " 块"));
        }
        if (!recordsOk_) return;
        for (std::uint64_t r = 0; r < recordCount_; ++r) {
            const std::uint8_t* record = u8(data_) + recordsOffset_ + r * recordSize_;
            for (const auto& field : fields_) {
                if (!usesCompanion(field.type)) continue;
                walk(loadI32(record + field.offset),
                     gbkText("第 " + std::to_string(r + 1) + " 条记录的字段") + field.name);
            }
        }
    }

    // The sums the program keeps beside the table against the table as it
    // reads: a change made outside the program shows here, whatever it kept
    // of the format.
    void checkSums() {
        const SumsVerdict verdict = verifySums(files_, path_, password_);
        result_.sums = verdict.sums;
        switch (verdict.sums) {
            case TableCheck::Sums::Absent:
                result_.notes.push_back(texts::kSumsAbsent);
                return;
            case TableCheck::Sums::Damaged:
                return problem(texts::kSumsDamaged);
            case TableCheck::Sums::Agree:
            case TableCheck::Sums::Differ:
                break;
        }
        if (verdict.recordsDiffer) problem(texts::kRecordsDiffer);
        if (verdict.companionDiffers) problem(texts::kCompanionDiffers);
    }

    // Follows a chain, marking its blocks; the number of blocks, or -1 when the
    // chain is damaged.
    std::int32_t walk(std::int32_t first, const std::string& owner) {
        std::int32_t length = 0;
        std::int32_t previous = 0;
        for (std::int32_t block = first; block != 0;) {
            if (block < 0 || block >= blockCount_) {
                problem(owner + gbkText("：块 " + std::to_string(block) + " 在文件之外"));
                return -1;
            }
            auto [it, fresh] = owners_.emplace(block, owner);
            if (!fresh) {
                problem(it->second == owner
                            ? owner + gbkText("：链在块 " + std::to_string(block) + " 处成环")
                            : owner + gbkText("：块 " + std::to_string(block) + " 同时属于") +
                                  it->second);
                return -1;
            }
            const std::uint8_t* b = u8(companion_) + std::uint64_t(block) * kBlockSize;
            std::int32_t used = loadI32(b + 8);
            if (used < 0 || used > std::int32_t(kBlockPayload))
                problem(owner + gbkText("：块 " + std::to_string(block) + " 记为用了 " +
                                        std::to_string(used) + " 个字节"));
            if (loadI32(b) != previous)
                problem(owner + gbkText("：块 " + std::to_string(block) + " 指向前一块的链接不对"));
            previous = block;
            ++length;
            block = loadI32(b + 4);
        }
        return length;
    }

    FileSystem& files_;
    std::filesystem::path path_;
    std::string password_;
    const ChangeLog* log_ = nullptr;
    std::unique_ptr<KeyStreams> keys_;
    TableCheck result_;
    std::string data_;
    std::string companion_;
    std::vector<FieldInfo> fields_;
    std::uint64_t recordsOffset_ = 0;
    std::uint64_t recordCount_ = 0;
    std::int32_t recordSize_ = 0;
    bool recordsOk_ = false;
    std::int32_t blockCount_ = 0;
    std::map<std::int32_t, std::string> owners_;
};

}  // namespace

SumsVerdict verifySums(FileSystem& files, const std::filesystem::path& dataFile,
                       std::string_view password) {
    SumsVerdict verdict;
    auto real = files.open(dataFile, OpenMode::ReadOnly);
    if (!real) return verdict;
    // As the table will be once the changes a log holds are finished.
    ChangeLog log(files, TableFile::logPath(dataFile));
    const ChangeLog* pending = nullptr;
    if (log.load() == ChangeLog::Found::Pending) {
        std::string head(ChangeLog::kGuardSize, '\0');
        const auto got = real->readSomeAt(0, head.data(), head.size());
        head.resize(got.value_or(0));
        if (log.fits(head)) pending = &log;
    }
    OverlayFile data(*real);
    if (pending && !pending->applyAllTo(ChangeLog::kData, data)) return verdict;

    TableSums kept;
    const auto bytes = readWhole(files, sumsPath(dataFile), pending, ChangeLog::kSums);
    switch (decodeSums(bytes.value_or(std::string()), kept)) {
        case SumsFound::Absent:
            return verdict;
        case SumsFound::Damaged:
            verdict.sums = TableCheck::Sums::Damaged;
            return verdict;
        case SumsFound::Found:
            break;
    }
    // The counts the sums are of, from the header as deciphered; the sums
    // themselves are of the bytes as stored.
    std::unique_ptr<KeyStreams> keys;
    if (!password.empty()) keys = std::make_unique<KeyStreams>(password, 0);
    std::array<std::uint8_t, kDescriptorsOffset> head{};
    const auto size = data.size();
    if (!size || !data.readAt(0, head.data(), head.size())) return verdict;
    if (keys) keys->apply(0, head.data(), head.size());
    const TableHeader header = decodeHeader(head.data());
    const std::int32_t fields = loadI32(head.data() + kFieldCountOffset);
    if (header.recordSize <= 0 || header.recordCount < 0 || fields < 1) return verdict;
    const std::uint64_t recordsOffset =
        kDescriptorsOffset + static_cast<std::uint64_t>(fields) * kDescriptorSize;
    if (recordsOffset > *size) return verdict;
    const auto recordSize = static_cast<std::size_t>(header.recordSize);
    const std::uint64_t records = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(header.recordCount), (*size - recordsOffset) / recordSize);
    const auto headSum = headSumOf(data, recordsOffset);
    const auto recordsSum = recordsSumOf(data, 0, records, recordsOffset, recordSize);
    if (!headSum || !recordsSum) return verdict;
    verdict.sums = TableCheck::Sums::Agree;
    verdict.recordsDiffer = *headSum + *recordsSum != kept.records;

    std::optional<std::uint64_t> companionSum;
    if (auto path = CompanionFile::find(files, dataFile)) {
        if (auto file = files.open(*path, OpenMode::ReadOnly)) {
            OverlayFile companion(*file);
            std::array<std::uint8_t, kBlockSize> block{};
            const auto length = companion.size();
            if ((!pending || pending->applyAllTo(ChangeLog::kCompanion, companion)) && length &&
                companion.readAt(0, block.data(), block.size())) {
                if (keys) keys->apply(0, block.data(), block.size());
                const std::uint64_t blocks = std::min<std::uint64_t>(
                    std::max(1, loadI32(block.data() + 16)), *companion.size() / kBlockSize);
                companionSum = blocksSumOf(companion, 0, blocks);
            }
        }
    }
    verdict.companionDiffers = companionSum.has_value() != kept.hasCompanion ||
                               (companionSum && *companionSum != kept.companion);
    if (verdict.recordsDiffer || verdict.companionDiffers) verdict.sums = TableCheck::Sums::Differ;
    return verdict;
}

TableCheck checkTable(FileSystem& files, const std::filesystem::path& dataFile,
                      std::string_view password) {
    return Checker(files, dataFile, password).run();
}

}  // namespace qinghe::store
