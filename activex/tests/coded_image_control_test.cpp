// The coded-image control as a host sees it: its results against the blob
// library's own, the cursor model with its texts at the list ends, the
// argument checks and the drawing onto an image control.
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "YObject.h"
#include "vector/VectorControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Three blobs on black: a 4x3 box, an L of two runs and one pixel.
const char* const kBlobs[] = {
    "..........", ".####.....", ".####..#..", ".####..##.", "..........", ".....#....", "..........",
};

class CodedImageCtl : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    coded = Create("YCodedImage");
    image = GreyImageOf(10, 7, [](int x, int y) { return kBlobs[y][x] == '#' ? 200 : 10; });
    auto& e = ControlOf<BW8ImageControl>(image.get())->Embedded();
    direct.SetThreshold(100);
    direct.BuildObjects(&e);
    Ok(Put(coded.get(), "Threshold", Variant::I2(100)));
  }
  CallResult Step(const char* name) { return Call(coded.get(), name); }
  ComPtr<IDispatch> coded, image;
  YCodedImage direct;
};

TEST_F(CodedImageCtl, ObjectsAndFeaturesEqualTheLibrary) {
  Ok(Call(coded.get(), "BuildObjects", {D(image)}));
  EXPECT_EQ(I(Ok(Get(coded.get(), "NumberOfObjects"))), direct.GetNumObjects());
  EXPECT_EQ(I(Ok(Get(coded.get(), "NumberOfRuns"))), direct.GetNumRuns());
  ASSERT_EQ(direct.GetNumObjects(), 3);
  direct.AnalyseObjects(OBJ_AREA, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y, OBJ_LIMIT_WIDTH);
  for (short f : {OBJ_AREA, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y, OBJ_LIMIT_WIDTH})
    Ok(Call(coded.get(), "AnalyseObjects", {Variant::I4(f)}));

  // Object by object, the records and features the library gives.
  Ok(Step("GoToFirstObject"));
  YListItem* it = direct.GetFirstObjPtr();
  for (int n = 0; n < 3; ++n, it = direct.GetNextObjPtr(it)) {
    SCOPED_TRACE(n);
    const YObjectData* o = direct.GetObjDataPtr(it);
    Variant cls, index, runs, selected;
    Ok(Call(coded.get(), "GetObjectData",
            {Variant::Ref(&cls), Variant::Ref(&index), Variant::Ref(&runs), Variant::Ref(&selected)}));
    EXPECT_EQ(I(cls), o->m_n32Class);
    EXPECT_EQ(I(index), o->m_n32ObjNum);
    EXPECT_EQ(I(runs), o->m_n32NumRuns);
    int area = 0;
    float gx = 0, gy = 0, width = 0;
    direct.GetObjectFeature(OBJ_AREA, o->m_n32ObjNum, area);
    direct.GetObjectFeature(OBJ_GRAVITY_CENTER_X, o->m_n32ObjNum, gx);
    direct.GetObjectFeature(OBJ_GRAVITY_CENTER_Y, o->m_n32ObjNum, gy);
    direct.GetObjectFeature(OBJ_LIMIT_WIDTH, o->m_n32ObjNum, width);
    EXPECT_EQ(I(Ok(Call(coded.get(), "GetObjectLongFeature", {Variant::I4(OBJ_AREA)}))), area);
    EXPECT_EQ(ToR4(Ok(Call(coded.get(), "GetObjectSingleFeature", {Variant::I4(OBJ_GRAVITY_CENTER_X)}))), gx);
    EXPECT_EQ(ToR4(Ok(Call(coded.get(), "GetObjectSingleFeature", {Variant::I4(OBJ_GRAVITY_CENTER_Y)}))), gy);
    EXPECT_EQ(ToR4(Ok(Call(coded.get(), "GetObjectSingleFeature", {Variant::I4(OBJ_LIMIT_WIDTH)}))), width);
    // The runs number comes from the record, without analysis.
    EXPECT_EQ(I(Ok(Call(coded.get(), "GetObjectIntegerFeature", {Variant::I4(OBJ_RUNS_NUMBER)}))),
              I(Ok(Step("GetNumberOfObjectRuns"))));
    // A feature of another width, or never computed, reads 0 and raises nothing.
    EXPECT_EQ(I(Ok(Call(coded.get(), "GetObjectIntegerFeature", {Variant::I4(OBJ_FERET_ANGLE)}))), 0);
    if (n < 2) Ok(Step("GoToNextObject"));
  }

  // Statistics and selection as the library computes them.
  float avg = 0, var = 0, mn = 0, mx = 0;
  direct.FeatureVariance(OBJ_AREA, avg, var);
  direct.FeatureMinimum(OBJ_AREA, mn);
  direct.FeatureMaximum(OBJ_AREA, mx);
  Variant a, v, lo, hi;
  Ok(Call(coded.get(), "FeatureVariance", {Variant::I4(OBJ_AREA), Variant::Ref(&a), Variant::Ref(&v)}));
  Ok(Call(coded.get(), "FeatureMinimum", {Variant::I4(OBJ_AREA), Variant::Ref(&lo)}));
  Ok(Call(coded.get(), "FeatureMaximum", {Variant::I4(OBJ_AREA), Variant::Ref(&hi)}));
  EXPECT_EQ(ToR4(a), avg);
  EXPECT_EQ(ToR4(v), var);
  EXPECT_EQ(ToR4(lo), mn);
  EXPECT_EQ(ToR4(hi), mx);
  direct.UnselectAllObjects();
  Ok(Step("UnselectAllObjects"));
  direct.SelectObjectsUsingFeature(OBJ_AREA, 2, 100, OBJ_INSERT_RANGE);
  Ok(Call(coded.get(), "SelectObjectsUsingLongFeature",
          {Variant::I4(OBJ_AREA), Variant::I4(2), Variant::I4(100), Variant::I4(OBJ_INSERT_RANGE)}));
  EXPECT_EQ(I(Ok(Get(coded.get(), "NumberOfSelectedObjects"))), direct.GetNumSelectedObjects());
}

