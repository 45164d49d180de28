// Recovery at open: the changes a change log left by a crash holds are
// finished (read-write) or held in memory (read-only).
#include <algorithm>
#include <memory>

#include "store/change_log.h"
#include "store/table_file.h"

namespace qinghe::store {

bool TableFile::openCompanionToRecover(bool touched, std::unique_ptr<File>& companion) {
    if (!touched) return true;
    auto path = CompanionFile::find(files_, path_);
    if (path) companion = files_.open(*path, OpenMode::ReadWrite);
    return companion != nullptr;
}

bool TableFile::recoverLog() {
    auto log = std::make_unique<ChangeLog>(files_, logPath(path_));
    const ChangeLog::Found found = log->load();
    if (found == ChangeLog::Found::None) return true;
    const bool fits = found == ChangeLog::Found::Pending && log->fits(diskHead());
    if (readOnly()) {
        // Read as the table will be once the program finishes the changes.
        if (found != ChangeLog::Found::Pending) return true;
        if (!fits) {
            findings_.push_back(
                gbkText("变更日志与数据表不符，不执行（下次打开该表写入时把它另存一边）"));
            return true;
        }
        findings_.emplace_back(kPendingChangesFinding);
        if (!log->applyAllTo(ChangeLog::kData, data_.held())) return false;
        pendingLog_ = std::move(log);
        return true;
    }
    if (found == ChangeLog::Found::Pending && !fits) {
        // Left by a crash beside a table that was replaced since: never
        // replayed onto it, but kept for whoever wants to look.
        const auto aside = staleLogPath(path_);
        if (!files_.rename(log->path(), aside) || !files_.syncFolder(path_.parent_path()))
            return false;
        // File names are UTF-8; findings GBK.
        const std::string name = aside.filename().string();
        findings_.push_back(gbkText("变更日志与数据表不符，没有执行，已另存为 ") +
                            utf8ToGbk(name).value_or(name));
        return true;
    }
    if (found == ChangeLog::Found::Pending) {
        std::unique_ptr<File> companion;
        const bool touchesCompanion =
            std::any_of(log->records().begin(), log->records().end(),
                        [](const ChangeLog::Change& c) { return c[ChangeLog::kCompanion]; });
        if (!openCompanionToRecover(touchesCompanion, companion)) return false;
        std::unique_ptr<File> sums;
        const bool touchesSums =
            std::any_of(log->records().begin(), log->records().end(),
                        [](const ChangeLog::Change& c) { return c[ChangeLog::kSums]; });
        if (touchesSums) {
            const auto path = sumsPath(path_);
            sums = files_.open(path, files_.exists(path) ? OpenMode::ReadWrite : OpenMode::Create);
            if (!sums) return false;
        }
        if (!log->applyAll({&data_.disk(), companion.get(), sums.get()})) return false;
        if (!data_.disk().sync() || (companion && !companion->sync()) || (sums && !sums->sync()))
            return false;
        if (!data_.clearBoth()) return false;
        findings_.emplace_back(kChangesFinishedFinding);
    }
    return log->remove();
}

std::string TableFile::diskHead() {
    std::string head(ChangeLog::kGuardSize, '\0');
    auto got = data_.disk().readSomeAt(0, head.data(), head.size());
    head.resize(got ? *got : 0);
    return head;
}

}  // namespace qinghe::store
