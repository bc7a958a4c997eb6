#include "reading/BlobScreen.h"

#include <type_traits>
#include <vector>

#include "blobs/BuildStart.h"
#include "blobs/RunBits.h"
#include "blobs/RunRows.h"
#include "core/Simd.h"

namespace lumarix::mxc {

namespace {

// A run [start, end) of a row and its set.
struct ScreenRun {
  int start, end, set;
};

// Sets of runs joined by a union: each root holds its pixels and whether
// one of them lies on the image's outer rows or columns. The records live
// in storage kept from one look to the next (a large level's looks would
// otherwise take fresh pages, and their faults, every time).
struct SetRecord {
  int parent;
  std::uint32_t border;
  std::uint64_t size;
};
class ScreenSets {
 public:
  explicit ScreenSets(std::vector<SetRecord>& kept) : sets_(kept) { sets_.clear(); }
  int Make(std::uint64_t pixels, bool border) {
    const int id = static_cast<int>(sets_.size());
    sets_.push_back(SetRecord{id, border ? 1u : 0u, pixels});
    return id;
  }
  int Find(int a) {
    while (sets_[a].parent != a) a = sets_[a].parent = sets_[sets_[a].parent].parent;
    return a;
  }
  // The root of the union of the sets of roots a and b.
  int Join(int a, int b) {
    if (a == b) return a;
    sets_[a].parent = b;
    sets_[b].size += sets_[a].size;
    sets_[b].border |= sets_[a].border;
    return b;
  }
  std::uint64_t& Size(int root) { return sets_[root].size; }
  std::uint32_t& Border(int root) { return sets_[root].border; }
  std::size_t Made() const { return sets_.size(); }

 private:
  std::vector<SetRecord>& sets_;
};

// A run of a row with its set, as a side's look keeps every run.
struct PlacedRun {
  int row, start, end, set;
};

// The storage of the looks, one of each for either side.
struct LookStorage {
  std::vector<SetRecord> sets[2];
  std::vector<PlacedRun> runs[2];
};
LookStorage& Storage() {
  static thread_local LookStorage storage;
  return storage;
}

// Lets go of storage a look grew past a few megabytes (a level of pixel
// noise may hold millions of runs): it is not kept for the next look.
void TrimStorage() {
  constexpr std::size_t kKeptBytes = std::size_t{4} << 20;
  const auto trim = [](auto& v) {
    if (v.capacity() * sizeof(v[0]) > kKeptBytes) std::decay_t<decltype(v)>().swap(v);
  };
  for (auto& v : Storage().sets) trim(v);
  for (auto& v : Storage().runs) trim(v);
}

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

// Appends the runs of both sides of a row of w pixels, each to its own
// list, in one walk along the bits (the runs of the two sides alternate).
void BothRowRuns(const std::uint64_t* bits, int w, std::vector<ScreenRun>& atOrBelow, std::vector<ScreenRun>& above) {
  for (int pos = 0; pos < w;) {
    const bool set = (bits[pos >> 6] >> (pos & 63)) & 1u;
    const int end = set ? blobs::NextClear(bits, pos, w) : blobs::NextSet(bits, pos, w);
    (set ? above : atOrBelow).push_back(ScreenRun{pos, end, -1});
    pos = end;
  }
}

// The blobs of one side of the threshold, joined row by row: each run of
// a row to the sets of the runs above it that touch it (corners included).
class SideJoin {
 public:
  SideJoin(bool above, int w, int h, std::vector<SetRecord>& sets) : sets(sets), above_(above), w_(w), h_(h) {}
  // Joins row y's runs, read from its above-threshold bits, and calls
  // placed(run, root) once a run has its set; stops when that returns true
  // (and returns true then).
  template <class Placed>
  bool Row(const std::uint64_t* bits, int y, Placed&& placed) {
    RowRuns(bits, w_, above_, Fresh());
    return Join(y, placed);
  }
  // The empty run list of the next row, to be filled from the left.
  std::vector<ScreenRun>& Fresh() {
    cur_.clear();
    return cur_;
  }
  // Joins row y's runs (as filled in), as Row does.
  template <class Placed>
  bool Join(int y, Placed&& placed) {
    const bool edgeRow = y == 0 || y == h_ - 1;
    std::size_t j = 0;
    for (ScreenRun& r : cur_) {
      while (j < prev_.size() && prev_[j].end < r.start) ++j;
      int root = -1;
      for (std::size_t k = j; k < prev_.size() && prev_[k].start <= r.end; ++k) {
        const int s = sets.Find(prev_[k].set);
        root = root < 0 ? s : sets.Join(s, root);
      }
      const auto pixels = static_cast<std::uint64_t>(r.end - r.start);
      const bool border = edgeRow || r.start == 0 || r.end == w_;
      if (root < 0) {
        root = sets.Make(pixels, border);
      } else {
        sets.Size(root) += pixels;
        sets.Border(root) |= border ? 1u : 0u;
      }
      r.set = root;
      if (placed(r, root)) return true;
    }
    std::swap(prev_, cur_);
    return false;
  }
  ScreenSets sets;

