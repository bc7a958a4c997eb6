// Operations that read neighbours, run between two regions over shared
// pixels: two windows of one image at the same place, two windows that
// overlap at an offset, and two images borrowing one buffer. Each must give
// what it gives between separate images, at every vector level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "YImage.h"

namespace {

using testsupport::FillNoise;
using testsupport::Pixels;

// A std::function rather than a plain pointer, because many cases are lambdas that capture
// kernels, maps or lookup images.
template <class T>
using AliasOp = std::function<void(YROI<T>*, YROI<T>*)>;

// How the destination is laid over the source.
enum class Pair { kSamePlace, kOffset, kSharedBuffer };

// The text goes into the trace of each run, so a failure names the layout as well as the
// operation.
const char* PairName(Pair p) {
  switch (p) {
    case Pair::kSamePlace: return "same place";
    case Pair::kOffset: return "offset overlap";
    case Pair::kSharedBuffer: return "one buffer";
  }
  return "?";
}

// One operation with its label and, for reductions, the rule for the destination size. Null dw and
// dh keep the source's width and height; they are plain pointers, so a size rule cannot capture
// anything.
template <class T>
struct AliasCase {
  std::string name;
  AliasOp<T> op;
  // Destination size for a w x h source (reductions); same size otherwise.
  int (*dw)(int) = nullptr;
  int (*dh)(int) = nullptr;
};

constexpr int kW = 26, kH = 40;  // taller than the colour forms' strips

// Runs `c` from a kW x kH source into a destination over shared pixels and
// expects the result (and untouched pixels) of a run between separate
// images holding the same pixels.
template <class T>
void ExpectSharedActsAsSeparate(const AliasCase<T>& c, Pair pair, unsigned seed) {
  SCOPED_TRACE(c.name + ", " + PairName(pair));
  // Third turns 26 x 40 into 8 x 13 and Half turns it into 13 x 20. The layouts below use the
  // reduced size, so only part of the source is overlaid then.
  const int dw = c.dw ? c.dw(kW) : kW, dh = c.dh ? c.dh(kH) : kH;
  // The margin of 8 holds every layout: the farthest window starts at 5,4 and ends at 31 x 44
  // inside 34 x 48. The parent is declared before the regions and images that use its pixels and
  // so outlives them.
  YImage<T> parent(kW + 8, kH + 8);
  FillNoise(parent, seed);
  // At 3,2 the destination lies exactly on the source. At 5,4 its pixel 0,0 is the source's pixel
  // 2,2, so writing one result changes an input that later neighbourhoods still read.
  const int dx = pair == Pair::kOffset ? 5 : 3, dy = pair == Pair::kOffset ? 4 : 2;
  YROI<T> src(&parent, 3, 2, kW, kH), dst(&parent, dx, dy, dw, dh);
  // Two images over the parent's buffer, the second one row further on.
  YImage<T> first, second;
  auto* base = static_cast<std::uint8_t*>(parent.GetGenericImagePtr(0, 0));
  // SetImagePtr takes the row pitch in bits, hence the factor 8. Both images keep the parent's
  // pitch although they are narrower, so pixel x,0 of the second is pixel x,1 of the first.
  const int bitsPerRow = parent.GetRowPitch() * 8;
  first.SetImagePtr(kW, kH, base, bitsPerRow);
  second.SetImagePtr(dw, dh, base + parent.GetRowPitch(), bitsPerRow);
  YROI<T>* from = pair == Pair::kSharedBuffer ? static_cast<YROI<T>*>(&first) : &src;
  YROI<T>* to = pair == Pair::kSharedBuffer ? static_cast<YROI<T>*>(&second) : &dst;

  // The reference destination starts with the pixels that the shared one holds, not blank. An
  // operation that leaves some pixels unwritten, such as a border, then has the same old values on
  // both sides.
  YImage<T> copy(kW, kH), want(dw, dh);
  // Both snapshots are taken before any run, as the shared run may change source and destination
  // together.
  const auto sp = Pixels(*from), dp = Pixels(*to);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) copy.SetPixel(sp[static_cast<std::size_t>(y) * kW + x], x, y);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) want.SetPixel(dp[static_cast<std::size_t>(y) * dw + x], x, y);
  // The error state is cleared ahead of each run, so a code left by the first cannot pass for one
  // of the second. The separate run sets the expected code, so an operation that reports an error
  // must report the same one here.
  YOk();
  c.op(&copy, &want);
  const Y_ERRORS expectedCode = YGetError();
  YOk();
  c.op(from, to);
  EXPECT_EQ(YGetError(), expectedCode);
  // Only the destination is compared. The source may rightly differ afterwards, since the two
  // share pixels.
  EXPECT_TRUE(Pixels(*to) == Pixels(want));
}

