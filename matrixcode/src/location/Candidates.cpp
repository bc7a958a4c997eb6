// Candidate quadrilaterals of the automatic reading: edge fitting of the
// four corners, then size, orientation and contrast from the border
// modules, and the sampling of one pixel per module centre.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "YMatrixCode.h"
#include "core/Simd.h"
#include "ecc/Symbols.h"
#include "location/BorderRun.h"
#include "location/EdgeWalk.h"
#include "location/ModuleRows.h"
#include "location/Projective.h"
#include "location/Quads.h"
#include "model/Model.h"

using namespace lumarix::mxc;

namespace {

// Sums along a Bresenham walk of `count` pixels from c (one step along the
// major axis per pixel, a minor step when the error runs out; err is the
// error at c) of v = dy * gx - dx * gy, all of them and their positive
// parts, in exact integers without branches: G holds every v of the segment.
template <typename G>
void WalkGradient(const unsigned char* c, std::ptrdiff_t pitch, int dx, int dy, std::ptrdiff_t major,
                  std::ptrdiff_t minor, std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor, std::ptrdiff_t err,
                  std::ptrdiff_t count, long& p, long& sum) {
  const G gdx = dx, gdy = dy;
  for (std::ptrdiff_t i = count; i > 0; --i) {
    const G gx = c[1] - c[-1], gy = c[pitch] - c[-pitch];
    const G v = gdy * gx - gdx * gy;
    sum += v;
    p += v > 0 ? v : 0;
    err -= minor;
    const std::ptrdiff_t ranOut = err < 0 ? -1 : 0;  // all ones when the error ran out
    c += stepMajor + (stepMinor & ranOut);
    err += major & ranOut;
  }
}

// Whether the walks take the AVX2 bodies: asked once per fit or memo, not
// per walk.
bool WalksAvx2() { return lumarix::core::simd::Active() == lumarix::core::simd::Level::kAvx2; }

// EdgeContrast, called within this file directly rather than through the
// library's symbol table; through `plane` (the gradient plane of img, see
// MakeGradientPlane) when given, under AVX2 (`avx2`, see WalksAvx2). The
// negative part is the positive one less the sum of the gradient.
void EdgeWalk(const PixelRows& img, int x1, int y1, int x2, int y2, float& pos, float& neg, bool avx2,
              const std::int32_t* plane = nullptr) {
  pos = neg = 0;
  const int w = img.w, h = img.h;
  if (x1 < 1 || y1 < 1 || x2 < 1 || y2 < 1 || x1 > w - 2 || x2 > w - 2 || y1 > h - 2 || y2 > h - 2) return;
  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const bool xMajor = adx >= ady;
  const std::ptrdiff_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx, err = major / 2;
  // The moves along the major and the minor axis, rows `pitch` apart.
  const auto moves = [&](std::ptrdiff_t pitch, std::ptrdiff_t& stepMajor, std::ptrdiff_t& stepMinor) {
    stepMajor = xMajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? pitch : -pitch);
    stepMinor = xMajor ? (dy > 0 ? pitch : -pitch) : (dx > 0 ? 1 : -1);
  };
  // Eight pixels a step under AVX2, where every lane's sums and offsets
  // stay in 32 bits; else pixel by pixel.
  const auto fits = [&](std::ptrdiff_t pitch) {
    return major < 4096 && (major + 16) * ((pitch < 0 ? -pitch : pitch) + 2) < (std::ptrdiff_t{1} << 30);
  };
  long p = 0, sum = 0;
  std::ptrdiff_t stepMajor = 0, stepMinor = 0;
  if (plane != nullptr && avx2 && fits(w)) {
    // A plane's rows are w pixels apart.
    moves(w, stepMajor, stepMinor);
    lumarix::mxc::simd_avx2::PlaneWalk(plane + static_cast<std::ptrdiff_t>(y1) * w + x1, dx, dy, major, minor,
                                       stepMajor, stepMinor, err, p, sum);
  } else {
    const std::ptrdiff_t pitch = img.pitch;
    moves(pitch, stepMajor, stepMinor);
    const unsigned char* c = img.base + y1 * pitch + x1;
    if (avx2 && fits(pitch))
      lumarix::mxc::simd_avx2::EdgeWalk(c, pitch, dx, dy, major, minor, stepMajor, stepMinor, err, p, sum);
    // |v| <= 2 * 255 * major: in 32 bits below 2^22 pixels.
    else if (major < (1 << 22))
      WalkGradient<int>(c, pitch, dx, dy, major, minor, stepMajor, stepMinor, err, major + 1, p, sum);
    else WalkGradient<long>(c, pitch, dx, dy, major, minor, stepMajor, stepMinor, err, major + 1, p, sum);
  }
  const long n = p - sum;
  const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  pos = static_cast<float>(p) / len;
  neg = static_cast<float>(n) / len;
}

}  // namespace

void lumarix::mxc::EdgeContrast(const PixelRows& img, int x1, int y1, int x2, int y2, float& pos, float& neg,
                                const std::int32_t* plane) {
  EdgeWalk(img, x1, y1, x2, y2, pos, neg, WalksAvx2(), plane);
}

void lumarix::mxc::MakeGradientPlane(const PixelRows& img, std::int32_t* plane) {
  const int w = img.w, h = img.h;
  const bool avx2 = WalksAvx2();
  for (int y = 1; y + 1 < h; ++y) {
    const unsigned char* row = img.base + y * img.pitch;
    const unsigned char* up = row - img.pitch;
    const unsigned char* down = row + img.pitch;
    std::int32_t* out = plane + static_cast<std::ptrdiff_t>(y) * w;
    // Sixteen pairs a step under AVX2, the rest of the row as below.
    const int from = avx2 ? lumarix::mxc::simd_avx2::GradientRow(row, img.pitch, w, out) : 1;
    for (int x = from; x + 1 < w; ++x) {
      const int gx = row[x + 1] - row[x - 1], gy = down[x] - up[x];
      out[x] = static_cast<std::int32_t>(static_cast<std::uint32_t>(gy) << 16 | static_cast<std::uint16_t>(gx));
    }
  }
}

namespace {


// The ends of segments a walk measures, inside the image's border (x in
// 1 .. w - 2, y in 1 .. h - 2): a walk from an end off it measures nothing.
// x is inside when x - 1 is below w - 2, unsigned.
struct InnerSpans {
  unsigned w, h;
  explicit InnerSpans(const PixelRows& img)
      : w(static_cast<unsigned>(std::max(img.w - 2, 0))), h(static_cast<unsigned>(std::max(img.h - 2, 0))) {}
  bool Hold(int x1, int y1, int x2, int y2) const {
    const auto in = [](int v, unsigned span) { return static_cast<unsigned>(v - 1) < span; };
    return in(x1, w) && in(x2, w) && in(y1, h) && in(y2, h);
  }
};

// A segment's key in the memos of walked segments: its coordinates of 14
// bits each (an image of at most 0x4000 by 0x4000, SegmentKeysFit), and the
// memo's generation, at least 1, in the top 8 bits, so no key is 0, the
// mark of a free slot.
bool SegmentKeysFit(const PixelRows& img) { return img.w <= 0x4000 && img.h <= 0x4000; }
std::uint64_t SegmentKey(int x1, int y1, int x2, int y2, std::uint64_t generation) {
  return static_cast<std::uint64_t>(x1) | static_cast<std::uint64_t>(y1) << 14 | static_cast<std::uint64_t>(x2) << 28 |
         static_cast<std::uint64_t>(y2) << 42 | generation << 56;
}

// The contrasts of the segments the corner descents on one image have
// measured, keyed by their end points: a descent comes back to sides it
// measured before (the trials of a coordinate whose neighbours did not
// move since the last pass, the whole of the last pass), the fits of a
// reading to much the same corners, and a walk along a side costs far more
// than the look-up. What it gives back is what the walk gave. Each key has
// one slot, holding the last segment measured of those that share it: a
// look-up reads that one line, and the table never fills. A key carries
// the memo's generation, so that emptying it (for every level of every
// reading) needs no pass over the table but once in 255 times.
class SegmentMemo {
  // A segment's key and contrasts side by side: a look-up reads one line.
  struct Entry {
    std::uint64_t key;
    float pos, neg;
  };

 public:
  explicit SegmentMemo(const PixelRows& img) : img_(img), packed_(SegmentKeysFit(img)), avx2_(WalksAvx2()) {}

  // Empty, for the segments of img.
  void Reset(const PixelRows& img) {
    img_ = img, packed_ = SegmentKeysFit(img), avx2_ = WalksAvx2();
    if (++generation_ > kLastGeneration) {
      for (Entry& e : table_) e.key = 0;
      generation_ = 1;
    }
    planeReady_ = false, walked_ = 0;
  }

