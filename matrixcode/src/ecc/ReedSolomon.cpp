// Reed-Solomon correction of ECC 200 blocks over GF(256), polynomial 0x12D:
// syndromes, the error locator by elimination, a Chien search and the error
// values by a second elimination. Fixed work areas, nothing allocated.
//
// All arithmetic goes through constant log / antilog tables in the log
// domain; the antilog table is doubled so that a sum of two logarithms
// indexes it without a reduction modulo 255, and followed by zeros that a
// stand-in logarithm of 0 reaches.
#include <algorithm>
#include <cstring>

#include "core/Simd.h"
#include "ecc/Symbols.h"
#include "ecc/Syndromes.h"

namespace lumarix::mxc {

namespace {

struct GaloisTables {
  unsigned char exp[768];  // alpha^(i mod 255) below 512, then 0
  unsigned char log[256];  // log[0] is 0 and never used for a product
};

// Stands for the logarithm of 0 in a sum with a true logarithm: the sum
// indexes the zeros of the antilog table.
constexpr int kLogZero = 512;

constexpr GaloisTables MakeGaloisTables() {
  GaloisTables t{};
  unsigned v = 1;
  for (int i = 0; i < 255; ++i) {
    t.exp[i] = static_cast<unsigned char>(v);
    t.log[v] = static_cast<unsigned char>(i);
    v <<= 1;
    if (v > 255) v ^= 0x12D;
  }
  for (int i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
  for (int i = 512; i < 768; ++i) t.exp[i] = 0;
  t.log[0] = 0;
  return t;
}

constexpr GaloisTables kGf = MakeGaloisTables();

inline unsigned char Mul(unsigned a, unsigned b) { return a == 0 || b == 0 ? 0 : kGf.exp[kGf.log[a] + kGf.log[b]]; }
inline unsigned char Div(unsigned a, unsigned b) {
  return a == 0 || b == 0 ? 0 : kGf.exp[kGf.log[a] + 255 - kGf.log[b]];
}
// alpha^e for any integer e.
inline unsigned char Pow(int e) {
  e %= 255;
  if (e < 0) e += 255;
  return kGf.exp[e];
}

constexpr int kMaxT = 34;
constexpr int kRow = 37;


// Gaussian elimination of the rows x cols part (cols <= kRow - 1) with the
// right-hand side in column `rhs`. Returns the number of pivots; pivot
// columns are recorded.
int Eliminate(unsigned char (*m)[kRow], int rows, int cols, int rhs) {
  int r = 0;
  for (int c = 0; c < cols && r < rows; ++c) {
    int p = r;
    while (p < rows && m[p][c] == 0) ++p;
    if (p == rows) continue;  // no pivot in this column
    if (p != r)
      for (int k = 0; k <= rhs; ++k) std::swap(m[p][k], m[r][k]);
    // row q -= f * row r, f = m[q][c] / m[r][c]: the pivot row's
    // logarithms taken once for all rows below it.
    int logPivot[kRow];
    for (int k = c; k <= rhs; ++k) logPivot[k] = m[r][k] == 0 ? kLogZero : kGf.log[m[r][k]];
    for (int q = r + 1; q < rows; ++q) {
      if (m[q][c] == 0) continue;
      const int lf = kGf.log[Div(m[q][c], m[r][c])];
      for (int k = c; k <= rhs; ++k) m[q][k] ^= kGf.exp[lf + logPivot[k]];
    }
    ++r;
  }
  return r;
}

// Back substitution of the leading n x n upper triangle, column n the
// right-hand side; false when a diagonal element is 0.
bool BackSubstitute(unsigned char (*m)[kRow], int n, unsigned char* x, int rhs) {
  for (int i = n - 1; i >= 0; --i) {
    if (m[i][i] == 0) return false;
    unsigned char acc = m[i][rhs];
    for (int k = i + 1; k < n; ++k) acc ^= Mul(m[i][k], x[k]);
    x[i] = Div(acc, m[i][i]);
  }
  return true;
}

// The error locator of the syndromes syn[0..count-1] by the
// Berlekamp-Massey recurrence: the shortest linear recurrence they obey,
// its length returned and its coefficients in sigma (highest power first,
// as the Chien search takes them: Lambda(x) = 1 + sigma[L-1] x + ... +
// sigma[0] x^L), only when that length is at most count / 2. Up to count / 2
// errors this is the locator of the errors, and its length their number;
// beyond, either the length exceeds count / 2 or the correction it leads to
// is caught by the syndromes of the corrected block.
int Locator(const unsigned char* syn, int count, unsigned char* sigma) {
  // C the recurrence, Bp the one before the last length change (of degree
  // at most lengthB), both lowest power first; the syndromes' logarithms
  // taken once.
  unsigned char C[2 * kMaxT + 1] = {1}, Bp[2 * kMaxT + 1] = {1}, T[2 * kMaxT + 1];
  int logSyn[2 * kMaxT];
  for (int r = 0; r < count; ++r) logSyn[r] = syn[r] == 0 ? kLogZero : kGf.log[syn[r]];
  int L = 0, lengthB = 0, shift = 1;
  unsigned b = 1;
  for (int r = 0; r < count; ++r) {
    unsigned d = syn[r];
    for (int i = 1; i <= L; ++i)
      if (C[i] != 0) d ^= kGf.exp[kGf.log[C[i]] + logSyn[r - i]];
    if (d == 0) {
      ++shift;
      continue;
    }
    int lf = kGf.log[d] - kGf.log[b];  // log of d / b
    if (lf < 0) lf += 255;
    const int top = std::min(lengthB, count - shift);
    const bool grows = 2 * L <= r;
    if (grows) std::memcpy(T, C, sizeof C);
    for (int i = 0; i <= top; ++i)
      if (Bp[i] != 0) C[i + shift] ^= kGf.exp[lf + kGf.log[Bp[i]]];
    if (grows) {
      lengthB = L;
      L = r + 1 - L;
      std::memcpy(Bp, T, sizeof T);
      b = d;
      shift = 1;
    } else {
      ++shift;
    }
  }
  if (2 * L <= count)
    for (int e = 1; e <= L; ++e) sigma[L - e] = C[e];
  return L;
}

// (s (k + 1)) mod 255 for a step s and syndrome k: the exponent that
// syndrome k gives a codeword s places from the block's end.
struct StepPowers {
  unsigned char e[255][2 * kMaxT];
};

constexpr StepPowers MakeStepPowers() {
  StepPowers t{};
  for (int s = 0; s < 255; ++s)
    for (int k = 0; k < 2 * kMaxT; ++k) t.e[s][k] = static_cast<unsigned char>((s * (k + 1)) % 255);
  return t;
}

constexpr StepPowers kStepPowers = MakeStepPowers();

// (-e r) mod 255 for a power e of the locator (1..kMaxT) and r = 1..255 at
// index r - 1: the exponent of alpha^-r raised to e.
struct RootPowers {
  unsigned char e[kMaxT + 1][255];
};

constexpr RootPowers MakeRootPowers() {
  RootPowers t{};
  for (int e = 0; e <= kMaxT; ++e)
    for (int r = 1; r <= 255; ++r) t.e[e][r - 1] = static_cast<unsigned char>(((255 - e) * r) % 255);
  return t;
}

constexpr RootPowers kRootPowers = MakeRootPowers();

// sums[k] ^= terms[i][powers[i][k]] for every term i and k < count: each
// term an antilog table from a coefficient's logarithm on, each row of
// powers the exponents it takes.
void AddTerms(const unsigned char* const* terms, const unsigned char* const* powers, int m, int count,
              unsigned char* sums) {
  int i = 0;
  for (; i + 4 <= m; i += 4) {
    const unsigned char *t0 = terms[i], *t1 = terms[i + 1], *t2 = terms[i + 2], *t3 = terms[i + 3];
    const unsigned char *p0 = powers[i], *p1 = powers[i + 1], *p2 = powers[i + 2], *p3 = powers[i + 3];
    for (int k = 0; k < count; ++k) sums[k] ^= t0[p0[k]] ^ t1[p1[k]] ^ t2[p2[k]] ^ t3[p3[k]];
  }
  for (; i < m; ++i)
    for (int k = 0; k < count; ++k) sums[k] ^= terms[i][powers[i][k]];
}

// The products of the vector syndromes' Horner steps: alpha^(k + 1 + i)
// for bit i of lane k (see Syndromes.h).
struct SyndromeSteps {
  alignas(32) unsigned char p[8][kSyndromeLanes];
};

constexpr SyndromeSteps MakeSyndromeSteps() {
  SyndromeSteps t{};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < kSyndromeLanes; ++k) t.p[i][k] = kGf.exp[(k + 1 + i) % 255];
  return t;
}

constexpr SyndromeSteps kSyndromeSteps = MakeSyndromeSteps();

// The first `count` (at most 2 kMaxT) syndromes of the n codewords of a
// block. Syndrome k is the sum over j of block[j] alpha^((n - j)(k + 1)):
// each nonzero codeword adds its term to every syndrome.
void SumSyndromes(const unsigned char* block, int n, int count, unsigned char* syn) {
  const unsigned char* terms[256];
  const unsigned char* powers[256];
  int m = 0;
  for (int j = 0; j < n; ++j) {
    if (block[j] == 0) continue;
    terms[m] = kGf.exp + kGf.log[block[j]];
    powers[m] = kStepPowers.e[(n - j) % 255];
    ++m;
  }
  std::memset(syn, 0, static_cast<std::size_t>(count));
  AddTerms(terms, powers, m, count, syn);
}

// The same under AVX2 by the vector body; true when all vanish.
bool Syndromes(const unsigned char* block, int n, int count, unsigned char* syn) {
  if (count > 0 && count <= kSyndromeLanes && core::simd::Active() == core::simd::Level::kAvx2)
    simd_avx2::Syndromes(kSyndromeSteps.p, block, n, count, syn);
  else SumSyndromes(block, n, count, syn);
  bool clean = true;
  for (int k = 0; k < count; ++k) clean = clean && syn[k] == 0;
  return clean;
}

// Roots of Lambda(x) = 1 + sigma[nu-1] x + ... + sigma[0] x^nu among
// x = alpha^-r, r = 1..n (n < 256), in increasing r, until nu are found;
// returns how many were found. Lambda is evaluated at every r at once,
// term by term.
int ChienSearch(const unsigned char* sigma, int nu, int n, int* roots) {
  const unsigned char* terms[kMaxT];
  const unsigned char* powers[kMaxT];
  int m = 0;
  for (int e = 1; e <= nu; ++e) {
    if (sigma[nu - e] == 0) continue;
    terms[m] = kGf.exp + kGf.log[sigma[nu - e]];
    powers[m] = kRootPowers.e[e];
    ++m;
  }
  unsigned char lambda[255];
  std::memset(lambda, 1, static_cast<std::size_t>(n));
  AddTerms(terms, powers, m, n, lambda);
  int found = 0;
  for (int r = 1; r <= n && found < nu; ++r)
    if (lambda[r - 1] == 0) roots[found++] = r;
  return found;
}

}  // namespace

// The tables are constant; kept for the readers that set them up first.
void BuildGaloisTables() {}

unsigned char GfMul(unsigned a, unsigned b) { return Mul(a, b); }
unsigned char GfDiv(unsigned a, unsigned b) { return Div(a, b); }
unsigned char GfPow(int e) { return Pow(e); }

int RsDecode(unsigned char* buffer, const SizeInfo& s, float& unused) {
  const int B = s.blocks, c = s.checkPerBlock, t = c / 2;
  unsigned char block[256];
  unsigned char syn[2 * kMaxT];
  unsigned char m[kMaxT + 1][kRow];
  unsigned char sigma[kMaxT], values[kMaxT];
  int roots[kMaxT];
  int total = 0, n = 0;
  float smallest = 1.0f;
  for (int i = 0; i < B; ++i) {
    const int d = s.dataPerBlock - (i >= 8 ? 1 : 0);
    n = d + c;
    for (int j = 0; j < n; ++j) block[j] = buffer[i + j * B];
    // Every check codeword gives a syndrome; an odd count leaves one
    // beyond the 2t the locator uses, which still has to vanish.
    const bool clean = Syndromes(block, n, c, syn);
    int nu = 0;
    if (!clean) {
      // The shortest recurrence of the first 2t syndromes; one longer than
      // t is no pattern of at most t errors.
      nu = Locator(syn, 2 * t, sigma);
      if (nu > t) return -1;
      if (nu > 0) {
        if (ChienSearch(sigma, nu, n, roots) < nu) return -1;
        for (int k = 0; k < nu; ++k) {
          for (int p = 0; p < nu; ++p) m[k][p] = Pow((k + 1) * roots[p]);
          m[k][nu] = syn[k];
        }
        if (Eliminate(m, nu, nu, nu) < nu) return -1;
        if (!BackSubstitute(m, nu, values, nu)) return -1;
        for (int p = 0; p < nu; ++p) {
          block[n - roots[p]] ^= values[p];
          buffer[i + (n - roots[p]) * B] ^= values[p];
        }
      }
      // The corrected block must be a codeword: a pattern of more errors
      // than the checks can correct may still give a locator and values,
      // and the words they make are no reading.
      if (!Syndromes(block, n, c, syn)) return -1;
    }
    total += nu;
    smallest = std::min(smallest, 1.0f - 2.0f * static_cast<float>(nu) / static_cast<float>(c));
  }
  bool allZero = true;
  for (int j = 0; j < n; ++j) allZero = allZero && buffer[j] == 0;
  if (allZero) return -1;
  unused = smallest;
  return total;
}

}  // namespace lumarix::mxc
