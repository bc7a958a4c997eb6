// The look ahead of the candidate search's blob building: whether some
// 8-connected blob of one side of a threshold is larger than an area.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "SimdLevels.h"
#include "reading/BlobScreen.h"

namespace {

using lumarix::mxc::AnyBlobLarger;

// A w x h image in rows of `pitch` bytes; the bytes past each row hold the
// other side of every threshold's neighbours, so that a look past the row
// shows.
struct Image {
  int w, h, pitch;
  std::vector<std::uint8_t> px;
  Image(int width, int height) : w(width), h(height), pitch(width + 13), px(static_cast<std::size_t>(pitch) * height) {}
  std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * pitch + x]; }
  bool Larger(std::uint8_t t, bool above, std::uint64_t area) {
    return AnyBlobLarger(px.data(), pitch, w, h, t, above, area);
  }
};

// The largest 8-connected blob of the pixels on the chosen side, by a
// flood fill.
std::uint64_t LargestBlob(Image& img, std::uint8_t t, bool above) {
  std::vector<char> seen(static_cast<std::size_t>(img.w) * img.h, 0);
  std::uint64_t largest = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < img.h; ++y0)
    for (int x0 = 0; x0 < img.w; ++x0) {
      if (seen[static_cast<std::size_t>(y0) * img.w + x0] || (img.at(x0, y0) > t) != above) continue;
      std::uint64_t size = 0;
      stack.assign(1, {x0, y0});
      seen[static_cast<std::size_t>(y0) * img.w + x0] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++size;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
            char& s = seen[static_cast<std::size_t>(ny) * img.w + nx];
            if (s || (img.at(nx, ny) > t) != above) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      largest = std::max(largest, size);
    }
  return largest;
}

// Seeded blotches of every size (noise smoothed over a few pixels) at
// widths around the 64-pixel words, on both sides of thresholds from the
// extremes to the middle: the look says "larger" exactly below the largest
// blob's area, at every vector level.
TEST(BlobScreen, FindsTheLargestBlobOfEitherSide) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    for (const int w : {1, 7, 63, 64, 65, 131, 200}) {
      Image img(w, 41);
      std::mt19937 rng(static_cast<unsigned>(w));
      std::vector<int> noise(static_cast<std::size_t>(w + 4) * (img.h + 4));
      for (int& v : noise) v = static_cast<int>(rng() % 256);
      for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < w; ++x) {
          int sum = 0;
          for (int k = 0; k < 9; ++k) sum += noise[static_cast<std::size_t>(y + k / 3) * (w + 4) + x + k % 3];
          img.at(x, y) = static_cast<std::uint8_t>(sum / 9);
        }
        for (int x = w; x < img.pitch; ++x) img.at(x, y) = static_cast<std::uint8_t>(x % 2 ? 0 : 255);
      }
      for (const int t : {0, 100, 127, 128, 140, 255})
        for (const bool above : {true, false}) {
          SCOPED_TRACE(testing::Message() << "w " << w << " t " << t << (above ? " above" : " at or below"));
          const std::uint64_t largest = LargestBlob(img, static_cast<std::uint8_t>(t), above);
          if (largest > 0) {
            EXPECT_TRUE(img.Larger(static_cast<std::uint8_t>(t), above, largest - 1));
          }
          EXPECT_FALSE(img.Larger(static_cast<std::uint8_t>(t), above, largest));
        }
    }
  });
}

// Pixels that meet only at corners make one blob: a checkerboard is one
// blob of half its pixels on either side.
TEST(BlobScreen, CornersJoinBlobs) {
  Image img(70, 9);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.pitch; ++x) img.at(x, y) = (x + y) % 2 ? 200 : 10;
  const std::uint64_t half = 70 * 9 / 2;
  for (const bool above : {true, false}) {
    EXPECT_TRUE(img.Larger(100, above, half - 1));
    EXPECT_FALSE(img.Larger(100, above, half));
  }
}

}  // namespace
