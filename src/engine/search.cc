#include "engine/search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>

#include "engine/history.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace qv::engine {

namespace {

constexpr int kInfinity = 2 * kWinScore;
constexpr int kMaxPly = 256;
// A leaf with this many empty cells or fewer is played out to the end instead of judged.
constexpr int kExactLeafEmpties = 5;

enum Bound : std::uint8_t { kExact = 0, kLower = 1, kUpper = 2 };

struct TableEntry {
  std::uint64_t key = 0;
  std::int32_t score = 0;
  std::uint16_t move = Move::kPassCode;
  std::int8_t depth = 0;
  std::uint8_t bound = 0;  // low two bits: Bound; the rest: the search that wrote it
};

std::int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Left uninitialised on purpose: a node fills only the entries it uses.
struct ScoredMove {
  std::uint16_t code;
  int order;
};

// The table's memory. A search reads it at random, one entry a node, so on Linux it asks for
// pages of 2 MiB: a small page for every entry read would cost the processor a walk of the page
// tables about as often as it reads the entry.
class TableMemory {
 public:
  explicit TableMemory(std::size_t entries) : size_(entries) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = entries * sizeof(TableEntry);
    if (bytes >= kHugePage) {
      void* memory = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
      if (memory == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
      madvise(memory, bytes, MADV_HUGEPAGE);  // only advice: without it the table still works
#endif
      entries_ = static_cast<TableEntry*>(memory);
    } else {
      entries_ = static_cast<TableEntry*>(std::malloc(bytes));
      if (entries_ == nullptr) throw std::bad_alloc();
    }
    Clear();
  }
  ~TableMemory() { std::free(entries_); }
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;

  void Clear() { std::uninitialized_fill(entries_, entries_ + size_, TableEntry{}); }
  TableEntry& operator[](std::size_t i) { return entries_[i]; }

 private:
  TableEntry* entries_ = nullptr;
  std::size_t size_;
};

}  // namespace

struct Searcher::Impl {
  explicit Impl(int table_bits)
      : table(std::size_t{1} << table_bits), mask((std::uint64_t{1} << table_bits) - 1) {}

  TableMemory table;
  std::uint64_t mask;
  std::uint8_t generation = 0;

  Position pos;
  const Evaluator* eval = nullptr;
  std::array<std::array<Move, 2>, kMaxPly> killers{};
  History history;

  std::uint64_t nodes = 0;
  std::uint64_t max_nodes = 0;
  std::int64_t deadline = 0;
  std::function<std::int64_t()> clock;
  bool stop = false;
  std::uint64_t evaluations = 0;

  bool Stopped() {
    if (stop) return true;
    if (max_nodes != 0 && nodes >= max_nodes) stop = true;
    if (clock && (nodes & 1023) == 0 && clock() >= deadline) stop = true;
    return stop;
  }

  TableEntry* Probe(std::uint64_t key) {
    TableEntry& e = table[key & mask];
    return e.key == key && (e.bound >> 2) == generation ? &e : nullptr;
  }

  void Store(std::uint64_t key, int depth, int score, Bound bound, Move move) {
    TableEntry& e = table[key & mask];
    // Keep a deeper entry of this search for the same position unless this one is exact.
    if (e.key == key && (e.bound >> 2) == generation && e.depth > depth && bound != kExact) return;
    e.key = key;
    e.score = score;
    e.move = move.code;
    e.depth = static_cast<std::int8_t>(std::min(depth, 127));
    e.bound = static_cast<std::uint8_t>((generation << 2) | bound);
  }

  // A cell's weight is below 256.
  static_assert(History::kLimit + 64 * 256 < (1 << 28),
                "a move's history and cell weight stay below the killers' order");

  // Lists the moves with their order (killers first, then by history and by cell); `best` gets
  // the place of the first to try.
  int Generate(std::array<ScoredMove, kMaxMoves>& moves, int ply, int& best) {
    int n = 0;
    int best_order = -(1 << 30);
    best = 0;
    const History::Counts& hist = history.Of(pos.to_move);
    const auto& killer = killers[ply];
    for (int level = 0; level < pos.levels; ++level) {
      Bits legal = LegalMoves(pos, level);
      while (legal.Any()) {
        const int index = legal.PopFirst();
        const Move m = Move::At(level, index);
        int order = hist[m.code] + 64 * eval->CellWeight(index);
        if (m == killer[1]) order = 1 << 28;
        if (m == killer[0]) order = 1 << 29;
        const bool better = order > best_order;
        best = better ? n : best;
        best_order = better ? order : best_order;
        moves[n++] = {m.code, order};
      }
    }
    return n;
  }

