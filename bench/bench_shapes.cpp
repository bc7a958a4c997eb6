// Speed of the calibration library against OpenCV on one thread: unwarping
// through a precomputed map (cv::remap with maps made by cv::convertMaps from
// the same sensor points) and the fit of a 20 x 20 dot grid
// (cv::findHomography on the same points).
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>
#include <vector>

#include "YShape.h"
#include "YUnits.h"
#include "bench_common.h"

// Times unwarping, grid calibration, line and circle gauges and a rectangle mask against OpenCV
// constructions of the same task. Each section makes an input whose geometry is known, prepares
// the peer's maps, points or sample segments outside the timed part, and then adds a row. The
// timed lambdas leave their results in locals captured by reference, and the row's check reads
// them there, so these locals must stay in scope through suite.Run(). Where the two sides use
// different methods, the check measures each against the known geometry or allows a stated gap.
int main(int argc, char** argv) {
  using bench::Wrap;
  bench::Suite suite(argc, argv);
  // Angles handed to the library below are in degrees; the calls to std::sin and std::cos convert
  // to radians by hand.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  constexpr float kDefault = std::numeric_limits<float>::max();
  constexpr int kW = 2048, kH = 2048;

  // Slightly scaled, turned and distorted: every destination pixel samples
  // a different fraction of the source.
  YWorld world;
  world.SetSensor(kW, kH, kW * 0.97f, 0, kDefault, kDefault, 3, 0, 0, 0, 1e-8f, 0, kDefault, kDefault, INS_INVERSE);
  YImageBW8 src(kW, kH), dst(kW, kH), dstPeer(kW, kH);
  // Both targets start from different noise, so a pixel that neither side writes would show up as
  // a difference instead of passing.
  bench::FillNoise(src, 1);
  bench::FillNoise(dst, 2);
  bench::FillNoise(dstPeer, 3);
  YImageSubPixel64 nearestMap, bilinearMap;
  // Each map is built for one interpolation mode, and the last argument must match the one later
  // given to Unwarp.
  world.SetupUnwarp(&nearestMap, &src, 0);
  world.SetupUnwarp(&bilinearMap, &src, 1);

  // The sensor points the maps hold, as OpenCV float maps. Halves round up
  // here (floor(v + 0.5)) and to even in OpenCV: the next float up gives it
  // the same pixel.
  cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F);
  const float S = world.GetXResolution(), ox = world.GetOpticalCenterX(), oy = world.GetOpticalCenterY();
  // For 10.5, floor(v + 0.5) gives 11 but rounding to even gives 10; the next float above 10.5
  // rounds to 11 on both sides. A value such as 11.5 gives 12 either way.
  auto up = [](float v) { return v - std::floor(v) == 0.5f ? std::nextafter(v, 1e30f) : v; };
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) {
      // Destination pixel (i, j) becomes a world point by taking off the optical centre and
      // dividing by the resolution; the sensor model then tells which source position it samples.
      const YPoint s = world.WorldToSensor(YPoint((i - ox) / S, (j - oy) / S));
      mx.at<float>(j, i) = up(s.x), my.at<float>(j, i) = up(s.y);
    }
  cv::Mat nearest1, nearest2, bilinear1, bilinear2;
  // With the last flag true the maps keep whole pixels only; with false the second map also
  // carries the fractions for bilinear weights.
  cv::convertMaps(mx, my, nearest1, nearest2, CV_16SC2, true);
  cv::convertMaps(mx, my, bilinear1, bilinear2, CV_16SC2, false);
  cv::Mat Src = Wrap(src), Dp = Wrap(dstPeer);
  const std::string image = bench::Size("BW8", src);

  suite.Row("UnwarpMappedNearest", image)
      .Ours([&] { world.Unwarp(&nearestMap, &src, &dst, 0); })
      .Peer("cv::remap INTER_NEAREST (convertMaps)",
            [&] { cv::remap(Src, Dp, nearest1, nearest2, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0); })
      .Bytes(bench::Bytes(dst))
      .Identical(dst, Dp);
  // Fractions of 1/256 here, 1/32 in OpenCV; compared where all four pixels
  // lie inside (elsewhere OpenCV mixes in its constant border).
  suite.Row("UnwarpMappedBilinear", image)
      .Ours([&] { world.Unwarp(&bilinearMap, &src, &dst, 1); })
      .Peer("cv::remap INTER_LINEAR (convertMaps)",
            [&] { cv::remap(Src, Dp, bilinear1, bilinear2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0); })
      .Bytes(bench::Bytes(dst))
      .Check([&] {
        // Entries whose low 32 bits are negative as a signed number are left out of the
        // comparison. A coordinate rounded to 1/32 is off by up to 1/64 pixel, worth at most 255 /
        // 64, about 4 grey levels per axis, which is the scale of the limit of 8.
        int worst = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (static_cast<std::int32_t>(bilinearMap.GetImagePtr(x, y)->u64) >= 0)
              worst = std::max(worst, std::abs(int{dst.GetPixel(x, y)} - int{Dp.at<unsigned char>(y, x)}));
        return bench::Verdict::Within(8, worst, "inside the source (1/256 against 1/32 fractions)");
      });

  // A 20 x 20 dot grid seen through a tilted, turned camera.
  YWorld model, grid;
  // The model only produces the sensor points; grid has to recover an equivalent mapping from
  // them.
  model.SetSensor(640, 480, 64, 0, kDefault, kDefault, 7, 6, -4, 0.002f, 0, 0, kDefault, kDefault, 0);
  grid.SetOpticalCenter(319.5f, 239.5f);
  std::vector<cv::Point2f> worldPoints, sensorPoints;
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      // Dots lie 2 units apart, from -20 to 18 on both axes.
      const YPoint w(2.0f * (i - 10), 2.0f * (j - 10));
      const YPoint s = model.WorldToSensor(w);
      grid.AddLandmark(s, w);
      // Points are kept world first, sensor second, so the homography maps in the same direction
      // as WorldToSensor and both can be checked alike.
      worldPoints.emplace_back(w.x, w.y);
      sensorPoints.emplace_back(s.x, s.y);
    }
  cv::Mat homography;
  suite.Row("CalibrateDotGrid", "20x20 tilted")
      .Ours([&] { grid.Calibrate(INS_SCALED | INS_SKEWED | INS_TILTED); })
      .Peer("cv::findHomography (least squares)",
            [&] { homography = cv::findHomography(worldPoints, sensorPoints, 0); })
      .Check([&] {
        // Both models put every dot back where it was seen.
        double ours = 0, peer = 0;
        for (std::size_t k = 0; k < worldPoints.size(); ++k) {
          const YPoint s = grid.WorldToSensor(YPoint(worldPoints[k].x, worldPoints[k].y));
          ours = std::max(ours, double{std::hypot(s.x - sensorPoints[k].x, s.y - sensorPoints[k].y)});
          const cv::Mat p = homography * cv::Mat(cv::Vec3d(worldPoints[k].x, worldPoints[k].y, 1));
          // The homography yields homogeneous coordinates, so the first two are divided by the
          // third to get pixels.
          const double px = p.at<double>(0) / p.at<double>(2), py = p.at<double>(1) / p.at<double>(2);
          peer = std::max(peer, std::hypot(px - sensorPoints[k].x, py - sensorPoints[k].y));
        }
        if (ours > 0.01 || peer > 0.01) return bench::Verdict::Different("a dot off by more than 0.01 px");
        return bench::Verdict::NotComparable("other models; both reproject every dot within 0.01 px");
      });

  // Gauges on a 2048 x 2048 image: a straight edge at 30 degrees and a disc
  // of radius 500 (linear ramps one pixel wide across the edges).
  YImageBW8 edge(kW, kH), disc(kW, kH);
  // (enx, eny) is the unit normal of the edge, about (-0.5, 0.866), which makes d below a signed
  // distance in pixels. Grey is 40 at d = -0.5, 120 on the edge itself and 200 at d = 0.5.
  const double ea = 30 * M_PI / 180, enx = -std::sin(ea), eny = std::cos(ea);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double d = (x - 1024.3) * enx + (y - 1023.6) * eny;
      *edge.GetImagePtr(x, y) = static_cast<unsigned char>(40 + 160 * std::clamp(d + 0.5, 0.0, 1.0));
      // Negative inside the disc, so the ramp is reversed and the disc is the bright part. The
      // fractional centre means a whole-pixel answer would show an error.
      const double r = std::hypot(x - 1024.3, y - 1023.6) - 500;
      *disc.GetImagePtr(x, y) = static_cast<unsigned char>(40 + 160 * std::clamp(0.5 - r, 0.0, 1.0));
    }
  cv::Mat Edge = Wrap(edge), Disc = Wrap(disc);

  // The peer reads each sample segment with cv::LineIterator, takes the
  // central differences and the weighted centre of the strongest run above
  // the threshold, then fits: cv::fitLine (DIST_L2), or the algebraic circle
  // fit solved by cv::solve.
  auto peerEdge = [](const cv::Mat& img, cv::Point a, cv::Point b, cv::Point2f& out) {
    cv::LineIterator it(img, a, b, 8);
    const int n = it.count;
    // A central difference needs a neighbour on both sides. On any failure the function returns
    // false and leaves out untouched.
    if (n < 3) return false;
    std::vector<int> p(n);
    std::vector<cv::Point> at(n);
    for (int i = 0; i < n; ++i, ++it) p[i] = **it, at[i] = it.pos();
    int best = -1;
    double bestSum = 0, bestMoment = 0, bestPeak = 0, sum = 0, moment = 0, peak = 0;
    for (int i = 1; i + 1 < n; ++i) {
      // Only the part of the difference above 5 counts, so a step of 5 or less contributes
      // nothing.
      const int d = std::abs(p[i + 1] - p[i - 1]) - 5;
      if (d > 0) {
        sum += d, moment += d * i, peak = std::max<double>(peak, d);
        if (peak > bestPeak) bestPeak = peak, bestSum = sum, bestMoment = moment, best = i;
      } else {
        // A weak difference ends the run, so the next edge along the segment starts with fresh
        // sums.
        sum = moment = peak = 0;
      }
    }
    // The peak is already reduced by 5, so a raw difference of at least 15 is needed. The test on
    // best also keeps the division below from meeting a zero sum.
    if (best < 0 || bestPeak < 10) return false;
    const double c = bestMoment / bestSum;
    // The centre is an index along the segment: 19.4 lies 0.4 of the way from pixel 19 to pixel
    // 20. Since i stops at n - 2, k + 1 stays inside the vector.
    const int k = static_cast<int>(c);
    const double f = c - k;
    out = cv::Point2f(static_cast<float>(at[k].x + f * (at[k + 1].x - at[k].x)),
                      static_cast<float>(at[k].y + f * (at[k + 1].y - at[k].y)));
    return true;
  };

  YLineMeasure lineGauge;
  // The gauge starts one degree off the true 30. Over half its length that is about 500 x sin(1
  // deg) = 8.7 pixels, well within the tolerance of 20, so the edge crosses every sample.
  lineGauge.Set(YLine(YPoint(1024, 1024), 1000, 31));
  lineGauge.SetTolerance(20, 0);
  lineGauge.SetSamplingStep(10);
  std::vector<std::pair<cv::Point, cv::Point>> lineSegs;
  for (unsigned i = 0; i < lineGauge.GetNumSamples(); ++i) {
    // The position runs from -1 at the first sample to 1 at the last, so at least two samples are
    // needed.
    const YPoint c = lineGauge.GetLine().GetPoint(2.0f * i / (lineGauge.GetNumSamples() - 1) - 1);
    // Samples run across the line, hence the extra 90 degrees. The 31 repeats the gauge angle and
    // must change with it.
    const float a = (31 + 90) * static_cast<float>(M_PI) / 180;
    const YPoint o(c.x - 20 * std::cos(a), c.y - 20 * std::sin(a)), e(c.x + 20 * std::cos(a), c.y + 20 * std::sin(a));
    lineSegs.push_back({cv::Point(static_cast<int>(std::floor(o.x)), static_cast<int>(std::floor(o.y))),
                        cv::Point(static_cast<int>(std::floor(e.x)), static_cast<int>(std::floor(e.y)))});
  }
  cv::Vec4f fitted;
  suite.Row("LineGauge 100 samples", bench::Size("BW8", edge))
      .Ours([&] { lineGauge.Measure(&edge); })
      .Peer("cv::LineIterator profiles + cv::fitLine DIST_L2",
            [&] {
              std::vector<cv::Point2f> pts;
              cv::Point2f q;
              // Segments where no edge is found are dropped, and the fit uses the rest.
              for (const auto& sg : lineSegs)
                if (peerEdge(Edge, sg.first, sg.second, q)) pts.push_back(q);
              cv::fitLine(pts, fitted, cv::DIST_L2, 0, 0.01, 0.01);
            })
      .Check([&] {
        // A fitted direction may point either way along the line. Folding it into the range above
        // -90 up to 90 makes -150 and 30 the same angle.
        double peerAngle = std::atan2(fitted[1], fitted[0]) * 180 / M_PI;
        if (peerAngle > 90) peerAngle -= 180;
        if (peerAngle <= -90) peerAngle += 180;
        const double ours = lineGauge.GetMeasuredLine().GetAngle();
        if (!lineGauge.GetFound() || std::fabs(ours - 30) > 0.05 || std::fabs(peerAngle - 30) > 0.2)
          return bench::Verdict::Different("angles " + std::to_string(ours) + " / " + std::to_string(peerAngle));
        return bench::Verdict::NotComparable("same edge: ours " + std::to_string(ours) + " deg, peer " +
                                             std::to_string(peerAngle) + " deg (true 30)");
      });

  YCircleMeasure circleGauge;
  // Nominal radius 502 against the true 500, with the centre about 1.9 pixels off, so the rim
  // stays within 4 pixels of the gauge.
  circleGauge.Set(YCircle(YPoint(1023, 1025), 1004, 0, 1));
  circleGauge.SetTolerance(20, 0);
  // One degree of arc at radius 502 is about 8.76 pixels. The factor makes the step slightly
  // longer, so the circumference holds just under 360 steps.
  circleGauge.SetSamplingStep(static_cast<float>(502 * 2 * M_PI / 360) * 1.0001f);
  std::vector<std::pair<cv::Point, cv::Point>> circleSegs;
  for (unsigned i = 0; i < circleGauge.GetNumSamples(); ++i) {
    // Divided by the count, not the count less one: the circle closes, and the last sample must
    // not fall on the first.
    const float a = 2 * static_cast<float>(M_PI) * i / circleGauge.GetNumSamples();
    const YPoint c(1023 + 502 * std::cos(a), 1025 + 502 * std::sin(a));
    const YPoint o(c.x - 20 * std::cos(a), c.y - 20 * std::sin(a)), e(c.x + 20 * std::cos(a), c.y + 20 * std::sin(a));
    circleSegs.push_back({cv::Point(static_cast<int>(std::floor(o.x)), static_cast<int>(std::floor(o.y))),
                          cv::Point(static_cast<int>(std::floor(e.x)), static_cast<int>(std::floor(e.y)))});
  }
  double pcx = 0, pcy = 0, pr = 0;
  suite.Row("CircleGauge " + std::to_string(circleGauge.GetNumSamples()) + " samples", bench::Size("BW8", disc))
      .Ours([&] { circleGauge.Measure(&disc); })
      .Peer("cv::LineIterator profiles + algebraic circle fit (cv::solve)",
            [&] {
              cv::Mat A(0, 3, CV_64F), b(0, 1, CV_64F);
              cv::Point2f q;
              std::vector<double> rows, rhs;
              for (const auto& sg : circleSegs)
                if (peerEdge(Disc, sg.first, sg.second, q)) {
                  // Each point gives one linear equation, x^2 + y^2 = 2 x cx + 2 y cy + t, where t
                  // = r^2 - cx^2 - cy^2.
                  rows.insert(rows.end(), {2.0 * q.x, 2.0 * q.y, 1.0});
                  rhs.push_back(double{q.x} * q.x + double{q.y} * q.y);
                }
              // These matrices use the vectors' memory without copying, so they are made after the
              // last insertion, which could move it.
              cv::Mat M(static_cast<int>(rhs.size()), 3, CV_64F, rows.data()),
                  r(static_cast<int>(rhs.size()), 1, CV_64F, rhs.data());
              cv::Mat sol;
              cv::solve(M, r, sol, cv::DECOMP_SVD);
              pcx = sol.at<double>(0), pcy = sol.at<double>(1);
              // Undoes the substitution for t: centre (3, 4) with t = 0 gives radius 5.
              pr = std::sqrt(sol.at<double>(2) + pcx * pcx + pcy * pcy);
            })
      .Check([&] {
        const YCircle& m = circleGauge.GetMeasuredCircle();
        // Centre distance and radius error are added into one figure, so one cannot hide behind
        // the other.
        const double ours = std::hypot(m.x - 1024.3, m.y - 1023.6) + std::fabs(m.GetRadius() - 500);
        const double peer = std::hypot(pcx - 1024.3, pcy - 1023.6) + std::fabs(pr - 500);
        if (!circleGauge.GetFound() || ours > 0.1 || peer > 0.5)
          return bench::Verdict::Different("errors " + std::to_string(ours) + " / " + std::to_string(peer));
        return bench::Verdict::NotComparable("same disc: centre + radius error ours " + std::to_string(ours) +
                                             " px, peer " + std::to_string(peer) + " px");
      });

  // Masks of a turned rectangle against a filled polygon of the same
  // floored corners.
  YRectangleShape rect(1024, 1024, 1500, 900, 30);
  cv::Mat filled(kH, kW, CV_8U);
  std::vector<cv::Point> poly;
  {
    YPoint k1, k2, k3, k4;
    rect.GetRectangle().GetCorners(k1, k2, k3, k4);
    // The polygon needs its corners in order round the outline, so k4 comes before k3; in numbered
    // order two sides would cross.
    for (const YPoint& k : {k1, k2, k4, k3})
      poly.emplace_back(static_cast<int>(std::floor(k.x)), static_cast<int>(std::floor(k.y)));
  }
  suite.Row("RectangleMask 1500x900 at 30 deg", bench::Size("BW8", src))
      .Ours([&] { rect.SetupMask(&src); })
      .Peer("cv::fillConvexPoly",
            [&] {
              // fillConvexPoly only sets pixels, so clearing belongs to the timed work.
              filled.setTo(0);
              cv::fillConvexPoly(filled, poly, cv::Scalar(255), cv::LINE_8);
            })
      .Check([&] {
        // A run covers end - start pixels: from 10 to 14 it is 4.
        long long ours = 0;
        for (unsigned i = 0; i < src.GetMaskRuns().GetNumElements(); ++i)
          ours += src.GetMaskRuns().GetDataPtr()[i].end - src.GetMaskRuns().GetDataPtr()[i].start;
        const long long peer = cv::countNonZero(filled);
        // Emptied only after counting; src also feeds the unwarp rows and is left without a mask.
        src.GetMaskRuns().Empty();
        // One percent of 1500 x 900 is 13500 pixels, room for the two sides to treat the border
        // differently.
        if (std::llabs(ours - peer) > peer / 100)
          return bench::Verdict::Different("pixels " + std::to_string(ours) + " / " + std::to_string(peer));
        return bench::Verdict::NotComparable("runs against a filled image: " + std::to_string(ours) + " / " +
                                             std::to_string(peer) + " pixels");
      });
  return suite.Run();
}