  void Contrast(int x1, int y1, int x2, int y2, float& pos, float& neg) {
    // Ends off the image measure nothing without a walk; an image too wide
    // for the packed key is walked each time.
    if (!packed_ || !InnerSpans(img_).Hold(x1, y1, x2, y2)) {
      EdgeWalk(img_, x1, y1, x2, y2, pos, neg, avx2_);
      return;
    }
    const std::uint64_t key = SegmentKey(x1, y1, x2, y2, generation_);
    Entry& e = SlotOf(key);
    if (e.key == key) {
      pos = e.pos, neg = e.neg;
      return;
    }
    EdgeWalk(img_, x1, y1, x2, y2, pos, neg, avx2_, planeReady_ ? plane_.get() : nullptr);
    Walked(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
    e = Entry{key, pos, neg};
  }

  // Contrast of each of the n segments of s (at most kMostSegments, best
  // all sharing one end) into pos[i] and neg[i]: those not held walked,
  // under AVX2 side by side (see LaneWalks), then held as Contrast holds
  // them.
  static constexpr int kMostSegments = 40;
  void Contrasts(const lumarix::mxc::simd_avx2::LaneSegments& s, float* pos, float* neg) {
    std::int32_t mx1[kMostSegments], my1[kMostSegments], mx2[kMostSegments], my2[kMostSegments];
    int at[kMostSegments], count[kMostSegments], outside[kMostSegments];
    Entry* slots[kMostSegments];
    std::uint64_t keys[kMostSegments];
    const std::int32_t *sx1 = s.x1, *sy1 = s.y1, *sx2 = s.x2, *sy2 = s.y2;
    // (An image too wide for the key has no span inside.)
    InnerSpans inner(img_);
    if (!packed_) inner.w = 0;
    const std::uint64_t generation = generation_;
    int m = 0, off = 0;
    for (int i = 0; i < s.n; ++i) {
      const int x1 = sx1[i], y1 = sy1[i], x2 = sx2[i], y2 = sy2[i];
      // Ends off the image, and every segment of an image too wide for
      // the key, are walked each time, after the look-ups.
      if (!inner.Hold(x1, y1, x2, y2)) {
        outside[off++] = i;
        continue;
      }
      // Held or not without a branch (a fit's look-ups are about half
      // held, in no order a predictor learns): the slot's contrasts are
      // taken, and the segment is listed to walk, counted in the list
      // only when not held (the walks overwrite what was taken).
      const std::uint64_t key = SegmentKey(x1, y1, x2, y2, generation);
      Entry& e = SlotOf(key);
      pos[i] = e.pos, neg[i] = e.neg;
      at[m] = i, slots[m] = &e, keys[m] = key;
      m += e.key != key ? 1 : 0;
    }
    for (int k = 0; k < off; ++k) {
      const int i = outside[k];
      EdgeWalk(img_, sx1[i], sy1[i], sx2[i], sy2[i], pos[i], neg[i], avx2_);
    }
    for (int k = 0; k < m; ++k) {
      const int i = at[k];
      mx1[k] = sx1[i], my1[k] = sy1[i], mx2[k] = sx2[i], my2[k] = sy2[i];
      count[k] = std::max(std::abs(mx2[k] - mx1[k]), std::abs(my2[k] - my1[k])) + 1;
    }
    if (m == 0) return;
    const std::int32_t* plane = planeReady_ ? plane_.get() : nullptr;
    float mpos[kMostSegments + 7], mneg[kMostSegments + 7];
    int pixels = 0;
    for (int g = 0; g < m; g += 8) {
      // Eight at once where a step of the eight lanes (about the cost of
      // 16 pixels walked alone) times the longest segment's pixels costs
      // less than each walked alone (its pixels and a set-up of about 120);
      // never a point (no walk) or a segment too long for the lanes.
      const int e = std::min(m, g + 8);
      int longest = 0, alone = 0;
      bool lanes = avx2_ && e - g > 1 && LanesFit(plane);
      for (int k = g; k < e; ++k)
        longest = std::max(longest, count[k]), alone += count[k] + 120,
        lanes = lanes && count[k] > 1 && count[k] <= lumarix::mxc::simd_avx2::kLaneMajor + 1;
      if (lanes && 16 * longest < alone) {
        // The unused lanes walk a copy of the first segment.
        std::int32_t lx1[8], ly1[8], lx2[8], ly2[8];
        for (int k = 0; k < 8; ++k) {
          const int from = g + k < e ? g + k : g;
          lx1[k] = mx1[from], ly1[k] = my1[from], lx2[k] = mx2[from], ly2[k] = my2[from];
        }
        lumarix::mxc::simd_avx2::LaneWalks(plane, img_.base, plane != nullptr ? img_.w : img_.pitch,
                                           {lx1, ly1, lx2, ly2, e - g}, mpos + g, mneg + g);
      } else {
        for (int k = g; k < e; ++k) EdgeWalk(img_, mx1[k], my1[k], mx2[k], my2[k], mpos[k], mneg[k], avx2_, plane);
      }
    }
    for (int k = 0; k < m; ++k) {
      pos[at[k]] = mpos[k], neg[at[k]] = mneg[k];
      pixels += count[k];
      *slots[k] = Entry{keys[k], mpos[k], mneg[k]};
    }
    Walked(pixels);
  }

 private:
  // The one slot of key.
  Entry& SlotOf(std::uint64_t key) {
    return table_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kBits))];
  }
  // Whether the lanes may walk the image or its plane: every offset of a
  // lane, its steps past its segment's end included, within 32 bits.
  bool LanesFit(const std::int32_t* plane) const {
    const std::ptrdiff_t rows = plane != nullptr ? img_.w : img_.pitch;
    return img_.w >= 3 && img_.h >= 3 && rows > 0 &&
           static_cast<std::int64_t>(rows) * (img_.h + lumarix::mxc::simd_avx2::kLaneMajor + 3) <
               (std::int64_t{1} << 31);
  }
  // Counts the pixels walked on the image: once they are half as many as
  // the image has, its gradient plane is made (for an image of at most
  // kPlaneMost pixels, and when the memory is there), and the walks from
  // then on read one pair per pixel instead of four neighbours (under
  // AVX2, the only walk that reads a plane).
  void Walked(int pixels) {
    if (planeReady_) return;
    walked_ += static_cast<std::size_t>(pixels);
    const std::size_t area = static_cast<std::size_t>(img_.w) * static_cast<std::size_t>(img_.h);
    if (walked_ * 2 < area || area > kPlaneMost || !avx2_) return;
    if (planeRoom_ < area) {
      plane_.reset(new (std::nothrow) std::int32_t[area]);
      planeRoom_ = plane_ ? area : 0;
      // None: asked again only after as many walks again.
      if (!plane_) {
        walked_ = 0;
        return;
      }
    }
    MakeGradientPlane(img_, plane_.get());
    planeReady_ = true;
  }
  static constexpr std::size_t kPlaneMost = std::size_t{1} << 22;
  static constexpr int kBits = 11;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  PixelRows img_;
  bool packed_, avx2_;
  Entry table_[kSlots] = {};
  static constexpr std::uint64_t kLastGeneration = 255;
  std::uint64_t generation_ = 1;
  std::unique_ptr<std::int32_t[]> plane_;
  std::size_t planeRoom_ = 0;
  bool planeReady_ = false;
  std::size_t walked_ = 0;
};

// Measures segments straight on the image.
struct Walk {
  const PixelRows& img;
  bool avx2 = WalksAvx2();
  void Contrast(int x1, int y1, int x2, int y2, float& pos, float& neg) const {
    EdgeWalk(img, x1, y1, x2, y2, pos, neg, avx2);
  }
};

// The four sides' contrasts, kept so that moving one corner re-measures
// only its two sides.
struct Sides {
  float p[4], n[4];
  template <typename Meter>
  void Measure(Meter&& m, const std::int32_t* x, const std::int32_t* y, int side) {
    const int e = (side + 1) % 4;
    m.Contrast(x[side], y[side], x[e], y[e], p[side], n[side]);
  }
  float Score() const {
    float sp = 0, sn = 0;
    for (int i = 0; i < 4; ++i) sp += p[i], sn += n[i];
    return std::max(sp, sn);
  }
};

float QuadScore(const PixelRows& img, const std::int32_t* x, const std::int32_t* y) {
  Sides s;
  for (int i = 0; i < 4; ++i) s.Measure(Walk{img}, x, y, i);
  return s.Score();
}

