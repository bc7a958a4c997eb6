// Speed of the calibration library against OpenCV (single-threaded):
// unwarping through a precomputed map (cv::remap with maps made by
// cv::convertMaps from the same sensor points) and the fit of a 20 x 20 dot
// grid (cv::findHomography on the same points).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "YShape.h"
#include "YUnits.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace bench;

constexpr int kW = 2048, kH = 2048;
const std::string kCase = "BW8_2048x2048";
constexpr float kDefault = std::numeric_limits<float>::max();

struct Data {
  YWorld world;
  YImageBW8 src{kW, kH}, dst{kW, kH}, dstPeer{kW, kH};
  YImageSubPixel64 nearestMap, bilinearMap;
  YWorld grid;
#if LUMARIX_HAVE_OPENCV
  cv::Mat nearest1, nearest2, bilinear1, bilinear2;
  std::vector<cv::Point2f> worldPoints, sensorPoints;
#endif
  Data() {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    // Slightly scaled, turned and distorted: every destination pixel samples
    // a different fraction of the source.
    world.SetSensor(kW, kH, kW * 0.97f, 0, kDefault, kDefault, 3, 0, 0, 0, 1e-8f, 0, kDefault, kDefault,
                    INS_INVERSE);
    FillNoise(src, 1);
    FillNoise(dst, 2);
    FillNoise(dstPeer, 2);
    world.SetupUnwarp(&nearestMap, &src, 0);
    world.SetupUnwarp(&bilinearMap, &src, 1);
#if LUMARIX_HAVE_OPENCV
    // The sensor points the maps hold, as OpenCV float maps.
    cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F);
    const float S = world.GetXResolution(), ox = world.GetOpticalCenterX(), oy = world.GetOpticalCenterY();
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        const YPoint s = world.WorldToSensor(YPoint((i - ox) / S, (j - oy) / S));
        // Halves round up here (floor(v + 0.5)); OpenCV rounds them to even:
        // the next float up gives it the same pixel.
        auto up = [](float v) { return v - std::floor(v) == 0.5f ? std::nextafter(v, 1e30f) : v; };
        mx.at<float>(j, i) = up(s.x), my.at<float>(j, i) = up(s.y);
      }
    cv::convertMaps(mx, my, nearest1, nearest2, CV_16SC2, true);
    cv::convertMaps(mx, my, bilinear1, bilinear2, CV_16SC2, false);
#endif
    // A 20 x 20 dot grid seen through a tilted, turned camera.
    YWorld model;
    model.SetSensor(640, 480, 64, 0, kDefault, kDefault, 7, 6, -4, 0.002f, 0, 0, kDefault, kDefault, 0);
    grid.SetOpticalCenter(319.5f, 239.5f);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i) {
        const YPoint w(2.0f * (i - 10), 2.0f * (j - 10));
        const YPoint s = model.WorldToSensor(w);
        grid.AddLandmark(s, w);
#if LUMARIX_HAVE_OPENCV
        worldPoints.emplace_back(w.x, w.y);
        sensorPoints.emplace_back(s.x, s.y);
#endif
      }
  }
};

Data& D() {
  static Data data;
  return data;
}

std::vector<Entry> Entries() {
  Data& s = D();
#if LUMARIX_HAVE_OPENCV
  static cv::Mat src = Wrap(s.src, CV_8UC1), dstPeer = Wrap(s.dstPeer, CV_8UC1);
  static cv::Mat homography;
#endif
  std::vector<Entry> e;
  e.push_back({"UnwarpMappedNearest", kCase, [&s] { s.world.Unwarp(&s.nearestMap, &s.src, &s.dst, 0); },
               PEER(cv::remap(src, dstPeer, D().nearest1, D().nearest2, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0)),
               Bytes(s.dst), [&s] { return SamePixels(s.dst, s.dstPeer); }});
  Entry bilinear{"UnwarpMappedBilinear", kCase, [&s] { s.world.Unwarp(&s.bilinearMap, &s.src, &s.dst, 1); },
                 PEER(cv::remap(src, dstPeer, D().bilinear1, D().bilinear2, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                0)),
                 Bytes(s.dst), nullptr};
  bilinear.difference = [&s] {
    // Where all four pixels lie inside (elsewhere OpenCV mixes in its
    // constant border); fractions of 1/32 there against 1/256 here.
    int worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (static_cast<std::int32_t>(s.bilinearMap.GetImagePtr(x, y)->u64) >= 0)
          worst = std::max(worst, std::abs(int{s.dst.GetPixel(x, y)} - int{s.dstPeer.GetPixel(x, y)}));
    return worst;
  };
  e.push_back(bilinear);
  e.push_back({"CalibrateDotGrid", "20x20_tilted", [&s] { s.grid.Calibrate(INS_SCALED | INS_SKEWED | INS_TILTED); },
               PEER(homography = cv::findHomography(D().worldPoints, D().sensorPoints, 0)), 0, nullptr});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
