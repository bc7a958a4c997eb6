#include "reading/BlobScreen.h"

#include <vector>

#include "blobs/RunBits.h"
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

// Appends the runs of a row of w pixels on the chosen side of the
// threshold, from the row's above-threshold bits.
void RowRuns(const std::uint64_t* bits, int w, bool above, std::vector<ScreenRun>& runs) {
  const auto next = [&](int pos, bool set) {
    return set ? blobs::NextSet(bits, pos, w) : blobs::NextClear(bits, pos, w);
  };
  for (int pos = 0; (pos = next(pos, above)) < w;) {
    const int end = next(pos, !above);
    runs.push_back(ScreenRun{pos, end, -1});
    pos = end;
  }
}

}  // namespace

bool AnyBlobLarger(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
                   std::uint64_t area) {
  ScreenSets sets;
  std::vector<ScreenRun> prev, cur;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) >> 6) + 1);
  for (int y = 0; y < h; ++y) {
    cur.clear();
    blobs::AboveMaskRow(base + y * pitch, w, threshold, bits.data());
    RowRuns(bits.data(), w, above, cur);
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
