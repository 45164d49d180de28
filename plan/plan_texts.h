#pragma once

#include <string>

#include "common/gbk.h"

// Texts of the budgets and the recurring entries.

namespace qinghe::plan {

inline const std::string kBudgetLinePrefix = gbkText("本月预算：已用 ");
inline const std::string kBudgetLineMiddle = gbkText(" / ");
inline const std::string kYuan = gbkText(" 元");
inline const std::string kOverBudgetPrefix = gbkText("“");
inline const std::string kOverBudgetMiddle = gbkText("”本月已超出预算：已用 ");
inline const std::string kOverTotalPrefix = gbkText("本月支出已超出总预算：已用 ");
inline const std::string kBadBudget =
    gbkText("请输入一个有效的预算金额：大于0、不超过1000000000（十亿）的数字！");
inline const std::string kNoBudgetItem = gbkText("请选择一个支出项目！");
inline const std::string kBudgetsDamaged = gbkText(
    "这个账簿的预算文件已经损坏，无法读取，预算暂时不可用；账簿本身不受影响。"
    "重新设定预算后将写入新的预算文件。");
inline const std::string kBudgetsNotSaved =
    gbkText("预算没有保存：无法写入预算文件，请检查磁盘是否还有空间！");
inline const std::string kTotalBudgetName = gbkText("全部支出");

}  // namespace qinghe::plan

namespace qinghe::plan {

inline const std::string kBadMonthDay = gbkText("每月记账的日期必须是1到31之间的一天！");
inline const std::string kBadWeekday = gbkText("每周记账的日子必须是星期一到星期日之一！");
inline const std::string kBadYearDate = gbkText("每年记账的日期不存在，请输入有效的月份和日期！");
inline const std::string kEndBeforeStart = gbkText("结束日期不能早于开始日期！");
inline const std::string kBadRecurringAmount =
    gbkText("请输入一个有效的金额：大于0、不超过1000000000000（一万亿）的数字！");
inline const std::string kRecurringDamaged =
    gbkText("这个账簿的周期记账文件已经损坏，无法读取，周期记账暂时不可用；账簿本身不受影响。");
inline const std::string kRecurringNotSaved =
    gbkText("周期记账没有保存：无法写入周期记账文件，请检查磁盘是否还有空间！");
inline const std::string kPostingFailed =
    gbkText("周期记账没有记入账簿：无法写入，请检查磁盘是否还有空间！下次将再次提醒。");
inline const std::string kTemplateTextTooLong =
    gbkText("项目最多50个字节（25个汉字），成员最多20个字节，备注最多512个字节，请改短一些！");
inline const std::string kNoSuchTemplate = gbkText("没有这个周期记账条目！");

}  // namespace qinghe::plan