// Module-centre points M0..M3 of the quadrilateral Q0..Q3 with A modules
// along Q0->Q1 and B along Q0->Q3: each corner pulled half a module in
// along both of its sides.
void ModuleCentres(const YMatrixCodeCandidate& q, int A, int B, std::int64_t (*M)[2]) {
  const std::int64_t own = static_cast<std::int64_t>(2 * A - 1) * (2 * B - 1), d = 4LL * A * B;
  for (int i = 0; i < 4; ++i) {
    const int n1 = (i + 1) % 4, n3 = (i + 3) % 4, n2 = (i + 2) % 4;
    // Corners 0 and 2 reach their Q0->Q1 neighbour through n1, corners 1
    // and 3 through n3; the weight of a neighbour is the module count of
    // the other direction.
    const std::int64_t w1 = i % 2 == 0 ? 2 * B - 1 : 2 * A - 1, w3 = i % 2 == 0 ? 2 * A - 1 : 2 * B - 1;
    M[i][0] = (q.x[i] * own + q.x[n1] * w1 + q.x[n3] * w3 + q.x[n2]) / d;
    M[i][1] = (q.y[i] * own + q.y[n1] * w1 + q.y[n3] * w3 + q.y[n2]) / d;
  }
}

// Sums of the border samples, per side, of even and odd positions.
struct BorderSums {
  double sumE[4] = {}, sumO[4] = {}, sqE[4] = {}, sqO[4] = {};
};

// The border sums of the sizes a size search sampled on one quadrilateral,
// blended or mapped: the tries of a candidate search its quadrilateral
// again (mapped after blended, then the other family's sizes, which the
// first search over every size has sampled already). One set for each
// mapping, kept for the reader and pyramid that made it.
std::uint32_t tPyramidCount = 0;

struct SizeSums {
  const YMatrixCode* reader = nullptr;
  std::uint32_t pyramid = 0;
  std::int32_t quad[8] = {};
  bool valid = false;
  bool have[2][kNumSizes] = {};
  BorderSums sums[2][kNumSizes][2];

  // Ready for the quadrilateral q (corners as stored) of `reader`.
  void Use(const YMatrixCode* r, const YMatrixCodeCandidate& q) {
    std::int32_t key[8];
    for (int i = 0; i < 4; ++i) key[2 * i] = q.x[i], key[2 * i + 1] = q.y[i];
    if (valid && reader == r && pyramid == tPyramidCount && std::equal(key, key + 8, quad)) return;
    reader = r, pyramid = tPyramidCount, valid = true;
    std::copy(key, key + 8, quad);
    for (auto& mirror : have) std::fill(std::begin(mirror), std::end(mirror), false);
  }
};
thread_local SizeSums tSizeSums[2];  // blended, mapped

// The segments the corner fits have measured on each pyramid level of a
// reading, kept from fit to fit: a candidate is fitted from its box and
// from its hull to much the same corners, and the try of the best
// candidate ahead of the finer levels fits it down the levels as the
// levels' own passes fit it again. Valid while the reader, its pyramid
// (see PyramidChanged) and the level's pixels stay.
struct LevelSegments {
  const YMatrixCode* reader = nullptr;
  std::uint32_t pyramid = 0;
  const unsigned char* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int w = 0, h = 0;
  std::unique_ptr<SegmentMemo> memo;
  // The last fits on the level: the range, the corners it started from
  // and those it ended at, and its score. A fit depends on nothing else,
  // and a reading fits the same corners again (a candidate tried ahead is
  // carried down the levels by the same fits as the level's passes carry
  // it, and the box and the hull of a blob often start alike).
  struct Fit {
    int range = 0;
    std::int32_t from[8] = {}, to[8] = {};
    float score = 0;
  };
  static constexpr unsigned kFits = 16;
  Fit fits[kFits];
  unsigned numFits = 0, nextFit = 0;

  // The memo for the segments of `level` (pyramid level of `r`).
  SegmentMemo& For(const YMatrixCode* r, const PixelRows& level) {
    const bool same = memo && reader == r && pyramid == tPyramidCount && base == level.base && pitch == level.pitch &&
                      w == level.w && h == level.h;
    if (!memo) memo = std::make_unique<SegmentMemo>(level);
    if (!same) {
      reader = r, pyramid = tPyramidCount, base = level.base, pitch = level.pitch, w = level.w, h = level.h;
      memo->Reset(level);
      numFits = nextFit = 0;
    }
    return *memo;
  }
  // The fit of `range` from the corners of q, when kept.
  const Fit* Fitted(int range, const YMatrixCodeCandidate& q) const {
    for (unsigned i = 0; i < numFits; ++i) {
      const Fit& f = fits[i];
      bool same = f.range == range;
      for (int k = 0; k < 4 && same; ++k) same = f.from[2 * k] == q.x[k] && f.from[2 * k + 1] == q.y[k];
      if (same) return &f;
    }
    return nullptr;
  }
  void Keep(int range, const YMatrixCodeCandidate& from, const YMatrixCodeCandidate& to, float score) {
    Fit& f = fits[nextFit];
    nextFit = (nextFit + 1) % kFits, numFits = std::min(numFits + 1, kFits);
    f.range = range, f.score = score;
    for (int k = 0; k < 4; ++k) {
      f.from[2 * k] = from.x[k], f.from[2 * k + 1] = from.y[k];
      f.to[2 * k] = to.x[k], f.to[2 * k + 1] = to.y[k];
    }
  }
};

// The module geometry of a quadrilateral Q0..Q3 with A modules along
// Q0->Q1 and B along Q0->Q3: blended from its corners in integers, or,
// for a symbol on a tilted plane, mapped projectively, so that the modules
// shrink towards the far sides as they do in the image (a parallelogram is
// always blended: both agree on it).
struct ModuleGeometry {
  const YMatrixCodeCandidate& q;
  int A, B;
  const Projective& map;
  bool projective;
  std::int64_t M[4][2];  // module centres at the corners, full resolution
  double Mf[4][2];       // the same, unrounded when mapped projectively

  static Projective MapOf(const YMatrixCodeCandidate& q) {
    const std::int32_t c[4][2] = {{q.x[0], q.y[0]}, {q.x[1], q.y[1]}, {q.x[2], q.y[2]}, {q.x[3], q.y[3]}};
    return Projective(c);
  }

  // `quadMap` is MapOf(quad), the same for every size.
  ModuleGeometry(const YMatrixCodeCandidate& quad, const Projective& quadMap, int a, int b, bool perspective)
      : q(quad), A(a), B(b), map(quadMap), projective(perspective && !map.Parallelogram() && map.Valid()) {
    if (!projective) {
      ModuleCentres(q, A, B, M);
      for (int i = 0; i < 4; ++i) Mf[i][0] = static_cast<double>(M[i][0]), Mf[i][1] = static_cast<double>(M[i][1]);
      return;
    }
    const int cols[4] = {0, A - 1, A - 1, 0}, rows[4] = {0, 0, B - 1, B - 1};
    for (int i = 0; i < 4; ++i) {
      Centre(cols[i], rows[i], Mf[i][0], Mf[i][1]);
      M[i][0] = FloorOf(Mf[i][0]);
      M[i][1] = FloorOf(Mf[i][1]);
    }
  }

  // Centre of module (column a along Q0->Q1, row b along Q0->Q3).
  void Centre(int a, int b, double& x, double& y) const { map.Map(ColumnTerms(a), RowTerms(b), x, y); }
  Projective::Terms ColumnTerms(int a) const { return map.TermsOfU((a + 0.5) / A); }
  Projective::Terms RowTerms(int b) const { return map.TermsOfV((b + 0.5) / B); }

  // Column and row of point u of border side `side` when mapped: side 0
  // from M0 towards M3, 1 from M3 towards M2, 2 from M2 towards M1, 3 from
  // M1 towards M0.
  void BorderModule(int side, int u, int& a, int& b) const {
    switch (side) {
      case 0: a = 0, b = u; break;
      case 1: a = u, b = B - 1; break;
      case 2: a = A - 1, b = B - 1 - u; break;
      default: a = A - 1 - u, b = 0; break;
    }
  }
};

// The widest side of a symbol in modules.
constexpr int kMaxSide = 144;

// The level's pixels at full-resolution points (x, y) >> k, clamped inside
// the level's border: their offsets first, a side's worth at a time, then
// their sums and sums of squares, even and odd positions apart.
struct LevelPoints {
  const PixelRows& level;
  int k;
  // x clamped to [1, max(1, w - 2)], then to at most w - 1: one clamp.
  int loX, hiX, loY, hiY;
  std::ptrdiff_t offset[kMaxSide];
  // In integers: exact, as the sums of doubles they stand for are (far
  // below 2^53), and without the conversions and the adds' latency.
  std::int64_t se = 0, so = 0, qe = 0, qo = 0;

