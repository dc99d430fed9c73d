#pragma once

#include <bit>
#include <cstdint>

namespace qv::engine {

// The engine is built for any x86-64, and its hot functions (QV_ENGINE_HOT) come twice: once
// for a processor with a popcount instruction and once without, the one to run picked when the
// program is loaded. The compiler turns the arithmetic form below into that instruction in the
// first, and keeps it, several times quicker than a library call, in the second. Clang wants the
// clones declared as such wherever they are called, so its builds (the fuzz targets) go without.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__POPCNT__)
#define QV_ENGINE_HOT __attribute__((target_clones("popcnt", "default")))
#else
#define QV_ENGINE_HOT
#endif
// A helper of hot functions, compiled into each of their versions.
#if defined(__GNUC__)
#define QV_ENGINE_INLINE __attribute__((always_inline)) inline
#else
#define QV_ENGINE_INLINE inline
#endif

constexpr int PopCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// A set of places of one level: 192 bits in three words. Bit i is the place whose index
// (geometry.h) is i; the places that are no cells are never set in a position.
struct Bits {
  std::uint64_t w[3] = {0, 0, 0};

  static constexpr int kSize = 192;

  // Each word worked out from the index, with no index into the words: a set written through an
  // index is written to memory, and reading it back whole soon after waits for those writes.
  static constexpr Bits Of(int i) {
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    const std::uint64_t word = static_cast<unsigned>(i) >> 6;
    return {{bit & (std::uint64_t{0} - (word == 0)), bit & (std::uint64_t{0} - (word == 1)),
             bit & (std::uint64_t{0} - (word == 2))}};
  }
  // False for any index outside 0..191, so a walk that leaves the array reads an empty place.
  constexpr bool Has(int i) const {
    return static_cast<unsigned>(i) < kSize && ((w[i >> 6] >> (i & 63)) & 1) != 0;
  }
  // The same for an index known to lie in 0..191.
  constexpr bool HasIn(int i) const { return ((w[i >> 6] >> (i & 63)) & 1) != 0; }
  constexpr void Add(int i) { *this = *this | Of(i); }
  constexpr bool Empty() const { return (w[0] | w[1] | w[2]) == 0; }
  constexpr bool Any() const { return !Empty(); }
  constexpr int Count() const { return PopCount(w[0]) + PopCount(w[1]) + PopCount(w[2]); }
  // The lowest index in the set; the set must not be empty.
  constexpr int First() const {
    if (w[0] != 0) return std::countr_zero(w[0]);
    if (w[1] != 0) return 64 + std::countr_zero(w[1]);
    return 128 + std::countr_zero(w[2]);
  }
  constexpr int PopFirst() {
    const int i = First();
    w[i >> 6] &= w[i >> 6] - 1;
    return i;
  }

  friend constexpr Bits operator&(Bits a, Bits b) {
    return {{a.w[0] & b.w[0], a.w[1] & b.w[1], a.w[2] & b.w[2]}};
  }
  friend constexpr Bits operator|(Bits a, Bits b) {
    return {{a.w[0] | b.w[0], a.w[1] | b.w[1], a.w[2] | b.w[2]}};
  }
  friend constexpr Bits operator^(Bits a, Bits b) {
    return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2]}};
  }
  friend constexpr Bits operator~(Bits a) { return {{~a.w[0], ~a.w[1], ~a.w[2]}}; }
  constexpr Bits& operator&=(Bits b) { return *this = *this & b; }
  constexpr Bits& operator|=(Bits b) { return *this = *this | b; }
  constexpr Bits& operator^=(Bits b) { return *this = *this ^ b; }
  friend constexpr bool operator==(const Bits&, const Bits&) = default;
};

// Moves every index up by n (0 < n < 64); what passes the top is lost.
constexpr Bits Shl(Bits a, int n) {
  return {
      {a.w[0] << n, (a.w[1] << n) | (a.w[0] >> (64 - n)), (a.w[2] << n) | (a.w[1] >> (64 - n))}};
}
// Moves every index down by n (0 < n < 64); what passes 0 is lost.
constexpr Bits Shr(Bits a, int n) {
  return {
      {(a.w[0] >> n) | (a.w[1] << (64 - n)), (a.w[1] >> n) | (a.w[2] << (64 - n)), a.w[2] >> n}};
}
// A shift by a signed index step, -63..63.
constexpr Bits Shift(Bits a, int step) {
  return step > 0 ? Shl(a, step) : step < 0 ? Shr(a, -step) : a;
}

}  // namespace qv::engine
