// ECC 000-140 decoding: the bit stream is read through the placement of its
// size and unmasked; a majority-coded header names the family; the coded
// families are decoded by a sequential (Fano) decoder in fixed work areas;
// the data is unpacked from its format and checked by a CRC.
#include "ecc/Ecc000.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "ecc/Symbols.h"

namespace lumarix::mxc {

namespace {

// The master random bit stream of the standard (its first 277 bytes carry
// every bit a 49 x 49 symbol uses).
constexpr unsigned char kRandom[kMasterRandomBytes] = {
#include "ecc/MasterRandom.inc"
};

constexpr ConvCode kCodes[4] = {
    {34, 4, 3, 12, {0x84B, 0x4A6, 0x3E4, 0xFD1}, 31, 20, 0x38038},
    {37, 3, 2, 24, {0xA32B49, 0x61A4F8, 0xD46B11, 0}, 16, 11, 0x381C7},
    {39, 2, 1, 16, {0xA7E1, 0xDA17, 0, 0}, 8, 6, 0x381FF},
    {43, 4, 1, 14, {0x224B, 0x267D, 0x3B57, 0x3B5F}, 4, 1, 0x38E3F},
};

struct PlacementTables {
  std::vector<std::uint32_t> table[21];
  // Per stream bit, the grid index (side n = m + 2) of the module that
  // carries it; every table is a permutation of the m * m bits.
  std::vector<std::uint16_t> module[21];
  PlacementTables() {
    for (int v = 0; v < 21; ++v) {
      const int m = 7 + 2 * v;
      int w = 0;
      while ((1 << w) < m) ++w;  // binary digits of m - 1
      std::vector<int> br, pos(static_cast<std::size_t>(m));
      for (int k = 0; k < (1 << w); ++k) {
        int r = 0;
        for (int b = 0; b < w; ++b)
          if (k & (1 << b)) r |= 1 << (w - 1 - b);
        if (r < m) br.push_back(r);
      }
      for (int i = 0; i < m; ++i) pos[static_cast<std::size_t>(br[static_cast<std::size_t>(i)])] = i;
      std::vector<std::uint32_t>& t = table[v];
      t.assign(static_cast<std::size_t>(m * m), 0);
      for (int b = 0; b < m * m; ++b) {
        const int q = b / m, s = b % m;
        const int r = m - 1 - br[static_cast<std::size_t>(s)];
        const int c = ((pos[static_cast<std::size_t>(q)] - 2 * r - 2) % m + m) % m;
        t[static_cast<std::size_t>(r * m + c)] = static_cast<std::uint32_t>(b);
      }
      auto swapWith = [&](std::uint32_t bit, int r, int c) {
        auto it = std::find(t.begin(), t.end(), bit);
        std::swap(*it, t[static_cast<std::size_t>(r * m + c)]);
      };
      swapWith(1, 0, m - 1);
      swapWith(2, 0, 0);
      swapWith(3, m - 1, m - 1);
      std::vector<std::uint16_t>& g = module[v];
      g.assign(static_cast<std::size_t>(m * m), 0);
      for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
          g[t[static_cast<std::size_t>(r * m + c)]] = static_cast<std::uint16_t>((r + 1) * (m + 2) + c + 1);
    }
  }
};

const PlacementTables& Tables() {
  static const PlacementTables tables;
  return tables;
}

constexpr int Parity(std::uint32_t v) { return __builtin_parity(v); }

// Reads `bits` bits at q, first bit most significant (msbFirst) or least.
std::uint32_t Field(const unsigned char* s, int q, int bits, bool msbFirst) {
  std::uint32_t v = 0;
  for (int i = 0; i < bits; ++i) {
    const std::uint32_t bit = static_cast<std::uint32_t>(GetBit(s, q + i));
    if (msbFirst) v = (v << 1) | bit;
    else v |= bit << i;
  }
  return v;
}

int Majority(std::uint32_t value, int groups) {
  int r = 0;
  for (int g = 0; g < groups; ++g) {
    const int ones = static_cast<int>((value >> (3 * g)) & 1u) + static_cast<int>((value >> (3 * g + 1)) & 1u) +
                     static_cast<int>((value >> (3 * g + 2)) & 1u);
    if (ones >= 2) r |= 1 << g;
  }
  return r;
}

// Ones in a word of at most four code bits.
constexpr int kOnes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The n code bits of the register's value as one word, first bit most
// significant.
constexpr std::uint32_t CodeWord(const ConvCode& code, std::uint32_t reg) {
  std::uint32_t out = 0;
  for (int i = 0; i < code.n; ++i) out = (out << 1) | static_cast<std::uint32_t>(Parity(reg & code.masks[i]));
  return out;
}

// The branches out of a node in falling metric (ties in input order):
// their metric less the node's, and their input.
struct Ranked {
  int offset[8];
  std::uint32_t input[8];
};
// A node of the search: its path metric and encoder state, the ranking of
// its branches (by the word the received bits make with its state) and
// how many of them have been tried.
struct Node {
  int metric;
  std::uint32_t state;
  int word;
  int tried;
};
constexpr int kMaxNodes = 2190;
// The search's nodes and the received bits of each of its steps (as one
// word), one set per thread: readers on several threads decode at once.
struct SearchStore {
  Node nodes[kMaxNodes + 2];
  unsigned char received[kMaxNodes + 2];
};
thread_local SearchStore tSearch;
// The code words of the three bytes of an encoder state.
struct StateWords {
  unsigned char part[3][256];
};

constexpr StateWords MakeStateWords(const ConvCode& code) {
  StateWords w{};
  for (int b = 0; b < 3; ++b)
    for (std::uint32_t v = 0; v < 256; ++v) w.part[b][v] = static_cast<unsigned char>(CodeWord(code, v << (8 * b)));
  return w;
}

constexpr StateWords kStateWords[4] = {MakeStateWords(kCodes[0]), MakeStateWords(kCodes[1]), MakeStateWords(kCodes[2]),
                                       MakeStateWords(kCodes[3])};

}  // namespace

const std::uint32_t* Ecc000Placement(int n) {
  if (n < 9 || n > 49 || n % 2 == 0) return nullptr;
  return Tables().table[(n - 9) / 2].data();
}

const unsigned char* MasterRandom() { return kRandom; }

const ConvCode* CodeOf(int family) { return family >= 1 && family <= 4 ? &kCodes[family - 1] : nullptr; }

std::uint32_t EncodeStep(const ConvCode& code, std::uint32_t& state, std::uint32_t input) {
  const std::uint32_t reg = state + (input << (code.R - code.k));
  state = reg >> code.k;
  return CodeWord(code, reg);
}

std::uint16_t Crc16(std::uint16_t crc, unsigned char byte) {
  crc ^= byte;
  for (int i = 0; i < 8; ++i)
    crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
  return crc;
}

int Ecc000Bits(unsigned char* stream, int bytes, unsigned char* grid, int n, int compare) {
  const std::uint32_t* table = Ecc000Placement(n);
  if (table == nullptr) return 0;
  const int m = n - 2;
  if (compare == 0) std::memset(stream, 0, static_cast<std::size_t>(bytes));
  auto unmask = [&] {
    for (int i = 0; i < std::min(bytes, kMasterRandomBytes); ++i) stream[i] ^= kRandom[i];
  };
  if (compare == 0) {
    const int bits = m * m, full = bits / 8;
    if (bytes * 8 >= bits) {
      // Byte by byte, each bit from the module that carries it.
      const std::uint16_t* module = Tables().module[(n - 9) / 2].data();
      for (int i = 0; i < full; ++i) {
        const std::uint16_t* g = module + 8 * i;
        unsigned v = 0;
        for (int b = 0; b < 8; ++b) v = (v << 1) | (grid[g[b]] == kInk ? 1u : 0u);
        stream[i] = static_cast<unsigned char>(v);
      }
      for (int b = 8 * full; b < bits; ++b)
        if (grid[module[b]] == kInk) SetBit(stream, b, 1);
    } else {
      for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
          if (grid[(r + 1) * n + c + 1] == kInk) SetBit(stream, static_cast<int>(table[r * m + c]), 1);
    }
    unmask();
    return 0;
  }
  unmask();
  int marked = 0;
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < m; ++c) {
      unsigned char& module = grid[(r + 1) * n + c + 1];
      if ((module == kInk) != (GetBit(stream, static_cast<int>(table[r * m + c])) != 0)) {
        module = static_cast<unsigned char>(~module);
        ++marked;
      }
    }
  }
  return marked;
}