  LevelPoints(const PixelRows& v, int level_k) : level(v), k(level_k) {
    hiX = std::min(std::max(1, v.w - 2), v.w - 1), loX = std::min(1, hiX);
    hiY = std::min(std::max(1, v.h - 2), v.h - 1), loY = std::min(1, hiY);
  }
  void Set(int t, std::int64_t fx, std::int64_t fy) {
    const int x = std::clamp(static_cast<int>(fx >> k), loX, hiX);
    const int y = std::clamp(static_cast<int>(fy >> k), loY, hiY);
    offset[t] = y * level.pitch + x;
  }
  // Adds points 0..m-1 set, the first of them at an even position.
  void Sum(int m) {
    const unsigned char* base = level.base;
    int t = 0;
    std::int32_t e1 = 0, o1 = 0, e2 = 0, o2 = 0;  // a side's sums stay below 2^31
    for (; t + 1 < m; t += 2) {
      const std::int32_t e = base[offset[t]], o = base[offset[t + 1]];
      e1 += e, e2 += e * e;
      o1 += o, o2 += o * o;
    }
    if (t < m) {
      const std::int32_t e = base[offset[t]];
      e1 += e, e2 += e * e;
    }
    se += e1, qe += e2, so += o1, qo += o2;
  }
  // Adds the sums a vector body gave (even values, even squares, odd
  // values, odd squares).
  void Add(const std::int64_t* part) { se += part[0], qe += part[1], so += part[2], qo += part[3]; }
};

// The map's terms of the columns or rows of a symbol, as runs of numbers.
struct TermRuns {
  double x[kMaxSide], y[kMaxSide], w[kMaxSide];
  void Set(int i, const Projective::Terms& t) { x[i] = t.x, y[i] = t.y, w[i] = t.w; }
  Projective::Terms operator[](int i) const { return {x[i], y[i], w[i]}; }
};

// Points u0..u0+m-1 of border side `side` mapped (see BorderModule), from
// the terms of every column and row.
void MapBorder(const ModuleGeometry& g, const TermRuns& cols, const TermRuns& rows, int side, int u0, int m, double* fx,
               double* fy) {
  const Projective& map = g.map;
  const int A = g.A, B = g.B;
  switch (side) {
    case 0:
      for (int t = 0; t < m; ++t) map.Map(cols[0], rows[u0 + t], fx[t], fy[t]);
      break;
    case 1:
      for (int t = 0; t < m; ++t) map.Map(cols[u0 + t], rows[B - 1], fx[t], fy[t]);
      break;
    case 2:
      for (int t = 0; t < m; ++t) map.Map(cols[A - 1], rows[B - 1 - u0 - t], fx[t], fy[t]);
      break;
    default:
      for (int t = 0; t < m; ++t) map.Map(cols[A - 1 - u0 - t], rows[0], fx[t], fy[t]);
      break;
  }
}

// The same points through the AVX2 body (the map's sums as MapBorder's).
void MapBorderAvx2(const ModuleGeometry& g, const TermRuns& cols, const TermRuns& rows, int side, int u0, int m,
                   double* fx, double* fy) {
  double k[8];
  g.map.Coefficients(k);
  const int A = g.A, B = g.B;
  // The side's fixed column or row, and where its varying ones start.
  const bool alongRows = side % 2 == 0;
  const TermRuns& fixed = alongRows ? cols : rows;
  const TermRuns& varying = alongRows ? rows : cols;
  const int at = side == 0 ? u0 : side == 1 ? u0 : side == 2 ? B - 1 - u0 : A - 1 - u0;
  const int f = side == 0 ? 0 : side == 1 ? B - 1 : side == 2 ? A - 1 : 0;
  lumarix::mxc::simd_avx2::MapSide(varying.x, varying.y, varying.w, at, side < 2 ? 1 : -1, fixed.x[f], fixed.y[f],
                                   fixed.w[f], k[2], k[5], m, fx, fy);
}

// Border modules from M0 towards M3 (B - 1 points), M3 towards M2 (A - 1),
// M2 towards M1 (B - 1), M1 towards M0 (A - 1), read on pyramid level k.
void SampleBorder(const PixelRows& level, const ModuleGeometry& g, int k, BorderSums& out) {
  const int A = g.A, B = g.B;
  // The terms of the map of each column and row, once (a wider symbol,
  // which no size has, has them computed per point).
  TermRuns cols, rows;
  const bool tabled = g.projective && A <= kMaxSide && B <= kMaxSide;
  if (tabled) {
    for (int a = 0; a < A; ++a) cols.Set(a, g.ColumnTerms(a));
    for (int b = 0; b < B; ++b) rows.Set(b, g.RowTerms(b));
  }
  static const int order[5] = {0, 3, 2, 1, 0};
  const bool levelAvx2 = level.w >= 4 && level.h >= 3 && level.pitch > 0 &&
                         level.pitch * level.h < (std::ptrdiff_t{1} << 31) - 4 &&
                         lumarix::core::simd::Active() == lumarix::core::simd::Level::kAvx2;
  bool blendAvx2 = !g.projective && levelAvx2;
  // A mapped side's points are read eight a step under AVX2 too.
  const bool mappedAvx2 = tabled && levelAvx2;
  for (int i = 0; i < 4 && blendAvx2; ++i)
    blendAvx2 = std::llabs(g.M[i][0]) < (1 << 26) && std::llabs(g.M[i][1]) < (1 << 26);
  for (int side = 0; side < 4; ++side) {
    const int n = side % 2 == 0 ? B - 1 : A - 1;
    LevelPoints points(level, k);
    const std::int64_t* s0 = g.M[order[side]];
    const std::int64_t* s1 = g.M[order[side + 1]];
    // A blended side eight points a step under AVX2 (the rest below).
    int u0 = 0;
    if (!g.projective && blendAvx2) {
      std::int64_t part[4] = {};
      u0 = lumarix::mxc::simd_avx2::BlendedBorder(level.base, level.pitch, k, points.loX, points.hiX, points.loY,
                                                  points.hiY, s0[0], s0[1], s1[0], s1[1], n, part);
      points.Add(part);
    }
    // The plain walk, made only for the points left to it.
    BlendWalk x(0, 0, 1), y(0, 0, 1);
    if (!g.projective && u0 < n) {
      x = BlendWalk(s0[0], s1[0], std::max(n, 1)), y = BlendWalk(s0[1], s1[1], std::max(n, 1));
      if (u0 > 0) x.Skip(u0), y.Skip(u0);
    }
    for (; u0 < n; u0 += kMaxSide) {
      const int m = std::min(kMaxSide, n - u0);
      // The points read by the vector body (an even count: the parities of
      // the rest stay).
      int read = 0;
      if (!g.projective) {
        for (int t = 0; t < m; ++t, x.Next(), y.Next()) points.Set(t, x.Value(), y.Value());
      } else if (tabled) {
        double fx[kMaxSide], fy[kMaxSide];
        if (!mappedAvx2) {
          MapBorder(g, cols, rows, side, u0, m, fx, fy);
        } else {
          MapBorderAvx2(g, cols, rows, side, u0, m, fx, fy);
          std::int64_t part[4] = {};
          read = lumarix::mxc::simd_avx2::MappedBorder(level.base, level.pitch, k, points.loX, points.hiX, points.loY,
                                                       points.hiY, fx, fy, m, part);
          points.Add(part);
        }
        for (int t = read; t < m; ++t) points.Set(t - read, FloorOf(fx[t]), FloorOf(fy[t]));
      } else {
        for (int t = 0; t < m; ++t) {
          int a, b;
          g.BorderModule(side, u0 + t, a, b);
          double fx, fy;
          g.map.Map(g.ColumnTerms(a), g.RowTerms(b), fx, fy);
          points.Set(t, FloorOf(fx), FloorOf(fy));
        }
      }
      points.Sum(m - read);
    }
    out.sumE[side] = static_cast<double>(points.se), out.sumO[side] = static_cast<double>(points.so);
    out.sqE[side] = static_cast<double>(points.qe), out.sqO[side] = static_cast<double>(points.qo);
  }
}

