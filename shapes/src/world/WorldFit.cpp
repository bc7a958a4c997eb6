// Landmarks, the walk over a dot grid and the fit of the model.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "YWorld.h"
#include "geometry/Solve.h"
#include "io/Body.h"

using lumarix::shapes::SolveDense;

// --- landmark and sample records ---------------------------------------------

void YVectorElementFormat<YLandmark>::Encode(const YLandmark& e, unsigned char* out, unsigned) {
  // Offsets are fixed at 36 bytes a record: four floats, the placed flag at 16 and four words from
  // 20. Decode reads the same places, so the two must change together.
  YPutF32(out, e.sensor.x), YPutF32(out + 4, e.sensor.y);
  YPutF32(out + 8, e.world.x), YPutF32(out + 12, e.world.y);
  YPutU32(out + 16, static_cast<std::uint32_t>(e.placed));
  // The words go out through neighbour whatever they hold, so the float measures of the longer
  // AddLandmark come back bit for bit.
  for (int i = 0; i < 4; ++i) YPutU32(out + 20 + 4 * i, static_cast<std::uint32_t>(e.words.neighbour[i]));
}
void YVectorElementFormat<YLandmark>::Decode(const unsigned char* in, YLandmark& e, unsigned) {
  e.sensor = YPoint(YGetF32(in), YGetF32(in + 4));
  e.world = YPoint(YGetF32(in + 8), YGetF32(in + 12));
  e.placed = static_cast<std::int32_t>(YGetU32(in + 16));
  for (int i = 0; i < 4; ++i) e.words.neighbour[i] = static_cast<std::int32_t>(YGetU32(in + 20 + 4 * i));
  // A pointer means nothing in a file, so Encode leaves item out and a decoded landmark has none.
  e.item = nullptr;
}
void YVectorElementFormat<YSampledPoint>::Encode(const YSampledPoint& e, unsigned char* out, unsigned) {
  YPutF32(out, e.point.x), YPutF32(out + 4, e.point.y);
  YPutU32(out + 8, e.word), YPutU32(out + 12, static_cast<std::uint32_t>(e.valid));
}
void YVectorElementFormat<YSampledPoint>::Decode(const unsigned char* in, YSampledPoint& e, unsigned) {
  e.point = YPoint(YGetF32(in), YGetF32(in + 4));
  e.word = YGetU32(in + 8);
  e.valid = static_cast<std::int32_t>(YGetU32(in + 12));
}

// --- landmarks ---------------------------------------------------------------

void YWorld::AddPoint(YPoint sensor) {
  YLandmark l;
  // World starts as a copy of the sensor point until RebuildGrid gives the dot a grid position.
  l.sensor = l.world = sensor;
  m_Landmarks.AddElement(l);
}

void YWorld::AddLandmark(YPoint sensor, YPoint world) {
  YLandmark l;
  l.sensor = sensor, l.world = world, l.placed = 1;
  for (auto& w : l.words.neighbour) w = 0;
  m_Landmarks.AddElement(l);
}

void YWorld::AddLandmark(YPoint sensor, YPoint world, float v0, float v1, float v2, YListItem* item) {
  YLandmark l;
  l.sensor = sensor, l.world = world, l.placed = 0;
  l.words.measure.value[0] = v0, l.words.measure.value[1] = v1, l.words.measure.value[2] = v2;
  // Clears the fourth word too, since Encode writes all four.
  l.words.measure.reserved = 0;
  l.item = item;
  m_Landmarks.AddElement(l);
}

void YWorld::EmptyLandmarks() {
  m_Landmarks.Empty();
  // The selection is an index into the vector just emptied, so it must go with it.
  m_n32SelectedLandmark = -1;
  m_n32NumPlaced = 0;
}

using lumarix::shapes::ToFloat;

