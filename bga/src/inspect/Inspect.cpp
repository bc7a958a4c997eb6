// Checking a package: BeginInspect resets the results, InspectImage measures the
// plausible blobs of an image as ball candidates, EndInspect matches them
// with the balls, places the model on them, grades every ball and carries
// out a requested automatic calibration.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "YBGA.h"
#include "YBaseImage.h"
#include "model/Tree.h"

using namespace lumarix::bga;

namespace {

// No finite deviation exceeds this value, so a check can be switched off by its tolerance alone,
// without a branch at each comparison.
constexpr float kUndefined = FLOAT32_UNDEFINED;

// index(x) = x + 0.5 truncated toward zero; false when not a finite int.
bool Index(double x, long long& out) {
  // For example 2.6 gives 3 and 2.4 gives 2. Truncation goes toward zero, so -1.2 gives 0 and -1.5
  // gives -1.
  const double v = std::trunc(x + 0.5);
  // Written as a negated range so that NaN, as from 0 / 0 with an empty rectangle, is rejected
  // too. The bound keeps the cast to long long defined.
  if (!(v > -1e15 && v < 1e15)) return false;
  out = static_cast<long long>(v);
  return true;
}

// A numeric feature of an object whatever its element type.
bool Feature(YCodedImage& c, OBJECT_FEATURES id, YListItem* object, double& out) {
  // The feature is asked for as float first and as int if that call returns nonzero. If both fail,
  // out keeps its value and the caller must skip the object.
  float f = 0;
  if (c.GetObjectFeature(id, object, f) == 0) return out = f, true;
  int i = 0;
  if (c.GetObjectFeature(id, object, i) == 0) return out = i, true;
  return false;
}

// Pixels per world unit of the tree's calibration.
float Scale(YShape* s) {
  // Without a world shape a world unit counts as one pixel, which agrees with SensorToWorld
  // returning the point unchanged.
  YWorldShape* w = s->GetWorldShape();
  return w ? w->YWorld::GetScale() : 1.0f;
}

YPoint SensorToWorld(YShape* s, YPoint p) {
  YWorldShape* w = s->GetWorldShape();
  return w ? w->SensorToWorld(p) : p;
}

// The table is in the order of the measure constants, and the index is not checked: it must be 0
// to 4.
unsigned QualityBit(int measure) {
  static const unsigned bits[5] = {BGA_OFFSET_QUALITY, BGA_PITCH_QUALITY, BGA_DIAMETER_QUALITY, BGA_CIRCULARITY_QUALITY,
                                   BGA_DOUGHNUTNESS_QUALITY};
  return bits[measure];
}

}  // namespace

// --- begin -------------------------------------------------------------------------

void YBGA::BeginInspect() {
  // Must come before the first InspectImage of a package, or old candidates and results would mix
  // with the new ones. Batch statistics and diameter factors are left alone and carry over between
  // inspections.
  YOk();
  m_un32Diagnostics = 0, m_un32NumExtraBalls = 0, m_un32NumClutter = 0;
  m_bFitFailed = false;
  // The package goes back to the origin because EndInspect averages the nominal ball positions and
  // needs that mean relative to an unmoved package. The placement of the last inspection would
  // otherwise be counted twice.
  m_Rectangle.YFrame::Set(YPoint(0, 0), 0, 1);
  InvalidateWorld();
  ForEachComponent(this, [](YBGAComponent* c) {
    c->m_un32Diagnostics = 0;
    c->m_un32NumBallsFound = 0;
    // Puts the component back on its stored centre.
    c->SetCenter(c->m_Center);
  });
  ForEachBallOf(this, [](YBGABall* b) {
    // A ball counts as missing until Match gives it a candidate. Assigning the whole word also
    // drops the failures of the previous inspection.
    b->m_un32Diagnostics = BGA_MISSING_DIAGNOSTIC;
    b->SetFound(0, 0);
    b->SetPassed(0, 0);
  });
  // Candidates are emptied here and not in InspectImage, which lets several images feed one
  // inspection.
  m_Landmarks.EmptyLandmarks();
}

// --- one image ---------------------------------------------------------------------

