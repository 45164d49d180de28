#pragma once

#include <cstdint>

namespace qinghe {
struct AppState;
}

namespace qinghe::cli {

// As openLedgerOrTell, for a command that reads the ledger's table itself:
// the access password and the entry table, but neither its entries nor its
// lists (ledger::openLedgerToAdd). For a read-only session, where opening
// settles nothing that would change what is read.
bool openLedgerTableOrTell(AppState& state, std::int32_t recordNumber);

}  // namespace qinghe::cli
