// Ball, array and component shapes: construction, copies, statistics,
// the ball's drawing and the three file bodies.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "YShape.h"
#include "io/Body.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace {}  // namespace

// --- statistics ------------------------------------------------------------------

void YBGAStatistic::Fold(float v, unsigned n) {
  // Running update for one more sample, where n is the count with v already included. The mean
  // moves by delta / n and sum gathers the squared spread, so no samples need to be kept. From a
  // zero mean and sum, folding 2 and then 4 gives mean 2, sum 0, then mean 3, sum 2.
  if (v < minimum) minimum = v;
  if (v > maximum) maximum = v;
  const float delta = v - mean;
  mean += delta / static_cast<float>(n);
  // One factor uses the new mean and the other the difference from the old mean, so this line must
  // stay after the mean update.
  sum += (v - mean) * delta;
}

// Sample deviation, dividing by n - 1: a sum of 2 over two samples gives about 1.41. Fewer than
// two samples have no spread and return 0.
float YBGAStatistic::Deviation(unsigned n) const {
  return n > 1 ? std::sqrt(std::fabs(sum) / static_cast<float>(n - 1)) : 0.0f;
}

// --- ball --------------------------------------------------------------------------

YBGABall::YBGABall(float x, float y, float diameter, int direct, float angle) : YCircleShape(0, 0, 1, 0, 1) {
  // The base starts with placeholder values; Set then gives the nominal and the measured circle
  // the same real start.
  Set(YPoint(x, y), diameter, direct, angle);
}
// Members are copied by hand, and New depends on this constructor, so a new field must be added
// here as well to survive a copy.
YBGABall::YBGABall(const YBGABall& o)
    : YCircleShape(o),
      m_eMeasureMode(o.m_eMeasureMode),
      m_f32DiameterTolerance(o.m_f32DiameterTolerance),
      m_un32Diagnostics(o.m_un32Diagnostics),
      m_bWhiteOnBlack(o.m_bWhiteOnBlack),
      m_MeasuredCircle(o.m_MeasuredCircle),
      m_un32NumBatchSamples(o.m_un32NumBatchSamples),
      m_f32MeasuredOffsetX(o.m_f32MeasuredOffsetX),
      m_f32MeasuredOffsetY(o.m_f32MeasuredOffsetY),
      m_f32MeasuredPitchX(o.m_f32MeasuredPitchX),
      m_f32MeasuredPitchY(o.m_f32MeasuredPitchY),
      m_f32MeasuredCircularity(o.m_f32MeasuredCircularity),
      m_f32MeasuredDoughnutness(o.m_f32MeasuredDoughnutness),
      m_f32DiameterCorrection(o.m_f32DiameterCorrection) {
  for (int i = 0; i < 5; ++i) m_Statistics[i] = o.m_Statistics[i];
}
YBGABall::~YBGABall() = default;
YShape* YBGABall::New() { return Copy(new (std::nothrow) YBGABall(*this), 1); }
unsigned YBGABall::GetSignature() { return Signature(Y_OBJECT_BGA_BALL, 2); }

// The base takes the angle before the direction, unlike this signature. The measured circle
// restarts at the nominal one, dropping an earlier measurement.
void YBGABall::Set(YPoint centre, float diameter, int direct, float angle) {
  YCircleShape::Set(centre, diameter, angle, direct);
  m_MeasuredCircle = m_Circle;
}

namespace {

// Display coordinates reach +-2^30: their sums are taken wide.
int Mid(long long a, long long b) { return static_cast<int>((a + b) / 2); }
// The point half the span beyond a, away from b (saturated).
int HalfBeyond(long long a, long long b) {
  // Equals a + (a - b) / 2: for a = 10 and b = 30 it gives 0, ten beyond a. With a = 2^30 and b =
  // -2^30 the result is 2^31, one more than an int holds, hence the clamp.
  return static_cast<int>(std::clamp<long long>((3 * a - b) / 2, INT_MIN, INT_MAX));
}

}  // namespace

