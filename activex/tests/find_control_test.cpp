// The finder control as a host sees it: instances against the finder
// library's own, the argument checks, drawing and the finder file.
#include <gtest/gtest.h>

#include "FindFixtures.h"
#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YFind.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Runs the finder control and a YFind of the library's own on the same pixels and expects equal
// results. The fixture draws one pattern into a 100x100 scene, copies it into a grey image control
// and lays a region control over the pattern as the area to learn. The tests then go through
// learning, finding, drawing, argument checks and the finder file. After an expected library
// failure they call YOk, so that the code left behind is not taken for a failure of a later step.
class FindCtl : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    // This state is shared by the class, so it is reset before the control exists and again before
    // the direct finder; both then start alike.
    YShape::ResetClassState();
    finder = Create("YFind");
    YImageBW8 img(100, 100);
    findtest::FillBackground(img, 70, 8);
    findtest::DrawPattern(img, 50, 50, 0, 1, 18);
    // The lambda refers to the local img, so it is valid only while SetUp runs.
    scene = GreyImageOf(100, 100, [&](int x, int y) { return *img.GetImagePtr(x, y); });
    pattern = Create("YBW8ROI");
    Ok(Put(pattern.get(), "ParentImage", D(scene)));
    // Columns and rows 30 to 70: the odd side of 41 puts the middle at 30 + 20 = 50, where the
    // pattern was drawn.
    Ok(Call(pattern.get(), "SetPlacement", {Variant::I4(30), Variant::I4(30), Variant::I4(41), Variant::I4(41)}));
  }
  float R(const char* name) { return ToR4(Ok(Get(finder.get(), name))); }
  ComPtr<IDispatch> finder, scene, pattern;
};

TEST_F(FindCtl, InstancesEqualTheLibrary) {
  EXPECT_FALSE(ToBool(Ok(Get(finder.get(), "Learnt"))));
  EXPECT_EQ(I(Ok(Get(finder.get(), "NumInstances"))), 0);
  Ok(Call(finder.get(), "Learn", {D(pattern)}));
  Ok(Call(finder.get(), "Find", {D(scene)}));
  Ok(Call(finder.get(), "SelectInstance", {Variant::I4(0)}));

  // Without this second reset the control's run could influence the direct one, and the floats
  // below are compared exactly.
  YShape::ResetClassState();
  YFind direct;
  direct.Learn(RegionOf<BW8Traits>(pattern.get()));
  direct.Find(RegionOf<BW8Traits>(scene.get()));
  direct.SelectInstance(0);
  ASSERT_EQ(I(Ok(Get(finder.get(), "NumInstances"))), static_cast<std::int32_t>(direct.GetNumInstances()));
  ASSERT_EQ(direct.GetNumInstances(), 1u);
  EXPECT_EQ(R("CenterX"), direct.GetCenterX());
  EXPECT_EQ(R("CenterY"), direct.GetCenterY());
  EXPECT_EQ(R("Angle"), direct.GetAngle());
  EXPECT_EQ(R("Scale"), direct.GetScale());
  EXPECT_EQ(R("Score"), direct.GetScore());
  // Equality alone would also hold if both were wrong in the same way; this ties the result to the
  // drawn position.
  EXPECT_NEAR(R("CenterX"), 50.0f, 1.0f);
  // Past the instances: the library's failure.
  EXPECT_NE(Call(finder.get(), "SelectInstance", {Variant::I4(3)}).hr, S_OK);
  YOk();

  // Its outline lands on the display; a vector is no display.
  Site site(100, 100);
  Host(scene.get(), site);
  Ok(Call(finder.get(), "DrawInstances", {D(scene), Variant::Bool(false)}));
  // The colour was not set, so it is the default 255, which is 0x0000FF: a COLORREF keeps red in
  // the low byte.
  int red = 0;
  for (COLORREF c : Raster(site, 100, 100)) red += c == RGB(255, 0, 0);
  EXPECT_GT(red, 20);
  EXPECT_EQ(site.dcs, 0);
  auto vec = Create("YPathVector");
  Ok(Call(finder.get(), "DrawInstances", {D(vec), Variant::Bool(true)}));
}

TEST_F(FindCtl, ArgumentsAndSettings) {
  auto colour = Create("YC24Image");
  EXPECT_EQ(Text(Call(finder.get(), "Find", {D(colour)})),
            "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)");
  auto vec = Create("YPathVector");
  // The pattern is a valid first argument, so the text must come from the check of the mask.
  EXPECT_EQ(Text(Call(finder.get(), "LearnWithMask", {D(pattern), D(vec)})),
            "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as Don't Care image)");
  EXPECT_FALSE(ToBool(Ok(Get(finder.get(), "Learnt"))));
  EXPECT_NE(Call(finder.get(), "Find", {D(scene)}).hr, S_OK);  // nothing learnt
  YOk();
  Ok(Put(finder.get(), "DrawWidth", Variant::I2(0)));
  EXPECT_EQ(I(Ok(Get(finder.get(), "DrawWidth"))), 1);
  EXPECT_EQ(I(Ok(Get(finder.get(), "DrawColor"))), 255);
}

TEST_F(FindCtl, ASavedFinderLoadsLearntAndDamagedFilesRaiseTheLibrarysError) {
  testsupport::TempFile file(".fnd");
  // 0.125 is a power of two and exact in a float, so it can be compared with == after the round
  // trip.
  Ok(Put(finder.get(), "ScaleTolerance", Variant::R4(0.125f)));
  Ok(Call(finder.get(), "Learn", {D(pattern)}));
  Ok(Call(finder.get(), "Save", {Variant::Str(file.path)}));
  auto back = Create("YFind");
  Ok(Call(back.get(), "Load", {Variant::Str(file.path)}));
  EXPECT_TRUE(ToBool(Ok(Get(back.get(), "Learnt"))));
  EXPECT_EQ(ToR4(Ok(Get(back.get(), "ScaleTolerance"))), 0.125f);
  const auto good = testsupport::ReadAll(file.path);
  auto fresh = Create("YFind");
  // Cuts inside the first bytes, in the middle and just before the last byte; the one control
  // takes all three, so a failed load must leave it usable and not learnt.
  for (std::size_t cut : {std::size_t{3}, good.size() / 2, good.size() - 1}) {
    testsupport::WriteAll(file.path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
    YFind direct;
    direct.Load(file.c_str());
    // Read before YOk, which would otherwise take the code the control is expected to raise.
    const int want = YGetError();
    YOk();
    EXPECT_NE(want, 0);
    EXPECT_EQ(Code(Call(fresh.get(), "Load", {Variant::Str(file.path)})), 0x800A0000u | want) << cut;
    EXPECT_FALSE(ToBool(Ok(Get(fresh.get(), "Learnt"))));
  }
}

}  // namespace