// The seed starts again at every level, so a given case and layout sees the same noise on each of
// them. The first case gets seeds 2, 3 and 4 for its three layouts.
template <class T>
void RunTable(const std::vector<AliasCase<T>>& cases) {
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    unsigned seed = 1;
    for (const AliasCase<T>& c : cases)
      for (Pair p : {Pair::kSamePlace, Pair::kOffset, Pair::kSharedBuffer}) ExpectSharedActsAsSeparate(c, p, ++seed);
  });
}

using G = YROIBW8;
using GreyCase = AliasCase<YBW8>;

// Rounds up, so an odd side keeps its last pixel: 5 gives 3. Third rounds down and drops an
// incomplete group: 40 gives 13.
int Half(int n) { return (n + 1) / 2; }
int Third(int n) { return n / 3; }

// A plain grey filter of the (src, dst) form.
GreyCase F(const char* name, void (*f)(G*, G*)) {
  // The parameter type of f selects the grey overload. The pointer is captured by value, because
  // the returned case outlives this call.
  return {name, [f](G* s, G* d) { f(s, d); }};
}

TEST(NeighbourhoodAliasing, GreyFamiliesOverSharedPixelsActAsSeparateImages) {
  YKernel sobel(KERNEL_SOBEL_X), lowpass(KERNEL_LOWPASS_2), ones(KERNEL_ONES);
  YKernel general(3, 2, 1.0f, 0, DO_NOT_RECTIFY, 0);
  general.SetKernelData(0, 0, 1.0f);
  general.SetKernelData(2, 1, -1.0f);
  YKernel symmetric(5, 5, 1.0f, 0, RECTIFY_ABSOLUTE, 0);
  symmetric.SetKernelData(0, 0, 1.0f);
  symmetric.SetKernelData(2, 2, 3.0f);
  YKernel hitmiss(KERNEL_HITMISS_1);
  // Starts without a size and is filled by the next call; the GradientScalar case then uses it as
  // its lookup image.
  YImageBW8 lut;
  ImgModulusImage(&lut, 1.0f);
  YImageBW16 xmap(kW, kH), ymap(kW, kH);
  // The maps send each pixel far from its own place: columns are mirrored, and rows go to 7y mod
  // 40, so row 6 reads row 2. As 7 and 40 share no factor, every row is used once. A warp that
  // read pixels it had already written would therefore show.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      xmap.SetPixel(static_cast<YBW16>((kW - 1 - x) << 4), x, y);
      ymap.SetPixel(static_cast<YBW16>(((y * 7) % kH) << 4), x, y);
    }
  YImageBW32 map(kW, kH);
  // One value holds both coordinates, the row in the upper 16 bits and the column in the lower.
  // Pixel 6,0 gets row 39 and column 30 mod 26 = 4.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) map.SetPixel(static_cast<YBW32>(((kH - 1 - y) << 16) | ((x * 5) % kW)), x, y);

  // Several lambdas refer to the kernels, maps and lookup image above, so the table must be run
  // before this body ends.
  const std::vector<GreyCase> cases = {
      // The fixed 3x3, cross and three-pixel filters.
      F("Sobel", ImgConvolSobel),
      F("SobelX", ImgConvolSobelX),
      F("SobelY", ImgConvolSobelY),
      F("Prewitt", ImgConvolPrewitt),
      F("PrewittX", ImgConvolPrewittX),
      F("PrewittY", ImgConvolPrewittY),
      F("Gaussian3x3", ImgConvolGaussian3x3),
      F("Uniform3x3", ImgConvolUniform3x3),
      F("Lowpass1", ImgConvolLowpass1),
      F("Lowpass2", ImgConvolLowpass2),
      F("Lowpass3", ImgConvolLowpass3),
      F("Laplacian8", ImgConvolLaplacian8),
      F("Laplacian4", ImgConvolLaplacian4),
      F("Highpass1", ImgConvolHighpass1),
      F("Highpass2", ImgConvolHighpass2),
      F("Roberts", ImgConvolRoberts),
      F("Gradient", ImgConvolGradient),
      F("GradientX", ImgConvolGradientX),
      F("GradientY", ImgConvolGradientY),
      F("LaplacianX", ImgConvolLaplacianX),
      F("LaplacianY", ImgConvolLaplacianY),
      // Sized smoothing and local filters.
      {"Gaussian 2x1", [](G* s, G* d) { ImgConvolGaussian(s, d, 2, 1); }},
      {"Uniform 1x1", [](G* s, G* d) { ImgConvolUniform(s, d, 1, 1); }},
      {"Uniform 3x2", [](G* s, G* d) { ImgConvolUniform(s, d, 3, 2); }},
      {"LocalAverage 2x3", [](G* s, G* d) { ImgLocalAverage(s, d, 2, 3); }},
      {"LocalDeviation 2x1", [](G* s, G* d) { ImgLocalDeviation(s, d, 2, 1); }},
      F("Uniform5x5", ImgConvolUniform5x5),
      F("Gaussian5x5", ImgConvolGaussian5x5),
      F("Uniform7x7", ImgConvolUniform7x7),
      F("Gaussian7x7", ImgConvolGaussian7x7),
      {"GradientScalar", [&](G* s, G* d) { ImgGradientScalar(s, d, &lut); }},
      // Kernels.
      {"Kernel Sobel", [&](G* s, G* d) { ImgConvolKernel(s, d, &sobel); }},
      {"Kernel lowpass", [&](G* s, G* d) { ImgConvolKernel(s, d, &lowpass); }},
      {"Kernel 3x2", [&](G* s, G* d) { ImgConvolKernel(s, d, &general); }},
      {"Kernel ones", [&](G* s, G* d) { ImgConvolKernel(s, d, &ones); }},
      {"SymmetricKernel 5x5", [&](G* s, G* d) { ImgConvolSymmetricKernel(s, d, &symmetric); }},
      // Medians and the older morphology.
      {"Median", [](G* s, G* d) { ImgMedian(s, d); }},
      {"Median outside 40", [](G* s, G* d) { ImgMedian(s, d, 40); }},
      {"Median outside 300", [](G* s, G* d) { ImgMedian(s, d, 300); }},
      {"Erode 2 passes", [](G* s, G* d) { ImgErode(s, d, 2, 255); }},
      {"Dilate 1 pass", [](G* s, G* d) { ImgDilate(s, d, 1, 0); }},
      {"Open", [](G* s, G* d) { ImgOpen(s, d, 1, 255, 0); }},
      {"Close", [](G* s, G* d) { ImgClose(s, d, 2, 0, 255); }},
      // Box and disk morphology.
      {"DilateBox 1x1", [](G* s, G* d) { ImgDilateBox(s, d, 1, 1); }},
      {"ErodeBox 1x0", [](G* s, G* d) { ImgErodeBox(s, d, 1, 0); }},
      {"DilateBox 3x2", [](G* s, G* d) { ImgDilateBox(s, d, 3, 2); }},
      {"ErodeDisk 1", [](G* s, G* d) { ImgErodeDisk(s, d, 1); }},
      {"DilateDisk 3", [](G* s, G* d) { ImgDilateDisk(s, d, 3); }},
      {"OpenBox 2x1", [](G* s, G* d) { ImgOpenBox(s, d, 2, 1); }},
      {"CloseDisk 2", [](G* s, G* d) { ImgCloseDisk(s, d, 2); }},
      {"WhiteTopHatBox 2x2", [](G* s, G* d) { ImgWhiteTopHatBox(s, d, 2, 2); }},
      {"BlackTopHatDisk 2", [](G* s, G* d) { ImgBlackTopHatDisk(s, d, 2); }},
      {"MorphoGradientBox 1x2", [](G* s, G* d) { ImgMorphoGradientBox(s, d, 1, 2); }},
      {"MorphoGradientDisk 2", [](G* s, G* d) { ImgMorphoGradientDisk(s, d, 2); }},
      // Hit-or-miss.
      {"Thin",
       [&](G* s, G* d) {
         // Declared inside the lambda, so the separate and the shared run both start from 2.
         int n = 2;
         ImgThin(s, d, &hitmiss, KERNEL_ROTATION(0), n);
       }},
      // Warps.
      {"LinearTransform", [](G* s, G* d) { ImgLinearTransform(s, 0.9f, 0.2f, 1.5f, -0.1f, 1.1f, 2.0f, d, 4); }},
      {"ScaleRotate", [](G* s, G* d) { ImgScaleRotate(s, 10, 12, 11, 13, 1.2f, 0.9f, 20.0f, d, 8); }},
      {"Warp maps", [&](G* s, G* d) { ImgWarp(s, d, &xmap, &ymap, 0, 0); }},
      {"Warp packed map", [&](G* s, G* d) { ImgWarp(s, d, &map); }},
      // Interlaced frames.
      {"RealignFrame", [](G* s, G* d) { ImgRealignFrame(s, d, 3, 0); }},
      {"RebuildFrame", [](G* s, G* d) { ImgRebuildFrame(s, d, 1); }},
      {"SwapFrames", [](G* s, G* d) { ImgSwapFrames(s, d); }},
      // Reductions into a smaller destination.
      {"Halve", [](G* s, G* d) { ImgHalve(s, d); }, Half, Half},
      {"Shrink", [](G* s, G* d) { ImgShrink(s, d); }, Third, Third},
  };
  RunTable(cases);
}

