// Landmarks, the walk over a dot grid and the fit of the model.
#include <cmath>
#include <cstring>
#include <vector>

#include "YWorld.h"
#include "geometry/Solve.h"
#include "io/Body.h"

using lumarix::shapes::SolveDense;

// --- landmark and sample records ---------------------------------------------

void YVectorElementFormat<YLandmark>::Encode(const YLandmark& e, unsigned char* out, unsigned) {
  YPutF32(out, e.sensor.x), YPutF32(out + 4, e.sensor.y);
  YPutF32(out + 8, e.world.x), YPutF32(out + 12, e.world.y);
  YPutU32(out + 16, static_cast<std::uint32_t>(e.placed));
  for (int i = 0; i < 4; ++i) YPutU32(out + 20 + 4 * i, static_cast<std::uint32_t>(e.words.neighbour[i]));
}
void YVectorElementFormat<YLandmark>::Decode(const unsigned char* in, YLandmark& e, unsigned) {
  e.sensor = YPoint(YGetF32(in), YGetF32(in + 4));
  e.world = YPoint(YGetF32(in + 8), YGetF32(in + 12));
  e.placed = static_cast<std::int32_t>(YGetU32(in + 16));
  for (int i = 0; i < 4; ++i) e.words.neighbour[i] = static_cast<std::int32_t>(YGetU32(in + 20 + 4 * i));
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
  l.words.measure.reserved = 0;
  l.item = item;
  m_Landmarks.AddElement(l);
}

void YWorld::EmptyLandmarks() {
  m_Landmarks.Empty();
  m_n32SelectedLandmark = -1;
  m_n32NumPlaced = 0;
}

using lumarix::shapes::ToFloat;

namespace {

YPoint Mean(const YLandmark* l, unsigned n, bool sensor, double m[3]) {
  m[0] = m[1] = m[2] = 0;
  if (n == 0) return YPoint(0, 0);
  double sx = 0, sy = 0;
  for (unsigned i = 0; i < n; ++i) {
    const YPoint p = sensor ? l[i].sensor : l[i].world;
    sx += p.x, sy += p.y;
  }
  const double gx = sx / n, gy = sy / n;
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
    for (auto& w : L[i].words.neighbour) w = -1;
  }
  m_n32SelectedLandmark = -1;
  if (n < 2) return 0;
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
  L[start].world = startWorld;
  const float dx = L[nearest].sensor.x - L[start].sensor.x, dy = L[nearest].sensor.y - L[start].sensor.y;
  unsigned d;
  if (dx > std::fabs(dy)) d = 0;
  else if (dy > std::fabs(dx)) d = 1;
  else if (-dx > std::fabs(dy)) d = 2;
  else if (-dy > std::fabs(dx)) d = 3;
  else return 0;
  Link(start, nearest, d, direct);
  return static_cast<unsigned>(m_n32NumPlaced);
}

// One step of the walk and, depth first, every step it leads to. The walk
// keeps its own stack (a grid of any size walks in constant call depth);
// coincident dots (a zero step) link nothing further.
void YWorld::Link(unsigned from, unsigned to, unsigned direction, int direct) {
  struct Step {
    unsigned b, d;
    double bx, by, dx, dy, L;
    unsigned next;
  };
  const unsigned n = m_Landmarks.GetNumElements();
  YLandmark* L = m_Landmarks.GetDataPtr();
  std::vector<Step> stack;
  auto link = [&](unsigned a, unsigned b, unsigned d) {
    L[a].words.neighbour[d & 3] = static_cast<std::int32_t>(b);
    if (L[b].placed) return;
    const float px = m_f32PitchX, py = direct ? -m_f32PitchY : m_f32PitchY;
    static const int kx[4] = {1, 0, -1, 0}, ky[4] = {0, 1, 0, -1};
    L[b].world = L[a].world + YPoint(kx[d & 3] * px, ky[d & 3] * py);
    L[b].placed = 1;
    ++m_n32NumPlaced;
    const double dx = double{L[b].sensor.x} - L[a].sensor.x, dy = double{L[b].sensor.y} - L[a].sensor.y;
    stack.push_back({b, d & 3, L[b].sensor.x, L[b].sensor.y, dx, dy, dx * dx + dy * dy, 0});
  };
  link(from, to, direction);
  while (!stack.empty()) {
    Step& s = stack.back();
    if (!(s.L > 0) || s.next >= n) {
      stack.pop_back();
      continue;
    }
    const unsigned i = s.next++;
    const double xi = double{L[i].sensor.x} - s.bx, yi = double{L[i].sensor.y} - s.by;
    const double u = std::floor((xi * s.dx + yi * s.dy) / s.L + 0.5);
    const double v = std::floor((yi * s.dx - xi * s.dy) / s.L + 0.5);
    const unsigned b = s.b, d = s.d;
    if (u == 1 && v == 0) link(b, i, d);
    else if (u == 0 && v == 1) link(b, i, d + 1);
    else if (u == 0 && v == -1) link(b, i, d + 3);
  }
}
