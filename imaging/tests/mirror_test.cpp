// Vertical and horizontal mirrors of grey and colour regions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::Framed;

// The mirrored copy of a region's pixels, built out of place.
template <class T>
std::vector<T> Mirrored(YROI<T>& r, bool vertical) {
  std::vector<T> out;
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) {
      const int sx = vertical ? x : r.GetWidth() - 1 - x;
      const int sy = vertical ? r.GetHeight() - 1 - y : y;
      out.push_back(r.GetPixel(sx, sy));
    }
  return out;
}

template <class T>
std::vector<T> PixelsOf(YROI<T>& r) {
  std::vector<T> v;
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) v.push_back(r.GetPixel(x, y));
  return v;
}

// Every width 1..99 (the vector bodies take up to 32 pixels from each end
// per step), a few heights and offsets, regions framed by parent pixels:
// in place equals the out-of-place mirror, nothing outside the region moves,
// and mirroring twice restores the region.
template <class T>
void SweepMirrors(void (*vertical)(YROI<T>*), void (*horizontal)(YROI<T>*)) {
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (int h : {1, 2, 5})
      for (int w = 1; w < 100; ++w) {
        const int ox = w % 7, oy = w % 3;
        for (bool isVertical : {true, false}) {
          SCOPED_TRACE(testing::Message() << w << " x " << h << (isVertical ? " vertical" : " horizontal"));
          Framed<T> f(w, h, ox, oy, static_cast<unsigned>(w * 31 + h));
          const std::vector<T> before = PixelsOf(f.roi), expected = Mirrored(f.roi, isVertical);
          std::vector<std::uint8_t> frame = f.Bytes();
          (isVertical ? vertical : horizontal)(&f.roi);
          ASSERT_EQ(YGetError(), 0);
          ASSERT_TRUE(PixelsOf(f.roi) == expected);
          // Outside the region: the parent's bytes are those it had.
          std::vector<std::uint8_t> after = f.Bytes();
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              for (size_t b = 0; b < sizeof(T); ++b) {
                const size_t i = (static_cast<size_t>(y + oy) * f.image.GetWidth() + x + ox) * sizeof(T) + b;
                after[i] = frame[i] = 0;
              }
          ASSERT_EQ(after, frame);
          (isVertical ? vertical : horizontal)(&f.roi);
          ASSERT_TRUE(PixelsOf(f.roi) == before);
        }
      }
  });
}

TEST(Mirror, GreyInPlaceEqualsOutOfPlaceAtEveryLevel) { SweepMirrors<YBW8>(&ImgVerticalMirror, &ImgHorizontalMirror); }

TEST(Mirror, ColourMovesWholePixelsAtEveryLevel) { SweepMirrors<YC24>(&ImgVerticalMirror, &ImgHorizontalMirror); }

TEST(Mirror, WorkedRows) {
  YImageBW8 g(5, 1);
  testsupport::Fill(g, [](int x, int) { return 10 * (x + 1); });
  ImgHorizontalMirror(&g);
  EXPECT_EQ(PixelsOf(g), (std::vector<YBW8>{50, 40, 30, 20, 10}));
  ImgVerticalMirror(&g);  // one row: unchanged
  EXPECT_EQ(PixelsOf(g), (std::vector<YBW8>{50, 40, 30, 20, 10}));
  YImageC24 c(3, 1);
  c.SetPixel(YC24(1, 2, 3), 0, 0);
  c.SetPixel(YC24(4, 5, 6), 1, 0);
  c.SetPixel(YC24(7, 8, 9), 2, 0);
  ImgHorizontalMirror(&c);
  EXPECT_EQ(c.GetPixel(0, 0), YC24(7, 8, 9));
  EXPECT_EQ(c.GetPixel(1, 0), YC24(4, 5, 6));
  EXPECT_EQ(c.GetPixel(2, 0), YC24(1, 2, 3));
}

TEST(Mirror, NullOrVoidImagesFailWithTheirFormsTrace) {
  TraceCapture trace;
  YImageBW8 emptyGrey;
  YImageC24 emptyColour;
  YROIBW8 detached;
  testsupport::ExpectFailures(
      trace, {
                 {"vertical grey null", [] { ImgVerticalMirror(static_cast<YROIBW8*>(nullptr)); }, 1400,
                  "ImgVerticalMirror (gray-level)"},
                 {"vertical grey void", [&] { ImgVerticalMirror(&emptyGrey); }, 1400, "ImgVerticalMirror (gray-level)"},
                 {"horizontal grey detached", [&] { ImgHorizontalMirror(&detached); }, 1400,
                  "ImgHorizontalMirror (gray-level)"},
                 {"vertical colour void", [&] { ImgVerticalMirror(&emptyColour); }, 1400, "ImgVerticalMirror (color)"},
                 {"horizontal colour null", [] { ImgHorizontalMirror(static_cast<YROIC24*>(nullptr)); }, 1400,
                  "ImgHorizontalMirror (color)"},
             });
  // A success clears a code left by an earlier call.
  YImageBW8 g(3, 3);
  YSetError(1403);
  ImgVerticalMirror(&g);
  EXPECT_EQ(YGetError(), 0);
}

}  // namespace