int FanoDecode(unsigned char* stream, int start, int end, const ConvCode& code, int limit, int& steps) {
  // The store's address taken once: left to itself, the compiler works a
  // thread's address out again (a call in a shared library) in the loop.
  SearchStore* store = &tSearch;
  __asm__("" : "+r"(store));
  SearchStore& search = *store;
  Node* const nodes = search.nodes;
  unsigned char* const receivedBits = search.received;
  const int nb = 1 << code.k, words = 1 << code.n;
  // The parities are linear and a state holds only the register's low
  // R - k bits, below the input: a step's code word is the state's part
  // XOR the input's part. A branch's metric, +1 per bit agreeing with the
  // received bits and -penalty per differing one, thus depends only on
  // the state's part XOR the received bits: for each such word, the
  // branches in falling metric (ties in input order, as a stable sort
  // leaves them) are listed once.
  Ranked ranked[16];
  for (int x = 0; x < words; ++x) {
    Ranked& r = ranked[x];
    for (int u = 0; u < nb; ++u) {
      const int differ =
          kOnes[static_cast<std::uint32_t>(x) ^ CodeWord(code, static_cast<std::uint32_t>(u) << (code.R - code.k))];
      const int offset = (code.n - differ) - code.penalty * differ;
      int at = u;
      for (; at > 0 && r.offset[at - 1] < offset; --at) {
        r.offset[at] = r.offset[at - 1];
        r.input[at] = r.input[at - 1];
      }
      r.offset[at] = offset;
      r.input[at] = static_cast<std::uint32_t>(u);
    }
  }
  // The code word of a state from one table per byte of the state (the
  // parities are linear), and the received bits of each step read once, as
  // the search first gets there: it reads the stream only, and rewrites it
  // after the search.
  int family = 0;
  while (family < 4 && &code != &kCodes[family]) ++family;
  StateWords own;
  if (family == 4) own = MakeStateWords(code);
  const StateWords& words3 = family < 4 ? kStateWords[family] : own;
  int stepsRead = 0;
  auto expand = [&](int index) {
    Node& node = nodes[index];
    if (index >= stepsRead) {
      const int pos = start + index * code.n;
      std::uint32_t bits = 0;
      for (int i = 0; i < code.n; ++i)
        bits = (bits << 1) | static_cast<std::uint32_t>(pos + i < end ? GetBit(stream, pos + i) : 0);
      receivedBits[index] = static_cast<unsigned char>(bits);
      stepsRead = index + 1;
    }
    const std::uint32_t s = node.state;
    node.word = words3.part[0][s & 0xFF] ^ words3.part[1][(s >> 8) & 0xFF] ^ words3.part[2][(s >> 16) & 0xFF] ^
                receivedBits[index];
    node.tried = 0;
  };
  int T = 0, cur = 0, iterations = 0;
  bool flag = false, decoded = false;
  nodes[0].metric = 0;
  nodes[0].state = 0;
  expand(0);
  for (;;) {
    if (++iterations >= limit) break;
    const Node& node = nodes[cur];
    const int M = node.metric + ranked[node.word].offset[node.tried];
    const std::uint32_t input = ranked[node.word].input[node.tried];
    if (M >= T) {
      if (M < T + code.delta) flag = false;
      else if (!flag)
        while (M >= T + code.delta) T += code.delta;
      const std::uint32_t st = (node.state + (input << (code.R - code.k))) >> code.k;
      if (cur + 1 > kMaxNodes) break;
      nodes[cur + 1].metric = M;
      nodes[cur + 1].state = st;
      ++cur;
      if (start + cur * code.n >= end) {
        decoded = true;
        break;
      }
      expand(cur);
      continue;
    }
    flag = true;
    // Looking back, a node is tried again from its best branch. Its
    // ranking is still the one it was expanded with: a node's state and
    // metric change only when the search steps forward into it, which
    // expands it again.
    for (;;) {  // look back
      if (cur == 0) {
        T -= code.delta;
        nodes[0].tried = 0;
        break;
      }
      --cur;
      if (nodes[cur].metric < T) {
        T -= code.delta;
        nodes[cur].tried = 0;
        break;
      }
      if (nodes[cur].tried + 1 >= nb) continue;
      ++nodes[cur].tried;
      if (nodes[cur].metric < T + code.delta) flag = false;
      break;
    }
  }
  steps = cur;
  for (int i = 0; i < cur; ++i) {
    const std::uint32_t u = ranked[nodes[i].word].input[nodes[i].tried];
    for (int b = 0; b < code.k; ++b)
      SetBit(stream, start + i * code.k + b, static_cast<int>((u >> (code.k - 1 - b)) & 1u));
  }
  if (!decoded) return -1;
  return (cur * code.n - nodes[cur].metric) / (code.penalty + 1);
}