void YBGA::InspectImage(YROI<unsigned char>* image, YROI<unsigned char>* roi) {
  YOk();
  if (!roi) roi = image;
  if (!image) {
    YSetError(1400);
    YTraceError("YBGA::InspectImage");
    return;
  }
  // The blob list is rebuilt: candidates of an earlier image keep their
  // values but no longer name a blob.
  YLandmarksVector& marks = m_Landmarks.GetLandmarks();
  for (unsigned i = 0; i < marks.GetNumElements(); ++i) marks.GetDataPtr()[i].item = nullptr;

  // Blob and measurement coordinates are those of the top image.
  auto* top = static_cast<YROI<unsigned char>*>(image->GetTopParent());
  // An image without a parent is its own top image.
  if (!top) top = image;
  m_n32SensorWidth = top->GetWidth(), m_n32SensorHeight = top->GetHeight();

  m_CodedImage.SetThreshold(m_un32BlobThreshold);
  // The class numbers swap with the polarity, so the balls are class 1 whether they are bright or
  // dark.
  m_CodedImage.SetWhiteClass(m_bWhiteOnBlack ? 1 : 0);
  m_CodedImage.SetBlackClass(m_bWhiteOnBlack ? 0 : 1);
  m_CodedImage.BuildObjects(roi);
  // An image without blobs is no error: it adds no candidates, and those of earlier images stay.
  if (m_CodedImage.GetNumObjects() == 0) return;
  // A blob cut by the edge of the region would give a false centre and size, so it is dropped
  // before measuring. The position is given in top-image coordinates.
  m_CodedImage.SelectObjectsUsingPosition(roi->GetTotalOrgX(), roi->GetTotalOrgY(), roi->GetWidth(), roi->GetHeight(),
                                          OBJ_REMOVE_BORDER);
  if (m_CodedImage.GetNumSelectedObjects() == 0) return;

  // p is the nominal ball diameter in pixels: 20 pixels per unit and a ball of 0.75 give 15.
  const float s = Scale(this), D = m_f32BallDiameter, p = s * D;
  // The factor is pi / 2, twice the pi / 4 of a disc: p = 15 gives 225 * 1.5707964 = 353.4, cut to
  // 353 pixels.
  const double maxArea = m_un32MaxBlobArea != 0xFFFFFFFFu ? m_un32MaxBlobArea : std::trunc(double{p * p * 1.5707964f});
  // The factor is pi / 40, a tenth of the disc: p = 15 gives 17.67, cut to 17 pixels.
  const double minArea = m_un32MinBlobArea != 0xFFFFFFFFu ? m_un32MinBlobArea : std::trunc(double{p * p * 0.07853982f});
  m_CodedImage.AnalyseObjects(OBJ_AREA);
  {
    // Remove the blobs outside [minimum, maximum]; the bounds stay in.
    const int n = m_CodedImage.GetNumSelectedObjects();
    YListItem* it = m_CodedImage.GetFirstObjPtr();
    for (int i = 0; i < n && it; ++i) {
      // The successor is fetched first, because unselecting the blob may take it out of the list
      // being walked.
      YListItem* next = m_CodedImage.GetNextObjPtr(it);
      double area = 0;
      // A blob whose area can't be read is dropped like one of the wrong size.
      if (!Feature(m_CodedImage, OBJ_AREA, it, area) || area < minArea || area > maxArea)
        m_CodedImage.UnselectObject(it);
      it = next;
    }
  }
  // Counted again because the area filter has shrunk the selection; this count bounds the
  // measuring loop.
  const int selected = m_CodedImage.GetNumSelectedObjects();
  if (selected == 0) return;
  m_CodedImage.AnalyseObjects(OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y);

  // The field covers the window whatever the ball size (never below 48 x 48).
  const double side = std::ceil(double{p} * m_f32OuterRoiDiameter);
  // With p = 15 and a factor of 2 the side is 30, so 48 is used; p = 40 gives 80. NaN fails the
  // comparison and also ends at 48.
  const int field = side > 48 && side < 4096 ? static_cast<int>(side) : 48;
  YBGABall::SetupRadialField(field, field, m_bWhiteOnBlack);
  // A static setup that serves the scratch ball below for all blobs. It stays in place until
  // DetachRoi, so don't add a return between the two.
  YBGABall::SetupROI(top, p * m_f32OuterRoiDiameter, p * m_f32InnerRoiDiameter);

  // The value stays -1 when doughnutness is neither graded nor collected. Grading passes the
  // tolerance, and statistics alone pass 0.
  float q = -1;
  if (m_un32EnabledQualityDiagnostics & BGA_DOUGHNUTNESS_QUALITY) q = m_f32BallDoughnutnessTolerance;
  else if (m_un32EnabledQualityStatistics & BGA_DOUGHNUTNESS_QUALITY) q = 0;

  // One scratch ball serves all blobs; the balls of the tree stay untouched until Match.
  YBGABall work(0, 0, 1);
  YListItem* it = m_CodedImage.GetFirstObjPtr();
  for (int i = 0; i < selected && it; ++i, it = m_CodedImage.GetNextObjPtr(it)) {
    double cx, cy;
    if (!Feature(m_CodedImage, OBJ_GRAVITY_CENTER_X, it, cx) || !Feature(m_CodedImage, OBJ_GRAVITY_CENTER_Y, it, cy))
      continue;
    // Object features are relative to the region the blobs were built
    // from; the measurement works in the top image.
    const YPoint c(static_cast<float>(cx + m_CodedImage.GetOrgX()), static_cast<float>(cy + m_CodedImage.GetOrgY()));
    // Centre, diameter and circularity are set again for each blob, so one measurement never
    // starts from the result of another.
    work.m_MeasuredCircle.SetCenter(c);
    work.m_MeasuredCircle.SetDiameter(D);
    work.m_f32MeasuredCircularity = 1;
    // The scale is what this calibration is looking for, so nothing is measured with it. The blob
    // centre in pixels is stored as sensor and as world point, with the nominal diameter and
    // circularity 1.
    if (m_bAutoCalibrateWorld) {
      m_Landmarks.AddLandmark(c, c, D, 1, work.m_f32MeasuredDoughnutness, it);
      continue;
    }
    // A blob that can't be measured leaves no candidate and is counted neither as clutter nor as
    // an extra ball.
    if (work.RadialInertia(q, m_bFineBallMeasure, m_bFineCircularity) != BGA_BALL_MEASURED) continue;
    const YPoint m = work.m_MeasuredCircle.GetCenter();
    // The diameter is stored in pixels here; Match divides it by the scale.
    m_Landmarks.AddLandmark(m, SensorToWorld(this, m), work.GetMeasuredDiameter(), work.m_f32MeasuredCircularity,
                            work.m_f32MeasuredDoughnutness, it);
  }
  YBGABall::DetachRoi();
  YOk();
}

