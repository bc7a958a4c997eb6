// Speed of the calibration library against OpenCV on one thread: unwarping
// through a precomputed map (cv::remap with maps made by cv::convertMaps from
// the same sensor points) and the fit of a 20 x 20 dot grid
// (cv::findHomography on the same points).
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "YShape.h"
#include "YUnits.h"
#include "bench_common.h"

int main(int argc, char** argv) {
  using bench::Wrap;
  bench::Suite suite(argc, argv);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  constexpr float kDefault = std::numeric_limits<float>::max();
  constexpr int kW = 2048, kH = 2048;

  // Slightly scaled, turned and distorted: every destination pixel samples
  // a different fraction of the source.
  YWorld world;
  world.SetSensor(kW, kH, kW * 0.97f, 0, kDefault, kDefault, 3, 0, 0, 0, 1e-8f, 0, kDefault, kDefault, INS_INVERSE);
  YImageBW8 src(kW, kH), dst(kW, kH), dstPeer(kW, kH);
  bench::FillNoise(src, 1);
  bench::FillNoise(dst, 2);
  bench::FillNoise(dstPeer, 3);
  YImageSubPixel64 nearestMap, bilinearMap;
  world.SetupUnwarp(&nearestMap, &src, 0);
  world.SetupUnwarp(&bilinearMap, &src, 1);

  // The sensor points the maps hold, as OpenCV float maps. Halves round up
  // here (floor(v + 0.5)) and to even in OpenCV: the next float up gives it
  // the same pixel.
  cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F);
  const float S = world.GetXResolution(), ox = world.GetOpticalCenterX(), oy = world.GetOpticalCenterY();
  auto up = [](float v) { return v - std::floor(v) == 0.5f ? std::nextafter(v, 1e30f) : v; };
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) {
      const YPoint s = world.WorldToSensor(YPoint((i - ox) / S, (j - oy) / S));
      mx.at<float>(j, i) = up(s.x), my.at<float>(j, i) = up(s.y);
    }
  cv::Mat nearest1, nearest2, bilinear1, bilinear2;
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
        int worst = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (static_cast<std::int32_t>(bilinearMap.GetImagePtr(x, y)->u64) >= 0)
              worst = std::max(worst, std::abs(int{dst.GetPixel(x, y)} - int{Dp.at<unsigned char>(y, x)}));
        return bench::Verdict::Within(8, worst, "inside the source (1/256 against 1/32 fractions)");
      });

  // A 20 x 20 dot grid seen through a tilted, turned camera.
  YWorld model, grid;
  model.SetSensor(640, 480, 64, 0, kDefault, kDefault, 7, 6, -4, 0.002f, 0, 0, kDefault, kDefault, 0);
  grid.SetOpticalCenter(319.5f, 239.5f);
  std::vector<cv::Point2f> worldPoints, sensorPoints;
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      const YPoint w(2.0f * (i - 10), 2.0f * (j - 10));
      const YPoint s = model.WorldToSensor(w);
      grid.AddLandmark(s, w);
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
          const double px = p.at<double>(0) / p.at<double>(2), py = p.at<double>(1) / p.at<double>(2);
          peer = std::max(peer, std::hypot(px - sensorPoints[k].x, py - sensorPoints[k].y));
        }
        if (ours > 0.01 || peer > 0.01) return bench::Verdict::Different("a dot off by more than 0.01 px");
        return bench::Verdict::NotComparable("other models; both reproject every dot within 0.01 px");
      });
  return suite.Run();
}