TEST_F(CodedImageCtl, CursorsRaiseTheirTextsAtTheListEnds) {
  // An empty coded image: the first run is none, and no next run.
  Ok(Step("GoToFirstRun"));
  EXPECT_EQ(Text(Step("GoToNextRun")), "Unable to go to next run: there is no current run");
  EXPECT_EQ(Text(Step("GetObjectIndex")), "Unable to get object index: there is no current object");

  Ok(Call(coded.get(), "BuildObjects", {D(image)}));
  Ok(Step("GoToLastRun"));
  EXPECT_EQ(Text(Step("GoToNextRun")), "Unable to go to next run: current run is last run");
  Variant x, y, len, cls, runIndex = Variant::I4(7), obj;
  Ok(Call(coded.get(), "GetRunData",
          {Variant::Ref(&x), Variant::Ref(&y), Variant::Ref(&len), Variant::Ref(&cls), Variant::Ref(&runIndex),
           Variant::Ref(&obj)}));
  EXPECT_EQ(I(y), 5);  // still the last run
  EXPECT_EQ(I(runIndex), 0);
  Ok(Step("GoToFirstRun"));
  EXPECT_EQ(Text(Step("GoToPreviousRun")), "Unable to go to previous run: current run is first run");
  Ok(Step("GoToFirstObject"));
  EXPECT_EQ(Text(Step("GoToPreviousObject")), "Unable to go to previous object: current object is first object");
  Ok(Step("GoToLastObject"));
  EXPECT_EQ(Text(Step("GoToNextObject")), "Unable to go to next object: current object is last object");

  // The walk over the box's three runs ends with none, then the error.
  Ok(Step("GoToFirstObject"));
  EXPECT_EQ(I(Ok(Step("GetNumberOfObjectRuns"))), 3);
  EXPECT_EQ(Text(Step("GoToNextObjectRun")), "Unable to go to next object run: there is no current object run");
  Ok(Step("GoToFirstObjectRun"));
  EXPECT_EQ(Text(Step("GoToPreviousObjectRun")),
            "Unable to go to previous object run: current object run is first object run");
  Ok(Step("GoToNextObjectRun"));
  Ok(Step("GoToNextObjectRun"));
  Ok(Step("GoToNextObjectRun"));  // past the last run: none, without an error
  EXPECT_EQ(Text(Step("GoToNextObjectRun")), "Unable to go to next object run: there is no current object run");
  EXPECT_EQ(Text(Call(coded.get(), "GetObjectRunData",
                      {Variant::Ref(&x), Variant::Ref(&y), Variant::Ref(&len), Variant::Ref(&cls),
                       Variant::Ref(&runIndex), Variant::Ref(&obj)})),
            "Unable to get object run data: there is no current object run");

  // An index no object has: no error, then no current object.
  Ok(Call(coded.get(), "GoToObjectByIndex", {Variant::I4(99)}));
  EXPECT_EQ(Text(Step("GetObjectIndex")), "Unable to get object index: there is no current object");
  EXPECT_EQ(Text(Call(coded.get(), "DrawObject", {D(image)})), "Unable to draw object : there is no current object");
  EXPECT_EQ(Text(Call(coded.get(), "GetObjectLongFeature", {Variant::I4(OBJ_AREA)})),
            "Unable to get object feature: there is no current object");
}

