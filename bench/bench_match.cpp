// Speed of the matcher against OpenCV's template matching (single-threaded):
// one angle against cv::matchTemplate(TM_CCOEFF_NORMED) + cv::minMaxLoc, and
// an angle range of +-30 degrees against the same over templates rotated at
// our final angle step. Before the timings each pair's found positions are
// printed on stderr.
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "YMatch.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace bench;

// Noise smoothed by three box passes of radius 2 (texture at every pyramid
// level), stretched to 20..235.
std::vector<float> SmoothField(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  // Row-major, w * h values. t takes the horizontal pass and f gets the vertical one, so f holds
  // the finished result after each round.
  std::vector<float> f(static_cast<std::size_t>(w) * h), t(f.size());
  for (float& v : f) v = static_cast<float>(rng() & 255);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      const float* r = &f[static_cast<std::size_t>(y) * w];
      float* o = &t[static_cast<std::size_t>(y) * w];
      for (int x = 0; x < w; ++x) {
        float s = 0;
        int n = 0;
        // The window is clipped at the border and n counts what is left, 3 samples at x = 0
        // instead of 5, so the edges don't darken.
        for (int d = -2; d <= 2; ++d)
          if (x + d >= 0 && x + d < w) s += r[x + d], ++n;
        o[x] = s / n;
      }
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        int n = 0;
        for (int d = -2; d <= 2; ++d)
          if (y + d >= 0 && y + d < h) s += t[static_cast<std::size_t>(y + d) * w + x], ++n;
        f[static_cast<std::size_t>(y) * w + x] = s / n;
      }
  }
  float lo = 1e9f, hi = -1e9f;
  for (float v : f) lo = std::min(lo, v), hi = std::max(hi, v);
  // Averaging has narrowed the spread, so lo is mapped to 20 and hi to 235. The field must not be
  // constant, or this divides by zero.
  for (float& v : f) v = 20.0f + (v - lo) * 215.0f / (hi - lo);
  return f;
}

void ToImage(const std::vector<float>& f, YImageBW8& img) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(static_cast<YBW8>(std::lround(f[static_cast<std::size_t>(y) * img.GetWidth() + x])), x, y);
}

// Paints a copy of the image's own patch (px, py, n x n) rotated by `degrees`
// about its centre, centred at (cx, cy).
void PaintRotated(YImageBW8& img, int px, int py, int n, float cx, float cy, float degrees) {
  // The patch is copied before painting starts, because the painted area lies in the same image
  // and could overlap the source.
  std::vector<YBW8> patch(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) patch[static_cast<std::size_t>(y) * n + x] = img.GetPixel(px + x, py + y);
  const float a = degrees * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
  // The corners of a rotated square reach about 0.71 n from its centre, so a window of n each way
  // holds it at any angle.
  for (int y = static_cast<int>(cy) - n; y <= static_cast<int>(cy) + n; ++y)
    for (int x = static_cast<int>(cx) - n; x <= static_cast<int>(cx) + n; ++x) {
      // Each target pixel centre is rotated back into the patch, which leaves no holes. With n =
      // 64, a point at the centre gives u = v = 31.5, midway between samples 31 and 32.
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      const float u = c * dx + s * dy + n / 2.0f - 0.5f, v = -s * dx + c * dy + n / 2.0f - 0.5f;
      if (u < 0 || v < 0 || u > n - 1 || v > n - 1) continue;
      // Capping at n - 2 keeps u0 + 1 inside the patch: u = 63 with n = 64 gives u0 = 62 and fu =
      // 1, which is exactly sample 63. Needs n >= 2.
      const int u0 = std::min(static_cast<int>(u), n - 2), v0 = std::min(static_cast<int>(v), n - 2);
      const float fu = u - u0, fv = v - v0;
      auto at = [&](int uu, int vv) { return static_cast<float>(patch[static_cast<std::size_t>(vv) * n + uu]); };
      const float val = (1 - fv) * ((1 - fu) * at(u0, v0) + fu * at(u0 + 1, v0)) +
                        fv * ((1 - fu) * at(u0, v0 + 1) + fu * at(u0 + 1, v0 + 1));
      img.SetPixel(static_cast<YBW8>(std::lround(val)), x, y);
    }
}

