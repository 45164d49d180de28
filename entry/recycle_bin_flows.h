#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qinghe {
struct AppState;
}

namespace qinghe::entry {

class EntryListView;

// The actions of the recycle bin's window, as the user meets them: each says
// why it failed. "还原" puts the chosen entries back into the open ledger.
bool restoreChosenEntries(AppState& state, const std::vector<std::int32_t>& ids,
                          EntryListView& lists);
// "彻底删除": asks "确实要彻底删除选定的条目？", then, through the same
// password gate as deleting, the chosen entries leave the bin for good.
bool purgeChosenEntries(AppState& state, const std::vector<std::int32_t>& ids);
// "清空回收站": with an empty bin nothing happens; asks, passes the password
// gate and empties the bin.
bool emptyRecycleBinAsked(AppState& state, std::size_t binEntries);

}  // namespace qinghe::entry