// The border sums of a quadrilateral's mirror (corners 1 and 3 exchanged,
// geometry g) from those of the quadrilateral's other geometry (`from`):
// the mirror's border is the same points, blended from the same integers
// or mapped by the same sums in another order, each side that of the
// other geometry read the other way round (side s from side 3 - s). A
// side starts at its corner and stops short of the next: each takes its
// own first corner and leaves that of the side it reverses, and the
// positions of the rest keep their parity when the side has an even
// count of points, and change it when odd. The sums are exact integers,
// so they are those SampleBorder reads.
void MirroredBorder(const PixelRows& level, const ModuleGeometry& g, int k, const BorderSums& from, BorderSums& out) {
  static const int order[5] = {0, 3, 2, 1, 0};
  LevelPoints points(level, k);
  double corner[4];
  for (int i = 0; i < 4; ++i) {
    points.Set(0, g.M[i][0], g.M[i][1]);
    corner[i] = level.base[points.offset[0]];
  }
  for (int side = 0; side < 4; ++side) {
    const int n = side % 2 == 0 ? g.B - 1 : g.A - 1, reversed = 3 - side;
    const double first = corner[order[side]], left = corner[order[side + 1]];
    const double restE = from.sumE[reversed] - left, restO = from.sumO[reversed];
    const double squaresE = from.sqE[reversed] - left * left, squaresO = from.sqO[reversed];
    const bool same = n % 2 == 0;
    out.sumE[side] = first + (same ? restE : restO), out.sumO[side] = same ? restO : restE;
    out.sqE[side] = first * first + (same ? squaresE : squaresO), out.sqO[side] = same ? squaresO : squaresE;
  }
}

// The gradient plane of the full level for the side fits of a reading
// (SettleSides): made once their walks, those done and those the next fit
// is sure to do, come to a share of the level's pixels (kShare), then kept
// while the pyramid stays (see PyramidChanged). A walk over the plane
// reads one pair a pixel where one over the image reads four neighbours;
// a reading fits the sides of several candidates on the same level.
struct SettlePlane {
  static constexpr std::size_t kMost = std::size_t{1} << 22;  // pixels
  static constexpr std::size_t kShare = 4;                    // a quarter
  std::uint32_t pyramid = 0;
  const unsigned char* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int w = 0, h = 0;
  bool ready = false;
  std::size_t walked = 0;
  std::unique_ptr<std::int32_t[]> plane;
  std::size_t room = 0;

  // The plane of img after `pixels` more walked (null while there is none).
  const std::int32_t* Walked(const PixelRows& img, std::size_t pixels) {
    const std::size_t area = static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h);
    if (!(pyramid == tPyramidCount && base == img.base && pitch == img.pitch && w == img.w && h == img.h)) {
      pyramid = tPyramidCount, base = img.base, pitch = img.pitch, w = img.w, h = img.h;
      ready = false, walked = 0;
    }
    if (ready) return plane.get();
    walked += pixels;
    if (walked * kShare < area || area > kMost || img.w < 3 || img.h < 3 || !WalksAvx2()) return nullptr;
    if (room < area) {
      plane.reset(new (std::nothrow) std::int32_t[area]);
      room = plane ? area : 0;
      // None: asked again only after as many walks again.
      if (!plane) {
        walked = 0;
        return nullptr;
      }
    }
    MakeGradientPlane(img, plane.get());
    ready = true;
    return plane.get();
  }
};
thread_local SettlePlane tSettlePlane;

// The trial lines of one side fit by their end points (the shifts and
// turns of a side come back to lines they measured), each walked once,
// over the reading's plane when it has one (see SettlePlane). What it
// gives back is what the walk gave.
class SettledLines {
  struct Entry {
    std::uint64_t key;
    float pos, neg;
  };

 public:
  // For the lines of img, `coming` pixels of them sure to be walked.
  SettledLines(const PixelRows& img, std::size_t coming)
      : img_(img), avx2_(WalksAvx2()), plane_(tSettlePlane.Walked(img, coming)), table_(new Entry[kSlots]()) {}

  void Contrast(int x1, int y1, int x2, int y2, float& pos, float& neg) {
    if (!SegmentKeysFit(img_) || !InnerSpans(img_).Hold(x1, y1, x2, y2)) {
      EdgeWalk(img_, x1, y1, x2, y2, pos, neg, avx2_, plane_);
      return;
    }
    // The table is at most half full (later lines are walked each time).
    const std::uint64_t key = SegmentKey(x1, y1, x2, y2, 1);
    for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kBits));;
         i = (i + 1) & (kSlots - 1)) {
      Entry& e = table_[i];
      if (e.key == key) {
        pos = e.pos, neg = e.neg;
        return;
      }
      if (e.key != 0) continue;
      EdgeWalk(img_, x1, y1, x2, y2, pos, neg, avx2_, plane_);
      if (used_ * 2 < kSlots) e = Entry{key, pos, neg}, ++used_;
      if (plane_ == nullptr) plane_ = tSettlePlane.Walked(img_, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
      return;
    }
  }

 private:
  static constexpr int kBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  PixelRows img_;
  bool avx2_;
  const std::int32_t* plane_;
  std::unique_ptr<Entry[]> table_;
  std::size_t used_ = 0;
};

}  // namespace