// --- end ---------------------------------------------------------------------------

void YBGA::Match() {
  const float s = Scale(this), D = m_f32BallDiameter;
  // The coarse placement has just changed the frame, and WorldToLocal below depends on it.
  ValidateWorld();
  const unsigned numComponents = GetNumDaughters();
  const bool regular = GetRegularPlacement() != 0;
  const unsigned cols = regular ? GetNumCols() : 0, rows = regular ? GetNumRows() : 0;
  const float W = m_Rectangle.GetSizeX(), H = m_Rectangle.GetSizeY();
  YLandmarksVector& marks = m_Landmarks.GetLandmarks();
  // Candidates are served in the order they were added. The first one to reach a ball takes it,
  // and a second one on the same ball must find another array or ends as extra ball or clutter.
  for (unsigned i = 0; i < marks.GetNumElements(); ++i) {
    YLandmark& l = marks.GetDataPtr()[i];
    const YPoint q = WorldToLocal(l.world);
    YBGAComponent* comp = nullptr;
    if (numComponents == 1) {
      // With one component no position test is needed. The loop runs over the index range and
      // skips empty slots, as the component need not be in slot 0.
      for (unsigned k = 0; k < GetMaxIndex() && !comp; ++k) comp = Daughter<YBGAComponent>(this, k);
    } else if (regular) {
      long long c = 0, r = 0;
      // W spans the first to the last column centre, so local x runs from -W/2 to W/2. With W =
      // 30, 4 columns and x = 6, (0.2 + 0.5) * 3 = 2.1 gives column 2. A single column skips the
      // division, since its W may be 0.
      const bool okC = cols == 1 || Index((double{q.x} / W + 0.5) * (cols - 1), c);
      const bool okR = rows == 1 || Index((double{q.y} / H + 0.5) * (rows - 1), r);
      // A candidate outside the component grid matches no ball.
      if (okC && okR && c >= 0 && r >= 0 && c < cols && r < rows)
        comp = Daughter<YBGAComponent>(this, static_cast<unsigned>(c * rows + r));
    } else {
      // Freely placed components have no grid to compute from, so the nearest centre wins; on a
      // tie the earlier component stays.
      float best = std::numeric_limits<float>::infinity();
      ForEachComponent(this, [&](YBGAComponent* c) {
        const float d = (c->GetRectangle().GetCenter() - q).Square();
        if (d < best) best = d, comp = c;
      });
    }
    bool matched = false;
    if (comp) {
      // Arrays are tried in index order, so where two overlap the first one with a free ball gets
      // the candidate.
      for (unsigned k = 0; k < comp->GetMaxIndex() && !matched; ++k) {
        YBGAArray* a = Daughter<YBGAArray>(comp, k);
        if (!a) continue;
        const YPoint pa = a->WorldToLocal(l.world);
        const unsigned Ca = a->GetNumCols(), Ra = a->GetNumRows();
        if (Ca == 0 || Ra == 0) continue;
        long long c, r;
        // Same mapping as for components, in the array's own frame. With a width of 9, 10 columns
        // and x = 1.4, (0.1556 + 0.5) * 9 = 5.9 gives column 6, whose nominal x is 1.5.
        if (!Index((double{pa.x} / a->GetRectangle().GetSizeX() + 0.5) * (Ca - 1), c) ||
            !Index((double{pa.y} / a->GetRectangle().GetSizeY() + 0.5) * (Ra - 1), r))
          continue;
        if (c < 0 || r < 0 || c >= Ca || r >= Ra) continue;
        YBGABall* b = Daughter<YBGABall>(a, static_cast<unsigned>(c * Ra + r));
        // An empty position or a ball already taken doesn't end the search; the next array may
        // still match.
        if (!b || b->GetFound()) continue;
        b->SetFound(1, 0);
        b->SetDiagnostic(BGA_MISSING_DIAGNOSTIC, 0);
        b->SetPassed(1, 0);
        b->m_MeasuredCircle.SetCenter(l.world);
        // From pixels to world units, then corrected by the ball's own factor: 15.4 pixels at 20
        // per unit and a factor of 1 give 0.77.
        b->m_MeasuredCircle.SetDiameter(b->m_f32DiameterCorrection * l.words.measure.value[0] / s);
        b->m_f32MeasuredCircularity = l.words.measure.value[1];
        b->m_f32MeasuredDoughnutness = l.words.measure.value[2];
        l.placed = 0;
        ++comp->m_un32NumBallsFound;
        matched = true;
      }
    }
    if (matched) continue;
    // A reference, so the conversion to world units is also stored in the candidate.
    float& d = l.words.measure.value[0];
    d /= s;
    // An unmatched candidate is an extra ball if it looks like a ball, whatever the quality masks
    // say. With a nominal 0.75 and a tolerance of 0.15, a round blob of 0.80 is an extra ball and
    // one of 0.40 is clutter.
    if (std::fabs(d - D) <= m_f32BallDiameterTolerance &&
        1 - l.words.measure.value[1] <= m_f32BallCircularityTolerance) {
      l.placed = BGA_EXTRA_DIAGNOSTIC;
      ++m_un32NumExtraBalls;
    } else {
      l.placed = BGA_CLUTTER_DIAGNOSTIC;
      ++m_un32NumClutter;
    }
  }
}