  static void PickNext(std::array<ScoredMove, kMaxMoves>& moves, int from, int n) {
    // Which move is best is anyone's guess, so the scan selects without branching on it.
    int best = from;
    int best_order = moves[from].order;
    for (int i = from + 1; i < n; ++i) {
      const int order = moves[i].order;
      const bool better = order > best_order;
      best = better ? i : best;
      best_order = better ? order : best_order;
    }
    std::swap(moves[from], moves[best]);
  }

  QV_ENGINE_HOT int Pvs(int depth, int alpha, int beta, int ply, bool after_pass) {
    ++nodes;
    if (Stopped()) return 0;
    if (ply >= kMaxPly - 1) return (*eval)(pos);
    if (depth <= 0) {
      const int empties = pos.EmptyCount();
      if (empties > kExactLeafEmpties) {
        ++evaluations;
        return eval->Bounded(pos, alpha, beta);
      }
      depth = std::max(empties, 1);  // each move fills a cell, so this reaches the end
      // The moves that led here may have left the key behind (see below).
      if (depth > 1) pos.key = ComputeKey(pos);
    }
    const int original_alpha = alpha;
    // The moves are listed before the table is read: its entry is most likely still on its way
    // from memory (the parent asked for it), and the listing needs nothing from it.
    std::array<ScoredMove, kMaxMoves> moves;
    int first = 0;
    const int n = Generate(moves, ply, first);
    if (const TableEntry* e = depth > 1 ? Probe(pos.key) : nullptr) {
      if (e->depth >= depth) {
        const Bound bound = static_cast<Bound>(e->bound & 3);
        if (bound == kExact) return e->score;
        if (bound == kLower && e->score >= beta) return e->score;
        if (bound == kUpper && e->score <= alpha) return e->score;
      }
      // The table's move goes first.
      for (int i = 0; i < n; ++i) {
        if (moves[i].code == e->move) {
          moves[i].order = 1 << 30;
          first = i;
          break;
        }
      }
    }
    if (n == 0) {
      if (after_pass) return FinalScore(pos);
      Undo undo;
      Play(pos, Move::Pass(), undo);
      const int score = -Pvs(depth, -beta, -alpha, ply + 1, true);
      Unplay(pos, undo);
      return score;
    }

    int best = -kInfinity;
    Move best_move;
    Undo undo;
    for (int i = 0; i < n; ++i) {
      // The first move to try was found while listing them, and many nodes end after it.
      if (i == 0) {
        std::swap(moves[0], moves[first]);
      } else {
        PickNext(moves, i, n);
      }
      const Move m{moves[i].code};
      // A child of depth 1 or less, and what follows it, looks nothing up in the table, so it
      // needs no key. One that does reads its entry once it has listed its moves; the table is far
      // larger than the caches, so the entry is asked for here.
      if (depth > 2) {
        Play(pos, m, undo);
        __builtin_prefetch(&table[pos.key & mask]);
      } else {
        PlayWithoutKey(pos, m, undo);
      }
      int score;
      if (i == 0) {
        score = -Pvs(depth - 1, -beta, -alpha, ply + 1, false);
      } else {
        score = -Pvs(depth - 1, -alpha - 1, -alpha, ply + 1, false);
        if (score > alpha && score < beta) score = -Pvs(depth - 1, -beta, -alpha, ply + 1, false);
      }
      Unplay(pos, undo);
      if (stop) return 0;
      if (score > best) {
        best = score;
        best_move = m;
        if (score > alpha) {
          alpha = score;
          if (alpha >= beta) {
            auto& killer = killers[ply];
            if (killer[0] != m) {
              killer[1] = killer[0];
              killer[0] = m;
            }
            history.Credit(pos.to_move, m.code, depth);
            break;
          }
        }
      }
    }
    const Bound bound = best >= beta ? kLower : best > original_alpha ? kExact : kUpper;
    if (depth > 1) Store(pos.key, depth, best, bound, best_move);
    return best;
  }

  std::vector<Move> PrincipalVariation(int length) {
    std::vector<Move> line;
    Position walk = pos;
    std::vector<Undo> undos;
    while (static_cast<int>(line.size()) < length) {
      const TableEntry* e = Probe(walk.key);
      if (e == nullptr) break;
      const Move m{e->move};
      Undo undo;
      if (m.IsPass() || !Play(walk, m, undo)) break;
      line.push_back(m);
    }
    return line;
  }

