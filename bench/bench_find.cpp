// The geometric finder against normalised cross-correlation template
// matching: one 128 x 128 model in a 1024 x 1024 image, upright, then over a
// full turn and scales 0.9 to 1.1 (the peer matches rotated and scaled
// templates at 1 degree and 0.05 steps).
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

#include "YFind.h"
#include "YUnits.h"
#include "bench_common.h"

namespace {

// Smooth random texture: value noise on an 8-pixel lattice.
int Texture(double u, double v, unsigned seed) {
  auto h = [seed](int i, int j) {
    unsigned x = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^ seed * 83492791u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<double>(x & 255);
  };
  const double fu = std::floor(u / 8), fv = std::floor(v / 8);
  const double tu = u / 8 - fu, tv = v / 8 - fv;
  const int i = static_cast<int>(fu), j = static_cast<int>(fv);
  const double a = h(i, j) * (1 - tu) + h(i + 1, j) * tu, b = h(i, j + 1) * (1 - tu) + h(i + 1, j + 1) * tu;
  return static_cast<int>(a * (1 - tv) + b * tv);
}

// Scene: background texture, the pattern texture turned and scaled about (cx, cy).
void MakeScene(YImageBW8& img, double cx, double cy, double angle, double scale) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const double dx = x - cx, dy = y - cy;
      const double u = (c * dx + s * dy) / scale, v = (-s * dx + c * dy) / scale;
      int g = Texture(x, y, 1) / 2 + 40;
      if (std::fabs(u) < 64 && std::fabs(v) < 64) g = Texture(u + 64, v + 64, 7);
      img.SetPixel(static_cast<YBW8>(g), x, y);
    }
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  cv::setNumThreads(1);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);

  // The model: the upright pattern in its own image.
  YImageBW8 modelImage(256, 256);
  MakeScene(modelImage, 128, 128, 0, 1);
  YROIBW8 pattern(&modelImage, 64, 64, 128, 128);
  cv::Mat templ = bench::Wrap(modelImage)(cv::Rect(64, 64, 128, 128)).clone();

  // Row 1: upright copy.
  YImageBW8 scene(1024, 1024);
  MakeScene(scene, 611.5, 407.5, 0, 1);
  cv::Mat S = bench::Wrap(scene);
  YFind upright;
  upright.Learn(&pattern);
  cv::Point peerAt;
  suite.Row("Find angle 0", "BW8 1024x1024, model 128x128")
      .Ours([&] { upright.Find(&scene); })
      .Peer("cv::matchTemplate CCOEFF_NORMED + minMaxLoc",
            [&] {
              cv::Mat r;
              cv::matchTemplate(S, templ, r, cv::TM_CCOEFF_NORMED);
              cv::minMaxLoc(r, nullptr, nullptr, nullptr, &peerAt);
            })
      .Check([&] {
        if (upright.GetNumInstances() < 1) return bench::Verdict::Different("no instance");
        const double px = peerAt.x + 63.5, py = peerAt.y + 63.5;
        const int d = static_cast<int>(
            std::lround(std::max(std::fabs(upright.GetCenterX() - px), std::fabs(upright.GetCenterY() - py))));
        return bench::Verdict::Within(1, d, "centre, px");
      });

  // Row 2: a copy turned 137 degrees and scaled 1.05, searched over a full
  // turn and 0.9..1.1.
  YImageBW8 turned(1024, 1024);
  MakeScene(turned, 480.3, 560.7, 137 * 3.14159265358979 / 180, 1.05);
  cv::Mat T = bench::Wrap(turned);
  YFind any;
  // The texture's finest detail is 8 pixels: levels past 1/8 only hold blur.
  any.SetCoarseStage(3);
  any.SetAngleTolerance(180);
  any.SetScaleTolerance(0.1f);
  any.Learn(&pattern);
  double peerAngle = 0, peerScale = 0;
  cv::Point peerTurnedAt;
  suite.Row("Find full turn, scale 0.9-1.1", "BW8 1024x1024, model 128x128")
      .Ours([&] { any.Find(&turned); })
      .Peer("cv::matchTemplate over 360 x 5 turned/scaled templates",
            [&] {
              double best = -2;
              for (int si = 0; si < 5; ++si) {
                const double sc = 0.9 + 0.05 * si;
                for (int a = 0; a < 360; ++a) {
                  cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(127.5f, 127.5f), -a, sc);
                  cv::Mat big;
                  cv::warpAffine(bench::Wrap(modelImage), big, rot, cv::Size(256, 256));
                  cv::Mat t = big(cv::Rect(64, 64, 128, 128));
                  cv::Mat r;
                  cv::matchTemplate(T, t, r, cv::TM_CCOEFF_NORMED);
                  double mx;
                  cv::Point at;
                  cv::minMaxLoc(r, nullptr, &mx, nullptr, &at);
                  if (mx > best) best = mx, peerAngle = a, peerScale = sc, peerTurnedAt = at;
                }
              }
            })
      .Check([&] {
        if (any.GetNumInstances() < 1) return bench::Verdict::Different("no instance");
        const double px = peerTurnedAt.x + 63.5, py = peerTurnedAt.y + 63.5;
        const int d =
            static_cast<int>(std::lround(std::max(std::fabs(any.GetCenterX() - px), std::fabs(any.GetCenterY() - py))));
        char note[96];
        std::snprintf(note, sizeof note, "centre, px (ours %.1f deg %.3f, peer %.0f deg %.2f)", any.GetAngle(),
                      any.GetScale(), peerAngle, peerScale);
        return bench::Verdict::Within(2, d, note);
      });
  return suite.Run();
}
