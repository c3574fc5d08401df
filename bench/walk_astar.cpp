// deps: world
// Grid path finding on generated walk grids of 300 x 260 (the default block-overlay size) and
// 1024 x 1024 cells. Each size has three grids, with 1,000 random pairs of walkable cells spread
// over them (334, 333, 333), the same pairs for both sides. The two cells of a pair lie at most 48
// cells apart on each axis, a screen's width: the searches a player's taps ask for, which stay
// within the finder's node store (longer ones are counted as searches_past_store).
//   open     20 % of the cells blocked at random;
//   maze     a maze of one-cell corridors with a tenth of its inner walls knocked through, so
//            that it has loops;
//   rooms    sealed rooms of 32 x 32 cells: every pair lies in two different rooms, so every
//            search is unreachable and ends when the start's room is exhausted.
// One iteration runs all 1,000 searches:
//   WalkAStar_*       AStarFindPath.FindWay and, after a success, GenerateInflexPoint (turn
//                     points), on the reused node store, per-cell stamps and heap; allocations per
//                     search after a warm-up pass are counted (goal 0);
//   TextbookAStar_*   a plain A* with std::priority_queue and flat g, parent, direction and closed
//                     arrays reset for every search, with the same step costs, turn penalty,
//                     octile heuristic, corner rule and block test, the path read back as its
//                     turn points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "bench/alloc_counter.h"
#include "foundation/qlog.h"
#include "world/astar_find_path.h"
#include "world/scene_config.h"

namespace {

constexpr int kPairs = 1000;
constexpr int kReach = 48;

bool Near(AStarPoint a, AStarPoint b) { return std::abs(a.x - b.x) <= kReach && std::abs(a.y - b.y) <= kReach; }

struct Grid {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> zones;  // row by row
    std::vector<std::pair<AStarPoint, AStarPoint>> pairs;

    bool Free(int x, int y) const { return (zones[static_cast<std::size_t>(y) * w + x] & SceneConfig::ZONE_TYPE_BLOCK) == 0; }
};

// A walkable cell in [x0, x1] x [y0, y1] (clipped to the grid).
AStarPoint RandomFree(const Grid& g, std::mt19937& rng, int x0, int y0, int x1, int y1) {
    std::uniform_int_distribution<int> rx(std::max(0, x0), std::min(g.w - 1, x1));
    std::uniform_int_distribution<int> ry(std::max(0, y0), std::min(g.h - 1, y1));
    for (;;) {
        AStarPoint p(rx(rng), ry(rng));
        if (g.Free(p.x, p.y)) return p;
    }
}

void AddPairs(Grid& g, int count, std::mt19937& rng, const std::function<bool(AStarPoint, AStarPoint)>& accept) {
    while (static_cast<int>(g.pairs.size()) < count) {
        const AStarPoint a = RandomFree(g, rng, 0, 0, g.w - 1, g.h - 1);
        const AStarPoint b = RandomFree(g, rng, a.x - kReach, a.y - kReach, a.x + kReach, a.y + kReach);
        if (!(a == b) && Near(a, b) && accept(a, b)) g.pairs.emplace_back(a, b);
    }
}

Grid OpenGrid(int w, int h, int count, std::mt19937& rng) {
    Grid g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0), {}};
    std::bernoulli_distribution blocked(0.2);
    for (std::uint8_t& z : g.zones) z = blocked(rng) ? SceneConfig::ZONE_TYPE_BLOCK : 0;
    AddPairs(g, count, rng, [](AStarPoint, AStarPoint) { return true; });
    return g;
}