// One image and pattern pair with the state both sides reuse between timed calls. The constructor
// does all the preparation, so Ours() and Peer() time only the search.
struct Case {
  std::string name;
  int size, n, px, py;
  float range;  // +- degrees; 0: one angle
  YImageBW8 image, pattern;
  std::unique_ptr<YMatch> matcher = std::make_unique<YMatch>();
  float angleStep = 0;  // final step of our search (degrees)
#if LUMARIX_HAVE_OPENCV
  std::vector<cv::Mat> templates;  // rotated templates of the peer loop
  cv::Point peerLoc;
  double peerScore = 0;
  float peerAngle = 0;
#endif
  Case(std::string name_, int size_, int n_, int px_, int py_, float range_, unsigned seed)
      : name(std::move(name_)),
        size(size_),
        n(n_),
        px(px_),
        py(py_),
        range(range_),
        image(size_, size_),
        pattern(n_, n_) {
    ToImage(SmoothField(size, size, seed), image);
    // The pattern is cut out before the rotated copy is painted. The n x n square at (px, py) must
    // lie inside the image.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) pattern.SetPixel(image.GetPixel(px + x, py + y), x, y);
    if (range > 0) PaintRotated(image, px, py, n, size * 0.7f, size * 0.3f, 12.0f);
    matcher->SetMinAngle(-range);
    matcher->SetMaxAngle(range);
    matcher->LearnPattern(&pattern);
    // A search runs here so that the angle step is read after it; the peer's template grid below
    // depends on that step.
    Ours();
    angleStep = matcher->GetAngleStep();
#if LUMARIX_HAVE_OPENCV
    const cv::Mat tpl = Wrap(pattern, CV_8UC1);
    // The loop bound has a small tolerance so that rounding in the repeated additions doesn't drop
    // +range. The step must be positive for the loop to end.
    if (range == 0) {
      templates.push_back(tpl.clone());
    } else {
      // The same angle grid as our final level: -range .. +range by the step.
      for (float a = -range; a <= range + 1e-3f; a += angleStep) {
        // OpenCV puts pixel centres at whole coordinates, so the middle of 64 pixels is 31.5, not
        // 32.
        cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f((n - 1) / 2.0f, (n - 1) / 2.0f), a, 1.0);
        cv::Mat t;
        cv::warpAffine(tpl, t, rot, tpl.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        templates.push_back(t);
      }
    }
#endif
  }
  void Ours() { matcher->Match(&image); }
#if LUMARIX_HAVE_OPENCV
  void Peer() {
    const cv::Mat img = Wrap(image, CV_8UC1);
    cv::Mat result;
    // Below -1, the lowest normalised coefficient, so the first template's score replaces it.
    peerScore = -2;
    for (std::size_t i = 0; i < templates.size(); ++i) {
      cv::matchTemplate(img, templates[i], result, cv::TM_CCOEFF_NORMED);
      double lo, hi;
      cv::Point loLoc, hiLoc;
      cv::minMaxLoc(result, &lo, &hi, &loLoc, &hiLoc);
      if (hi > peerScore) {
        peerScore = hi, peerLoc = hiLoc;
        // The angle is rebuilt from the template's index, so templates must stay in grid order.
        // OpenCV counts counter-clockwise as positive, the opposite of PaintRotated.
        peerAngle = range == 0 ? 0.0f : -range + static_cast<float>(i) * angleStep;
      }
    }
  }
#endif
  void Report() {
    Ours();
    // With no position found, p is null and the line shows centre (-1, -1), angle 0 and score 0.
    const YMatchPosition* p = matcher->GetNumPositions() ? matcher->GetPosition(0) : nullptr;
    std::fprintf(
        stderr, "check Match/%s: ours centre (%.2f, %.2f) angle %.2f score %.4f (%u angles at the final step %.3f)",
        name.c_str(), p ? p->m_f32CenterX : -1.0f, p ? p->m_f32CenterY : -1.0f, p ? p->m_f32Angle : 0.0f,
        p ? p->m_f32Score : 0.0f, range > 0 ? static_cast<unsigned>(2 * range / angleStep) + 1 : 1u, angleStep);
#if LUMARIX_HAVE_OPENCV
    Peer();
    // peerLoc is the template's top-left corner, so half the side is added: (1000, 700) with n =
    // 64 becomes (1032, 732).
    std::fprintf(stderr, "; OpenCV centre (%.2f, %.2f) angle %.2f score %.4f over %zu templates", peerLoc.x + n / 2.0f,
                 peerLoc.y + n / 2.0f, peerAngle, peerScore, templates.size());
#endif
    std::fprintf(stderr, "\n");
  }
};

// The entries keep raw Case pointers, so the cases live in a static, and behind unique_ptr their
// addresses survive growth of the vector.
std::vector<std::unique_ptr<Case>>& Cases() {
  static std::vector<std::unique_ptr<Case>> cases;
  return cases;
}

std::vector<Entry> Entries() {
  // Must come before the first Case, whose constructor passes its angle limits in degrees.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  auto& cases = Cases();
  cases.push_back(std::make_unique<Case>("64_in_2048/angle_0", 2048, 64, 1000, 700, 0.0f, 1));
  cases.push_back(std::make_unique<Case>("64_in_2048/angle_pm30", 2048, 64, 1000, 700, 30.0f, 2));
  cases.push_back(std::make_unique<Case>("54_in_3648/angle_0", 3648, 54, 2100, 1300, 0.0f, 3));
  std::vector<Entry> entries;
  for (auto& c : cases) {
    c->Report();
    Case* p = c.get();
    // Splits "64_in_2048/angle_0" into the op "Match/64_in_2048" and the case "angle_0"; each name
    // needs a slash.
    const std::size_t slash = c->name.find('/');
    Entry e;
    e.op = "Match/" + c->name.substr(0, slash);
    e.kase = c->name.substr(slash + 1);
    e.ours = [p] { p->Ours(); };
#if LUMARIX_HAVE_OPENCV
    e.peer = [p] { p->Peer(); };
#endif
    e.bytes = static_cast<std::size_t>(c->size) * c->size;
    entries.push_back(e);
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  // Called before Entries(), which already runs the peer once per case in Report().
  SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
