// Reed-Solomon correction of ECC 200 blocks over GF(256), polynomial 0x12D:
// syndromes, the error locator by elimination, a Chien search and the error
// values by a second elimination. Fixed work areas, nothing allocated.
#include <algorithm>

#include "ecc/Symbols.h"

namespace lumarix::mxc {

namespace {
unsigned char gLog[256];
unsigned char gExp[256];
bool gBuilt = false;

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
    for (int q = r + 1; q < rows; ++q) {
      if (m[q][c] == 0) continue;
      const unsigned char f = GfDiv(m[q][c], m[r][c]);
      for (int k = c; k <= rhs; ++k) m[q][k] ^= GfMul(f, m[r][k]);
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
    for (int k = i + 1; k < n; ++k) acc ^= GfMul(m[i][k], x[k]);
    x[i] = GfDiv(acc, m[i][i]);
  }
  return true;
}
}  // namespace

void BuildGaloisTables() {
  if (gBuilt) return;
  unsigned v = 1;
  for (int i = 0; i < 255; ++i) {
    gExp[i] = static_cast<unsigned char>(v);
    gLog[v] = static_cast<unsigned char>(i);
    v <<= 1;
    if (v > 255) v ^= 0x12D;
  }
  gExp[255] = gExp[0];
  gLog[0] = 0;
  gBuilt = true;
}

unsigned char GfMul(unsigned a, unsigned b) {
  if (a == 0 || b == 0) return 0;
  return gExp[(gLog[a] + gLog[b]) % 255];
}
unsigned char GfDiv(unsigned a, unsigned b) {
  if (a == 0 || b == 0) return 0;
  return gExp[(gLog[a] + 255 - gLog[b]) % 255];
}
unsigned char GfPow(int e) {
  e %= 255;
  if (e < 0) e += 255;
  return gExp[e];
}

// The first `count` syndromes of the n codewords of a block; true when all
// vanish.
bool Syndromes(const unsigned char* block, int n, int count, unsigned char* syn) {
  bool clean = true;
  for (int k = 0; k < count; ++k) {
    unsigned char acc = 0;
    for (int j = 0; j < n; ++j) acc ^= GfMul(block[j], GfPow((n - j) * (k + 1)));
    syn[k] = acc;
    clean = clean && acc == 0;
  }
  return clean;
}

int RsDecode(unsigned char* buffer, const SizeInfo& s, float& unused) {
  BuildGaloisTables();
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
      for (int k = 0; k < t; ++k)
        for (int q = 0; q <= t; ++q) m[k][q] = syn[k + q];
      nu = Eliminate(m, t, t, t);
      if (nu > 0) {
        if (m[0][0] == 0) return -1;
        // the locator from the leading nu x nu system, column nu as right-hand side
        if (!BackSubstitute(m, nu, sigma, nu)) return -1;
        int found = 0;
        for (int r = 1; r <= n && found < nu; ++r) {
          // Lambda(x) = 1 + sigma[nu-1] x + ... + sigma[0] x^nu at x = alpha^-r
          unsigned char acc = 1;
          for (int e = 1; e <= nu; ++e) acc ^= GfMul(sigma[nu - e], GfPow(-r * e));
          if (acc == 0) roots[found++] = r;
        }
        if (found < nu) return -1;
        for (int k = 0; k < nu; ++k) {
          for (int p = 0; p < nu; ++p) m[k][p] = GfPow((k + 1) * roots[p]);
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
