// A hand-written Visual Basic module runs main-control operations through
// lmxvb; every image it leaves equals the C++ library's own result.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AxTestSupport.h"
#include "VbRunner.h"
#include "YImage.h"
#include "image/ImageControl.h"

namespace {

using namespace axtest;
using lumarix::activex::BW8ImageControl;
using lumarix::activex::C24ImageControl;
using lumarix::activex::ControlOf;

// Runs a Visual Basic script against image controls, repeats its operations with direct library
// calls and compares the pictures pixel for pixel. The runner owns the controls the script made,
// and the test reads their embedded images by control name. The C++ side follows the same chain,
// in which some images are made from earlier results, so its order matters.
class VbOperations : public Registered {};

// Sizes are compared first, so that no row is read past its end. Rows are compared one by one over
// their pixels alone, leaving padding out: 16 colour pixels of 3 bytes make 48.
template <class Img>
bool Same(Img& a, Img& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.Void() != b.Void()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetImagePtr(0, y), b.GetImagePtr(0, y), sizeof(*a.GetImagePtr(0, 0)) * a.GetWidth()))
      return false;
  return true;
}

TEST_F(VbOperations, TheScriptsImagesEqualTheLibrarysResults) {
  std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/scripts/operations.bas");
  std::stringstream text;
  text << in.rdbuf();
  lumarix::vb::Runner runner;
  lumarix::vb::RunError error;
  ASSERT_TRUE(runner.Run(text.str(), &error)) << error.line << ": " << error.message;

  // Plain pointers without a reference of their own; they are good for as long as the runner is.
  std::map<std::string, IDispatch*> byName;
  for (const auto& [name, control] : runner.Controls()) byName[name] = control.get();
  auto grey = [&](const char* n) -> YImageBW8& { return ControlOf<BW8ImageControl>(byName.at(n))->Embedded(); };
  auto colour = [&](const char* n) -> YImageC24& { return ControlOf<C24ImageControl>(byName.at(n))->Embedded(); };

  // The same work in C++.
  YImageBW8 src(16, 12);
  // The largest value, at (15, 11), is 105 + 33 + 41 = 179, so nothing wraps in a byte.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) *src.GetImagePtr(x, y) = static_cast<YBW8>(x * 7 + y * 3 + (x * y) / 4);
  // Stops here on a difference, since the images below derive from this one.
  ASSERT_TRUE(Same(src, grey("YBW8Image1")));
  YKernel kernel(3, 3, 1, 0, 2, 0);
  // Entry 4 is column 1, row 1, the centre: -4 there and 1 around it, which adds up to 4.
  for (int i = 0; i < 9; ++i) kernel.SetKernelData(i % 3, i / 3, i == 4 ? -4.0f : 1.0f);
  YImageBW8 threshold(16, 12), sobel(16, 12), eroded(16, 12), gained(16, 12), convolved(16, 12), equalized(16, 12);
  YImageC24 converted(16, 12), added(16, 12), smoothed(16, 12);
  ImgThreshold(&src, &threshold, 100, 0, 255, 0.5f);
  ImgConvolSobel(&src, &sobel);
  ImgErode(&src, &eroded, 1, 255);
  ImgGainOffset(&src, &gained, 1.5f, 10.0f);
  ImgConvert(&src, &converted);
  // Works on the converted image, and the Gaussian below works on this result.
  ImgOper(IMG_ADD, YC24(10, 20, 30), &converted, &added);
  ImgConvolKernel(&src, &convolved, &kernel);
  ImgEqualize(&src, &equalized);
  ImgConvolGaussian(&added, &smoothed, 2, 0xFFFFFFFFu);
  EXPECT_TRUE(Same(threshold, grey("YBW8Image2")));
  EXPECT_TRUE(Same(sobel, grey("YBW8Image3")));
  EXPECT_TRUE(Same(eroded, grey("YBW8Image4")));
  EXPECT_TRUE(Same(gained, grey("YBW8Image5")));
  EXPECT_TRUE(Same(converted, colour("YC24Image1")));
  EXPECT_TRUE(Same(added, colour("YC24Image2")));
  EXPECT_TRUE(Same(convolved, grey("YBW8Image6")));
  EXPECT_TRUE(Same(equalized, grey("YBW8Image7")));
  EXPECT_TRUE(Same(smoothed, colour("YC24Image3")));
  unsigned char lo = 0, hi = 0;
  float avg = 0;
  ImgPixelStat(&src, lo, hi, avg);
  EXPECT_EQ(ToR4(runner.Value("sngAverage")), avg);
  // The bytes are promoted to int, so they print as decimal numbers and not as characters.
  EXPECT_EQ(runner.Output(), std::to_string(lo) + " " + std::to_string(hi) + "\n");
}

}  // namespace
