// The pattern-matching control as a host sees it: defaults, positions
// against the matching library's own, the pattern copy, the drawing and
// the model file, damaged ones included.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YMatch.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// The modulo and the offset keep grey values between 20 and 239, so no pixel is black or white.
// Because the value is a formula of x and y, a test can work out any pixel it expects without
// storing an image.
int Texture(int x, int y) { return (x * x + 3 * y * y + 5 * x * y) % 220 + 20; }

// Each test starts with a new control that has learnt nothing, a 64x48 grey scene and an ROI
// attached to that scene. The ROI covers x 20 to 35 and y 15 to 26, well inside its parent; the
// centre and pixel checks below depend on these numbers.
class MatchCtl : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    match = Create("YMatch");
    scene = GreyImageOf(64, 48, Texture);
    roi = Create("YBW8ROI");
    Ok(Put(roi.get(), "ParentImage", D(scene)));
    Ok(Call(roi.get(), "SetPlacement", {Variant::I4(20), Variant::I4(15), Variant::I4(16), Variant::I4(12)}));
  }
  CallResult Position(long index, std::vector<Variant>& out) {
    // Sized before the loop takes addresses: growing the vector afterwards would leave the
    // by-reference arguments dangling. It also clears results of an earlier call.
    out.assign(6, Variant());
    std::vector<Variant> args{Variant::I4(static_cast<std::int32_t>(index))};
    for (auto& v : out) args.push_back(Variant::Ref(&v));
    return Call(match.get(), "GetPosition", std::move(args));
  }
  ComPtr<IDispatch> match, scene, roi;
};

TEST_F(MatchCtl, DefaultsAndPixelDimensions) {
  EXPECT_EQ(I(Ok(Get(match.get(), "NumPositions"))), 0);
  EXPECT_EQ(I(Ok(Get(match.get(), "MinReducedArea"))), 64);
  EXPECT_EQ(I(Ok(Get(match.get(), "CorrelationMode"))), 3);
  EXPECT_EQ(I(Ok(Get(match.get(), "MaxPositions"))), 1);
  EXPECT_EQ(ToR4(Ok(Get(match.get(), "MinScore"))), -1.0f);
  // Read before the width is written, so the next checks show that setting one dimension leaves
  // the other alone.
  const float height = ToR4(Ok(Get(match.get(), "PixelHeight")));
  Ok(Put(match.get(), "PixelWidth", Variant::R4(0.5f)));
  EXPECT_EQ(ToR4(Ok(Get(match.get(), "PixelWidth"))), 0.5f);
  EXPECT_EQ(ToR4(Ok(Get(match.get(), "PixelHeight"))), height);
  Ok(Put(match.get(), "PixelHeight", Variant::R4(2.0f)));
  EXPECT_EQ(ToR4(Ok(Get(match.get(), "PixelWidth"))), 0.5f);
  EXPECT_EQ(ToR4(Ok(Get(match.get(), "PixelHeight"))), 2.0f);
}

TEST_F(MatchCtl, PositionsEqualTheLibrary) {
  Ok(Call(match.get(), "LearnPattern", {D(roi)}));
  Ok(Call(match.get(), "Match", {D(scene)}));
  // Runs the library on the same regions with its own defaults, so the exact float comparison
  // below also fails if the control starts from different matching settings.
  YMatch direct;
  direct.LearnPattern(RegionOf<BW8Traits>(roi.get()));
  direct.Match(RegionOf<BW8Traits>(scene.get()));
  ASSERT_EQ(I(Ok(Get(match.get(), "NumPositions"))), static_cast<std::int32_t>(direct.GetNumPositions()));
  ASSERT_GE(direct.GetNumPositions(), 1u);
  EXPECT_EQ(I(Ok(Get(match.get(), "NumReductions"))), static_cast<std::int32_t>(direct.GetNumReductions()));
  std::vector<Variant> out;
  Ok(Position(0, out));
  const YMatchPosition* p = direct.GetPosition(0);
  const float want[] = {p->m_f32CenterX, p->m_f32CenterY, p->m_f32Angle, p->m_f32ScaleX, p->m_f32ScaleY, p->m_f32Score};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ToR4(out[i]), want[i]) << i;
  // Agreement with the library alone would not show that the right place was found. The centre
  // follows from the placement: 20 + 16/2 = 28 and 15 + 12/2 = 21.
  EXPECT_NEAR(ToR4(out[0]), 28.0f, 0.6f);  // the ROI's centre
  EXPECT_NEAR(ToR4(out[1]), 21.0f, 0.6f);
  // Past the positions: the library's 1011.
  EXPECT_EQ(Code(Position(5, out)), 0x800A0000u | 1011);
}