 private:
  bool above_;
  int w_, h_;
  std::vector<ScreenRun> prev_, cur_;
};

// A side's blobs joined over the whole image, every run kept with its set,
// and the kept blobs' runs picked out at the end.
class SideRuns {
 public:
  // The side's storage: Storage()'s `side` of each kind.
  SideRuns(bool above, int w, int h, int side)
      : join_(above, w, h, Storage().sets[side]), all_(Storage().runs[side]), above_(above), w_(w) {
    all_.clear();
  }
  void Row(const std::uint64_t* bits, int y) {
    RowRuns(bits, w_, above_, join_.Fresh());
    Join(y);
  }
  std::vector<ScreenRun>& Fresh() { return join_.Fresh(); }
  // Joins row y's runs (as filled in) and keeps them.
  void Join(int y) {
    join_.Join(y, [&](const ScreenRun& r, int) {
      all_.push_back(PlacedRun{y, r.start, r.end, r.set});
      return false;
    });
  }
  // The kept runs; returns the blobs started. `larger`: whether any blob
  // is larger than the area, on the border or not.
  std::uint64_t Pick(std::uint64_t area, bool dropBorder, std::vector<BlobRun>& kept, bool* larger = nullptr) {
    kept.clear();
    ScreenSets& sets = join_.sets;
    bool any = false;
    for (const PlacedRun& r : all_) {
      const int root = sets.Find(r.set);
      if (sets.Size(root) <= area) continue;
      any = true;
      if (!(dropBorder && sets.Border(root) != 0)) kept.push_back(BlobRun{r.row, r.start, r.end});
    }
    if (larger != nullptr) *larger = any;
    return sets.Made();
  }

 private:
  SideJoin join_;
  std::vector<PlacedRun>& all_;
  bool above_;
  int w_;
};

// Calls row(bits, y) with the above-threshold bits of each row in turn.
template <class Row>
void ForEachMaskRow(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, Row&& row) {
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) >> 6) + 1);
  const core::simd::Level level = core::simd::Active();
  for (int y = 0; y < h; ++y) {
    blobs::AboveMaskRow(level, base + y * pitch, w, threshold, bits.data());
    if (row(bits.data(), y)) return;
  }
}

}  // namespace

bool AnyBlobLarger(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
                   std::uint64_t area) {
  SideJoin side(above, w, h, Storage().sets[0]);
  bool larger = false;
  ForEachMaskRow(base, pitch, w, h, threshold, [&](const std::uint64_t* bits, int y) {
    larger = side.Row(bits, y, [&](const ScreenRun&, int root) { return side.sets.Size(root) > area; });
    return larger;
  });
  TrimStorage();
  return larger;
}

std::uint64_t KeptBlobRuns(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold,
                           bool above, std::uint64_t area, bool dropBorder, std::vector<BlobRun>& kept) {
  SideRuns side(above, w, h, 0);
  ForEachMaskRow(base, pitch, w, h, threshold, [&](const std::uint64_t* bits, int y) {
    side.Row(bits, y);
    return false;
  });
  const std::uint64_t started = side.Pick(area, dropBorder, kept);
  TrimStorage();
  return started;
}

void LookAtBothSides(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold,
                     std::uint64_t area, bool dropBorder, SideLook& atOrBelow, SideLook& above) {
  SideRuns dark(false, w, h, 0), light(true, w, h, 1);
  ForEachMaskRow(base, pitch, w, h, threshold, [&](const std::uint64_t* bits, int y) {
    BothRowRuns(bits, w, dark.Fresh(), light.Fresh());
    dark.Join(y);
    light.Join(y);
    return false;
  });
  atOrBelow.started = dark.Pick(area, dropBorder, atOrBelow.kept, &atOrBelow.larger);
  above.started = light.Pick(area, dropBorder, above.kept, &above.larger);
  TrimStorage();
}

void BuildKeptObjects(YCodedImage& coded, YROI<unsigned char>* source, const std::vector<BlobRun>& kept, int cls) {
  YOk();
  blobs::StartBuild(&coded, source, false);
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
