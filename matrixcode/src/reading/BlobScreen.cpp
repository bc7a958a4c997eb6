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

// Sets of runs joined by a union: each root holds its pixels and whether
// one of them lies on the image's outer rows or columns.
class ScreenSets {
 public:
  int Make(std::uint64_t pixels, bool border) {
    parent_.push_back(static_cast<int>(parent_.size()));
    size_.push_back(pixels);
    border_.push_back(border ? 1 : 0);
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
    border_[b] |= border_[a];
    return b;
  }
  std::uint64_t& Size(int root) { return size_[root]; }
  std::uint8_t& Border(int root) { return border_[root]; }
  std::size_t Made() const { return parent_.size(); }

 private:
  std::vector<int> parent_;
  std::vector<std::uint64_t> size_;
  std::vector<std::uint8_t> border_;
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

// Joins the runs of the rows top to bottom, each to the sets of the runs
// above it that touch it (corners included), and calls placed(y, run,
// root) once a run has its set; stops when that returns true (and returns
// true then).
template <class Placed>
bool JoinRows(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
              ScreenSets& sets, Placed&& placed) {
  std::vector<ScreenRun> prev, cur;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) >> 6) + 1);
  for (int y = 0; y < h; ++y) {
    cur.clear();
    blobs::AboveMaskRow(base + y * pitch, w, threshold, bits.data());
    RowRuns(bits.data(), w, above, cur);
    const bool edgeRow = y == 0 || y == h - 1;
    std::size_t j = 0;
    for (ScreenRun& r : cur) {
      while (j < prev.size() && prev[j].end < r.start) ++j;
      int root = -1;
      for (std::size_t k = j; k < prev.size() && prev[k].start <= r.end; ++k) {
        const int s = sets.Find(prev[k].set);
        root = root < 0 ? s : sets.Join(s, root);
      }
      const auto pixels = static_cast<std::uint64_t>(r.end - r.start);
      const bool border = edgeRow || r.start == 0 || r.end == w;
      if (root < 0) {
        root = sets.Make(pixels, border);
      } else {
        sets.Size(root) += pixels;
        sets.Border(root) |= border ? 1 : 0;
      }
      r.set = root;
      if (placed(y, r, root)) return true;
    }
    std::swap(prev, cur);
  }
  return false;
}

}  // namespace

bool AnyBlobLarger(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
                   std::uint64_t area) {
  ScreenSets sets;
  return JoinRows(base, pitch, w, h, threshold, above, sets,
                  [&](int, const ScreenRun&, int root) { return sets.Size(root) > area; });
}

std::uint64_t KeptBlobRuns(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold,
                           bool above, std::uint64_t area, bool dropBorder, std::vector<BlobRun>& kept) {
  kept.clear();
  ScreenSets sets;
  struct Placed {
    int row, start, end, set;
  };
  std::vector<Placed> all;
  JoinRows(base, pitch, w, h, threshold, above, sets, [&](int y, const ScreenRun& r, int) {
    all.push_back(Placed{y, r.start, r.end, r.set});
    return false;
  });
  for (const Placed& r : all) {
    const int root = sets.Find(r.set);
    if (sets.Size(root) > area && !(dropBorder && sets.Border(root) != 0))
      kept.push_back(BlobRun{r.row, r.start, r.end});
  }
  return sets.Made();
}

void BuildKeptObjects(YCodedImage& coded, YROI<unsigned char>* source, const std::vector<BlobRun>& kept, int cls) {
  YOk();
  coded.RemoveAllRuns();
  coded.SetYOriginOffset(0);
  coded.SetCutObjects(0);
  coded.SetOrgX(source->GetTotalOrgX());
  coded.SetOrgY(source->GetTotalOrgY());
  coded.SetSourceImage(source);
  coded.SetNbSelectedObjects(0);
  for (const BlobRun& r : kept) {
    YRunData run{r.start, r.row, r.end - r.start, cls, -1, nullptr};
    if (coded.AddRun(&run) != 0) {
      YSetError(1303);
      return;
    }
  }
  coded.BuildObjects();
}

}  // namespace lumarix::mxc