namespace {

// Returns the centroid and fills m with the central moments xx, xy and yy, divided by n rather
// than n - 1. Points (0, 0) and (2, 4) give (1, 2) and moments 1, 2, 4.
YPoint Mean(const YLandmark* l, unsigned n, bool sensor, double m[3]) {
  m[0] = m[1] = m[2] = 0;
  if (n == 0) return YPoint(0, 0);
  double sx = 0, sy = 0;
  for (unsigned i = 0; i < n; ++i) {
    const YPoint p = sensor ? l[i].sensor : l[i].world;
    sx += p.x, sy += p.y;
  }
  const double gx = sx / n, gy = sy / n;
  // A second pass about the mean avoids subtracting two large, nearly equal sums when the points
  // lie far from the origin.
  for (unsigned i = 0; i < n; ++i) {
    const YPoint p = sensor ? l[i].sensor : l[i].world;
    const double dx = p.x - gx, dy = p.y - gy;
    m[0] += dx * dx, m[1] += dx * dy, m[2] += dy * dy;
  }
  for (int k = 0; k < 3; ++k) m[k] /= n;
  return YPoint(ToFloat(gx), ToFloat(gy));
}

}  // namespace

YPoint YWorld::SensorPointsGravityCenter() {
  double m[3];
  return Mean(m_Landmarks.GetDataPtr(), m_Landmarks.GetNumElements(), true, m);
}
YPoint YWorld::WorldPointsGravityCenter() {
  double m[3];
  return Mean(m_Landmarks.GetDataPtr(), m_Landmarks.GetNumElements(), false, m);
}
YPoint YWorld::SensorPointsMoments(float& xx, float& xy, float& yy) {
  double m[3];
  const YPoint g = Mean(m_Landmarks.GetDataPtr(), m_Landmarks.GetNumElements(), true, m);
  xx = ToFloat(m[0]), xy = ToFloat(m[1]), yy = ToFloat(m[2]);
  return g;
}
YPoint YWorld::WorldPointsMoments(float& xx, float& xy, float& yy) {
  double m[3];
  const YPoint g = Mean(m_Landmarks.GetDataPtr(), m_Landmarks.GetNumElements(), false, m);
  xx = ToFloat(m[0]), xy = ToFloat(m[1]), yy = ToFloat(m[2]);
  return g;
}

// --- the grid walk -----------------------------------------------------------

unsigned YWorld::RebuildGrid(float pitchX, float pitchY, unsigned start, YPoint startWorld, int direct) {
  m_f32PitchX = pitchX, m_f32PitchY = pitchY;
  m_n32NumPlaced = 0;
  const unsigned n = m_Landmarks.GetNumElements();
  YLandmark* L = m_Landmarks.GetDataPtr();
  for (unsigned i = 0; i < n; ++i) {
    L[i].placed = 0;
    // -1 means no neighbour. This reset runs before the checks below, so a walk that is refused
    // has still dropped earlier links, and any measures held in the same words.
    for (auto& w : L[i].words.neighbour) w = -1;
  }
  m_n32SelectedLandmark = -1;
  if (n < 2) return 0;
  // All ones asks for the dot nearest the centroid; on a tie the strict comparison keeps the lower
  // index.
  if (start == 0xFFFFFFFFu) {
    const YPoint g = SensorPointsGravityCenter();
    float best = 0;
    for (unsigned i = 0; i < n; ++i) {
      const float d = L[i].sensor.SquaredDistance(g);
      if (i == 0 || d < best) best = d, start = i;
    }
  } else if (start >= n) {
    YSetError(1011);
    return 0;
  }
  m_n32SelectedLandmark = static_cast<std::int32_t>(start);
  unsigned nearest = start;
  float best = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (i == start) continue;
    const float d = L[i].sensor.SquaredDistance(L[start].sensor);
    if (nearest == start || d < best) best = d, nearest = i;
  }
  // Link derives each position from the dot before it, so the start needs its world point first.
  // The start is not marked placed here; it counts only once the walk comes back round to it.
  L[start].world = startWorld;
  const float dx = L[nearest].sensor.x - L[start].sensor.x, dy = L[nearest].sensor.y - L[start].sensor.y;
  unsigned d;
  // Directions 0 to 3 are +x, +y, -x and -y in sensor coordinates. The comparisons are strict, so
  // a step of (5, 5) or (0, 0) matches none and the walk does not begin.
  if (dx > std::fabs(dy)) d = 0;
  else if (dy > std::fabs(dx)) d = 1;
  else if (-dx > std::fabs(dy)) d = 2;
  else if (-dy > std::fabs(dx)) d = 3;
  else return 0;
  Link(start, nearest, d, direct);
  return static_cast<unsigned>(m_n32NumPlaced);
}