// Draws the nominal circle, the measured result with its diagnostics, or for mode 2 the tolerance
// limits, and then hands over to the base.
void YBGABall::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible()) {
    ValidateWorld();
    // With a null brush the ellipses and rectangles are outlines only and leave the image visible;
    // the old brush must go back into the context at the end.
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // GDI leaves out the right and bottom edge of the box, so one is added to include them.
    auto ellipse = [hdc](int x0, int y0, int x1, int y1) { Ellipse(hdc, x0, y0, x1 + 1, y1 + 1); };
    // LineTo stops before its end point, which is why callers pass an end one pixel further when
    // the last pixel counts.
    auto line = [hdc](int xa, int ya, int xb, int yb) {
      MoveToEx(hdc, xa, ya, nullptr);
      LineTo(hdc, xb, yb);
    };
    // The nominal circle lives in the mother's frame; the measured circle
    // is in world coordinates of the tree.
    int n0, n1, n2, n3;
    Frame()->LocalToDisplay(m_Circle, n0, n1, n2, n3);
    YShape* world = GetWorldShape();
    if (!world) world = Frame();
    const float d = m_Circle.GetDiameter(), t = m_f32DiameterTolerance;
    if (mode == INS_DRAW_NOMINAL) {
      ellipse(n0, n1, n2, n3);
    } else if (mode == INS_DRAW_MEASURED) {
      // A missing ball has no measured position to show, so a cross is drawn over the box of the
      // nominal circle. The rising diagonal ends at n1 - 1 because it runs upwards.
      if (GetDiagnostic(BGA_MISSING_DIAGNOSTIC)) {
        line(n0, n1, n2 + 1, n3 + 1);
        line(n0, n3, n2 + 1, n1 - 1);
      } else {
        int m0, m1, m2, m3;
        world->LocalToDisplay(m_MeasuredCircle, m0, m1, m2, m3);
        // Circularity wins over diameter when both are set: a box then replaces the circle.
        if (GetDiagnostic(BGA_CIRCULARITY_DIAGNOSTIC)) {
          Rectangle(hdc, m0, m1, m2 + 1, m3 + 1);
        } else if (GetDiagnostic(BGA_DIAMETER_DIAGNOSTIC)) {
          // The two limits of the accepted diameter, drawn about the measured centre: a nominal 10
          // with tolerance 2 gives circles of 8 and 12.
          for (float dd : {d - t, d + t}) {
            YCircle c = m_MeasuredCircle;
            c.SetDiameter(dd);
            int c0, c1, c2, c3;
            world->LocalToDisplay(c, c0, c1, c2, c3);
            ellipse(c0, c1, c2, c3);
          }
        } else {
          ellipse(m0, m1, m2, m3);
        }
        if (GetDiagnostic(BGA_PITCH_DIAGNOSTIC)) {
          // The circularity and diameter cases have not drawn the measured outline, and the four
          // marks below start from it. Each mark runs outwards from one side by half the circle's
          // span.
          ellipse(m0, m1, m2, m3);
          const int mx = Mid(m0, m2), my = Mid(m1, m3);
          line(mx, m1, mx, HalfBeyond(m1, m3));
          line(mx, m3, mx, HalfBeyond(m3, m1));
          line(m0, my, HalfBeyond(m0, m2), my);
          line(m2, my, HalfBeyond(m2, m0), my);
        }
        if (GetDiagnostic(BGA_OFFSET_DIAGNOSTIC)) {
          // The offset cross uses the nominal box, so the shift of the measured circle can be seen
          // against it.
          const int mx = Mid(n0, n2), my = Mid(n1, n3);
          line(mx, n1, mx, n3 + 1);
          line(n0, my, n2 + 1, my);
        }
      }
    } else if (mode == 2) {
      // Tolerance limits about the nominal centre, converted through the mother's frame like the
      // nominal circle itself.
      for (float dd : {d - t, d + t}) {
        YCircle c = m_Circle;
        c.SetDiameter(dd);
        int c0, c1, c2, c3;
        Frame()->LocalToDisplay(c, c0, c1, c2, c3);
        ellipse(c0, c1, c2, c3);
      }
    }
    SelectObject(hdc, oldBrush);
  }
  // Runs even when this ball is filtered out or invisible, since it is outside the condition
  // above.
  YShape::Draw(hdc, mode, recursive);
}

