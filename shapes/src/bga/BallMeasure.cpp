// Radial measurement of one ball: the class-wide radial vector field and
// ring-shaped work window, the radial centroid and the radial inertia.
//
// For each ring pixel the central-difference gradient g is compared with
// the field's radial direction f: E = g.f is positive where the edge has the
// expected polarity, and w = |g|^2 weighs the pixel's edge energy.
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "YBaseImage.h"
#include "YShape.h"
#include "core/Frame.h"

namespace {

struct FieldElement {
  std::int16_t x, y;
};

// The class-wide work objects (single-threaded by design).
struct BallWork {
  std::vector<FieldElement> field;
  int fieldWidth = 0, fieldHeight = 0;
  YROIBW8 window;  // attached to the measured image; ring mask with offsets
  int side = 0;    // the window's side (it may be clipped by a small image)
  YROIBW8* image = nullptr;
};

BallWork& Work() {
  static BallWork w;
  return w;
}

// Where the window lies for a centre (cx, cy), or false when it does not
// fit strictly inside the image.
struct Placement {
  int x0, y0, fx0, fy0;
};

bool Place(const YCircle& c, Placement& p) {
  BallWork& w = Work();
  const int W = w.side;
  const double fx = std::floor(double{c.x}), fy = std::floor(double{c.y});
  if (!(fx > -1e9 && fx < 1e9 && fy > -1e9 && fy < 1e9)) return false;
  p.x0 = static_cast<int>(fx) - (W >> 1);
  p.y0 = static_cast<int>(fy) - (W >> 1);
  const long long total = w.image->GetWidth(), totalH = w.image->GetHeight();
  return p.x0 > 0 && p.x0 + static_cast<long long>(W) < total && p.y0 > 0 && p.y0 + static_cast<long long>(W) < totalH;
}

bool FieldFits(Placement& p) {
  BallWork& w = Work();
  if (w.fieldWidth < w.side || w.fieldHeight < w.side) return false;
  p.fx0 = (w.fieldWidth - w.side) >> 1;
  p.fy0 = (w.fieldHeight - w.side) >> 1;
  return true;
}

// Calls fn(x, y, E, w) for every ring pixel, run by run; fn(run end) marks
// the end of each run.
template <class Pixel, class RunEnd>
void ForEachRingPixel(const Placement& p, Pixel pixel, RunEnd runEnd) {
  BallWork& w = Work();
  const std::uint8_t* base = w.image->GetImagePtr(p.x0, p.y0);
  const std::ptrdiff_t pitch = w.image->GetRowPitch();
  const YRun* runs = w.window.GetMaskRuns().GetDataPtr();
  const unsigned n = w.window.GetMaskRuns().GetNumElements();
  for (unsigned k = 0; k < n; ++k) {
    const YRun& r = runs[k];
    const int len = r.end - r.start;
    const int y = r.y;
    const std::uint8_t* row = base + y * pitch;
    const FieldElement* f = w.field.data() + static_cast<std::size_t>(p.fy0 + y) * w.fieldWidth + p.fx0;
    for (int x = r.x; x < r.x + len; ++x) {
      const std::uint8_t* q = row + x;
      const int gx = int{q[1]} - int{q[-1]};
      const int gy = int{q[pitch]} - int{q[-pitch]};
      const int E = gx * f[x].x + gy * f[x].y;
      pixel(x, y, E, gx * gx + gy * gy);
    }
    runEnd();
  }
}

// The sums of RadialInertia. Within a run y is fixed, so each pixel adds
// only its powers of x (w, w x, w x^2, and for the circle fit w x^3 and
// w x^4); the run's totals give the y terms. Integer sums are 64-bit; the
// fit's powers stay integers while x^4 cannot overflow them (Narrow:
// windows of at most 128 pixels), doubles otherwise.
struct InertiaSums {
  std::int64_t N = 0, S = 0, Sx = 0, Sy = 0;
  double Sxx = 0, Sxy = 0, Syy = 0, Sxr = 0, Syr = 0, Srr = 0;
};

template <bool Fit, bool Narrow>
void RingInertia(const Placement& p, InertiaSums& t) {
  using Power = std::conditional_t<Narrow, std::int64_t, double>;
  BallWork& w = Work();
  const std::uint8_t* base = w.image->GetImagePtr(p.x0, p.y0);
  const std::ptrdiff_t pitch = w.image->GetRowPitch();
  const YRun* runs = w.window.GetMaskRuns().GetDataPtr();
  const unsigned n = w.window.GetMaskRuns().GetNumElements();
  for (unsigned k = 0; k < n; ++k) {
    const YRun& r = runs[k];
    const int len = r.end - r.start, y = r.y;
    const std::uint8_t* row = base + y * pitch;
    const FieldElement* f = w.field.data() + static_cast<std::size_t>(p.fy0 + y) * w.fieldWidth + p.fx0;
    std::int64_t wrong = 0, s0 = 0, s1 = 0, s2 = 0;
    Power s3 = 0, s4 = 0;
    for (int x = r.x; x < r.x + len; ++x) {
      const std::uint8_t* q = row + x;
      const int gx = int{q[1]} - int{q[-1]};
      const int gy = int{q[pitch]} - int{q[-pitch]};
      const int E = gx * f[x].x + gy * f[x].y;
      const std::int64_t e = gx * gx + gy * gy;
      if (E < 1) {
        wrong += e;
        continue;
      }
      const std::int64_t ex = e * x, exx = ex * x;
      s0 += e, s1 += ex, s2 += exx;
      if constexpr (Fit) {
        const Power ex3 = static_cast<Power>(exx) * x;
        s3 += ex3, s4 += ex3 * x;
      }
    }
    const double yy = double{1.0} * y * y;
    t.N += wrong, t.S += s0, t.Sx += s1, t.Sy += s0 * y;
    t.Sxx += static_cast<double>(s2), t.Sxy += static_cast<double>(s1) * y, t.Syy += static_cast<double>(s0) * yy;
    if constexpr (Fit) {
      // r^2 = x^2 + y^2: x r^2, y r^2 and r^4 over the run.
      t.Sxr += static_cast<double>(s3) + yy * static_cast<double>(s1);
      t.Syr += y * (static_cast<double>(s2) + yy * static_cast<double>(s0));
      t.Srr += static_cast<double>(s4) + 2 * yy * static_cast<double>(s2) + yy * yy * static_cast<double>(s0);
    }
  }
}

}  // namespace