// Where the dots lie: a uniform grid of cells over their bounding box, so
// that the walk looks for the neighbours of a dot among the dots around it
// only. Dots with a coordinate that is not finite are in no cell (they can
// never be a neighbour).
struct DotIndex {
  double minX = 0, minY = 0, cellW = 1, cellH = 1;
  int cells = 0;  // per side; 0: no index, every dot is a candidate
  // Cell c owns items[start[c]] up to items[start[c + 1]], hence the one extra entry in start.
  std::vector<unsigned> start, items;

  DotIndex(const YLandmark* L, unsigned n) {
    if (n < 64) return;
    double maxX = 0, maxY = 0;
    bool any = false;
    for (unsigned i = 0; i < n; ++i) {
      const double x = L[i].sensor.x, y = L[i].sensor.y;
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      if (!any) minX = maxX = x, minY = maxY = y, any = true;
      minX = std::fmin(minX, x), maxX = std::fmax(maxX, x), minY = std::fmin(minY, y), maxY = std::fmax(maxY, y);
    }
    if (!any) return;
    cells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    if (cells > 4096) cells = 4096;
    cellW = (maxX - minX) / cells, cellH = (maxY - minY) / cells;
    // Dots all on one vertical or horizontal line have no extent one way; a size of 1 avoids
    // dividing by zero.
    if (!(cellW > 0)) cellW = 1;
    if (!(cellH > 0)) cellH = 1;
    start.assign(static_cast<std::size_t>(cells) * cells + 1, 0);
    std::vector<int> cellOf(n, -1);
    for (unsigned i = 0; i < n; ++i) {
      const double x = L[i].sensor.x, y = L[i].sensor.y;
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      cellOf[i] = Cell(Column(x), Row(y));
      // Counts are kept one place up, so the running sum turns them into starts: counts 2, 0, 3
      // become 0, 2, 2, 5.
      ++start[cellOf[i] + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    items.resize(start.back());
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (unsigned i = 0; i < n; ++i)
      if (cellOf[i] >= 0) items[fill[cellOf[i]]++] = i;  // ascending within each cell
  }
  // Tests the range before the cast, so a far value is never converted to int. The dot at maxX
  // gives exactly cells and lands in the last column.
  int Clamp(double v) const { return v < 0 ? 0 : (v >= cells ? cells - 1 : static_cast<int>(v)); }
  int Column(double x) const { return Clamp(std::floor((x - minX) / cellW)); }
  int Row(double y) const { return Clamp(std::floor((y - minY) / cellH)); }
  int Cell(int c, int r) const { return r * cells + c; }
};

// One step of the walk and, depth first, every step it leads to. The walk
// keeps its own stack (a grid of any size walks in constant call depth);
// coincident dots (a zero step) link nothing further. The dots that may be
// linked from b lie within 1.59 steps of it ((u, v) of (1, 0) or (0, +-1));
// they are visited in index order, as a scan of every dot would.
void YWorld::Link(unsigned from, unsigned to, unsigned direction, int direct) {
  // Here (dx, dy) is the step that reached b and L its squared length. The range is kept as
  // indices because the pool may reallocate as it grows.
  struct Step {
    unsigned b, d;
    double bx, by, dx, dy, L;
    bool all;                      // every dot is a candidate (no list kept)
    std::size_t begin, end, next;  // else the candidates in the pool
  };
  const unsigned n = m_Landmarks.GetNumElements();
  YLandmark* L = m_Landmarks.GetDataPtr();
  const DotIndex index(L, n);
  constexpr std::size_t kMostListed = 256;  // bounds the pool to 256 per level of the walk
  std::vector<unsigned> pool;
  std::vector<Step> stack;
  auto link = [&](unsigned a, unsigned b, unsigned d) {
    // Recorded before the placed test, so a dot reached again still closes the link while keeping
    // its first world position. The mask wraps d + 1 and d + 3: from 3, a turn of + 1 gives 0.
    L[a].words.neighbour[d & 3] = static_cast<std::int32_t>(b);
    if (L[b].placed) return;
    const float px = m_f32PitchX, py = direct ? -m_f32PitchY : m_f32PitchY;
    static const int kx[4] = {1, 0, -1, 0}, ky[4] = {0, 1, 0, -1};
    L[b].world = L[a].world + YPoint(kx[d & 3] * px, ky[d & 3] * py);
    // Set before the push, so a dot goes on the stack at most once and the walk must end.
    L[b].placed = 1;
    ++m_n32NumPlaced;
    const double bx = L[b].sensor.x, by = L[b].sensor.y;
    const double dx = bx - L[a].sensor.x, dy = by - L[a].sensor.y, len2 = dx * dx + dy * dy;
    Step step{b, d & 3, bx, by, dx, dy, len2, false, pool.size(), pool.size(), pool.size()};
    if (len2 > 0 && std::isfinite(len2) && std::isfinite(bx) && std::isfinite(by)) {
      // The farthest offset that still rounds to (1, 0) is (1.5, 0.5), about 1.58 steps; 1.6
      // covers it.
      const double r = 1.6 * std::sqrt(len2);
      // Estimates how many cells the search square covers; beyond n cells, a plain scan of the
      // dots costs no more.
      step.all = index.cells == 0 || (2 * r / index.cellW + 2) * (2 * r / index.cellH + 2) > n;
      if (!step.all) {
        const int r0 = index.Row(by - r), r1 = index.Row(by + r);
        const int c0 = index.Column(bx - r), c1 = index.Column(bx + r);
        std::size_t count = 0;
        for (int row = r0; row <= r1; ++row)
          count += index.start[index.Cell(c1, row) + 1] - index.start[index.Cell(c0, row)];
        step.all = count > kMostListed;
        if (!step.all) {
          for (int row = r0; row <= r1; ++row)
            pool.insert(pool.end(), index.items.begin() + index.start[index.Cell(c0, row)],
                        index.items.begin() + index.start[index.Cell(c1, row) + 1]);
          // Cells were gathered row by row, so indices are mixed; only this step's own tail of the
          // pool is sorted.
          std::sort(pool.begin() + static_cast<std::ptrdiff_t>(step.begin), pool.end());
        }
      }
    }
    step.end = step.all ? n : pool.size();
    if (step.all) step.next = 0;
    stack.push_back(step);
  };
  link(from, to, direction);
  while (!stack.empty()) {
    Step& s = stack.back();
    if (s.next >= s.end) {
      // Deeper steps have already cut off their lists, so this one is at the end of the pool.
      if (!s.all) pool.resize(s.begin);
      stack.pop_back();
      continue;
    }
    const unsigned i = s.all ? static_cast<unsigned>(s.next++) : pool[s.next++];
    const double xi = double{L[i].sensor.x} - s.bx, yi = double{L[i].sensor.y} - s.by;
    // Offset in units of the last step, u along it and v across, rounded to the nearest integer.
    // After a step (20, 0), an offset (1, 19) gives u = floor(0.55) = 0 and v = floor(1.45) = 1, a
    // quarter turn.
    const double u = std::floor((xi * s.dx + yi * s.dy) / s.L + 0.5);
    const double v = std::floor((yi * s.dx - xi * s.dy) / s.L + 0.5);
    // Copied because link pushes onto the stack, which may move the Step that s refers to.
    const unsigned b = s.b, d = s.d;
    if (u == 1 && v == 0) link(b, i, d);
    else if (u == 0 && v == 1) link(b, i, d + 1);
    else if (u == 0 && v == -1) link(b, i, d + 3);
  }
}