// The record holds the version, the circle shape's part, the diagnostics and the diameter
// correction. Both own fields are read into locals and stored only if the read succeeds, though
// the base part has been read by then.
void YBGABall::Serialize(void* file, int save, unsigned version, int daughters) {
  unsigned v = 0;
  if (!OwnVersion(file, save, 2, 2, &v)) return;
  YCircleShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  Body b(file, save);
  std::uint32_t diagnostics = m_un32Diagnostics;
  float factor = m_f32DiameterCorrection;
  b.U32(diagnostics);
  // Records before version 2 have no correction factor, and 1 takes its place.
  if (v >= 2) b.F32(factor);
  else factor = 1.0f;
  if (!b.ok() || save) return;
  m_un32Diagnostics = diagnostics;
  m_f32DiameterCorrection = factor;
  // The measured circle is not in the record, so after a read it starts again from the nominal
  // circle.
  m_MeasuredCircle = m_Circle;
}

// --- array -------------------------------------------------------------------------

YBGAArray::YBGAArray() : YRectangleShape(0, 0, 1, 1, 0) {}
YBGAArray::YBGAArray(const YBGAArray& o) : YRectangleShape(o), m_bStaggered(o.m_bStaggered) {}
YBGAArray::~YBGAArray() = default;
YShape* YBGAArray::New() { return Copy(new (std::nothrow) YBGAArray(*this), 1); }
unsigned YBGAArray::GetSignature() { return Signature(Y_OBJECT_BGA_ARRAY, 1); }

void YBGAArray::Serialize(void* file, int save, unsigned version, int daughters) {
  if (!OwnVersion(file, save, 1, 1)) return;
  YRectangleShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  Body b(file, save);
  // Read through a local, so a failed read keeps the current flag.
  std::int32_t staggered = m_bStaggered;
  b.I32(staggered);
  if (b.ok() && !save) m_bStaggered = staggered;
}

// --- component -------------------------------------------------------------------

YBGAComponent::YBGAComponent(float x, float y, float sizeX, float sizeY, float angle)
    : YRectangleShape(x, y, sizeX, sizeY, angle), m_Center(x, y) {}
YBGAComponent::YBGAComponent(const YBGAComponent& o)
    : YRectangleShape(o),
      m_un32NumBallsFound(o.m_un32NumBallsFound),
      m_un32Diagnostics(o.m_un32Diagnostics),
      m_Center(o.m_Center) {
  for (int i = 0; i < 5; ++i) m_Statistics[i] = o.m_Statistics[i];
}
YBGAComponent::~YBGAComponent() = default;
YShape* YBGAComponent::New() { return Copy(new (std::nothrow) YBGAComponent(*this), 1); }
unsigned YBGAComponent::GetSignature() { return Signature(Y_OBJECT_BGA_COMPONENT, 1); }

// Counts two levels down: the daughters of each daughter, skipping empty slots. The component's
// direct daughters are not counted themselves.
unsigned YBGAComponent::GetNumBalls() {
  unsigned n = 0;
  for (unsigned i = 0; i < GetMaxIndex(); ++i)
    if (YShape* a = m_ppDaughter[i]) n += a->GetNumDaughters();
  return n;
}

// The centre is held twice, here and in the rectangle, and both must change together before the
// world data is invalidated.
void YBGAComponent::SetCenter(YPoint centre) {
  m_Center = centre;
  m_Rectangle.SetCenter(centre);
  InvalidateWorld();
}

void YBGAComponent::Serialize(void* file, int save, unsigned version, int daughters) {
  if (!OwnVersion(file, save, 1, 1)) return;
  YRectangleShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  // The record has no centre of its own; it is taken from the rectangle that was just read.
  m_Center = m_Rectangle.GetCenter();
}