// Corridors on the odd cells, carved depth first from (1, 1); then loops.
Grid MazeGrid(int w, int h, int count, std::mt19937& rng) {
    Grid g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, SceneConfig::ZONE_TYPE_BLOCK), {}};
    auto at = [&](int x, int y) -> std::uint8_t& { return g.zones[static_cast<std::size_t>(y) * w + x]; };
    std::vector<AStarPoint> stack = {AStarPoint(1, 1)};
    at(1, 1) = 0;
    const int dirs[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (!stack.empty()) {
        const AStarPoint c = stack.back();
        int options[4];
        int n = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = c.x + dirs[d][0], ny = c.y + dirs[d][1];
            if (nx > 0 && ny > 0 && nx < w - 1 && ny < h - 1 && at(nx, ny) != 0) options[n++] = d;
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int d = options[std::uniform_int_distribution<int>(0, n - 1)(rng)];
        at(c.x + dirs[d][0] / 2, c.y + dirs[d][1] / 2) = 0;
        at(c.x + dirs[d][0], c.y + dirs[d][1]) = 0;
        stack.emplace_back(c.x + dirs[d][0], c.y + dirs[d][1]);
    }
    std::bernoulli_distribution knock(0.1);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (at(x, y) != 0 && (x + y) % 2 == 1 && knock(rng)) at(x, y) = 0;
    AddPairs(g, count, rng, [](AStarPoint, AStarPoint) { return true; });
    return g;
}

Grid RoomsGrid(int w, int h, int count, std::mt19937& rng) {
    constexpr int kRoom = 32;
    Grid g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0), {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % kRoom == 0 || y % kRoom == 0) g.zones[static_cast<std::size_t>(y) * w + x] = SceneConfig::ZONE_TYPE_BLOCK;
    AddPairs(g, count, rng, [](AStarPoint a, AStarPoint b) { return a.x / kRoom != b.x / kRoom || a.y / kRoom != b.y / kRoom; });
    return g;
}

struct Scenario {
    std::vector<Grid> grids;
    long long searches = 0;
};

const Scenario& Make(int w, int h) {
    static std::vector<std::pair<std::pair<int, int>, std::unique_ptr<Scenario>>> made;
    for (const auto& [size, s] : made)
        if (size == std::pair{w, h}) return *s;
    auto s = std::make_unique<Scenario>();
    std::mt19937 rng(0x3a1f00d + w * 7 + h);
    const int third = kPairs / 3;
    s->grids.push_back(OpenGrid(w, h, kPairs - 2 * third, rng));
    s->grids.push_back(MazeGrid(w, h, third, rng));
    s->grids.push_back(RoomsGrid(w, h, third, rng));
    s->searches = kPairs;
    made.emplace_back(std::pair{w, h}, std::move(s));
    return *made.back().second;
}

// ---- the textbook side ----

class TextbookAStar {
public:
    explicit TextbookAStar(const Grid& grid)
        : grid_(grid),
          overlay_(grid.zones.size(), 0),
          g_(grid.zones.size()),
          parent_(grid.zones.size()),
          dir_(grid.zones.size()),
          closed_(grid.zones.size()) {}

    bool Find(AStarPoint s, AStarPoint e, std::vector<AStarPoint>& turns) {
        turns.clear();
        std::fill(g_.begin(), g_.end(), std::numeric_limits<std::int64_t>::max());
        std::fill(closed_.begin(), closed_.end(), 0);
        open_.Clear();
        const int w = grid_.w, h = grid_.h;
        const int start = s.y * w + s.x, end = e.y * w + e.x;
        if (Blocked(s.x, s.y) || Blocked(e.x, e.y) || start == end) return false;
        g_[start] = 0;
        dir_[start] = AStarFindPath::kNoDir;
        parent_[start] = -1;
        open_.push({H(s.x, s.y, e), start});
        while (!open_.empty()) {
            const int i = open_.top().second;
            open_.pop();
            if (closed_[i]) continue;
            if (i == end) {
                TurnPoints(end, turns);
                return true;
            }
            closed_[i] = 1;
            const int x = i % w, y = i / w;
            for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                    const int n = ny * w + nx;
                    if (closed_[n] || Blocked(nx, ny)) continue;
                    const bool diagonal = nx != x && ny != y;
                    if (diagonal && Blocked(nx, y) && Blocked(x, ny)) continue;
                    const std::uint8_t d = AStarFindPath::POINT_DIR[nx - x + 1][ny - y + 1];
                    std::int64_t ng = g_[i] + (diagonal ? AStarFindPath::Diagonal_Weight : AStarFindPath::Straight_Weight);
                    if (dir_[i] != AStarFindPath::kNoDir && dir_[i] != d) ng += AStarFindPath::Turn_Penalty;
                    if (ng >= g_[n]) continue;
                    g_[n] = ng;
                    parent_[n] = i;
                    dir_[n] = d;
                    open_.push({ng + H(nx, ny, e), n});
                }
            }
        }
        return false;
    }