using C = YROIC24;

TEST(NeighbourhoodAliasing, ColourFormsOverSharedPixelsActAsSeparateImages) {
  YKernel sobel(KERNEL_SOBEL_Y);
  const YC24 outside(10, 20, 30);
  // The C* parameters select the colour overloads; the helper F wraps grey functions only. The
  // layouts, levels and comparison are those of the grey table.
  const std::vector<AliasCase<YC24>> cases = {
      {"Sobel", [](C* s, C* d) { ImgConvolSobel(s, d); }},
      {"Lowpass3", [](C* s, C* d) { ImgConvolLowpass3(s, d); }},
      {"Roberts", [](C* s, C* d) { ImgConvolRoberts(s, d); }},
      {"Gaussian 2x2", [](C* s, C* d) { ImgConvolGaussian(s, d, 2, 2); }},
      {"Kernel", [&](C* s, C* d) { ImgConvolKernel(s, d, &sobel); }},
      {"DilateBox 2x1", [](C* s, C* d) { ImgDilateBox(s, d, 2, 1); }},
      {"Median", [&](C* s, C* d) { ImgMedian(s, d, outside); }},
      {"Erode", [&](C* s, C* d) { ImgErode(s, d, 2, outside); }},
      {"RealignFrame", [](C* s, C* d) { ImgRealignFrame(s, d, -2, 1); }},
      {"Shrink", [](C* s, C* d) { ImgShrink(s, d); }, Third, Third},
  };
  RunTable(cases);
}