void YBGABall::SetupRadialField(int width, int height, int inward) {
  BallWork& w = Work();
  const long long n = width > 0 && height > 0 ? static_cast<long long>(width) * height : 0;
  // A field far beyond any ball window is a caller's mistake, not a size to allocate.
  if (n > (1LL << 24)) {
    lumarix::core::Fail(1303, "YBGABall::SetupRadialField");
    return;
  }
  try {
    w.field.assign(static_cast<std::size_t>(n), FieldElement{0, 0});
  } catch (const std::bad_alloc&) {
    w.field.clear();
    w.fieldWidth = w.fieldHeight = 0;
    lumarix::core::Fail(1303, "YBGABall::SetupRadialField");
    return;
  }
  w.fieldWidth = n ? width : 0;
  w.fieldHeight = n ? height : 0;
  const double cx = (w.fieldWidth - 1) / 2.0, cy = (w.fieldHeight - 1) / 2.0;
  for (int y = 0; y < w.fieldHeight; ++y) {
    for (int x = 0; x < w.fieldWidth; ++x) {
      const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
      FieldElement& e = w.field[static_cast<std::size_t>(y) * w.fieldWidth + x];
      if (r == 0) continue;
      const double m = (inward ? -256.0 : 256.0) / r;
      e.x = static_cast<std::int16_t>(std::trunc(dx * m));
      e.y = static_cast<std::int16_t>(std::trunc(dy * m));
    }
  }
}

int YBGABall::GetRadialFieldWidth() { return Work().fieldWidth; }
int YBGABall::GetRadialFieldHeight() { return Work().fieldHeight; }
void YBGABall::GetRadialFieldElement(int x, int y, int& fx, int& fy) {
  BallWork& w = Work();
  fx = fy = 0;
  if (x < 0 || y < 0 || x >= w.fieldWidth || y >= w.fieldHeight) return;
  const FieldElement& e = w.field[static_cast<std::size_t>(y) * w.fieldWidth + x];
  fx = e.x, fy = e.y;
}

void YBGABall::SetupROI(YROI<unsigned char>* image, float outerDiameter, float innerDiameter) {
  DetachRoi();
  if (!image) return;
  BallWork& w = Work();
  const double side = std::ceil(double{outerDiameter});
  w.side = side > 0 && side < 65536 ? static_cast<int>(side) : 0;
  w.window.Attach(image);
  if (YGetError() >= 1000) return;
  w.image = image;
  w.window.SetMaskOffsets(1);
  w.window.SetPlacement(0, 0, w.side, w.side);
  w.window.SetRingMask(outerDiameter != 0 ? innerDiameter / outerDiameter : 0.0f);
}

void YBGABall::DetachRoi() {
  BallWork& w = Work();
  if (w.window.GetParent()) w.window.Detach();
  w.window.ResetMask();
  w.image = nullptr;
}

