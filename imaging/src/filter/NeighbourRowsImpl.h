// Vector bodies of the three-row filters, written once over a register
// description S (NeighbourRowsSse2.cpp, NeighbourRowsAvx2.cpp):
//   W, N      a register of N 16-bit lanes; ld widens N bytes, st packs N
//             lanes to bytes with unsigned saturation (sat to 0..255);
//   B, NB     a register of NB bytes; ldb, stb, maxb, minb, adsb (unsigned
//             saturating add), sbsb (unsigned saturating subtract).
// Everything here has internal linkage; each body file compiles it for its
// own instruction set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "filter/NeighbourRows.h"

namespace lumarix::imaging {
namespace {

constexpr bool ByteRule(int op) {
  return op == kDilate3x3 || op == kErode3x3 || op == kDilateCross || op == kErodeCross || op == kDilateY ||
         op == kErodeY || op == kDilateX || op == kErodeX || op == kGradientCross || op == kGradientY ||
         op == kGradientX;
}

// Bytes: |p - q| as the sum of the two saturating differences.
template <class S>
inline typename S::B AbsDiffB(typename S::B p, typename S::B q) {
  return S::adsb(S::sbsb(p, q), S::sbsb(q, p));
}
template <class S, bool Max>
inline typename S::B ExtB(typename S::B p, typename S::B q) {
  if constexpr (Max) return S::maxb(p, q);
  else return S::minb(p, q);
}
template <class S, bool Max>
inline typename S::B ColumnExtB(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, int o) {
  return ExtB<S, Max>(ExtB<S, Max>(S::ldb(a + o), S::ldb(c + o)), S::ldb(b + o));
}

template <class S, int Op>
inline typename S::B ByteGroup(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b) {
  constexpr bool kMax = Op == kDilate3x3 || Op == kDilateCross || Op == kDilateY || Op == kDilateX;
  if constexpr (Op == kGradientY) return AbsDiffB<S>(S::ldb(a), S::ldb(b));
  else if constexpr (Op == kGradientX) return AbsDiffB<S>(S::ldb(c - 1), S::ldb(c + 1));
  else if constexpr (Op == kGradientCross)
    return S::adsb(AbsDiffB<S>(S::ldb(c - 1), S::ldb(c + 1)), AbsDiffB<S>(S::ldb(a), S::ldb(b)));
  else if constexpr (Op == kDilateY || Op == kErodeY) return ColumnExtB<S, kMax>(a, c, b, 0);
  else if constexpr (Op == kDilateX || Op == kErodeX)
    return ExtB<S, kMax>(ExtB<S, kMax>(S::ldb(c - 1), S::ldb(c)), S::ldb(c + 1));
  else if constexpr (Op == kDilateCross || Op == kErodeCross)
    return ExtB<S, kMax>(ColumnExtB<S, kMax>(a, c, b, 0), ExtB<S, kMax>(S::ldb(c - 1), S::ldb(c + 1)));
  else
    return ExtB<S, kMax>(ExtB<S, kMax>(ColumnExtB<S, kMax>(a, c, b, -1), ColumnExtB<S, kMax>(a, c, b, 0)),
                         ColumnExtB<S, kMax>(a, c, b, 1));
}

// Column quantities of the 16-bit rules at column offset o: a + c + b,
// a + 2c + b, a - b.
template <class S>
inline typename S::W V1(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, int o) {
  return S::add(S::add(S::ld(a + o), S::ld(c + o)), S::ld(b + o));
}
template <class S>
inline typename S::W V2(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, int o) {
  const typename S::W cc = S::ld(c + o);
  return S::add(S::add(S::ld(a + o), S::add(cc, cc)), S::ld(b + o));
}
template <class S>
inline typename S::W Dy(const std::uint8_t* a, const std::uint8_t* b, int o) {
  return S::sub(S::ld(a + o), S::ld(b + o));
}
// p + 2q + r.
template <class S>
inline typename S::W Binomial(typename S::W p, typename S::W q, typename S::W r) {
  return S::add(S::add(p, S::add(q, q)), r);
}

template <class S, int Op>
inline typename S::W WordGroup(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b) {
  using W = typename S::W;
  if constexpr (Op == kSobel || Op == kSobelX || Op == kSobelY) {
    W gx = S::zero(), gy = S::zero();
    if constexpr (Op != kSobelY) gx = S::abs(S::sub(V2<S>(a, c, b, -1), V2<S>(a, c, b, 1)));
    if constexpr (Op != kSobelX) gy = S::abs(Binomial<S>(Dy<S>(a, b, -1), Dy<S>(a, b, 0), Dy<S>(a, b, 1)));
    return S::add(gx, gy);
  } else if constexpr (Op == kPrewitt || Op == kPrewittX || Op == kPrewittY) {
    W gx = S::zero(), gy = S::zero();
    if constexpr (Op != kPrewittY) gx = S::abs(S::sub(V1<S>(a, c, b, -1), V1<S>(a, c, b, 1)));
    if constexpr (Op != kPrewittX) gy = S::abs(S::add(S::add(Dy<S>(a, b, -1), Dy<S>(a, b, 0)), Dy<S>(a, b, 1)));
    return S::add(gx, gy);
  } else if constexpr (Op == kGaussian3x3) {
    return S::template srli<4>(Binomial<S>(V2<S>(a, c, b, -1), V2<S>(a, c, b, 0), V2<S>(a, c, b, 1)));
  } else if constexpr (Op == kUniform3x3 || Op == kLaplacian8 || Op == kHighpass2 || Op == kLowpass2) {
    const W s9 = S::add(S::add(V1<S>(a, c, b, -1), V1<S>(a, c, b, 0)), V1<S>(a, c, b, 1));
    const W cc = S::ld(c);
    if constexpr (Op == kUniform3x3) return S::template srli<7>(S::mullo(s9, S::set1(14)));
    else if constexpr (Op == kLaplacian8) return S::abs(S::sub(s9, S::mullo(cc, S::set1(9))));
    else if constexpr (Op == kHighpass2) return S::sub(S::mullo(cc, S::set1(10)), s9);
    else return S::template srli<3>(S::sub(s9, cc));
  } else if constexpr (Op == kLaplacian4 || Op == kHighpass1) {
    const W s4 = S::add(S::add(S::ld(a), S::ld(b)), S::add(S::ld(c - 1), S::ld(c + 1)));
    const W cc = S::ld(c);
    const W c4 = S::template slli<2>(cc);
    if constexpr (Op == kLaplacian4) return S::abs(S::sub(s4, c4));
    else return S::abs(S::sub(S::add(c4, cc), s4));
  } else if constexpr (Op == kGaussianY) {
    return S::template srli<2>(V2<S>(a, c, b, 0));
  } else if constexpr (Op == kUniformY) {
    return S::template srli<8>(S::mullo(V1<S>(a, c, b, 0), S::set1(85)));
  } else if constexpr (Op == kLaplacianY) {
    const W cc = S::ld(c);
    return S::abs(S::sub(S::add(S::ld(a), S::ld(b)), S::add(cc, cc)));
  } else if constexpr (Op == kGaussianX) {
    return S::template srli<2>(Binomial<S>(S::ld(c - 1), S::ld(c), S::ld(c + 1)));
  } else if constexpr (Op == kUniformX) {
    return S::template srli<8>(S::mullo(S::add(S::add(S::ld(c - 1), S::ld(c)), S::ld(c + 1)), S::set1(85)));
  } else if constexpr (Op == kLaplacianX) {
    const W cc = S::ld(c);
    return S::abs(S::sub(S::add(S::ld(c - 1), S::ld(c + 1)), S::add(cc, cc)));
  } else {
    static_assert(Op < 0, "filter without a vector rule");
    return W{};
  }
}

// Columns [x0, end) in whole groups whose right neighbours lie in the row;
// the last group ends at column w - 2 and may overlap the one before it
// (d never aliases a, c or b, so both write the same values there).
template <class S, int Op>
inline void Group(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x) {
  if constexpr (ByteRule(Op)) S::stb(d + x, ByteGroup<S, Op>(a + x, c + x, b + x));
  else S::st(d + x, WordGroup<S, Op>(a + x, c + x, b + x));
}

template <class S, int Op>
int Body(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0, int w) {
  constexpr int kStep = ByteRule(Op) ? S::NB : S::N;
  int x = x0;
  if (x + kStep > w - 1) return x;
  for (; x + kStep <= w - 1; x += kStep) Group<S, Op>(a, c, b, d, x);
  if (x < w - 1) Group<S, Op>(a, c, b, d, w - 1 - kStep);
  return w - 1;
}

using BodyFn = int (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int, int);
template <class S, std::size_t... I>
constexpr std::array<BodyFn, sizeof...(I)> BodyTable(std::index_sequence<I...>) {
  return {&Body<S, static_cast<int>(I)>...};
}

template <class S>
int RunBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int x0,
            int w) {
  static constexpr auto kTable = BodyTable<S>(std::make_index_sequence<kRowOpCount>());
  if (op < 0 || op >= kRowOpCount || x0 < 1) return x0;
  return kTable[static_cast<std::size_t>(op)](a, c, b, d, x0, w);
}

// Two-step 3x3 smoothing: column sums (a + 2c + b for the binomial, a + c + b
// for the uniform rule) of the whole row into v[0 .. w - 1] with v[-1] and
// v[w] repeating the ends, then each output from three neighbouring sums.
// S::ldw / S::stw load and store N 16-bit lanes.
template <class S, bool Binomial3>
inline typename S::W SmoothGroup(const std::uint16_t* v) {
  const typename S::W l = S::ldw(v - 1), m = S::ldw(v), r = S::ldw(v + 1);
  if constexpr (Binomial3) return S::template srli<4>(Binomial<S>(l, m, r));
  else return S::template srli<7>(S::mullo(S::add(S::add(l, m), r), S::set1(14)));
}

template <class S, bool Binomial3>
int SmoothBody(const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
               std::uint16_t* scratch) {
  std::uint16_t* v = scratch + 1;
  int x = 0;
  for (; x + S::N <= w; x += S::N) S::stw(v + x, Binomial3 ? V2<S>(a, c, b, x) : V1<S>(a, c, b, x));
  for (; x < w; ++x) v[x] = static_cast<std::uint16_t>(Binomial3 ? a[x] + 2 * c[x] + b[x] : a[x] + c[x] + b[x]);
  v[-1] = v[0];
  v[w] = v[w - 1];
  if (S::N > w) return 0;
  for (x = 0; x + S::N <= w; x += S::N) S::st(d + x, SmoothGroup<S, Binomial3>(v + x));
  // The last group ends at the last column, overlapping the one before.
  if (x < w) S::st(d + w - S::N, SmoothGroup<S, Binomial3>(v + w - S::N));
  return w;
}

template <class S>
int RunSmoothBody(int op, const std::uint8_t* a, const std::uint8_t* c, const std::uint8_t* b, std::uint8_t* d, int w,
                  std::uint16_t* scratch) {
  if (w <= 0) return 0;
  if (op == kGaussian3x3) return SmoothBody<S, true>(a, c, b, d, w, scratch);
  if (op == kUniform3x3) return SmoothBody<S, false>(a, c, b, d, w, scratch);
  return 0;
}

}  // namespace
}  // namespace lumarix::imaging
