#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "common/gbk.h"
#include "common/ole_date.h"
#include "entry/ledger_rows.h"
#include "plan/budget_status.h"
#include "plan/month_spending.h"

// Adding an entry updates the 记账 page's budget line from the rows in memory:
// on a ledger of a million entries it must cost at most 1.5 times what it
// costs on a thousand (ratio). Both ledgers hold ten years of a family's
// entries up to this month (short notes, a third of them empty); each round
// adds a batch of entries to this month, each followed by the line, and takes
// them away again untimed.
namespace {

using qinghe::Direction;
using qinghe::LedgerRows;

constexpr int kYear = 2024;
constexpr int kMonth = 5;
constexpr int kBatch = 200;

std::string gbk(const char* utf8) {
    return *qinghe::utf8ToGbk(utf8);
}

struct Ledger {
    LedgerRows rows;
    qinghe::plan::MonthSpending spending;
};

void fill(Ledger& ledger, std::uint64_t count) {
    std::vector<std::string> items, members, notes;
    for (const char* item : {"工资收入", "餐饮外卖", "交通出行", "日用百货", "房租物业", "水电燃气",
                             "医疗保健", "子女教育", "休闲娱乐"})
        items.push_back(gbk(item));
    for (const char* member : {"爸爸", "妈妈", "孩子", "全家"}) members.push_back(gbk(member));
    for (const char* note :
         {"", "超市", "", "地铁月票充值", "和朋友聚餐", "", "周末带孩子去公园玩"})
        notes.push_back(gbk(note));
    const double last = *qinghe::dateFromCivil(kYear, kMonth, 31);
    ledger.rows.reserve(count + kBatch);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t mixed = i * 2654435761u % count;
        ledger.rows.append(last - static_cast<double>(mixed % 3652),
                           mixed % 8 == 0 ? Direction::Income : Direction::Expense,
                           items[mixed % items.size()],
                           static_cast<double>(1 + mixed % 500000) / 100,
                           members[(mixed / 7) % members.size()], notes[i % notes.size()], false);
    }
    ledger.spending.reset(ledger.rows, kYear, kMonth);
}

qinghe::plan::Budgets budgets() {
    qinghe::plan::Budgets made;
    for (const char* item : {"餐饮外卖", "交通出行", "日用百货", "房租物业", "水电燃气"})
        made.items[gbk(item)] = 3000;
    made.total = 20000;
    return made;
}

// Seconds to add a batch, each entry followed by the line; then undone.
double addBatch(Ledger& ledger, const qinghe::plan::Budgets& budgets) {
    static const std::string item = gbk("餐饮外卖"), member = gbk("妈妈"), note = gbk("午饭");
    const double day = *qinghe::dateFromCivil(kYear, kMonth, 20);
    const std::size_t before = ledger.rows.size();
    const double seconds = qinghe::bench::timed([&] {
        std::size_t shown = 0;
        for (int i = 0; i < kBatch; ++i) {
            ledger.rows.append(day + 0.5, Direction::Expense, item, 12.5 + i, member, note, false);
            ledger.spending.added(ledger.rows, ledger.rows.size() - 1);
            const auto line = qinghe::plan::budgetLine(budgets, ledger.spending);
            shown += line ? line->text.size() : 0;
        }
        benchmark::DoNotOptimize(shown);
        return true;
    });
    while (ledger.rows.size() > before) {
        ledger.rows.erase(ledger.rows.size() - 1);
        ledger.spending.removed(ledger.rows.size());
    }
    return seconds;
}

void BM_BudgetLineAfterAdd(benchmark::State& state) {
    static Ledger* large = [] {
        auto* made = new Ledger;
        fill(*made, 1'000'000);
        return made;
    }();
    static Ledger* small = [] {
        auto* made = new Ledger;
        fill(*made, 1'000);
        return made;
    }();
    const qinghe::plan::Budgets shown = budgets();
    qinghe::bench::pairedRounds(
        state, [&] { return addBatch(*large, shown) / kBatch; },
        [&] { return addBatch(*small, shown) / kBatch; });
}
BENCHMARK(BM_BudgetLineAfterAdd)->Iterations(41)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