int YBGABall::RadialCenter() {
  lumarix::core::OpFrame op("YBGABall::RadialCenter");
  BallWork& w = Work();
  if (!op.Check(w.window.GetParent() != nullptr && w.image != nullptr, 1400)) return 0;
  if (!op.Check(w.window.GetMaskRuns().GetNumElements() > 0, 32767)) return 0;
  Placement p;
  if (!Place(m_MeasuredCircle, p) || !FieldFits(p)) return 0;
  std::int64_t S = 0, Sx = 0, Sy = 0;
  ForEachRingPixel(
      p,
      [&](int x, int y, int E, int) {
        if (E <= 0) return;
        S += E, Sx += std::int64_t{x} * E, Sy += std::int64_t{y} * E;
      },
      [] {});
  if (S == 0) return 0;
  m_MeasuredCircle.SetCenter(YPoint(static_cast<float>(p.x0 + static_cast<double>(Sx) / S),
                                    static_cast<float>(p.y0 + static_cast<double>(Sy) / S)));
  return 1;
}

BGA_MEASURE_BALL YBGABall::RadialInertia(float minDoughnutness, int fitCircle, int fitCircularity) {
  lumarix::core::OpFrame op("YBGABall::RadialInertia");
  BallWork& w = Work();
  if (!op.Check(w.window.GetParent() != nullptr && w.image != nullptr, 1400)) return BGA_BALL_ERROR;
  if (!op.Check(w.window.GetMaskRuns().GetNumElements() > 0, 32767)) return BGA_BALL_ERROR;
  Placement p;
  if (!Place(m_MeasuredCircle, p)) return BGA_BALL_OUTSIDE;
  if (!FieldFits(p)) return BGA_BALL_FIELD_TOO_SMALL;

  InertiaSums t;
  const bool narrow = Work().side <= 128;
  if (fitCircle) {
    if (narrow) RingInertia<true, true>(p, t);
    else RingInertia<true, false>(p, t);
  } else {
    RingInertia<false, true>(p, t);
  }
  const std::int64_t N = t.N, S = t.S, Sx = t.Sx, Sy = t.Sy;
  const double Sxx = t.Sxx, Sxy = t.Sxy, Syy = t.Syy, Sxr = t.Sxr, Syr = t.Syr, Srr = t.Srr;
  if (S == 0) return BGA_BALL_NO_ENERGY;
  const double s = static_cast<double>(S);
  const float doughnut = static_cast<float>(static_cast<double>(N) / s);
  m_f32MeasuredDoughnutness = doughnut;
  if (doughnut < minDoughnutness) return BGA_BALL_DOUGHNUT;

  const double mx = Sx / s, my = Sy / s;
  const double vx = Sxx / s - mx * mx, cxy = Sxy / s - mx * my, vy = Syy / s - my * my;
  const double root = std::sqrt((vx - vy) * (vx - vy) + 4 * cxy * cxy) + vx + vy;
  const double eigenRatio = root != 0 ? 4 * (vx * vy - cxy * cxy) / (root * root) : 0.0;
  double a = mx, b = my, R = std::sqrt(vx + vy), circularity = eigenRatio;
  const double det = vx * vy - cxy * cxy;
  // A degenerate energy distribution (all on one line or point) has no
  // fitted circle: the centroid measure stands.
  if (fitCircle && det > 0) {
    const double bx = (Sxr - (Sxx + Syy) * mx) / s, by = (Syr - (Sxx + Syy) * my) / s;
    a = (bx / 2 * vy - by / 2 * cxy) / det;
    b = (vx * by / 2 - cxy * bx / 2) / det;
    R = std::sqrt((a - mx) * (a - mx) + (b - my) * (b - my) + vx + vy);
    if (fitCircularity && R > 0) {
      // Sum of w ((x - a)^2 + (y - b)^2 - R^2)^2 expanded over the sums.
      const double K = a * a + b * b - R * R;
      const double q = Srr + 4 * a * a * Sxx + 4 * b * b * Syy + K * K * s - 4 * a * Sxr - 4 * b * Syr +
                       2 * K * (Sxx + Syy) + 8 * a * b * Sxy - 4 * a * K * Sx - 4 * b * K * Sy;
      circularity = 1 - q / (s * R * R * R * R);
    }
  }
  m_MeasuredCircle.SetCenter(YPoint(static_cast<float>(p.x0 + a), static_cast<float>(p.y0 + b)));
  m_MeasuredCircle.SetDiameter(static_cast<float>(2 * R));
  m_f32MeasuredCircularity = static_cast<float>(circularity);
  return BGA_BALL_MEASURED;
}