private:
    using Item = std::pair<std::int64_t, int>;
    // A priority queue that keeps its storage between searches.
    struct Queue : std::priority_queue<Item, std::vector<Item>, std::greater<Item>> {
        void Clear() { c.clear(); }
    };

    bool Blocked(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * grid_.w + x;
        return ((grid_.zones[i] | overlay_[i]) & SceneConfig::ZONE_TYPE_BLOCK) != 0;
    }
    static std::int64_t H(int x, int y, AStarPoint e) {
        const std::int64_t dx = std::abs(x - e.x), dy = std::abs(y - e.y);
        return AStarFindPath::Straight_Weight * (dx + dy) + AStarFindPath::Diagonal_Factor * std::min(dx, dy);
    }
    void TurnPoints(int end, std::vector<AStarPoint>& turns) const {
        int last = -1;
        for (int i = end; i >= 0; i = parent_[i]) {
            if (dir_[i] != last || parent_[i] < 0) turns.emplace_back(i % grid_.w, i / grid_.w);
            last = dir_[i];
        }
    }

    const Grid& grid_;
    std::vector<std::uint8_t> overlay_;
    std::vector<std::int64_t> g_;
    std::vector<int> parent_;
    std::vector<std::uint8_t> dir_;
    std::vector<std::uint8_t> closed_;
    Queue open_;
};

// ---- the two sides ----

void Ours(benchmark::State& state, int w, int h) {
    QLog::m_out_to_file = false;
    const Scenario& s = Make(w, h);
    std::vector<std::unique_ptr<AStarFindPath>> finders;
    for (const Grid& g : s.grids) {
        finders.push_back(std::make_unique<AStarFindPath>());
        finders.back()->init(g.zones, g.w, g.h);
    }
    std::vector<AStarPoint> turns;
    long long found = 0;
    long long pastStore = 0;
    auto pass = [&] {
        for (std::size_t k = 0; k < s.grids.size(); ++k) {
            for (const auto& [a, b] : s.grids[k].pairs) {
                const bool ok = finders[k]->FindWay(a, b, false);
                pastStore += finders[k]->m_cur_cache_index >= AStarFindPath::m_max_pointInfo_cache;
                if (!ok) continue;
                finders[k]->GenerateInflexPoint(turns, 0);
                found += static_cast<long long>(turns.size());
            }
        }
    };
    pass();  // warm-up: the store, the heap and the turn list reach their sizes
    const long long warmPastStore = pastStore;
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(found);
    }
    state.counters["allocs_per_search"] = static_cast<double>(bench_support::Allocations() - before) /
                                          static_cast<double>(std::max<long long>(1, state.iterations() * s.searches));
    state.counters["searches_past_store"] = static_cast<double>(warmPastStore);
}

void Textbook(benchmark::State& state, int w, int h) {
    const Scenario& s = Make(w, h);
    std::vector<std::unique_ptr<TextbookAStar>> finders;
    for (const Grid& g : s.grids) finders.push_back(std::make_unique<TextbookAStar>(g));
    std::vector<AStarPoint> turns;
    long long found = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < s.grids.size(); ++k) {
            for (const auto& [a, b] : s.grids[k].pairs) {
                if (finders[k]->Find(a, b, turns)) found += static_cast<long long>(turns.size());
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void WalkAStar_300x260(benchmark::State& state) { Ours(state, 300, 260); }
void TextbookAStar_300x260(benchmark::State& state) { Textbook(state, 300, 260); }
void WalkAStar_1024x1024(benchmark::State& state) { Ours(state, 1024, 1024); }
void TextbookAStar_1024x1024(benchmark::State& state) { Textbook(state, 1024, 1024); }

BENCHMARK(WalkAStar_300x260)->Unit(benchmark::kMillisecond);
BENCHMARK(TextbookAStar_300x260)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkAStar_1024x1024)->Unit(benchmark::kMillisecond);
BENCHMARK(TextbookAStar_1024x1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
