// Small image fixtures shared by the statistics, threshold, lookup and
// gain/offset tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace testimg {

using testsupport::AllBytes;
using testsupport::ExpectFailures;
using testsupport::FailureCase;
using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Pixels;

using RegionOp = std::function<void(YROIBW8* src, YROIBW8* dst)>;

// Geometry of a plain/SIMD sweep: source regions of `rows` rows, every
// width 1..maxWidth at every source offset 0..maxOffset, each into a
// destination window at (offset * dstStep) % dstModulo of an image
// pre-filled with `fill`.
struct SimdSweep {
  int rows;
  int dstStep;
  int dstModulo;
  YBW8 fill;
  int maxOffset = 16;
  int maxWidth = 40;
};

// Runs `op` once on the plain path and once at each vector level (SSE2,
// so its bodies see every width, then AVX2 where the processor has it) over
// the sweep, and asserts that the two destination images are identical byte
// for byte, padding included. `check`, when given, then compares the vector
// destination region with the definition.
inline void ExpectSimdEqualsPlain(YImageBW8& src, const SimdSweep& sweep, const RegionOp& op,
                                  const std::function<void(YROIBW8& s, YROIBW8& d)>& check = nullptr) {
  testsupport::SimdLevelScope scope;
  const int imgW = src.GetWidth();
  for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
    if (level == testsupport::SimdLevel::kPlain) continue;
    SCOPED_TRACE(testsupport::SimdLevelName(level));
    for (int offset = 0; offset <= sweep.maxOffset; ++offset)
      for (int width = 1; width <= sweep.maxWidth; ++width) {
        YROIBW8 s(&src, offset, 0, width, sweep.rows);
        YImageBW8 plainImg(imgW, sweep.rows), simdImg(imgW, sweep.rows);
        Fill(plainImg, [&](int, int) { return sweep.fill; });
        Fill(simdImg, [&](int, int) { return sweep.fill; });
        const int dx = (offset * sweep.dstStep) % sweep.dstModulo;
        YROIBW8 dPlain(&plainImg, dx, 0, width, sweep.rows), dSimd(&simdImg, dx, 0, width, sweep.rows);
        testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
        op(&s, &dPlain);
        testsupport::ForceSimdLevel(level);
        op(&s, &dSimd);
        ASSERT_EQ(AllBytes(plainImg), AllBytes(simdImg)) << "offset " << offset << " width " << width;
        if (check) {
          check(s, dSimd);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
  }
}

// A source whose regions of at least 16 pixels and 16 rows show every grey
// level in their first 16 columns at any offset: rows 0..15 hold
// (x + 16 y) mod 256, the rows below seeded noise.
inline void FillEveryLevel(YROIBW8& r, unsigned seed) {
  FillNoise(r, seed);
  for (int y = 0; y < 16 && y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) r.SetPixel(static_cast<YBW8>((x + 16 * y) & 0xFF), x, y);
}

// Runs `op` from one window of an image into an overlapping window of the
// same image, and expects what it gives between two distinct images.
inline void ExpectOverlapActsAsDistinct(int imgW, int imgH, unsigned seed, int sx, int sy, int dx, int dy, int w, int h,
                                        const RegionOp& op) {
  YImageBW8 img(imgW, imgH), ref(imgW, imgH);
  FillNoise(img, seed);
  FillNoise(ref, seed);
  YROIBW8 src(&img, sx, sy, w, h), dst(&img, dx, dy, w, h), refSrc(&ref, sx, sy, w, h);
  YImageBW8 expected(w, h);
  op(&refSrc, &expected);
  op(&src, &dst);
  EXPECT_EQ(Pixels(dst), Pixels(expected));
}

// Grey or colour images that borrow a buffer of exactly width x height
// pixels: no row padding, nothing readable past the last pixel (the address
// sanitizer reports any over-read). fn(src, dst) runs for widths 1..40 and
// 1..3 rows, src filled with a varied pattern, dst with 0x5A bytes.
template <class Pixel, class Fn>
void ForEachTightPair(Fn&& fn) {
  for (int h = 1; h <= 3; ++h)
    for (int w = 1; w <= 40; ++w) {
      const size_t bytes = static_cast<size_t>(w) * h * sizeof(Pixel);
      std::vector<unsigned char> a(bytes), b(bytes, 0x5A);
      for (size_t i = 0; i < bytes; ++i) a[i] = static_cast<unsigned char>(i * 37 + w);
      YImage<Pixel> src, dst;
      src.SetImagePtr(w, h, a.data(), w * 8 * static_cast<int>(sizeof(Pixel)));
      dst.SetImagePtr(w, h, b.data(), w * 8 * static_cast<int>(sizeof(Pixel)));
      SCOPED_TRACE(testing::Message() << "tight " << w << " x " << h);
      fn(src, dst);
      if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace testimg
