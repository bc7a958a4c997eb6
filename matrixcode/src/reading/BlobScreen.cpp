#include "reading/BlobScreen.h"

#include <vector>

#include "blobs/RunRows.h"

namespace lumarix::mxc {

namespace {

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
void RowBits(const std::uint8_t* p, int w, std::uint8_t t, bool above, std::uint64_t* bits) {
  blobs::AboveMaskRow(p, w, t, bits);
  if (above) return;
  const int words = (w + 63) >> 6;
  for (int i = 0; i < words; ++i) bits[i] = ~bits[i];
  if (w & 63) bits[words - 1] &= (std::uint64_t{1} << (w & 63)) - 1;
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
  ScreenSets sets;
  std::vector<ScreenRun> prev, cur;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) >> 6) + 1);
  for (int y = 0; y < h; ++y) {
    cur.clear();
    RowBits(base + y * pitch, w, threshold, above, bits.data());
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