namespace lumarix::mxc {

bool SettleSides(YROIBW8& image, YMatrixCodeCandidate& q, int reach) {
  const PixelRows view(image);
  Sides sides;
  for (int i = 0; i < 4; ++i) sides.Measure(Walk{view}, q.x, q.y, i);
  float sp = 0, sn = 0;
  for (int i = 0; i < 4; ++i) sp += sides.p[i], sn += sides.n[i];
  const bool positive = sp >= sn;
  // Each side as a point and a direction after its fit. The shifts of
  // each side walk at least 2 * reach + 1 lines of four fifths of it.
  std::size_t coming = 0;
  for (int i = 0; i < 4; ++i) {
    const int e = (i + 1) % 4;
    const auto along = static_cast<std::size_t>(std::max(std::abs(q.x[e] - q.x[i]), std::abs(q.y[e] - q.y[i])));
    coming += static_cast<std::size_t>(2 * reach + 1) * (along * 4 / 5);
  }
  SettledLines memo(view, coming);
  double px[4], py[4], dx[4], dy[4];
  for (int i = 0; i < 4; ++i) {
    const int e = (i + 1) % 4;
    const double ax = q.x[i], ay = q.y[i], bx = q.x[e], by = q.y[e];
    const double len = std::hypot(bx - ax, by - ay);
    if (len < 8) return false;
    const double nx = -(by - ay) / len, ny = (bx - ax) / len;
    // The middle four fifths of the side: its ends may sit off the symbol.
    const double sx = ax + (bx - ax) * 0.1, sy = ay + (by - ay) * 0.1;
    const double ex = ax + (bx - ax) * 0.9, ey = ay + (by - ay) * 0.9;
    auto contrast = [&](double ta, double tb) {
      float pos = 0, neg = 0;
      memo.Contrast(static_cast<int>(std::lround(sx + nx * ta)), static_cast<int>(std::lround(sy + ny * ta)),
                    static_cast<int>(std::lround(ex + nx * tb)), static_cast<int>(std::lround(ey + ny * tb)), pos, neg);
      return positive ? pos : neg;
    };
    // The shift first, then each end on its own, in turn, while it gains.
    double bestA = 0, bestB = 0;
    float best = contrast(0, 0);
    for (int t = -reach; t <= reach; ++t) {
      const float s = contrast(t, t);
      if (s > best) best = s, bestA = bestB = t;
    }
    const int tilt = std::max(1, reach / 2);
    for (int round = 0; round < 4; ++round) {
      bool moved = false;
      for (int end = 0; end < 2; ++end) {
        const double a0 = bestA, b0 = bestB;
        for (int t = -tilt; t <= tilt; ++t) {
          if (t == 0) continue;
          const double a = end == 0 ? a0 + t : a0, b = end == 0 ? b0 : b0 + t;
          const float s = contrast(a, b);
          if (s > best) best = s, bestA = a, bestB = b, moved = true;
        }
      }
      if (!moved) break;
    }
    px[i] = sx + nx * bestA, py[i] = sy + ny * bestA;
    dx[i] = ex + nx * bestB - px[i], dy[i] = ey + ny * bestB - py[i];
  }
  YMatrixCodeCandidate out = q;
  for (int i = 0; i < 4; ++i) {
    // Corner i is where side i - 1 meets side i.
    const int a = (i + 3) % 4;
    const double det = dx[a] * dy[i] - dy[a] * dx[i];
    if (std::fabs(det) < 1e-9 * (std::hypot(dx[a], dy[a]) * std::hypot(dx[i], dy[i]))) return false;
    const double t = ((px[i] - px[a]) * dy[i] - (py[i] - py[a]) * dx[i]) / det;
    const double cx = px[a] + t * dx[a], cy = py[a] + t * dy[a];
    // A crossing far from the corner it replaces is no fit.
    if (std::hypot(cx - q.x[i], cy - q.y[i]) > 4.0 * reach + 4) return false;
    out.x[i] = static_cast<std::int32_t>(std::lround(cx));
    out.y[i] = static_cast<std::int32_t>(std::lround(cy));
  }
  q = out;
  return true;
}

bool BarredBorder(YROIBW8& image, const YMatrixCodeCandidate& q, float scale) {
  const PixelRows v(image);
  if (v.w < 4 || v.h < 4 || v.pitch <= 0) return false;
  double X[4], Y[4];
  for (int i = 0; i < 4; ++i) X[i] = (q.x[i] + 0.5) * scale - 0.5, Y[i] = (q.y[i] + 0.5) * scale - 0.5;
  double twiceArea = 0, least = 1e30;
  for (int i = 0; i < 4; ++i) {
    const int e = (i + 1) % 4;
    twiceArea += X[i] * Y[e] - X[e] * Y[i];
    least = std::min(least, std::hypot(X[e] - X[i], Y[e] - Y[i]));
  }
  if (!(least >= 16)) return false;
  // Lines parallel to each side, from kOutside pixels outside it inwards,
  // each read at kPoints points across the middle four fifths of the side
  // (its ends may lie off the symbol), in 16.16 fixed point. The lines
  // nearest the side (those the bar would start on, and the outside) give
  // the threshold; the deeper ones are read only as far as a side's bar
  // goes.
  constexpr int kPoints = 32, kOutside = 2, kDeepest = 32, kBandFrom = 3, kGapWithin = 3;
  constexpr int kNear = kOutside + kBandFrom + 1;
  const int deepest = std::min(static_cast<int>(least / 4), kDeepest);
  const double inward = twiceArea > 0 ? 1 : -1;
  struct Side {
    std::int64_t x0, y0, sx, sy, nx, ny;
  } sides[4];
  for (int i = 0; i < 4; ++i) {
    const int e = (i + 1) % 4;
    const double dx = X[e] - X[i], dy = Y[e] - Y[i], len = std::hypot(dx, dy);
    const auto fixed = [](double d) { return static_cast<std::int64_t>(std::llround(d * 65536.0)); };
    sides[i] = {fixed(X[i] + 0.1 * dx + 0.5),    fixed(Y[i] + 0.1 * dy + 0.5), fixed(0.8 * dx / (kPoints - 1)),
                fixed(0.8 * dy / (kPoints - 1)), fixed(-dy / len * inward),    fixed(dx / len * inward)};
  }
  const std::int64_t wMax = v.w - 1, hMax = v.h - 1;
  // A line with both ends on the image has all its points there: read
  // without clamping them.
  const auto read = [&](const Side& sd, int t, unsigned char* out) {
    std::int64_t x = sd.x0 + sd.nx * t, y = sd.y0 + sd.ny * t;
    const std::int64_t xe = x + sd.sx * (kPoints - 1), ye = y + sd.sy * (kPoints - 1);
    const auto inside = [&](std::int64_t px, std::int64_t py) {
      return px >= 0 && py >= 0 && (px >> 16) <= wMax && (py >> 16) <= hMax;
    };
    if (inside(x, y) && inside(xe, ye)) {
      for (int k = 0; k < kPoints; ++k, x += sd.sx, y += sd.sy) out[k] = v.base[(y >> 16) * v.pitch + (x >> 16)];
      return;
    }
    for (int k = 0; k < kPoints; ++k, x += sd.sx, y += sd.sy)
      out[k] =
          v.base[std::clamp<std::int64_t>(y >> 16, 0, hMax) * v.pitch + std::clamp<std::int64_t>(x >> 16, 0, wMax)];
  };
  unsigned char near[4][kNear][kPoints];
  int lo = 255, hi = 0;
  for (int i = 0; i < 4; ++i)
    for (int l = 0; l < kNear; ++l) {
      read(sides[i], l - kOutside, near[i][l]);
      for (const unsigned char p : near[i][l]) lo = std::min<int>(lo, p), hi = std::max<int>(hi, p);
    }
  if (hi - lo < 16) return false;
  const int mid = (lo + hi) / 2;
  const auto lightOf = [&](const unsigned char* line) {
    int n = 0;
    for (int k = 0; k < kPoints; ++k) n += line[k] > mid ? 1 : 0;
    return n;
  };
  for (int i = 0; i < 4; ++i) {
    // The light points of each line, counted once.
    int counted[kOutside + kDeepest + 1];
    std::fill(std::begin(counted), std::end(counted), -1);
    const auto light = [&](int t) {
      int& n = counted[t + kOutside];
      if (n >= 0) return n;
      if (t + kOutside < kNear) return n = lightOf(near[i][t + kOutside]);
      unsigned char line[kPoints];
      read(sides[i], t, line);
      return n = lightOf(line);
    };
    // Paper outside, light or dark: at least four fifths of the points.
    const int outside = light(-kOutside);
    if (5 * outside < 4 * kPoints && 5 * outside > kPoints) continue;
    const bool paperLight = 5 * outside >= 4 * kPoints;
    const auto paper = [&](int t) { return paperLight ? light(t) : kPoints - light(t); };
    const auto ink = [&](int t) { return 5 * paper(t) <= kPoints; };
    // The bar: ink from within kBandFrom pixels of the side on.
    int t = 0;
    while (t <= kBandFrom && t <= deepest && !ink(t)) ++t;
    if (t > kBandFrom || t > deepest) continue;
    while (t <= deepest && ink(t)) ++t;
    // The gap: paper at every point.
    for (int g = t; g <= std::min(deepest, t + kGapWithin); ++g)
      if (paper(g) == kPoints) return true;
  }
  return false;
}

}  // namespace lumarix::mxc

namespace {
// The values of a corner's coordinate the fit measures at once: all of
// those of range 8.
constexpr int kTrialRun = 17;
}  // namespace

float YMatrixCode::Improve(YROIBW8* edges, int range) {
  m_pEdgeView = edges;
  m_n32EdgeViewWidth = edges != nullptr ? edges->GetWidth() : 0;
  m_n32EdgeViewHeight = edges != nullptr ? edges->GetHeight() : 0;
  if (edges == nullptr || m_un32CurrentCandidate >= m_un32NumCandidates || m_un32CurrentCandidate >= 32) return 0;
  YMatrixCodeCandidate& q = m_Candidates[m_un32CurrentCandidate];
  const PixelRows view(*edges);
  float best = 0;
  if (range <= 0) return QuadScore(view, q.x, q.y);
  // A level of the reading's pyramid keeps its segments from fit to fit;
  // any other image has them for this fit alone.
  int level = -1;
  for (int k = 0; k < 6; ++k)
    if (edges == &m_Pyramid[k]) level = k;
  thread_local LevelSegments tLevels[6];
  std::unique_ptr<SegmentMemo> own;
  if (level < 0) own = std::make_unique<SegmentMemo>(view);
  SegmentMemo& memo = level >= 0 ? tLevels[level].For(this, view) : *own;
  LevelSegments* kept = level >= 0 ? &tLevels[level] : nullptr;
  if (kept != nullptr)
    if (const LevelSegments::Fit* f = kept->Fitted(range, q)) {
      for (int k = 0; k < 4; ++k) q.x[k] = f->to[2 * k], q.y[k] = f->to[2 * k + 1];
      return f->score;
    }
  const YMatrixCodeCandidate from = q;
  Sides sides;
  for (int i = 0; i < 4; ++i) sides.Measure(memo, q.x, q.y, i);
  for (;;) {
    const float start = best;
    for (int k = 0; k < 8; ++k) {
      const int corner = k / 2, before = (corner + 3) % 4, after = (corner + 1) % 4;
      const bool alongX = k % 2 == 0;
      std::int32_t& v = alongX ? q.x[corner] : q.y[corner];
      const std::int32_t origin = v;
      std::int32_t chosen = origin;
      // The sides as they stand score the unmoved value: kept, not walked
      // again. The other values' two sides, which share their far ends,
      // are measured a run of values at a time (see Contrasts), then
      // scored in turn.
      const Sides atOrigin = sides;
      const float here = sides.Score();
      Sides moved = sides;
      for (std::int32_t t0 = origin - range; t0 <= origin + range; t0 += kTrialRun) {
        const std::int32_t t1 = std::min(origin + range, t0 + kTrialRun - 1);
        // Segments 0 .. m-1 end at the moved corner (side `before`), m ..
        // 2m-1 start there (side `corner`).
        const int m = static_cast<int>(t1 - t0 + 1) - (origin >= t0 && origin <= t1 ? 1 : 0);
        std::int32_t sx1[2 * kTrialRun], sy1[2 * kTrialRun], sx2[2 * kTrialRun], sy2[2 * kTrialRun];
        float sp[2 * kTrialRun], sn[2 * kTrialRun];
        int i = 0;
        for (std::int32_t t = t0; t <= t1; ++t) {
          if (t == origin) continue;
          const std::int32_t cx = alongX ? t : q.x[corner], cy = alongX ? q.y[corner] : t;
          sx1[i] = q.x[before], sy1[i] = q.y[before], sx2[i] = cx, sy2[i] = cy;
          sx1[m + i] = cx, sy1[m + i] = cy, sx2[m + i] = q.x[after], sy2[m + i] = q.y[after];
          ++i;
        }
        // Each side's segments apart when they fill more than half the
        // lanes: the lanes of one side read pixels close together.
        if (m <= 4) {
          memo.Contrasts({sx1, sy1, sx2, sy2, 2 * m}, sp, sn);
        } else {
          memo.Contrasts({sx1, sy1, sx2, sy2, m}, sp, sn);
          memo.Contrasts({sx1 + m, sy1 + m, sx2 + m, sy2 + m, m}, sp + m, sn + m);
        }
        i = 0;
        for (std::int32_t t = t0; t <= t1; ++t) {
          float s = here;
          if (t != origin) {
            moved.p[before] = sp[i], moved.n[before] = sn[i];
            moved.p[corner] = sp[m + i], moved.n[corner] = sn[m + i];
            ++i;
            s = moved.Score();
          }
          if (s > best) best = s, chosen = t, sides = t == origin ? atOrigin : moved;
        }
      }
      v = chosen;
    }
    if (!(best > start)) break;
  }
  if (kept != nullptr) kept->Keep(range, from, q, best);
  return best;
}

