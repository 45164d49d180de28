#include <iostream>

#include "cli/commands.h"
#include "cli/run_session.h"
#include "common/gbk.h"
#include "store/table_check.h"
#include "tables/schemas.h"

namespace qinghe::cli {
namespace {

struct CheckOptions {
    std::string table;
    std::string password = tables::kStorePassword;
};

int runCheck(const CheckOptions& options) {
    auto password = utf8ToGbk(options.password);
    if (!password) {
        std::cerr << "密码不能用 GBK 表示\n";
        return 2;
    }
    // A table of a run directory whose restore is unfinished is not yet the
    // one it will be.
    if (unfinishedWorkTold(std::filesystem::absolute(options.table).parent_path().parent_path()))
        return 2;
    store::PosixFileSystem files;
    store::TableCheck check = store::checkTable(files, options.table, *password);
    for (const auto& problem : check.problems) std::cout << gbkToUtf8Lossy(problem) << "\n";
    for (const auto& note : check.notes) std::cerr << "注意：" << gbkToUtf8Lossy(note) << "\n";
    // The data may be right and only the sums damaged: the user decides.
    if (check.sums == store::TableCheck::Sums::Differ)
        std::cerr << "若确认数据无误，运行 qinghe-cli repair " << options.table
                  << " 按现有数据重新计算校验和\n";
    if (!check.readable) return 2;
    return check.problems.empty() ? 0 : 1;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check",
        "Verify a table's files, and its records and companion file against the sums the "
        "program keeps beside them (a table an older program wrote has none: not verified); one "
        "problem a line, in Chinese. Exit 0: none, 1: problems, 2: unreadable");
    command->add_option("table", options->table, "The table's data file (.edb)")->required();
    command->add_option("--password", options->password,
                        "The table password; \"\" for a plain table (default: the store "
                        "password)");
    command->callback([options, &exitCode] { exitCode = runCheck(*options); });
}

}  // namespace qinghe::cli