void YBGA::FinePlacement() {
  const YRectangle coarse = m_Rectangle;
  // The fit pairs measured centres with nominal ones. The nominal ones must come from an unmoved
  // package, or the result would be relative to the coarse placement.
  m_Rectangle.YFrame::Set(YPoint(0, 0), 0, 1);
  InvalidateWorld();
  YFrame::ResetFit();
  ForEachBallOf(this, [](YBGABall* b) {
    if (!b->GetFound()) return;
    // Brings the ball's transform up to date after the reset above, before its nominal centre is
    // read.
    b->ValidateWorld();
    YFrame::AccumulateFit(b->m_MeasuredCircle.GetCenter(), b->LocalToWorld(YPoint(0, 0)));
  });
  // Clears the error state so that the test for 1050 below answers for the fit alone.
  YOk();
  m_Rectangle.Fit(YFrame::FIT_ANGLE);
  if (YGetError() == 1050) {
    // The found balls fix no placement: the coarse one stands, and offsets
    // and pitches measured against it would mean nothing.
    m_Rectangle = coarse;
    m_bFitFailed = true;
  }
  InvalidateWorld();
}

// One pass over the found balls serves three purposes: failing balls, collecting the component's
// statistics and adding to the ball's batch statistics. Missing balls take no part, so they don't
// distort the averages.
void YBGA::RunCheck(int measure) {
  const unsigned bit = QualityBit(measure);
  const bool diag = (m_un32EnabledQualityDiagnostics & bit) != 0;
  const bool stat = (m_un32EnabledQualityStatistics & bit) != 0;
  const bool batch = (m_un32EnabledQualityStatistics & BGA_BATCH_STATISTICS) != 0;
  // Batch statistics alone are reason enough to go on, since they need the values too.
  if (!diag && !stat && !batch) return;
  if (m_bFitFailed && (measure == BGA_OFFSET || measure == BGA_PITCH)) return;
  // With the diagnostic disabled the tolerance becomes undefined, so the comparisons below need no
  // extra test.
  auto inForce = [diag](float t) { return diag && t != kUndefined ? t : kUndefined; };
  const float D = m_f32BallDiameter;
  const float tolDiameter = inForce(m_f32BallDiameterTolerance), tolCirc = inForce(m_f32BallCircularityTolerance);
  const float tolOffX = inForce(m_f32BallOffsetXTolerance), tolOffY = inForce(m_f32BallOffsetYTolerance);
  const float tolPitchX = inForce(m_f32BallPitchXTolerance), tolPitchY = inForce(m_f32BallPitchYTolerance);
  // The last entry is 0 because doughnutness has no diagnostic; its case below never sets fails.
  static const BGA_DIAGNOSTICS kBits[5] = {BGA_OFFSET_DIAGNOSTIC, BGA_PITCH_DIAGNOSTIC, BGA_DIAMETER_DIAGNOSTIC,
                                           BGA_CIRCULARITY_DIAGNOSTIC, static_cast<BGA_DIAGNOSTICS>(0)};

  ForEachComponent(this, [&](YBGAComponent* comp) {
    YBGAStatistic& group = comp->m_Statistics[measure];
    // Statistics cover one component and one inspection, so they restart here; n runs on through
    // all arrays of the component.
    group.Reset();
    unsigned n = 0;
    ForEachArray(comp, [&](YBGAArray* a) {
      const unsigned Ca = a->GetNumCols(), Ra = a->GetNumRows();
      const float Wa = a->GetRectangle().GetSizeX(), Ha = a->GetRectangle().GetSizeY();
      const float inf = std::numeric_limits<float>::infinity();
      // A single column has no pitch. With infinity as the nominal and the measured value, their
      // difference is NaN, which exceeds no tolerance, so the ball can't fail on that axis.
      const float nomX = Ca > 1 ? Wa / static_cast<float>(Ca - 1) : inf;
      const float nomY = Ra > 1 ? Ha / static_cast<float>(Ra - 1) : inf;
      const bool staggered = a->GetStaggered() != 0;
      const float nomDiag = std::sqrt(nomX * nomX + nomY * nomY);
      // Switching off either axis switches off the diagonal check as a whole.
      const float tolDiag = tolPitchX != kUndefined && tolPitchY != kUndefined
                                ? std::sqrt(tolPitchX * tolPitchX + tolPitchY * tolPitchY)
                                : kUndefined;
      // Indices are signed, so the left neighbour of column 0 arrives as -1 and is rejected
      // instead of wrapping round.
      auto found = [&](long long c, long long r) -> YBGABall* {
        if (c < 0 || r < 0 || c >= Ca || r >= Ra) return nullptr;
        YBGABall* b = Daughter<YBGABall>(a, static_cast<unsigned>(c * Ra + r));
        return b && b->GetFound() ? b : nullptr;
      };
      for (unsigned i = 0; i < a->GetMaxIndex(); ++i) {
        YBGABall* b = Daughter<YBGABall>(a, i);
        if (!b || !b->GetFound()) continue;
        float value = 0;
        bool fails = false;
        const YPoint m = b->m_MeasuredCircle.GetCenter();
        switch (measure) {
          case BGA_DIAMETER:
            value = b->GetMeasuredDiameter();
            fails = std::fabs(value - D) > tolDiameter;
            break;
          case BGA_CIRCULARITY:
            value = b->m_f32MeasuredCircularity;
            // A perfect circle measures 1, so only the shortfall is graded.
            fails = 1 - value > tolCirc;
            break;
          case BGA_DOUGHNUTNESS: value = b->m_f32MeasuredDoughnutness; break;
          case BGA_OFFSET: {
            b->ValidateWorld();
            // In the ball's own frame its nominal centre is the origin, so the transformed point
            // is the offset itself. This relies on the package having been finely placed.
            const YPoint o = b->WorldToLocal(m);
            b->m_f32MeasuredOffsetX = o.x, b->m_f32MeasuredOffsetY = o.y;
            value = std::sqrt(o.x * o.x + o.y * o.y);
            fails = std::fabs(o.x) > tolOffX || std::fabs(o.y) > tolOffY;
            break;
          }
          case BGA_PITCH: {
            // The inverse of c * Ra + r: index 9 with 4 rows is column 2, row 1.
            const long long c = i / Ra, r = i % Ra;
            float px = inf, py = inf;
            if (!staggered) {
              for (int dc : {-1, 1})
                if (YBGABall* nb = found(c + dc, r)) px = std::min(px, std::fabs(m.x - nb->m_MeasuredCircle.x));
              for (int dr : {-1, 1})
                if (YBGABall* nb = found(c, r + dr)) py = std::min(py, std::fabs(m.y - nb->m_MeasuredCircle.y));
              // Without a found neighbour on an axis the nominal pitch stands in, so missing
              // neighbours don't fail a good ball.
              if (px == inf) px = nomX;
              if (py == inf) py = nomY;
              fails = std::fabs(nomX - px) > tolPitchX || std::fabs(nomY - py) > tolPitchY;
            } else {
              // Staggered: the nearest found diagonal neighbour, its
              // distance graded against the diagonal pitch.
              float best = inf;
              for (int dc : {-1, 1})
                for (int dr : {-1, 1})
                  if (YBGABall* nb = found(c + dc, r + dr)) {
                    const YPoint d = m - nb->m_MeasuredCircle.GetCenter();
                    const float dist = d.Modulus();
                    // Both components come from the same neighbour, the nearest one, and are not
                    // minimised separately.
                    if (dist < best) best = dist, px = std::fabs(d.x), py = std::fabs(d.y);
                  }
              if (best == inf) best = nomDiag, px = nomX, py = nomY;
              fails = std::fabs(nomDiag - best) > tolDiag;
            }
            b->m_f32MeasuredPitchX = px, b->m_f32MeasuredPitchY = py;
            // One figure per ball goes into the statistics: the smaller of the two pitches.
            value = std::min(px, py);
            break;
          }
          default: break;
        }
        // Passed is only ever cleared here, after Match has set it, so a ball that fails one check
        // stays failed through the later ones.
        if (diag && fails) {
          b->SetPassed(0, 0);
          b->SetDiagnostic(kBits[measure], 1);
        }
        // Fold gets the running number of the sample, starting at 1.
        if (stat) group.Fold(value, ++n);
        // The sample count was raised once in EndInspect before the checks, so the five measures
        // of one inspection share the same number.
        if (batch) b->m_Statistics[measure].Fold(value, std::max(1u, b->m_un32NumBatchSamples));
      }
    });
  });
}

