#include "cli/ledger_command.h"

#include <iostream>

#include "cli/ledger_table.h"
#include "common/gbk.h"
#include "ledger/ledger_opening.h"
#include "ledger/registry.h"
#include "session/app_state.h"
#include "session/user_store.h"
#include "tables/schemas.h"

namespace qinghe::cli {

std::optional<std::string> ledgerPasswordInGbk(const std::optional<std::string>& utf8,
                                               bool& wrong) {
    if (!utf8) return std::nullopt;
    auto gbk = utf8ToGbk(*utf8);
    if (!gbk) {
        std::cerr << "the ledger password cannot be written in GBK\n";
        wrong = true;
    }
    return gbk;
}

namespace {

// How a command opens the ledger once it is found in the registry.
using Opener = ledger::OpenLedgerResult (*)(AppState&, std::int32_t, CapturedLists*);

bool openOrTell(AppState& state, std::int32_t recordNumber, CapturedLists* view, Opener open) {
    // A missing registry is not made here: it holds no ledger.
    std::int32_t records = 0;
    if (state.files.exists(ledger::registryFile(state))) {
        if (!ledger::ensureRegistryOpen(state)) {
            std::cerr << "the ledger registry cannot be opened (damaged?)\n";
            return false;
        }
        records = state.tables.recordCount();
    }
    if (recordNumber < 1 || recordNumber > records) {
        std::cerr << "there is no ledger at registry record " << recordNumber
                  << " (the registry holds " << records << ")\n";
        return false;
    }
    switch (open(state, recordNumber, view)) {
        case ledger::OpenLedgerResult::Cancelled:
            std::cerr << "the ledger was not opened: its access password was not given or is "
                         "wrong (--ledger-password)\n";
            return false;
        case ledger::OpenLedgerResult::MissingFile:
            return false;  // the core has said so
        case ledger::OpenLedgerResult::Opened:
            break;
    }
    return true;
}

ledger::OpenLedgerResult openWhole(AppState& state, std::int32_t record, CapturedLists* view) {
    return ledger::openLedger(state, record, *view);
}

ledger::OpenLedgerResult openToAdd(AppState& state, std::int32_t record, CapturedLists*) {
    return ledger::openLedgerToAdd(state, record);
}

ledger::OpenLedgerResult openToChange(AppState& state, std::int32_t record, CapturedLists* view) {
    return ledger::openLedgerToChange(state, record, *view);
}

// needpass lives in the user store; without one it is off.
bool openUserStoreOrTell(AppState& state) {
    if (state.files.exists(state.run.below(tables::kUserStorePath)) && !openUserStore(state)) {
        std::cerr << "the user store cannot be opened (damaged?)\n";
        return false;
    }
    return true;
}

}  // namespace

bool openLedgerOrTell(AppState& state, std::int32_t recordNumber, CapturedLists& view) {
    return openOrTell(state, recordNumber, &view, openWhole);
}

bool openLedgerTableOrTell(AppState& state, std::int32_t recordNumber) {
    return openOrTell(state, recordNumber, nullptr, openToAdd);
}

bool openLedgerToChangeOrTell(AppState& state, std::int32_t recordNumber, CapturedLists* view) {
    return openUserStoreOrTell(state) &&
           openOrTell(state, recordNumber, view, view ? openWhole : openToAdd);
}

bool openLedgerForEntryChangeOrTell(AppState& state, std::int32_t recordNumber,
                                    CapturedLists& view) {
    return openUserStoreOrTell(state) && openOrTell(state, recordNumber, &view, openToChange);
}

}  // namespace qinghe::cli
