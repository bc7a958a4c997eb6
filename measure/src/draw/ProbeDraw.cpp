// Probe drawing over a displayed image, hit-testing of its handles and
// dragging them with the mouse, at any display zoom and pan.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "YMeasure.h"
#include "core/Numeric.h"
#include "probe/MeasureState.h"

namespace {

using lumarix::core::FloorToInt;
using lumarix::core::TruncToInt;

// Converts between a probe's world coordinates and screen pixels in order to draw the probe, find
// the handle under the mouse and turn a drag back into nominal geometry. The public YMeasure
// methods at the end build a Screen from zoom and pan and pass it to the matching YMeasureDraw
// function. Drawing and hit-testing first refill the probe's cached screen points, so what is hit
// is what the same zoom and pan would draw. Dragging goes the other way, from screen to world, and
// writes the nominal fields from which the next refill is computed.
constexpr double kPi = std::numbers::pi;

// The cached screen points, in the probe's order.
enum Slot { kOrg, kMid, kEnd, kCenter, kTol0, kTol1, kA, kB, kC, kD };

// World to screen: origin and scale from the zoom, the pan, the origin of
// the region last measured and the pixel size.
struct Screen {
  // Screen = o + s * world on each axis. With region origin 10, no pan, zoom 2 and pixel width 1,
  // ox is 21 and sx is 2, so world 5 lands on 31.
  double ox, oy, sx, sy;
  // Plain zoom, not divided by the pixel size; it scales the band thickness in DrawPointProbe.
  double zx, zy;
  POINT Round(double x, double y) const { return {TruncToInt(ox + sx * x + 0.5), TruncToInt(oy + sy * y + 0.5)}; }
  // Takes the screen pixel that contains the position, where Round goes to the nearest whole
  // coordinate. Measured results use this one, nominal geometry and samples use Round.
  POINT Floor(double x, double y) const { return {FloorToInt(ox + sx * x), FloorToInt(oy + sy * y)}; }
  // Inverse of the mapping before rounding. A zero scale, which Map gives for a zero pixel size,
  // yields 0 instead of a division by zero.
  double WorldX(int x) const { return sx != 0.0 ? (x - ox) / sx : 0.0; }
  double WorldY(int y) const { return sy != 0.0 ? (y - oy) / sy : 0.0; }
};

// Integer mean, so an odd sum loses its half: 3 and 4 give 3.
POINT Mean(POINT a, POINT b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void Line(HDC dc, POINT a, POINT b) {
  // GDI leaves the current position at `b` without painting that last pixel. Callers rely on the
  // position to continue an outline with plain LineTo calls.
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

// Rectangle and Ellipse leave out the right and bottom edges, so the mark covers p - 4 to p + 3.
// Both fill with the brush selected in `dc`.
void Square(HDC dc, POINT p) { Rectangle(dc, p.x - 4, p.y - 4, p.x + 4, p.y + 4); }
void Disc(HDC dc, POINT p) { Ellipse(dc, p.x - 4, p.y - 4, p.x + 4, p.y + 4); }

void Cross(HDC dc, POINT p, bool large) {
  // `b` is one more than `a` because LineTo omits its end pixel: the small cross covers -3 to +3,
  // the large one -6 to +6.
  const int a = large ? 6 : 3, b = large ? 7 : 4;
  Line(dc, {p.x - a, p.y - a}, {p.x + b, p.y + b});
  Line(dc, {p.x - a, p.y + a}, {p.x + b, p.y - b});
}

// A full circle: two arcs over one box, each from one corner direction to
// the other.
void FullCircle(HDC dc, int l, int t, int r, int b) {
  Arc(dc, l, t, r, b, l, t, r, b);
  Arc(dc, l, t, r, b, r, b, l, t);
}

// The transition icon: a framed strip showing the polarity searched, 16
// pixels beside the anchor, turned by `angle`.
void DrawTransitionIcon(HDC dc, int x, int y, double angle, int type) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Turns the point (u, v + 16) about the anchor. At angle 0 the strip is centred 16 pixels below
  // the anchor, at -pi/2 16 pixels to its right.
  auto at = [&](double u, double v) -> POINT {
    return {TruncToInt(x + c * u - s * (v + 16)), TruncToInt(y + c * (v + 16) + s * u)};
  };
  auto box = [&](double u0, double v0, double u1, double v1) {
    const POINT p[4] = {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
    Polygon(dc, p, 4);
  };
  // Kept so that the caller's brush can be selected again; the brushes used in between are stock
  // objects and need no deletion.
  HGDIOBJ callers = GetCurrentObject(dc, OBJ_BRUSH);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  box(-18, -6, 18, 6);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The arrow points towards negative u, so the strip reads from u = 18 down to -18. MEASURE_BW
  // therefore blackens the half from 0 to 18, which comes first along the arrow.
  switch (type) {
    case MEASURE_BW: box(0, -6, 18, 6); break;
    case MEASURE_WB: box(-18, -6, 0, 6); break;
    case MEASURE_WB_OR_BW:
      box(-18, -6, 0, 0);
      box(0, 0, 18, 6);
      break;
    case MEASURE_BWB:
      box(-18, -6, -6, 6);
      box(6, -6, 18, 6);
      break;
    case MEASURE_WBW: box(-6, -6, 6, 6); break;
    default: break;
  }
  // The hollow brush lets the frame be redrawn over the black parts without erasing them.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  box(-18, -6, 18, 6);
  SelectObject(dc, callers);
  // Drawn after the caller's brush is back, so the arrow is filled with that brush. Its tip is at
  // u = -6.
  const POINT arrow[3] = {at(-6, 0), at(6, -6), at(6, 6)};
  Polygon(dc, arrow, 3);
}

}  // namespace

// Drawing, hit-testing and dragging share the cached screen points; they
// live here as members of the probe's private view.
struct YMeasureDraw {
  // A zoomY of 0 means the same zoom as in x. The added 0.5 puts whole coordinates at pixel
  // centres.
  static Screen Map(const YMeasure& m, float zoomX, float zoomY, float panX, float panY) {
    Screen s;
    s.zx = zoomX;
    s.zy = zoomY != 0.0f ? zoomY : zoomX;
    s.ox = s.zx * (m.m_RoiOrgX + double(panX) + 0.5);
    s.oy = s.zy * (m.m_RoiOrgY + double(panY) + 0.5);
    const double pw = m.m_PixelWidth.GetValue(), ph = m.m_PixelHeight.GetValue();
    s.sx = pw != 0.0 ? s.zx / pw : 0.0;
    s.sy = ph != 0.0 ? s.zy / ph : 0.0;
    return s;
  }

  // The two ends of the point probe, Tol0 where the scan starts.
  static void PointEnds(const YMeasure& m, const Screen& s, POINT& tol0, POINT& tol1) {
    // The tolerance is measured along one axis and the slope gives the shift on the other.
    // Position (100, 50), tolerance 10, slope 0.5, vertical: the ends are (95, 40) and (105, 60).
    const double px = m.m_PointPositionX, py = m.m_PointPositionY, t = m.m_PointHVTolerance, k = m.m_PointSlope;
    if (m.m_PointToleranceVertically) {
      tol0 = s.Round(px - t * k, py - t);
      tol1 = s.Round(px + t * k, py + t);
    } else {
      tol0 = s.Round(px - t, py - t * k);
      tol1 = s.Round(px + t, py + t * k);
    }
    // The swap keeps Tol0 at the start of the scan when it runs towards smaller coordinates.
    if (m.m_InverseTransition) std::swap(tol0, tol1);
  }

  // Fills the slots that the current type uses and leaves the others as they were. A point probe
  // sets just kMid, kTol0 and kTol1, so its remaining slots must not be read.
  static void Cache(YMeasure& m, const Screen& s) {
    POINT* p = m.m_Screen;
    const double nx = m.m_NominalX, ny = m.m_NominalY, half = m.m_BaseSize / 2.0, k = m.m_NominalSlope;
    const double t = m.m_OutlineTolerance, r = m.m_NominalRadius;
    switch (m.m_Type) {
      case MEASURE_POINT:
        p[kMid] = s.Round(m.m_PointPositionX, m.m_PointPositionY);
        PointEnds(m, s, p[kTol0], p[kTol1]);
        break;
      case MEASURE_LINE:
        // The band is shifted along an axis, not at right angles to the line. Nominal (100, 50),
        // size 40, slope 0.5, tolerance 5: the line runs from (80, 40) to (120, 60), A is (80, 35)
        // and D is (80, 45). A, B, C, D go round the outline in that order.
        if (!m.m_BaseVertically) {
          p[kOrg] = s.Round(nx - half, ny - half * k);
          p[kEnd] = s.Round(nx + half, ny + half * k);
          p[kA] = s.Round(nx - half, ny - t - half * k);
          p[kB] = s.Round(nx + half, ny - t + half * k);
          p[kD] = s.Round(nx - half, ny + t - half * k);
          p[kC] = s.Round(nx + half, ny + t + half * k);
        } else {
          p[kOrg] = s.Round(nx - half * k, ny - half);
          p[kEnd] = s.Round(nx + half * k, ny + half);
          p[kA] = s.Round(nx - t - half * k, ny - half);
          p[kB] = s.Round(nx - t + half * k, ny + half);
          p[kD] = s.Round(nx + t - half * k, ny - half);
          p[kC] = s.Round(nx + t + half * k, ny + half);
        }
        p[kMid] = Mean(p[kOrg], p[kEnd]);
        p[kTol0] = Mean(p[kA], p[kB]);
        p[kTol1] = Mean(p[kD], p[kC]);
        break;
      case MEASURE_CIRCLE: {
        // Radians, in the order origin, middle, end. A and B lie on the inner radius r - t, D and
        // C on the outer radius r + t.
        const float* a = m.m_SectorAngles;
        auto on = [&](double radius, double angle) {
          return s.Round(nx + radius * std::cos(angle), ny + radius * std::sin(angle));
        };
        p[kCenter] = s.Round(nx, ny);
        p[kOrg] = on(r, a[0]);
        p[kMid] = on(r, a[1]);
        p[kEnd] = on(r, a[2]);
        p[kA] = on(r - t, a[0]);
        p[kB] = on(r - t, a[2]);
        p[kD] = on(r + t, a[0]);
        p[kC] = on(r + t, a[2]);
        p[kTol0] = on(r - t, a[1]);
        p[kTol1] = on(r + t, a[1]);
        break;
      }
      default: break;
    }
  }

  // The point probe of mode 2: its segment, or the outline of its band.
  static void DrawPointProbe(HDC dc, const YMeasure& m, const Screen& s, bool handles) {
    // Computed afresh instead of read from the cache, because DrawSamples places a new probe in
    // `m` for each sample without refilling the cache.
    POINT t0, t1;
    PointEnds(m, s, t0, t1);
    // The band outline is drawn for an axis-parallel probe; a sloped one is shown as its segment
    // whatever its thickness.
    if (m.m_ProjectionThickness == 1 || m.m_PointSlope != 0.0f) {
      Line(dc, t0, t1);
    } else {
      // Integer half: thickness 5 gives 2, which at zoom 3 moves each side out by 6 screen pixels.
      // The shift is across the scan, in x for a vertical probe.
      const int half = m.m_ProjectionThickness / 2;
      const bool vertical = m.m_PointToleranceVertically != 0;
      const int o = vertical ? TruncToInt(s.zx * half) : TruncToInt(s.zy * half);
      const POINT d = vertical ? POINT{o, 0} : POINT{0, o};
      const POINT a{t0.x - d.x, t0.y - d.y}, b{t1.x - d.x, t1.y - d.y}, c{t1.x + d.x, t1.y + d.y},
          e{t0.x + d.x, t0.y + d.y};
      // Line leaves the position at `b`, and the three LineTo calls go on from there to close the
      // outline.
      Line(dc, a, b);
      LineTo(dc, c.x, c.y);
      LineTo(dc, e.x, e.y);
      LineTo(dc, a.x, a.y);
    }
    if (handles) {
      Disc(dc, t0);
      Disc(dc, t1);
    }
  }

  static void DrawSamples(HDC dc, YMeasure& m, const Screen& s, MEASURE_DRAWING_MODE mode) {
    const YMeasureSample* rec = YMeasureAccess::Samples(m);
    // Records are read up to the room of the sample array, even when the point count is larger.
    const int count = std::min(m.GetPointCount(), YMeasureAccess::SampleRoom(m));
    if (mode == MEASURE_DRAW_SAMPLED_TOLERANCES) {
      for (int i = 0; i < m.GetPointCount(); ++i) {
        // DrawPointProbe reads the point fields of `m`, so each sample's probe has to be placed
        // there before it is drawn.
        YMeasureAccess::PlaceSampleProbe(m, i);
        DrawPointProbe(dc, m, s, false);
      }
    } else if (mode == MEASURE_DRAW_SAMPLE_POINTS) {
      for (int i = 0; i < count; ++i)
        if (rec[i].valid) Cross(dc, s.Round(rec[i].x, rec[i].y), false);
    } else if (mode == MEASURE_DRAW_INVALID_SAMPLE_POINTS) {
      // Invalid records with a coordinate below 1 are skipped, so a record left at (0, 0) draws no
      // cross.
      for (int i = 0; i < count; ++i)
        if (!rec[i].valid && rec[i].x >= 1.0f && rec[i].y >= 1.0f) Cross(dc, s.Round(rec[i].x, rec[i].y), false);
    }
  }

  // A circle of `radius` about the nominal centre in the box of `box`,
  // full or as the arc between two radial directions (first, then second).
  static void Circle(HDC dc, const YMeasure& m, POINT lt, POINT rb, POINT first, POINT second) {
    // The full circle is recognised by exact equality with 2 pi rounded to float. Any other
    // excursion, even one very close to it, is drawn as an arc.
    if (m.m_SectorExcursion == static_cast<float>(2.0 * kPi)) FullCircle(dc, lt.x, lt.y, rb.x, rb.y);
    else Arc(dc, lt.x, lt.y, rb.x, rb.y, first.x, first.y, second.x, second.y);
  }

  static void Draw(YMeasure& m, HDC dc, MEASURE_DRAWING_MODE mode, int handles, const Screen& s) {
    // Must come first: the branches below read their points from the cache, which may still hold
    // another zoom, pan or geometry.
    Cache(m, s);
    const POINT* p = m.m_Screen;
    const int type = m.m_Type;
    if (type == MEASURE_POINT) {
      const POINT mid = p[kMid];
      switch (mode) {
        case MEASURE_DRAW_NOMINAL:
          if (handles) {
            Square(dc, mid);
          } else {
            Line(dc, {mid.x - 8, mid.y}, {mid.x + 9, mid.y});
            Line(dc, {mid.x, mid.y - 8}, {mid.x, mid.y + 9});
          }
          break;
        case MEASURE_DRAW_TRANSITION: {
          // Turns the icon so that its arrow follows the scan from Tol0 to Tol1. A horizontal
          // probe of slope 0 that is not inverted gets angle pi, and the arrow, which points to
          // negative u, then points right.
          double a = std::atan(double(m.m_PointSlope));
          if (m.m_PointToleranceVertically) a = kPi / 2 - a;
          if (m.m_InverseTransition == 0) a += kPi;
          DrawTransitionIcon(dc, mid.x, mid.y, a, m.m_TransitionType);
          break;
        }
        case MEASURE_DRAW_TOLERANCE: DrawPointProbe(dc, m, s, handles != 0); break;
        case MEASURE_DRAW_MEASURED:
        case MEASURE_DRAW_INVALID_SAMPLE_POINTS:
          // With all transitions enabled the crosses come from the records, valid or invalid
          // according to the mode. Otherwise there is one measured point, drawn only if its gray
          // step is at least 1.
          if (m.m_AllTransitions) {
            const YMeasureSample* rec = YMeasureAccess::Samples(m);
            const int count = std::min<int>(m.m_PointCount, YMeasureAccess::SampleRoom(m));
            const bool wantValid = mode == MEASURE_DRAW_MEASURED;
            for (int i = 0; i < count; ++i)
              if ((rec[i].valid != 0) == wantValid) Cross(dc, s.Round(rec[i].x, rec[i].y), false);
          } else if (mode == MEASURE_DRAW_MEASURED && m.m_MeasuredGrayStep >= 1) {
            Cross(dc, s.Floor(m.m_MeasuredX, m.m_MeasuredY), true);
          }
          break;
        default: break;
      }
      return;
    }
    if (type == MEASURE_LINE) {
      switch (mode) {
        case MEASURE_DRAW_NOMINAL:
          Line(dc, p[kOrg], p[kEnd]);
          if (handles) Square(dc, p[kOrg]), Square(dc, p[kMid]), Square(dc, p[kEnd]);
          break;
        case MEASURE_DRAW_TRANSITION:
          // The icon is set beyond one end of the line, above the origin of a vertical base or to
          // the right of the end of a horizontal one.
          if (m.m_BaseVertically) DrawTransitionIcon(dc, p[kOrg].x, p[kOrg].y, kPi, m.m_TransitionType);
          else DrawTransitionIcon(dc, p[kEnd].x, p[kEnd].y, -kPi / 2, m.m_TransitionType);
          break;
        case MEASURE_DRAW_TOLERANCE:
          Line(dc, p[kA], p[kB]);
          LineTo(dc, p[kC].x, p[kC].y);
          LineTo(dc, p[kD].x, p[kD].y);
          LineTo(dc, p[kA].x, p[kA].y);
          if (handles) Disc(dc, p[kTol0]), Disc(dc, p[kTol1]);
          break;
        case MEASURE_DRAW_MEASURED:
          if (m.m_PointValidCount >= 3) {
            // The fitted line is cut to the nominal extent along the base axis. Measured point
            // (100, 52), slope 0.1, nominal x 100 and half size 20 give the ends (80, 50) and
            // (120, 54).
            const double mx = m.m_MeasuredX, my = m.m_MeasuredY, k = m.m_MeasuredSlope;
            const double nx = m.m_NominalX, ny = m.m_NominalY, half = m.m_BaseSize / 2.0;
            if (m.m_BaseVertically)
              Line(dc, s.Floor(mx + (ny - half - my) * k, ny - half), s.Floor(mx + (ny + half - my) * k, ny + half));
            else Line(dc, s.Floor(nx - half, my + (nx - half - mx) * k), s.Floor(nx + half, my + (nx + half - mx) * k));
          }
          break;
        default: DrawSamples(dc, m, s, mode); break;
      }
      return;
    }
    if (type == MEASURE_CIRCLE) {
      const double nx = m.m_NominalX, ny = m.m_NominalY, r = m.m_NominalRadius, t = m.m_OutlineTolerance;
      const bool positive = m.m_SectorExcursion > 0.0f;
      switch (mode) {
        case MEASURE_DRAW_NOMINAL:
          // Arc runs counterclockwise by default, while angles grow clockwise on screen because y
          // points down. A positive excursion is therefore drawn from its end back to its origin;
          // a negative one from origin to end.
          Circle(dc, m, s.Round(nx - r, ny - r), s.Round(nx + r, ny + r), positive ? p[kEnd] : p[kOrg],
                 positive ? p[kOrg] : p[kEnd]);
          if (handles) Square(dc, p[kCenter]), Square(dc, p[kOrg]), Square(dc, p[kMid]), Square(dc, p[kEnd]);
          break;
        case MEASURE_DRAW_TRANSITION:
          if (positive) DrawTransitionIcon(dc, p[kOrg].x, p[kOrg].y, m.m_SectorAngles[0] - kPi, m.m_TransitionType);
          else DrawTransitionIcon(dc, p[kEnd].x, p[kEnd].y, m.m_SectorAngles[2] - kPi, m.m_TransitionType);
          break;
        case MEASURE_DRAW_TOLERANCE: {
          Circle(dc, m, s.Round(nx - (r - t), ny - (r - t)), s.Round(nx + (r - t), ny + (r - t)),
                 positive ? p[kB] : p[kA], positive ? p[kA] : p[kB]);
          Circle(dc, m, s.Round(nx - (r + t), ny - (r + t)), s.Round(nx + (r + t), ny + (r + t)),
                 positive ? p[kC] : p[kD], positive ? p[kD] : p[kC]);
          // A partial sector needs its two radial sides to close the band; a full ring has none.
          if (m.m_SectorExcursion != static_cast<float>(2.0 * kPi)) {
            Line(dc, p[kA], p[kD]);
            Line(dc, p[kC], p[kB]);
          }
          if (handles) Disc(dc, p[kTol0]), Disc(dc, p[kTol1]);
          break;
        }
        case MEASURE_DRAW_MEASURED:
          // Needs at least four valid points, where the line is content with three.
          if (m.m_PointValidCount > 3) {
            const double mx = m.m_MeasuredX, my = m.m_MeasuredY, mr = m.m_MeasuredRadius;
            // The nominal end points can serve for the measured circle because Arc uses them just
            // for their direction from the centre of the box.
            Circle(dc, m, s.Floor(mx - mr, my - mr), s.Floor(mx + mr, my + mr), positive ? p[kEnd] : p[kOrg],
                   positive ? p[kOrg] : p[kEnd]);
          }
          break;
        default: DrawSamples(dc, m, s, mode); break;
      }
    }
  }

  static MEASURE_HANDLES HitTest(YMeasure& m, int x, int y, const Screen& s) {
    const int type = m.m_Type;
    if (type != MEASURE_POINT && type != MEASURE_LINE && type != MEASURE_CIRCLE) return MEASURE_HANDLE_NONE;
    Cache(m, s);
    const POINT* p = m.m_Screen;
    // A square of 9 x 9 pixels: a handle at x = 100 is hit from 96 to 104.
    auto hit = [&](Slot slot) { return std::abs(x - p[slot].x) <= 4 && std::abs(y - p[slot].y) <= 4; };
    // The order of the tests decides which handle wins when several overlap, as they do at small
    // zooms: centre, origin, end, Tol0, middle, Tol1.
    if (type == MEASURE_CIRCLE && hit(kCenter)) return MEASURE_HANDLE_CENTER;
    // The point probe does not fill these two slots in Cache, so testing them could hit stale
    // points.
    if (type != MEASURE_POINT) {
      if (hit(kOrg)) return MEASURE_HANDLE_ORG;
      if (hit(kEnd)) return MEASURE_HANDLE_END;
    }
    if (hit(kTol0)) return MEASURE_HANDLE_TOL0;
    if (hit(kMid)) return MEASURE_HANDLE_MID;
    if (hit(kTol1)) return MEASURE_HANDLE_TOL1;
    return MEASURE_HANDLE_NONE;
  }

  // dx / dy with a zero denominator giving 0.
  static float Ratio(double num, double den) { return den != 0.0 ? static_cast<float>(num / den) : 0.0f; }

  // Changes the nominal fields of the probe, not the measured ones. A handle that the current type
  // does not have, or MEASURE_HANDLE_NONE, changes nothing.
  static void Drag(YMeasure& m, MEASURE_HANDLES handle, int x, int y, const Screen& s) {
    const double wx = s.WorldX(x), wy = s.WorldY(y);
    switch (m.m_Type) {
      case MEASURE_POINT:
        if (handle == MEASURE_HANDLE_MID) {
          m.m_PointPositionX = static_cast<float>(wx);
          m.m_PointPositionY = static_cast<float>(wy);
        } else if (handle == MEASURE_HANDLE_TOL0 || handle == MEASURE_HANDLE_TOL1) {
          // Tol0 is mirrored through the centre, so (dx, dy) is the vector from the centre to Tol1
          // for either handle.
          const double sign = handle == MEASURE_HANDLE_TOL1 ? 1.0 : -1.0;
          const double dx = sign * (wx - m.m_PointPositionX), dy = sign * (wy - m.m_PointPositionY);
          // The longer component becomes the tolerance axis, which keeps the slope between -1 and
          // 1; a tie goes to vertical. Centre (100, 50) with Tol1 dropped at (104, 40) gives dx 4
          // and dy -10: vertical, tolerance 10, inverted, slope -0.4. PointEnds then puts Tol1
          // back at (104, 40).
          if (std::fabs(dy) >= std::fabs(dx)) {
            m.m_PointToleranceVertically = 1;
            m.m_PointHVTolerance = static_cast<float>(std::fabs(dy));
            m.m_InverseTransition = dy < 0 ? 1 : 0;
            m.m_PointSlope = Ratio(dx, dy);
          } else {
            m.m_PointToleranceVertically = 0;
            m.m_PointHVTolerance = static_cast<float>(std::fabs(dx));
            m.m_InverseTransition = dx < 0 ? 1 : 0;
            m.m_PointSlope = Ratio(dy, dx);
          }
        }
        break;
      case MEASURE_LINE:
        if (handle == MEASURE_HANDLE_MID) {
          m.m_NominalX = static_cast<float>(wx);
          m.m_NominalY = static_cast<float>(wy);
        } else if (handle == MEASURE_HANDLE_TOL0 || handle == MEASURE_HANDLE_TOL1) {
          // Distance from the nominal centre along the tolerance axis, so either handle moves both
          // sides of the band.
          m.m_OutlineTolerance =
              static_cast<float>(m.m_BaseVertically ? std::fabs(wx - m.m_NominalX) : std::fabs(wy - m.m_NominalY));
        } else if (handle == MEASURE_HANDLE_ORG || handle == MEASURE_HANDLE_END) {
          // The centre stays put and the opposite end mirrors the dragged one. Centre (100, 50)
          // and a drop at (130, 65) give a horizontal base of size 60 and slope 0.5, whichever of
          // the two handles was dragged.
          const double dx = wx - m.m_NominalX, dy = wy - m.m_NominalY;
          m.m_BaseVertically = std::fabs(dy) >= std::fabs(dx) ? 1 : 0;
          m.m_BaseSize = static_cast<float>(2.0 * (m.m_BaseVertically ? std::fabs(dy) : std::fabs(dx)));
          m.m_NominalSlope = m.m_BaseVertically ? Ratio(dx, dy) : Ratio(dy, dx);
        }
        break;
      case MEASURE_CIRCLE: {
        const double r = m.m_NominalRadius;
        if (handle == MEASURE_HANDLE_CENTER) {
          m.m_NominalX = static_cast<float>(wx);
          m.m_NominalY = static_cast<float>(wy);
        } else if (handle == MEASURE_HANDLE_TOL0 || handle == MEASURE_HANDLE_TOL1) {
          const double d = std::hypot(wx - m.m_NominalX, wy - m.m_NominalY);
          // Tol0 is the inner handle and Tol1 the outer. With radius 50, dropping Tol0 at distance
          // 38 gives 12; dropping it outside the nominal circle gives 0.
          const double tol = handle == MEASURE_HANDLE_TOL0 ? r - d : d - r;
          // The upper limit keeps the inner radius from going negative, and max(r, 0) keeps the
          // clamp bounds in order for a negative radius.
          m.m_OutlineTolerance = static_cast<float>(std::clamp(tol, 0.0, std::max(r, 0.0)));
        } else if (handle == MEASURE_HANDLE_ORG || handle == MEASURE_HANDLE_MID || handle == MEASURE_HANDLE_END) {
          // The two handles that are not dragged must be current, since the new circle goes
          // through them and the mouse position. They are taken back from whole screen pixels, so
          // their accuracy depends on the zoom.
          Cache(m, s);
          POINT* p = m.m_Screen;
          const Slot slot = handle == MEASURE_HANDLE_ORG ? kOrg : (handle == MEASURE_HANDLE_MID ? kMid : kEnd);
          p[slot] = {x, y};
          float w[6];
          const Slot order[3] = {kOrg, kMid, kEnd};
          for (int i = 0; i < 3; ++i) {
            w[2 * i] = static_cast<float>(s.WorldX(p[order[i]].x));
            w[2 * i + 1] = static_cast<float>(s.WorldY(p[order[i]].y));
          }
          float cx, cy, radius, start = 0, arc = 0;
          MsrArcThroughThreePoints(w[0], w[1], w[2], w[3], w[4], w[5], cx, cy, radius, start, arc);
          // Without a positive radius the circle keeps its former geometry; just the cached point
          // has moved, until the next refill.
          if (radius > 0.0f) {
            m.m_NominalX = cx;
            m.m_NominalY = cy;
            m.m_NominalRadius = radius;
            m.m_SectorExcursion = arc;
            // The axis is the middle of the arc, while the angles below come from the three points
            // themselves. The middle handle thus stays where it was dropped and need not lie on
            // the axis.
            m.m_SectorAxe = start + arc / 2.0f;
            for (int i = 0; i < 3; ++i)
              m.m_SectorAngles[i] = static_cast<float>(std::atan2(w[2 * i + 1] - cy, w[2 * i] - cx));
          }
        }
        break;
      }
      default: break;
    }
  }
};

void YMeasure::Draw(HDC dc, MEASURE_DRAWING_MODE mode, int handles, float zoomX, float zoomY, float panX, float panY) {
  // Returns before the cache is touched.
  if (!dc) return;
  YMeasureDraw::Draw(*this, dc, mode, handles, YMeasureDraw::Map(*this, zoomX, zoomY, panX, panY));
}

MEASURE_HANDLES YMeasure::HitTest(int x, int y, float zoomX, float zoomY, float panX, float panY) {
  // Zoom and pan have to be those of the last Draw, or the handles are sought away from where they
  // are seen.
  return YMeasureDraw::HitTest(*this, x, y, YMeasureDraw::Map(*this, zoomX, zoomY, panX, panY));
}

void YMeasure::Drag(MEASURE_HANDLES handle, int x, int y, float zoomX, float zoomY, float panX, float panY) {
  // `handle` is normally the result of HitTest at the start of the drag. Nothing is redrawn here.
  YMeasureDraw::Drag(*this, handle, x, y, YMeasureDraw::Map(*this, zoomX, zoomY, panX, panY));
}
