#include "reading/BlobScreen.h"

#include <cstring>
#include <vector>

#include "core/Simd.h"

namespace lumarix::mxc {

namespace {

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;

// The top bit of each byte of x set where that byte is above t: the carry
// out of the byte's sum with 255 - t (c holds it in every byte), from the
// carry into its top bit (the sum of the low seven bits).
inline std::uint64_t AboveBits(std::uint64_t x, std::uint64_t c) {
  const std::uint64_t low = (x & kLow7) + (c & kLow7);
  return ((x & c) | ((x | c) & low)) & kHigh;
}

// A run [start, end) of a row and its set.
struct ScreenRun {
  int start, end, set;
};

class ScreenSets {
 public:
  int Make(std::uint64_t pixels) {
    parent_.push_back(static_cast<int>(parent_.size()));
    size_.push_back(pixels);
    return parent_.back();
  }
  int Find(int a) {
    while (parent_[a] != a) a = parent_[a] = parent_[parent_[a]];
    return a;
  }
  // The root of the union of the sets of roots a and b.
  int Join(int a, int b) {
    if (a == b) return a;
    parent_[a] = b;
    size_[b] += size_[a];
    return b;
  }
  std::uint64_t& Size(int root) { return size_[root]; }

 private:
  std::vector<int> parent_;
  std::vector<std::uint64_t> size_;
};

// The row's bits, one per pixel: set on the chosen side of the threshold.
// The bits past w in the last word are clear.
void RowBits(const std::uint8_t* p, int w, std::uint8_t t, std::uint64_t c, bool above, std::uint64_t* bits) {
  const std::uint64_t flip = above ? 0 : kHigh;
  int x = 0;
  if (core::simd::Active() == core::simd::Level::kAvx2) x = simd_avx2::ScreenRowBits(p, w, t, above, bits);
  for (; x + 64 <= w; x += 64) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      std::uint64_t v;
      std::memcpy(&v, p + x + 8 * k, 8);
      // The top bits of the eight bytes gathered into one byte, in order.
      word |= ((((AboveBits(v, c) ^ flip) >> 7) * 0x0102040810204080ull) >> 56) << (8 * k);
    }
    bits[x >> 6] = word;
  }
  if (x < w) {
    std::uint64_t word = 0;
    for (int i = 0; x + i < w; ++i) word |= static_cast<std::uint64_t>((p[x + i] > t) == above) << i;
    bits[x >> 6] = word;
  }
}

// Appends the runs of the set bits of a row of w pixels.
void RowRuns(const std::uint64_t* bits, int w, std::vector<ScreenRun>& runs) {
  const int words = (w + 63) >> 6;
  int start = -1;
  for (int i = 0; i < words; ++i) {
    std::uint64_t word = bits[i];
    // Within the word: alternately the next set bit (a start) and the next
    // clear bit (an end), as long as the word has them.
    int at = 0;
    while (at < 64) {
      const std::uint64_t left = at == 0 ? ~0ull : ~0ull << at;
      const std::uint64_t look = (start < 0 ? word : ~word) & left;
      if (look == 0) break;
      at = __builtin_ctzll(look);
      if (start < 0) {
        start = (i << 6) + at;
      } else {
        runs.push_back(ScreenRun{start, (i << 6) + at, -1});
        start = -1;
      }
    }
  }
  if (start >= 0) runs.push_back(ScreenRun{start, w, -1});
}

}  // namespace

bool AnyBlobLarger(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
                   std::uint64_t area) {
  const std::uint64_t c = static_cast<std::uint64_t>(255 - threshold) * 0x0101010101010101ull;
  ScreenSets sets;
  std::vector<ScreenRun> prev, cur;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) >> 6) + 1);
  for (int y = 0; y < h; ++y) {
    cur.clear();
    RowBits(base + y * pitch, w, threshold, c, above, bits.data());
    RowRuns(bits.data(), w, cur);
    std::size_t j = 0;
    for (ScreenRun& r : cur) {
      // The runs above that touch r, corners included.
      while (j < prev.size() && prev[j].end < r.start) ++j;
      int root = -1;
      for (std::size_t k = j; k < prev.size() && prev[k].start <= r.end; ++k) {
        const int s = sets.Find(prev[k].set);
        root = root < 0 ? s : sets.Join(s, root);
      }
      const auto pixels = static_cast<std::uint64_t>(r.end - r.start);
      if (root < 0) {
        root = sets.Make(pixels);
      } else {
        sets.Size(root) += pixels;
      }
      r.set = root;
      if (sets.Size(root) > area) return true;
    }
    std::swap(prev, cur);
  }
  return false;
}

}  // namespace lumarix::mxc
