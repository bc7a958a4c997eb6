// The matrix-code control as a host sees it: a symbol read into a string
// as the library reads it, the argument checks, corners placed by hand,
// drawing and the reader file.
#include <gtest/gtest.h>

#include "Symbols.h"
#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YMatrixCode.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

class MatrixCodeCtl : public Registered {
 protected:
  // The base SetUp runs first, since Create needs the control classes that it registers.
  void SetUp() override {
    Registered::SetUp();
    mxc = Create("YMatrixCode");
  }
  // The output variant starts as "old", so a member that fails before writing leaves a
  // recognisable value behind. The by-reference argument goes last, after the caller's inputs, and
  // last keeps the whole call result for checks on its HRESULT or error text.
  Variant Read(const char* member, std::vector<Variant> args) {
    out = Variant::Str("old");
    args.push_back(Variant::Ref(&out));
    last = Call(mxc.get(), member, std::move(args));
    return out;
  }
  ComPtr<IDispatch> mxc;
  Variant out;
  CallResult last;
};

TEST_F(MatrixCodeCtl, ReadsTheTextTheLibraryReads) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const mxtest::Grid g = mxtest::EncodeEcc200(9, "KNOWN SIZE 32 x 32", 0);
  mxtest::Render how;
  // Four pixels per cell, with 60 pixels added to each dimension: a grid 32 cells wide would give
  // an image 188 pixels wide.
  how.pitch = 4;
  how.width = g.width * 4 + 60;
  how.height = g.height * 4 + 60;
  YImage<unsigned char> rendered;
  mxtest::Draw(g, how, rendered);
  auto image = GreyImageOf(how.width, how.height, [&](int x, int y) { return *rendered.GetImagePtr(x, y); });

  EXPECT_EQ(I(Ok(Get(mxc.get(), "SymbolSize"))), -2);
  const Variant text = Read("AutoReadSymbol", {D(image)});
  ASSERT_EQ(last.hr, S_OK) << Text(last);
  EXPECT_EQ(ToNarrow(text.bstrVal), "KNOWN SIZE 32 x 32");
  YMatrixCode direct(MXC_SIZE_UNKNOWN);
  // Zero-filled and one byte longer than the length passed on, so a text filling all 1024 bytes
  // still ends in a zero.
  char want[1025] = {};
  direct.AutoReadSymbol(RegionOf<BW8Traits>(image.get()), want, 1024);
  EXPECT_EQ(ToNarrow(text.bstrVal), want);
  EXPECT_EQ(I(Ok(Get(mxc.get(), "SymbolWidth"))), static_cast<std::int32_t>(direct.GetSymbolWidth()));
  EXPECT_EQ(I(Ok(Get(mxc.get(), "NumErrors"))), static_cast<std::int32_t>(direct.GetNumErrors()));

  // Its finder pattern lands on the display.
  Site site(how.width, how.height);
  Host(image.get(), site);
  Ok(Call(mxc.get(), "Draw", {D(image)}));
  int red = 0;
  // The comparison adds 0 or 1, so this counts the pixels of exactly pure red.
  for (COLORREF c : Raster(site, how.width, how.height)) red += c == RGB(255, 0, 0);
  EXPECT_GT(red, 20);
  EXPECT_EQ(site.dcs, 0);
}

TEST_F(MatrixCodeCtl, ArgumentsCornersAndSettings) {
  auto colour = Create("YC24Image");
  const Variant text = Read("ReadSymbol", {D(colour)});
  EXPECT_EQ(Text(last), "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)");
  // The type check comes before any write to the output, so the variant still holds what Read put
  // there.
  EXPECT_EQ(ToNarrow(text.bstrVal), "old");
  EXPECT_NE(Get(mxc.get(), "SourceImage").hr, S_OK);  // write-only
  auto grey = GreyImageOf(40, 40, [](int, int) { return 200; });
  Ok(Put(mxc.get(), "SourceImage", D(grey)));
  Ok(Call(mxc.get(), "Draw", {D(colour)}));  // no display, no error
  // A width of 0 is accepted without an error but stored as 1.
  Ok(Put(mxc.get(), "DrawWidth", Variant::I2(0)));
  EXPECT_EQ(I(Ok(Get(mxc.get(), "DrawWidth"))), 1);

  // Corners added by hand, then found under the cursor in image coordinates.
  Ok(Call(mxc.get(), "ResetCorners"));
  const int corners[4][2] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}};
  for (const auto& c : corners)
    Ok(Call(mxc.get(), "Drag", {Variant::Dispatch(nullptr), Variant::I4(0), Variant::I4(c[0]), Variant::I4(c[1])}));
  YMatrixCode direct(MXC_SIZE_UNKNOWN);
  // The direct reader gets the same four drags, so its hit test is a fair reference for the
  // control's.
  for (const auto& c : corners) direct.Drag(static_cast<MXC_HANDLES>(0), c[0], c[1], 1.0f);
  EXPECT_EQ(I(Ok(Call(mxc.get(), "HitTest", {Variant::Dispatch(nullptr), Variant::I4(30), Variant::I4(30)}))),
            direct.HitTest(30, 30, 1.0f));
  // Without this the comparison above would also hold if both sides had found nothing.
  EXPECT_NE(direct.HitTest(30, 30, 1.0f), 0);
  // (18, 18) lies at least 12 pixels from each side of the square, so no handle is near it.
  EXPECT_EQ(I(Ok(Call(mxc.get(), "HitTest", {Variant::Dispatch(nullptr), Variant::I4(18), Variant::I4(18)}))), 0);

  // Two different values show up a swap of x and y, and both are exact in binary, so they can be
  // compared for equality.
  Ok(Call(mxc.get(), "SetCellPitch", {Variant::R4(3.5f), Variant::R4(4.5f)}));
  Variant px, py;
  Ok(Call(mxc.get(), "GetCellPitch", {Variant::Ref(&px), Variant::Ref(&py)}));
  EXPECT_EQ(ToR4(px), 3.5f);
  EXPECT_EQ(ToR4(py), 4.5f);
}

TEST_F(MatrixCodeCtl, ReaderFilesRoundTripAndDamagedOnesRaiseTheLibrarysError) {
  testsupport::TempFile file(".mxc");
  Ok(Put(mxc.get(), "ReadingThreshold", Variant::I4(77)));
  Ok(Call(mxc.get(), "Save", {Variant::Str(file.path)}));
  // A second control does the loading, so the 77 must have come through the file.
  auto back = Create("YMatrixCode");
  Ok(Call(back.get(), "Load", {Variant::Str(file.path)}));
  EXPECT_EQ(I(Ok(Get(back.get(), "ReadingThreshold"))), 77);
  const auto good = testsupport::ReadAll(file.path);
  // The cuts keep two bytes, half the file and all but the last byte. Each starts from the
  // complete copy in good, so the damage does not add up from pass to pass.
  for (std::size_t cut : {std::size_t{2}, good.size() / 2, good.size() - 1}) {
    testsupport::WriteAll(file.path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
    YMatrixCode direct;
    direct.Load(file.c_str());
    // The code is taken before YOk clears it. Left standing, the direct load's error could be
    // mistaken for one that the control's own Load had caused.
    const int want = YGetError();
    YOk();
    EXPECT_NE(want, 0);
    EXPECT_EQ(Code(Call(back.get(), "Load", {Variant::Str(file.path)})), 0x800A0000u | want) << cut;
    EXPECT_EQ(I(Ok(Get(back.get(), "ReadingThreshold"))), 77);
  }
}

}  // namespace