TEST_F(CodedImageCtl, RebuildingRunsForgetsTheCurrentObject) {
  // The object's run handles point into the run list a new build frees.
  Ok(Call(coded.get(), "BuildObjects", {D(image)}));
  Ok(Step("GoToFirstObject"));
  Ok(Step("GoToFirstObjectRun"));
  Ok(Call(coded.get(), "BuildRuns", {D(image)}));
  EXPECT_EQ(Text(Step("GoToFirstObjectRun")), "Unable to go to first object run: there is no current object");
  EXPECT_EQ(Text(Step("GoToNextObjectRun")), "Unable to go to next object run: there is no current object");
  Ok(Step("GoToFirstObject"));
  Ok(Step("RemoveAllRuns"));
  EXPECT_EQ(Text(Step("GetNumberOfObjectRuns")), "Unable to get the number of object runs: there is no current object");
}

TEST_F(CodedImageCtl, ArgumentsAndSettings) {
  auto grey16 = Create("YBW16Image");
  auto colour = Create("YC24Image");
  EXPECT_EQ(Text(Call(coded.get(), "BuildRuns", {D(grey16)})),
            "Type mismatch (YC24/BW8Image.Object or YC24/BW8ROI.Object expected as SrcImage)");
  EXPECT_EQ(Text(Call(coded.get(), "BuildLabeledObjects", {D(colour)})),
            "Type mismatch (YBW8/BW16Image.Object or YBW8/BW16ROI.Object expected as SrcImage)");
  EXPECT_EQ(Text(Call(coded.get(), "ConvexHull", {D(image)})), "Type mismatch (YPathVector.Object expected)");

  // LowImage keeps the control last assigned; a mismatch leaves it.
  EXPECT_EQ(Ok(Get(coded.get(), "LowImage")).pdispVal.get(), nullptr);
  auto low = Create("YBW8Image");
  Ok(Put(coded.get(), "LowImage", D(low)));
  EXPECT_EQ(Text(Put(coded.get(), "LowImage", D(colour))),
            "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as LowImage)");
  EXPECT_EQ(Ok(Get(coded.get(), "LowImage")).pdispVal.get(), low.get());
  // Released by the host, it is no longer handed out nor read.
  low = ComPtr<IDispatch>();
  EXPECT_EQ(Ok(Get(coded.get(), "LowImage")).pdispVal.get(), nullptr);
  Ok(Put(coded.get(), "Threshold", Variant::I2(100)));
  Ok(Call(coded.get(), "BuildObjects", {D(image)}));
  EXPECT_EQ(I(Ok(Get(coded.get(), "NumberOfObjects"))), 3);

  Ok(Call(coded.get(), "SetLowColorThreshold", {Variant::I2(300), Variant::I2(20), Variant::I2(10)}));
  Variant r, g, b;
  Ok(Call(coded.get(), "GetLowColorThreshold", {Variant::Ref(&r), Variant::Ref(&g), Variant::Ref(&b)}));
  EXPECT_EQ(I(r), 44);
  EXPECT_EQ(I(g), 20);
  EXPECT_EQ(I(b), 10);
  // Automatic threshold modes are negative and come back as such.
  Ok(Put(coded.get(), "Threshold", Variant::I2(-3)));
  EXPECT_EQ(I(Ok(Get(coded.get(), "Threshold"))), -3);
  for (int w : {0, -4}) {
    Ok(Put(coded.get(), "DrawWidth", Variant::I2(static_cast<std::int16_t>(w))));
    EXPECT_EQ(I(Ok(Get(coded.get(), "DrawWidth"))), 1);
  }
  EXPECT_EQ(I(Ok(Get(coded.get(), "DrawColor"))), 0x007F0000);
}

TEST_F(CodedImageCtl, DrawsOnTheImageControlsRasterAndBuildsHulls) {
  Site site(10, 7);
  Host(image.get(), site);
  Ok(Call(coded.get(), "BuildObjects", {D(image)}));
  Ok(Put(coded.get(), "DrawColor", Variant::I4(0x00FF00)));
  Ok(Call(coded.get(), "DrawObjects", {D(image), Variant::I4(Y_SELECTED_ANY)}));
  int green = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) green += site.Pixel(x, y) == RGB(0, 255, 0);
  EXPECT_GT(green, 4);
  EXPECT_EQ(site.Pixel(9, 6) == RGB(0, 255, 0), false);
  EXPECT_EQ(site.dcs, 0);
  // No display: nothing drawn, nothing raised.
  auto vec = Create("YPathVector");
  Ok(Call(coded.get(), "DrawObjects", {D(vec), Variant::I4(Y_SELECTED_ANY)}));
  Ok(Call(coded.get(), "DrawObjects", {Variant::Dispatch(nullptr), Variant::I4(Y_SELECTED_ANY)}));

  // The hull of the box: the library's points in the path vector.
  Ok(Step("GoToFirstObject"));
  Ok(Call(coded.get(), "ConvexHull", {D(vec)}));
  YPathVector hull;
  direct.ObjectConvexHull(direct.GetFirstObjPtr(), &hull);
  auto& got = ControlOf<PathVectorControl>(vec.get())->Embedded();
  ASSERT_EQ(got.GetNumElements(), hull.GetNumElements());
  EXPECT_GE(hull.GetNumElements(), 4);
}

}  // namespace