TEST_F(MatchCtl, PatternCopyAndMismatches) {
  auto grey16 = Create("YBW16Image");
  // Nothing is learnt yet, but the type message is what comes back, so the source's type is
  // checked ahead of the missing pattern.
  EXPECT_EQ(Text(Call(match.get(), "Match", {D(grey16)})),
            "Type mismatch (YC24/BW8Image.Object or YC24/BW8ROI.Object expected as SrcImage)");
  auto dst = Create("YBW8Image");
  EXPECT_EQ(Code(Call(match.get(), "GetPattern", {D(dst)})), 0x800A0000u | 1011);  // nothing learnt

  Ok(Call(match.get(), "LearnPattern", {D(roi)}));
  auto colour = Create("YC24Image");
  EXPECT_EQ(Text(Call(match.get(), "GetPattern", {D(colour)})),
            "Type mismatch (BW8Image.Object or BW8ROI.Object expected as DstImage)");
  // Deliberately smaller than the pattern: the 16x12 size checked below can only come from
  // GetPattern resizing its destination.
  Ok(Call(dst.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
  Ok(Call(match.get(), "GetPattern", {D(dst)}));
  auto& copy = ControlOf<BW8ImageControl>(dst.get())->Embedded();
  ASSERT_EQ(copy.GetWidth(), 16);
  ASSERT_EQ(copy.GetHeight(), 12);
  // Pattern pixel (3, 2) is scene pixel (20 + 3, 15 + 2) = (23, 17), whose value is 3351 % 220 +
  // 20 = 71.
  EXPECT_EQ(*copy.GetImagePtr(3, 2), Texture(23, 17));

  // Learnt from colour, a grey destination is refused with the colour text.
  Ok(Call(colour.get(), "SetSize", {Variant::I4(24), Variant::I4(24)}));
  Ok(Call(match.get(), "LearnPattern", {D(colour)}));
  EXPECT_EQ(Text(Call(match.get(), "GetPattern", {D(dst)})),
            "Type mismatch (YC24Image.Object or YC24ROI.Object expected as DstImage)");
}

TEST_F(MatchCtl, FramesLandOnTheDisplayAndXorTwiceRestoresIt) {
  Site site(64, 48);
  Host(scene.get(), site);
  Ok(Call(match.get(), "LearnPattern", {D(roi)}));
  Ok(Call(match.get(), "Match", {D(scene)}));
  Ok(Call(match.get(), "DrawPositions", {D(scene)}));
  int red = 0;
  // The scene is grey, with equal channels, so pure red pixels come from the frames.
  for (COLORREF c : Raster(site, 64, 48)) red += c == RGB(255, 0, 0);
  EXPECT_GT(red, 20);
  Ok(Put(match.get(), "DrawMode", Variant::I4(7)));  // XOR pen
  site.Paint();
  const auto painted = Raster(site, 64, 48);
  Ok(Call(match.get(), "DrawPositions", {D(roi)}));
  // Without this check, a DrawPositions that drew nothing would pass the restore test below.
  EXPECT_NE(Raster(site, 64, 48), painted);
  Ok(Call(match.get(), "DrawPositions", {D(roi)}));
  EXPECT_EQ(Raster(site, 64, 48), painted);
  // DrawPosition keeps the context's own mode (copy), whatever DrawMode says.
  SetROP2(site.Dc(), R2_COPYPEN);
  Ok(Call(match.get(), "DrawPosition", {D(scene), Variant::I4(0)}));
  Ok(Call(match.get(), "DrawPosition", {D(scene), Variant::I4(0)}));
  // In copy mode the second drawing repeats the first instead of cancelling it, so the frame
  // stays; XOR would have brought back the painted picture.
  EXPECT_NE(Raster(site, 64, 48), painted);
  EXPECT_EQ(site.dcs, 0);
}

TEST_F(MatchCtl, ModelFilesRoundTripAndDamagedOnesRaiseTheLibrarysError) {
  testsupport::TempFile file(".mch");
  Ok(Put(match.get(), "MaxAngle", Variant::R4(5.0f)));
  Ok(Call(match.get(), "LearnPattern", {D(roi)}));
  Ok(Call(match.get(), "Save", {Variant::Str(file.path)}));
  auto back = Create("YMatch");
  Ok(Call(back.get(), "Load", {Variant::Str(file.path)}));
  EXPECT_NEAR(ToR4(Ok(Get(back.get(), "MaxAngle"))), 5.0f, 1e-4f);
  // This control never called LearnPattern, so its match relies on the pattern read from the file.
  Ok(Call(back.get(), "Match", {D(scene)}));
  EXPECT_EQ(I(Ok(Get(back.get(), "NumPositions"))), 1);

  const auto good = testsupport::ReadAll(file.path);
  // Each value is the number of leading bytes kept, from a mere 4 up to a file short by one byte.
  // The intact file must hold at least 40 bytes, or the copy would run past its end.
  for (std::size_t cut : {std::size_t{4}, std::size_t{40}, good.size() - 1}) {
    testsupport::WriteAll(file.path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
    YMatch direct;
    direct.Load(file.c_str());
    // The library's own code for the same damaged file is the expected value, so no error number
    // is fixed here. It has to be read before YOk is called.
    const int want = YGetError();
    YOk();
    EXPECT_NE(want, 0);
    EXPECT_EQ(Code(Call(back.get(), "Load", {Variant::Str(file.path)})), 0x800A0000u | want) << cut;
    // The same control is reused for every cut, so the 5 degrees from the intact file must survive
    // each failed load in turn.
    EXPECT_NEAR(ToR4(Ok(Get(back.get(), "MaxAngle"))), 5.0f, 1e-4f);  // left as it was
  }
}

}  // namespace