void YBGA::CalibrateBalls() {
  const float a = GetAverageDiameter(), D = m_f32BallDiameter;
  ForEachBallOf(this, [&](YBGABall* b) {
    // A ball with batch samples is corrected by its own mean, otherwise by the package average.
    // With D = 0.75 and r = 0.72 the factor grows by 1.042. It is multiplied, not replaced,
    // because the measured diameters already contain the old factor.
    const float r = b->m_un32NumBatchSamples ? b->m_Statistics[BGA_DIAMETER].mean : a;
    // No reference diameter (never measured): the factor stays.
    if (!(r > 0) || !std::isfinite(D / r)) return;
    b->m_f32DiameterCorrection *= D / r;
  });
}

void YBGA::EndInspect() {
  // Places the package by comparing means, matches, refines the placement and grades, then
  // collects the diagnostics and decides whether a calibration is kept. Without candidates it goes
  // straight to the diagnostics, where the balls are still marked missing.
  YOk();
  YWorldShape* world = GetWorldShape();
  const bool calibrateWorld = m_bAutoCalibrateWorld != 0, calibrateBalls = m_bAutoCalibrateBalls != 0;
  // What the calibrations change, kept to be put back when the verdict fails.
  YWorld savedWorld;
  // Only the YWorld part of the world shape is copied, and only that part is written back.
  if (world) savedWorld = *static_cast<YWorld*>(world);
  std::vector<float> savedFactors;
  // Stored in traversal order; the restore below walks the tree in the same order, so the tree
  // must not change in between.
  ForEachBallOf(this, [&](YBGABall* b) { savedFactors.push_back(b->m_f32DiameterCorrection); });
  Y_ERRORS fitError = 0;

  YLandmarksVector& marks = m_Landmarks.GetLandmarks();
  if (marks.GetNumElements() > 0) {
    // Nominal pattern: mean position and spread of the balls.
    double ax = 0, ay = 0, sxx = 0, syy = 0;
    const unsigned nb = GetNumBalls();
    std::vector<YPoint> nominal;
    nominal.reserve(nb);
    ForEachBallOf(this, [&](YBGABall* b) { nominal.push_back(b->LocalToWorld(YPoint(0, 0))); });
    for (const YPoint& p : nominal) ax += p.x, ay += p.y;
    if (nb) ax /= nb, ay /= nb;
    for (const YPoint& p : nominal) sxx += (p.x - ax) * (p.x - ax), syy += (p.y - ay) * (p.y - ay);
    // Mean squared distance of the balls from their centre. The sum over both axes doesn't depend
    // on rotation, so it can be compared with the candidates' spread even when the package lies at
    // an angle.
    const double m = nb ? (sxx + syy) / nb : 0;
    float xx, xy, yy;
    YPoint P = m_Landmarks.WorldPointsMoments(xx, xy, yy);
    const double w = double{xx} + yy;

    if (calibrateWorld && world) {
      // World units per pixel, since the candidates' world points are still pixels in this mode.
      // Spreads of 4 and 1600 stand for distances of 2 units and 40 pixels, so k = 0.05. No
      // candidates or coinciding ones give 0 and leave the calibration alone.
      const double k = w > 0 ? std::sqrt(m / w) : 0;
      if (k > 0 && std::isfinite(k)) {
        const float W = static_cast<float>(m_n32SensorWidth), H = static_cast<float>(m_n32SensorHeight);
        world->SetSensor(m_n32SensorWidth, m_n32SensorHeight, W * static_cast<float>(k), H * static_cast<float>(k),
                         kUndefined, kUndefined, 0, 0, 0, 0, 0, 0, kUndefined, kUndefined, 0);
        InvalidateWorld();
        for (unsigned i = 0; i < marks.GetNumElements(); ++i) {
          YLandmark& l = marks.GetDataPtr()[i];
          l.sensor = world->SensorToWorld(l.sensor);
        }
        P = m_Landmarks.SensorPointsMoments(xx, xy, yy);
      }
    }
    // Lays the mean of the pattern on the mean of the candidates: means of (12, 8) and (0.5, 0)
    // put the centre at (11.5, 8). This finds the position only; the angle is left to
    // FinePlacement.
    m_Rectangle.SetCenter(YPoint(P.x - static_cast<float>(ax), P.y - static_cast<float>(ay)));
    InvalidateWorld();
    Match();

    if (GetNumMissingBalls() < m_un32MaxMissingBalls) {
      FinePlacement();
      // Held back until the end, because the YOk before the verdicts would wipe an error set now.
      if (m_bFitFailed) fitError = 1050;
      if (m_un32EnabledQualityStatistics & BGA_BATCH_STATISTICS)
        ForEachBallOf(this, [](YBGABall* b) { ++b->m_un32NumBatchSamples; });
      // Diameter comes first because CalibrateBalls reads its statistics.
      RunCheck(BGA_DIAMETER);
      if (calibrateBalls) CalibrateBalls();
      RunCheck(BGA_PITCH);
      RunCheck(BGA_OFFSET);
      RunCheck(BGA_CIRCULARITY);
      RunCheck(BGA_DOUGHNUTNESS);
    }
  }

  // Diagnostics.
  if (GetNumMissingBalls() > 0) m_un32Diagnostics |= BGA_MISSING_DIAGNOSTIC;
  if (m_un32NumExtraBalls > 0) m_un32Diagnostics |= BGA_EXTRA_DIAGNOSTIC;
  if (m_un32NumClutter > 0) m_un32Diagnostics |= BGA_CLUTTER_DIAGNOSTIC;
  ForEachComponent(this, [this](YBGAComponent* c) {
    std::uint32_t word = 0;
    ForEachArray(
        c, [&word](YBGAArray* a) { ForEachBallOfArray(a, [&word](YBGABall* b) { word |= b->m_un32Diagnostics; }); });
    // A component collects the bits of its balls. Extra balls and clutter belong to no ball, so
    // they show in the package word only.
    c->m_un32Diagnostics = word;
    m_un32Diagnostics |= word;
  });

  // Verdicts: a calibration that fails its verdict is not kept.
  m_bAutoCalibrateWorld = 0, m_bAutoCalibrateBalls = 0;
  YOk();
  if (calibrateWorld) {
    const bool ok = m_un32Diagnostics == (BGA_CLUTTER_DIAGNOSTIC | BGA_MISSING_DIAGNOSTIC) &&
                    GetNumMissingBalls() == m_un32NumClutter;
    if (!ok) {
      if (world) {
        // The assignment bypasses the shape's own setters, so Update and InvalidateWorld must
        // follow to refresh what depends on the calibration.
        static_cast<YWorld&>(*world) = savedWorld;
        world->Update();
        InvalidateWorld();
      }
      YSetError(13008);
      YTraceError("YBGA::EndInspect");
      return;
    }
  } else if (calibrateBalls && m_un32Diagnostics != 0) {
    // Any diagnostic, even clutter alone, puts the old factors back, since the diameters of a
    // doubtful package are no reference.
    std::size_t i = 0;
    ForEachBallOf(this, [&](YBGABall* b) {
      if (i < savedFactors.size()) b->m_f32DiameterCorrection = savedFactors[i++];
    });
    YSetError(13009);
    YTraceError("YBGA::EndInspect");
    return;
  }
  // A failed fit is reported only if no calibration verdict has returned with its own error.
  if (fitError) YSetError(fitError);
}

void YBGA::Inspect(YROI<unsigned char>* image, YROI<unsigned char>* roi) {
  BeginInspect();
  InspectImage(image, roi);
  EndInspect();
}

void YBGA::ResetBallsCalibration() {
  ForEachBallOf(this, [](YBGABall* b) { b->m_f32DiameterCorrection = 1.0f; });
}
