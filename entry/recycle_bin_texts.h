#pragma once

#include <string>

#include "common/gbk.h"

// Messages and captions of the recycle bin.

namespace qinghe::entry {

inline const std::string kBinDamagedPrefix = gbkText("回收站文件已损坏，无法读取，已另存为“");
inline const std::string kBinDamagedSuffix =
    gbkText("”。账簿照常打开；以后删除的条目放入新的回收站。");
inline const std::string kBinUnreadable =
    gbkText("回收站文件已损坏，无法读取，也未能另存。账簿照常打开；请检查数据文件夹的写入权限。");

inline const std::string kBinSizePrefix = gbkText("回收站中有 ");
inline const std::string kBinSizeMiddle = gbkText(" 个条目，占用 ");
inline const std::string kRestoreFailed = gbkText("还原条目失败！请确认存储空间足够并且未写保护！");
inline const std::string kPurgeQuestion =
    gbkText("确实要彻底删除选定的条目？\r\n彻底删除的条目无法恢复！");
inline const std::string kPurgeTitle = gbkText("彻底删除");
inline const std::string kPurgeFailed = gbkText("彻底删除失败！请确认存储空间足够并且未写保护！");
inline const std::string kEmptyBinQuestion =
    gbkText("确实要清空回收站？\r\n回收站中的条目将无法恢复！");
inline const std::string kEmptyBinTitle = gbkText("清空回收站");
inline const std::string kEmptyBinFailed =
    gbkText("清空回收站失败！请确认存储空间足够并且未写保护！");

}  // namespace qinghe::entry
