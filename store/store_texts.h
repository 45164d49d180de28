#pragma once

#include <cstdint>
#include <string>

#include "common/gbk.h"

// What the store tells about a table's files (GBK, as every text of the
// program): the findings of an open and the problems a check finds.
namespace qinghe::store::texts {

inline std::string wholeRecords(std::uint64_t whole, std::int64_t counted) {
    return gbkText("文件中只有 " + std::to_string(whole) + " 条完整的记录，文件头记为 " +
                   std::to_string(counted) + " 条");
}

inline std::string unfinishedAppend(std::uint64_t bytes) {
    return gbkText("最后一条记录之后有一次未完成的添加留下的 " + std::to_string(bytes) +
                   " 个字节（不属于数据）");
}

inline const std::string kSumsAbsent =
    gbkText("没有校验和（由旧版本写入）：记录和附属文件的内容未核对；软件下次打开它写入时会补上");
inline const std::string kSumsDamaged =
    gbkText("校验和文件已损坏，无法核对记录和附属文件的内容（数据本身可能无误）");
inline const std::string kSumsDamagedRemade = gbkText("校验和文件已损坏，已按现有数据重新计算");
inline const std::string kRecordsDiffer = gbkText(
    "数据文件的记录与校验和不符：数据在本软件之外被改动过或已经损坏（也可能只是校验和损坏，"
    "数据本身无误）");
inline const std::string kCompanionDiffers = gbkText(
    "附属文件（票据图片）与校验和不符：它在本软件之外被改动过、换成了别的账簿的文件或已经损坏"
    "（也可能只是校验和损坏，数据本身无误）");

}  // namespace qinghe::store::texts
