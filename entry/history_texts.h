#pragma once

#include <string>

#include "common/gbk.h"

// Captions and messages of taking a change back and making it again.

namespace qinghe::entry {

inline const std::string kUndoWord = gbkText("撤销");
inline const std::string kRedoWord = gbkText("重做");
inline const std::string kAddedWord = gbkText("添加");
inline const std::string kChangedWord = gbkText("修改");
inline const std::string kDeletedWord = gbkText("删除");
inline const std::string kUndoFailed =
    gbkText("撤销失败！该条目已不在账簿或回收站中，或者存储空间不足、写保护。");
inline const std::string kRedoFailed =
    gbkText("重做失败！该条目已不在账簿或回收站中，或者存储空间不足、写保护。");

}  // namespace qinghe::entry