  SearchResult Run(const Position& root, const SearchLimits& limits) {
    // Entries of earlier searches are ignored by their generation; before a generation number
    // comes round again the table is cleared, so no search ever sees another's entries.
    if (++generation == 64) {
      table.Clear();
      generation = 1;
    }
    pos = root;
    const Evaluator evaluator(root.game_type, root.wrap_rule);
    eval = &evaluator;
    killers = {};
    history.Clear();
    nodes = 0;
    evaluations = 0;
    stop = false;
    max_nodes = limits.max_nodes;
    clock = nullptr;
    std::int64_t start = 0;
    if (limits.time_us > 0) {
      clock = limits.clock_us ? limits.clock_us : std::function<std::int64_t()>(SteadyMicros);
      start = clock();
      deadline = start + limits.time_us;
    }

    SearchResult result;
    std::array<ScoredMove, kMaxMoves> moves;
    int first = 0;
    const int n = Generate(moves, 0, first);
    if (n == 0) {
      Position passed = root;
      Undo undo;
      Play(passed, Move::Pass(), undo);
      result.exact = !HasLegalMove(passed);
      result.score = result.exact ? FinalScore(root) : evaluator(root);
      return result;
    }
    std::stable_sort(moves.begin(), moves.begin() + n,
                     [](const ScoredMove& a, const ScoredMove& b) { return a.order > b.order; });
    result.move = Move{moves[0].code};
    if (n == 1) {
      result.score = evaluator(root);
      return result;
    }

    // Passes do not count as depth, so a line may hold up to twice as many plies.
    const int max_depth = std::min(limits.max_depth, kMaxPly / 2 - 8);
    for (int depth = 1; depth <= max_depth; ++depth) {
      evaluations = 0;
      int alpha = -kInfinity;
      const int beta = kInfinity;
      Move best_move;
      int best = -kInfinity;
      Undo undo;
      for (int i = 0; i < n; ++i) {
        ++nodes;
        Play(pos, Move{moves[i].code}, undo);
        int score;
        if (i == 0) {
          score = -Pvs(depth - 1, -beta, -alpha, 1, false);
        } else {
          score = -Pvs(depth - 1, -alpha - 1, -alpha, 1, false);
          if (score > alpha && !stop) score = -Pvs(depth - 1, -beta, -alpha, 1, false);
        }
        Unplay(pos, undo);
        if (stop) break;
        moves[i].order = score;
        if (score > best) {
          best = score;
          best_move = Move{moves[i].code};
          alpha = std::max(alpha, score);
        }
      }
      if (stop) {
        // The moves searched in full before the stop were tried best first, so the best of them
        // is still the better guess.
        if (!best_move.IsPass()) {
          result.move = best_move;
          result.score = best;
        }
        break;
      }
      // The best move first next time, the others by this iteration's scores.
      std::stable_sort(moves.begin(), moves.begin() + n,
                       [](const ScoredMove& a, const ScoredMove& b) { return a.order > b.order; });
      result.move = best_move;
      result.score = best;
      result.depth = depth;
      Store(root.key, depth, best, kExact, best_move);
      if (evaluations == 0) {
        result.exact = true;  // every line reached the end of the game
        break;
      }
      // An iteration takes several times the one before it; do not start one that cannot end.
      if (clock && (clock() - start) * 3 > limits.time_us) break;
    }
    result.nodes = nodes;
    result.principal_variation = PrincipalVariation(std::max(result.depth, 1));
    if (result.principal_variation.empty() || result.principal_variation[0] != result.move) {
      result.principal_variation = {result.move};
    }
    return result;
  }
};

Searcher::Searcher(int table_bits) : impl_(std::make_unique<Impl>(table_bits)) {}
Searcher::~Searcher() = default;

SearchResult Searcher::Run(const Position& position, const SearchLimits& limits) {
  return impl_->Run(position, limits);
}

SearchResult Search(const Position& position, const SearchLimits& limits) {
  Searcher searcher;
  return searcher.Run(position, limits);
}

std::optional<CellRef> SuggestMove(const Board& board, GameType game_type, bool wrap_rule,
                                   bool player1_to_move, const SearchLimits& limits) {
  const Position position = FromBoard(board, game_type, wrap_rule, player1_to_move);
  const SearchResult result = Search(position, limits);
  if (result.move.IsPass()) return std::nullopt;
  return ToCellRef(result.move);
}

}  // namespace qv::engine