int DecodeEcc000(unsigned char* stream, unsigned char* reencoded, int N, char* text, unsigned size, int& family,
                 int& steps) {
  if (text != nullptr && size > 0) text[0] = 0;
  steps = 0;
  family = -2;
  int h = 7;
  const ConvCode* code = nullptr;
  if (Majority(Field(stream, 0, 7, true), 2) == 3) {
    family = 0;
  } else {
    const int v = Majority(Field(stream, 0, 19, true), 6);
    for (int f = 1; f <= 4; ++f)
      if (kCodes[f - 1].headerValue == v) code = &kCodes[f - 1], family = f;
    if (code == nullptr) return -2;
    h = 19;
  }
  std::memset(reencoded, 0, static_cast<std::size_t>((N + 7) / 8 + 8));
  int corrected = 0;
  if (code != nullptr) {
    for (int b = 0; b < 19; ++b) SetBit(reencoded, b, static_cast<int>((code->idealHeader >> (18 - b)) & 1u));
    corrected = FanoDecode(stream, h, N, *code, 10000, steps);
    if (corrected < 0) return -1;
  }
  // The information bits end where the decoded path ends (or the stream).
  const int infoEnd = code != nullptr ? h + steps * code->k : N;
  int q = h;
  auto need = [&](int bits) { return q + bits <= infoEnd; };
  if (!need(30)) return -1;
  const int format = static_cast<int>(Field(stream, q, 5, true));
  q += 5;
  const std::uint16_t crcField = static_cast<std::uint16_t>(Field(stream, q, 16, false));
  q += 16;
  const int L = static_cast<int>(Field(stream, q, 9, false));
  q += 9;
  if (format > 5) return -3;
  static const int bases[4] = {11, 27, 41, 37};
  static const int groupSize[4] = {6, 5, 4, 4};
  const unsigned room = size > 0 ? size - 1 : 0;
  unsigned stored = 0;
  std::uint16_t crc = Crc16(0, static_cast<unsigned char>(format + 1));
  crc = Crc16(crc, 0);
  auto put = [&](int ch) {
    if (stored < room && text != nullptr) {
      text[stored++] = static_cast<char>(ch);
      crc = Crc16(crc, static_cast<unsigned char>(ch));
    }
  };
  int remaining = L;
  while (remaining > 0) {
    if (format >= 4) {
      const int bits = format == 4 ? 7 : 8;
      if (!need(bits)) return -1;
      put(static_cast<int>(Field(stream, q, bits, false)));
      q += bits;
      --remaining;
      continue;
    }
    const int base = bases[format];
    const int count = std::min(remaining, groupSize[format]);
    std::uint64_t span = 1;
    for (int i = 0; i < count; ++i) span *= static_cast<std::uint64_t>(base);
    int bits = 0;
    while ((std::uint64_t{1} << bits) < span) ++bits;  // bit length of span - 1
    if (!need(bits)) return -1;
    std::uint32_t v = Field(stream, q, bits, false);
    q += bits;
    for (int i = 0; i < count; ++i) {
      const int d = static_cast<int>(v % static_cast<std::uint32_t>(base));
      v /= static_cast<std::uint32_t>(base);
      int ch = ' ';
      if (d > 0) {
        if (format == 0) ch = '0' + d - 1;
        else if (d <= 26) ch = 'A' + d - 1;
        else if (d <= 36) ch = '0' + d - 27;
        else ch = ".,-/"[d - 37];
      }
      put(ch);
    }
    remaining -= count;
  }
  if (text != nullptr && size > 0) text[stored] = 0;
  if (crc != crcField) {
    if (text != nullptr && size > 0) text[0] = 0;
    return -4;
  }
  if (code != nullptr) {
    std::uint32_t state = 0;
    int out = h;
    auto emit = [&](std::uint32_t bitsOut) {
      for (int i = 0; i < code->n; ++i, ++out)
        if (out < N) SetBit(reencoded, out, static_cast<int>((bitsOut >> (code->n - 1 - i)) & 1u));
    };
    for (int p = h; p < q; p += code->k) {
      std::uint32_t u = 0;
      for (int b = 0; b < code->k; ++b)
        u = (u << 1) | static_cast<std::uint32_t>(p + b < q ? GetBit(stream, p + b) : 0);
      emit(EncodeStep(*code, state, u));
    }
    for (int f = 0; f < (code->R - code->k + code->k - 1) / code->k; ++f) emit(EncodeStep(*code, state, 0));
  }
  return corrected;
}

}  // namespace lumarix::mxc