void YMatrixCode::AutoFind() { AutoFindOn(false); }

void YMatrixCode::AutoFindOn(bool perspective) {
  if (m_un32CurrentCandidate >= m_un32NumCandidates || m_un32CurrentCandidate >= 32 || m_un32PyramidLevels == 0) {
    m_un32NumCorners = 0;
    YSetError(100020);
    return;
  }
  YMatrixCodeCandidate& cand = m_Candidates[m_un32CurrentCandidate];
  float P = 0;
  for (int i = 0; i < 4; ++i)
    P += std::hypot(static_cast<float>(cand.x[(i + 1) % 4] - cand.x[i]),
                    static_cast<float>(cand.y[(i + 1) % 4] - cand.y[i]));
  P /= 2;
  float best = kSmallest;
  m_f32BestScore = best;
  int bestSize = -1, bestO = -1, bestContrast = -1;
  float light = 0, dark = 0;
  // Unknown size: every size; unknown within ECC 200 (-8): the even sizes;
  // unknown within one of ECC 000-140 (-3 to -7): the odd sizes.
  int first = m_eSymbolSize, last = m_eSymbolSize;
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN) first = 0, last = kNumSizes - 1;
  else if (m_eSymbolSize == MXC_SIZE_ECC200_UNKNOWN) first = MXC_SIZE_10, last = kNumSizes - 1;
  else if (m_eSymbolSize <= MXC_SIZE_ECC000_UNKNOWN && m_eSymbolSize >= MXC_SIZE_ECC140_UNKNOWN) first = 0, last = 20;
  m_eOrientation = MXC_ORIENTATION_UNKNOWN;
  // A mirrored rectangle shows its finder pattern in the other turning
  // sense: unless the symbol is known not to be mirrored, rectangles are
  // also tried on the quadrilateral traversed the other way round (corners
  // 1 and 3 exchanged). Squares need no such pass: their mirror is their
  // transpose, which the mirrored sampling reads.
  YMatrixCodeCandidate mirrored = cand;
  std::swap(mirrored.x[1], mirrored.x[3]);
  std::swap(mirrored.y[1], mirrored.y[3]);
  const int senses = m_eFlipping == MXC_NOT_FLIPPED ? 1 : 2;
  int bestMirror = 0;
  const Projective maps[2] = {ModuleGeometry::MapOf(cand), ModuleGeometry::MapOf(mirrored)};
  const bool mappedAsFound = perspective && !maps[0].Parallelogram() && maps[0].Valid();
  SizeSums& memo = tSizeSums[perspective ? 1 : 0];
  memo.Use(this, cand);
  for (int mirror = 0; mirror < senses; ++mirror) {
    const YMatrixCodeCandidate& q = mirror ? mirrored : cand;
    for (int sz = first; sz <= last && SizeOf(sz) != nullptr; ++sz) {
      const int W = SizeOf(sz)->width, H = SizeOf(sz)->height;
      if (mirror && W == H) continue;
      // A size whose modules would measure under 3 pixels is skipped; the
      // smaller sizes of the next family are still tried. The fitted edges
      // run up to a pixel inside the symbol's outline, so a symbol of exactly
      // 3 pixels per module measures a little less: half a pixel per module
      // of slack keeps it.
      if (2.5f * static_cast<float>(W + H) > P) continue;
      int k = 0;
      while (k + 1 < static_cast<int>(m_un32PyramidLevels) && static_cast<float>(3 * (W + H) * (2 << k)) <= P) ++k;
      const PixelRows level(m_Pyramid[k]);
      // Orientation o puts the symbol's rows along side o + 1: along Q0->Q1 for
      // even orientations, along Q0->Q3 for odd ones. A rectangle is sampled
      // once for each; a square only once.
      const int geometries = W == H ? 1 : 2;
      BorderSums* sums = memo.sums[mirror][sz];
      if (!memo.have[mirror][sz]) {
        for (int g = 0; g < geometries; ++g) {
          const ModuleGeometry geometry(q, maps[mirror], g == 0 ? W : H, g == 0 ? H : W, perspective);
          // The mirror from the quadrilateral's own sums, when both are
          // mapped alike (the maps' checks may round apart).
          if (mirror == 1 && memo.have[0][sz] && geometry.projective == mappedAsFound)
            MirroredBorder(level, geometry, k, memo.sums[0][sz][1 - g], sums[g]);
          else SampleBorder(level, geometry, k, sums[g]);
        }
        memo.have[mirror][sz] = true;
      }
      const int N = 2 * (W + H) - 4, Nd = 3 * (W + H) / 2 - 3;
      const double tau = std::sqrt(static_cast<double>(N) * Nd - static_cast<double>(Nd) * Nd);
      // The sums and spread of each geometry's samples, the same for its
      // orientations.
      double sumOf[2], sigmaOf[2];
      for (int g = 0; g < geometries; ++g) {
        const BorderSums& b = sums[g];
        double U = 0, V = 0;
        for (int s = 0; s < 4; ++s) U += b.sumE[s] + b.sumO[s], V += b.sqE[s] + b.sqO[s];
        sumOf[g] = U, sigmaOf[g] = std::sqrt(std::max(0.0, N * V - U * U));
      }
      for (int o = 0; o < 4; ++o) {
        const int g = geometries == 1 ? 0 : o % 2;
        const BorderSums& b = sums[g];
        const double U = sumOf[g], sigma = sigmaOf[g];
        if (sigma <= 0 || tau <= 0) continue;
        const int s1 = (o + 1) % 4;
        const double lightSum = b.sumO[o] + (W % 2 == 0 ? b.sumE[s1] : b.sumO[s1]);
        const double num = N * (U - lightSum) - U * Nd, den = sigma * tau;
        // Under the best score either way round (with room for the
        // rounding of the bound): the quotient, and so the score, is no
        // more than the best, and the division is not needed.
        if (std::fabs(num) < 0.999999 * best * den) continue;
        const float corr = static_cast<float>(num / den);
        if (m_eContrast != MXC_WHITE_ON_BLACK && -corr > best) {
          best = -corr;
          bestSize = sz, bestO = o, bestContrast = 0, bestMirror = mirror;
          cand.findLevel = k;
          light = static_cast<float>((Nd * sigma / tau + U) / N);
          dark = light - static_cast<float>(sigma / tau);
        }
        if (m_eContrast != MXC_BLACK_ON_WHITE && corr > best) {
          best = corr;
          bestSize = sz, bestO = o, bestContrast = 1, bestMirror = mirror;
          cand.findLevel = k;
          dark = static_cast<float>((U - Nd * sigma / tau) / N);
          light = dark + static_cast<float>(sigma / tau);
        }
      }
    }
  }
  m_f32BestScore = best;
  const YMatrixCodeCandidate& q = bestMirror ? mirrored : cand;
  if (bestSize < 0) {
    m_un32NumCorners = 0;
    YSetError(100020);
    return;
  }
  m_eContrast = static_cast<MXC_SYMBOL_CONTRAST>(bestContrast);
  m_eOrientation = static_cast<MXC_SYMBOL_ORIENTATION>(bestO);
  // The grid is digitized next; its ideal symbol is written only if read
  // first (drawn, or decoded without a digitizing).
  SetFoundSize(static_cast<MXC_SYMBOL_SIZE>(bestSize));
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  // Rows along Q0->Q1 (even orientations) or Q0->Q3 (odd ones).
  const bool rowsAlong03 = bestO % 2 == 1 && W != H;
  const ModuleGeometry geometry(q, maps[bestMirror], rowsAlong03 ? H : W, rowsAlong03 ? W : H, perspective);
  static const int table[4][4] = {{2, 3, 0, 1}, {1, 2, 3, 0}, {0, 1, 2, 3}, {3, 0, 1, 2}};
  for (int i = 0; i < 4; ++i) {
    m_Corners[i].x = static_cast<float>(geometry.Mf[table[bestO][i]][0]);
    m_Corners[i].y = static_cast<float>(geometry.Mf[table[bestO][i]][1]);
  }
  // The located frame follows the corners, so that Draw outlines the symbol
  // found: centred between them, turned along its rows, at scale 1 with
  // the pitch measured below.
  const auto& C = m_Corners;
  m_f32CenterX = (C[0].x + C[1].x + C[2].x + C[3].x) / 4;
  m_f32CenterY = (C[0].y + C[1].y + C[2].y + C[3].y) / 4;
  m_f32Skew = std::atan2(C[1].y - C[0].y + C[2].y - C[3].y, C[1].x - C[0].x + C[2].x - C[3].x);
  m_f32Scale = 1.0f;
  // Found mirrored: the corners are stored so that the mirrored sampling
  // (corners 00 and 11 exchanged) runs along the symbol's own rows.
  if (bestMirror) std::swap(m_Corners[0], m_Corners[2]);
  m_un32NumCorners = 4;
  // The pitch along the rows is the side the rows run along over W.
  const float s01 = std::hypot(static_cast<float>(q.x[1] - q.x[0]), static_cast<float>(q.y[1] - q.y[0]));
  const float s12 = std::hypot(static_cast<float>(q.x[2] - q.x[1]), static_cast<float>(q.y[2] - q.y[1]));
  if (bestO % 2 == 1) {
    m_f32CellPitchX = s12 / static_cast<float>(W);
    m_f32CellPitchY = s01 / static_cast<float>(H);
  } else {
    m_f32CellPitchX = s01 / static_cast<float>(W);
    m_f32CellPitchY = s12 / static_cast<float>(H);
  }
  // A threshold set as absolute is the caller's and stays.
  const unsigned level = static_cast<unsigned>(std::max(0.0f, (light + dark) / 2));
  if (m_eLocationThresholdMode != MXC_ABSOLUTE) m_un32LocationThreshold = level;
  if (m_eReadingThresholdMode != MXC_ABSOLUTE) m_un32ReadingThreshold = level;
  if (W % 2 == 0) m_eEccFamily = MXC_ECC_200;
}