// The top-hats of the older morphology refuse one image for both sides.
TEST(NeighbourhoodAliasing, OlderTopHatsRefuseWindowsOfOneImage) {
  YImageBW8 img(20, 12);
  FillNoise(img, 5);
  // Two objects over one window. The older functions answer 1413 for this, while the box and disk
  // top-hats treat such a pair as separate images. The code is read from the return value, and the
  // whole parent must stay as it was.
  YROIBW8 a(&img, 2, 2, 10, 8), b(&img, 2, 2, 10, 8);
  const auto before = Pixels(img);
  EXPECT_EQ(ImgWhiteTopHat(&a, &b, 1, 255, 0), 1413);
  EXPECT_EQ(ImgBlackTopHat(&a, &b, 1, 0, 255), 1413);
  EXPECT_EQ(Pixels(img), before);
}

// The reported case: Gaussian 3x3 and Sobel between two windows at one place.
TEST(NeighbourhoodAliasing, SamePlaceWindowsOfTheReport) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    for (auto f : {ImgConvolGaussian3x3, ImgConvolSobel}) {
      YImageBW8 img(14, 5), ref(10, 5), want(10, 5);
      // The steps of 53 and 97 wrap at 256, which puts hard edges between neighbours: pixel 3,1 is
      // 159 + 97 = 256 and becomes 0.
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 14; ++x) img.SetPixel(static_cast<YBW8>((x * 53 + y * 97) % 256), x, y);
      YROIBW8 a(&img, 2, 0, 10, 5), b(&img, 2, 0, 10, 5);
      // Copies the window out before any filter runs, because the shared call below overwrites the
      // very pixels it reads.
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) ref.SetPixel(a.GetPixel(x, y), x, y);
      f(&ref, &want);
      f(&a, &b);
      EXPECT_EQ(YGetError(), 0);
      EXPECT_EQ(Pixels(b), Pixels(want));
    }
  });
}

}  // namespace
