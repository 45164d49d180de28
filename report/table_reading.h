#pragma once

#include <filesystem>
#include <optional>

#include "report/query.h"
#include "report/statistics.h"

namespace qinghe {
struct AppState;
}

// The query and the statistics over a ledger's table itself, for a command
// that reads the ledger without its rows in memory (the tool's `query` and
// `stats`): only the fields they test or sum are deciphered
// (entry::walkLedgerEntries). Nothing when the table cannot be read.

namespace qinghe::report {

// As runQuery; `rows` holds the listed entries alone, `matches` their record
// numbers less one.
std::optional<QueryResult> runQueryOnTable(AppState& state, const std::filesystem::path& table,
                                           const QueryConditions& conditions);

// As runStatistics: only the date, direction and amount of each entry are read.
std::optional<Statistics> runStatisticsOnTable(AppState& state, const std::filesystem::path& table,
                                               int unit, int kind);

}  // namespace qinghe::report