void YMatrixCode::AutoDigitize(int flipped) {
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  if (W < 2 || H < 2 || m_un32PyramidLevels == 0) return;
  int L = 0;
  if (m_un32CurrentCandidate < m_un32NumCandidates && m_un32CurrentCandidate < 32)
    L = std::clamp(m_Candidates[m_un32CurrentCandidate].findLevel, 0, static_cast<int>(m_un32PyramidLevels) - 1);
  YImage<unsigned char>& level = m_Pyramid[L];
  const int lw = level.GetWidth(), lh = level.GetHeight();
  if (lw == 0 || lh == 0) return;
  Shared& w = Work();
  GridFor(W, H, true);  // every module is written below
  float c[4][2] = {{m_Corners[0].x, m_Corners[0].y},
                   {m_Corners[1].x, m_Corners[1].y},
                   {m_Corners[2].x, m_Corners[2].y},
                   {m_Corners[3].x, m_Corners[3].y}};
  if (flipped != 0) std::swap(c[0], c[2]);
  m_un32NumForegroundModules = m_un32NumBackgroundModules = 0;
  const float dw = static_cast<float>(W - 1), dh = static_cast<float>(H - 1);
  // Corners of a parallelogram are blended; any other four corners are
  // those of a symbol on a tilted plane, mapped projectively. What depends
  // on the column alone (its terms of the map, or its points on the top
  // and bottom sides) is computed once per column, by the same expression.
  const Projective map(c);
  const bool projective = !map.Parallelogram() && map.Valid();
  // Per column: the map's terms in u (ux, uy, uw), or the points on the
  // top and bottom sides (tx, ty, bx, by); per module of a row, the level
  // pixel (xs, ys). Each is a run of numbers, so that a row's points are
  // worked out several at a time.
  struct Columns {
    double ux[kMaxSide], uy[kMaxSide], uw[kMaxSide];
    float tx[kMaxSide], ty[kMaxSide], bx[kMaxSide], by[kMaxSide];
    int xs[kMaxSide], ys[kMaxSide];
  };
  std::unique_ptr<Columns[]> heap;
  Columns local;
  // A wider grid than any size has its runs in blocks of kMaxSide columns.
  const int blocks = (W + kMaxSide - 1) / kMaxSide;
  if (blocks > 1) heap = std::make_unique<Columns[]>(static_cast<std::size_t>(blocks));
  Columns* cols = blocks > 1 ? heap.get() : &local;
  for (int j = 0; j < W; ++j) {
    Columns& col = cols[j / kMaxSide];
    const int k = j % kMaxSide;
    const float fj = static_cast<float>(j);
    if (projective) {
      const Projective::Terms t = map.TermsOfU(static_cast<double>(j) / (W - 1));
      col.ux[k] = t.x, col.uy[k] = t.y, col.uw[k] = t.w;
    } else {
      col.tx[k] = ((dw - fj) * c[0][0] + fj * c[1][0]) / dw, col.ty[k] = ((dw - fj) * c[0][1] + fj * c[1][1]) / dw;
      col.bx[k] = ((dw - fj) * c[3][0] + fj * c[2][0]) / dw, col.by[k] = ((dw - fj) * c[3][1] + fj * c[2][1]) / dw;
    }
  }
  const PixelRows view(level);
  const unsigned threshold = m_un32ReadingThreshold;
  const bool inkBelow = m_eContrast == MXC_BLACK_ON_WHITE;
  static constexpr unsigned char kModule[2] = {kPaper, kInk};
  unsigned inkCount = 0;
  // Eight modules a step under AVX2, the rest of a row as below.
  const lumarix::mxc::simd_avx2::ModuleLevel vector{view.base, view.pitch, lw,   lh,    L,
                                                    threshold, inkBelow,   kInk, kPaper};
  const bool avx2 = lumarix::core::simd::Active() == lumarix::core::simd::Level::kAvx2 &&
                    lumarix::mxc::simd_avx2::ModuleLevelFits(vector);
  double k8[8];
  map.Coefficients(k8);
  for (int i = 0; i < H; ++i) {
    const float fi = static_cast<float>(i);
    const float up = dh - fi;
    const Projective::Terms v = projective ? map.TermsOfV(static_cast<double>(i) / (H - 1)) : Projective::Terms{};
    for (int block = 0; block < blocks; ++block) {
      Columns& col = cols[block];
      const int n = std::min(kMaxSide, W - block * kMaxSide);
      unsigned char* out = w.grid + i * W + block * kMaxSide;
      int done = 0;
      if (avx2)
        done = projective ? lumarix::mxc::simd_avx2::MappedModules(vector, col.ux, col.uy, col.uw, v.x, v.y, v.w, k8[2],
                                                                   k8[5], n, out, inkCount)
                          : lumarix::mxc::simd_avx2::BlendedModules(vector, col.tx, col.ty, col.bx, col.by, up, fi, dh,
                                                                    n, out, inkCount);
      if (projective) {
        for (int k = done; k < n; ++k) {
          double px, py;
          map.Map(Projective::Terms{col.ux[k], col.uy[k], col.uw[k]}, v, px, py);
          col.xs[k] = static_cast<int>(px) >> L;
          col.ys[k] = static_cast<int>(py) >> L;
        }
      } else {
        for (int k = done; k < n; ++k) {
          col.xs[k] = static_cast<int>((up * col.tx[k] + fi * col.bx[k]) / dh) >> L;
          col.ys[k] = static_cast<int>((up * col.ty[k] + fi * col.by[k]) / dh) >> L;
        }
      }
      for (int k = done; k < n; ++k) {
        const int x = std::clamp(col.xs[k], 0, lw - 1), y = std::clamp(col.ys[k], 0, lh - 1);
        const unsigned value = view.base[y * view.pitch + x];
        // Ink and paper look random: chosen from a table, not by a branch.
        const unsigned ink = (value < threshold) == inkBelow ? 1 : 0;
        out[k] = kModule[ink];
        inkCount += ink;
      }
    }
  }
  m_un32NumForegroundModules = inkCount;
  m_un32NumBackgroundModules = static_cast<unsigned>(W * H) - inkCount;
  ReadContent(nullptr);
}

void lumarix::mxc::PyramidChanged() { ++tPyramidCount; }
