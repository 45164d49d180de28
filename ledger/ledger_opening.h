#pragma once

#include <cstdint>

#include "ledger/ledger_view.h"

namespace qinghe::ledger {

enum class OpenLedgerResult {
    Cancelled,    // the access password was not given; nothing changed
    MissingFile,  // the current ledger names it, but its data file is gone
    Opened,       // current, lists filled, the 记账 page shown
};

// Opens the ledger at registry record `recordNumber`: its access password in
// "校验访问密码", then its entry table, its lists and the 记账 page.
OpenLedgerResult openLedger(AppState& state, std::int32_t recordNumber, LedgerView& view);

// As openLedger, for adding entries alone (the tool's add-entry): the access
// password and the entry table, but not the entries (an addition needs the
// table's head and tail, not a walk of every row) and no lists. Opened
// means current.
OpenLedgerResult openLedgerToAdd(AppState& state, std::int32_t recordNumber);

// As openLedger, for changing one entry (the tool's change-entry): the access
// password, the entry table and a move to or from the recycle bin cut short
// settled, but the entries are not read (a change needs its one record) and
// the lists are not filled. Only when an import or a posting of recurring
// entries was cut short is the ledger opened as openLedger opens it, since
// settling them needs every row. Opened means current.
OpenLedgerResult openLedgerToChange(AppState& state, std::int32_t recordNumber, LedgerView& view);

}  // namespace qinghe::ledger
