// The measurement controls as a host sees them: each gauge's results
// against the probe called directly, sampled points and their bounds,
// settings, arguments and drawing over an image control.
#include <gtest/gtest.h>

#include <cmath>

#include "ToolTestSupport.h"
#include "YMeasure.h"
#include "measure/MeasureControl.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// A dark band above y = 60.3 and a light one below, the edge pixel mixed.
int Edge(int, int y) {
  // Pixel centres sit on whole coordinates, so row 60 spans 59.5 to 60.5 and is 0.2 light: 20 +
  // 200 * 0.2 gives 60. Row 59 clamps to 0 and gives 20, row 61 clamps to 1 and gives 220.
  const double covered = std::clamp(y + 0.5 - 60.3, 0.0, 1.0);
  return static_cast<int>(std::lround(20 + 200 * covered));
}
// A dark disc of radius 40 at (100.3, 80.7) on a light ground, 4 x 4 supersampled.
int Disc(int x, int y) {
  int inside = 0;
  // The sample offsets are -0.375, -0.125, 0.125 and 0.375, so they lie evenly around the pixel's
  // whole coordinate, as in Edge.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      inside += std::hypot(x + (i + 0.5) / 4 - 0.5 - 100.3, y + (j + 0.5) / 4 - 0.5 - 80.7) <= 40;
  // Sixteen samples inside give 20, none give 220, and a rim pixel with eight inside gives 120.
  return static_cast<int>(std::lround(220 - 200 * inside / 16.0));
}

class MeasureCtl : public Registered {
 protected:
  // Reads a property through dispatch as a float, the type in which the probe's results are
  // compared. The optional arguments carry the index of a sampled point.
  float R(IDispatch* d, const char* name, std::vector<Variant> args = {}) {
    return ToR4(Ok(Get(d, name, std::move(args))));
  }
  std::int32_t L(IDispatch* d, const char* name) { return I(Ok(Get(d, name))); }
};

TEST_F(MeasureCtl, EachGaugeEqualsTheProbeCalledDirectly) {
  auto edge = GreyImageOf(200, 120, Edge);
  auto disc = GreyImageOf(200, 170, Disc);
  // Both regions belong to the image controls themselves, so the control and the direct probe
  // measure the same pixels.
  YROIBW8* edgeRoi = RegionOf<BW8Traits>(edge.get());
  YROIBW8* discRoi = RegionOf<BW8Traits>(disc.get());

  // Point: a vertical probe across the edge.
  auto point = Create("YPointMeasure");
  // The edge at 60.3 is 5.3 away from the nominal y of 55, well within the tolerance of 20.
  Ok(Put(point.get(), "PositionX", Variant::R4(20)));
  Ok(Put(point.get(), "PositionY", Variant::R4(55)));
  Ok(Put(point.get(), "HVTolerance", Variant::R4(20)));
  Ok(Put(point.get(), "ToleranceVertically", Variant::I4(1)));
  Ok(Call(point.get(), "FindPointAlongLine", {D(edge)}));
  YMeasure p;
  // The direct probe must get the same settings as the control, because the results below are
  // compared for exact equality.
  p.SetPointPositionX(20), p.SetPointPositionY(55), p.SetPointHVTolerance(20), p.SetPointToleranceVertically(1);
  ASSERT_EQ(MsrFindPointAlongLine(edgeRoi, &p), 0);
  // One row pairs a property name with the probe's own value. Counts and grey steps are cast to
  // float so that a single loop can check them all.
  struct Row {
    const char* name;
    float direct;
  };
  for (const Row& r : {Row{"MeasuredX", p.GetMeasuredX(0)}, Row{"MeasuredY", p.GetMeasuredY(0)},
                       Row{"MeasuredGrayStep", static_cast<float>(p.GetMeasuredGrayStep())}})
    EXPECT_EQ(R(point.get(), r.name), r.direct) << "point " << r.name;
  // Checked against the drawn geometry too, since the comparisons above would also hold if control
  // and probe were wrong in the same way.
  EXPECT_NEAR(R(point.get(), "MeasuredY"), 60.3f, 0.05f);

  // Line: along the edge, one outlier filtered.
  auto line = Create("YLineMeasure");
  Ok(Put(line.get(), "NominalX", Variant::R4(100)));
  Ok(Put(line.get(), "NominalY", Variant::R4(50)));
  Ok(Put(line.get(), "OutlineTolerance", Variant::R4(20)));
  Ok(Put(line.get(), "FilteringCount", Variant::R4(1)));
  Ok(Call(line.get(), "FitLine", {D(edge)}));
  YMeasure l;
  l.SetNominalX(100), l.SetNominalY(50), l.SetOutlineTolerance(20), l.SetFilteringCount(1);
  ASSERT_EQ(MsrFitLine(edgeRoi, &l), 0);
  // This points into the sample vector of l, so l is left alone until the last sample has been
  // compared.
  const auto* ls = static_cast<const YMeasureSample*>(l.GetSampleVector()->GetDataPtr());
  for (const Row& r :
       {Row{"MeasuredX", l.GetMeasuredX(0)}, Row{"MeasuredY", l.GetMeasuredY(0)},
        Row{"MeasuredSlope", l.GetMeasuredSlope()}, Row{"MeasuredAngle", l.GetMeasuredAngle()},
        Row{"MeasuredDeviation", l.GetMeasuredStdDeviation()}, Row{"PointCount", static_cast<float>(l.GetPointCount())},
        Row{"PointValidCount", static_cast<float>(l.GetPointValidCount())},
        Row{"NumPoints", static_cast<float>(l.GetPointCount())}})
    EXPECT_EQ(R(line.get(), r.name), r.direct) << "line " << r.name;
  const int n = l.GetPointCount();
  // More than ten points keep the three indexes below distinct and in range: 11 points would give
  // 0, 5 and 10.
  ASSERT_GT(n, 10);
  for (int i : {0, n / 2, n - 1}) {
    // The index travels as a 16-bit integer, hence the narrowing cast.
    EXPECT_EQ(R(line.get(), "PointX", {Variant::I2(static_cast<std::int16_t>(i))}), ls[i].x) << i;
    EXPECT_EQ(R(line.get(), "PointY", {Variant::I2(static_cast<std::int16_t>(i))}), ls[i].y) << i;
    EXPECT_EQ(ToBool(Ok(Get(line.get(), "PointValid", {Variant::I2(static_cast<std::int16_t>(i))}))), ls[i].valid != 0);
  }

  // Circle: the disc, its centre and radius.
  auto circle = Create("YCircleMeasure");
  // The nominal circle is deliberately off: 3.3 in x, 2.3 in y and 2 in radius from the disc that
  // Disc draws, all less than the tolerance of 12. A control that merely returned its nominal
  // values would fail the checks at the end.
  Ok(Put(circle.get(), "NominalX", Variant::R4(97)));
  Ok(Put(circle.get(), "NominalY", Variant::R4(83)));
  Ok(Put(circle.get(), "NominalRadius", Variant::R4(42)));
  Ok(Put(circle.get(), "OutlineTolerance", Variant::R4(12)));
  Ok(Call(circle.get(), "FitCircle", {D(disc)}));
  YMeasure c;
  c.SetNominalX(97), c.SetNominalY(83), c.SetNominalRadius(42), c.SetOutlineTolerance(12);
  ASSERT_EQ(MsrFitCircle(discRoi, &c), 0);
  for (const Row& r :
       {Row{"MeasuredX", c.GetMeasuredX(0)}, Row{"MeasuredY", c.GetMeasuredY(0)},
        Row{"MeasuredRadius", c.GetMeasuredRadius()}, Row{"MeasuredDeviation", c.GetMeasuredStdDeviation()},
        Row{"PointValidCount", static_cast<float>(c.GetPointValidCount())}})
    EXPECT_EQ(R(circle.get(), r.name), r.direct) << "circle " << r.name;
  EXPECT_NEAR(R(circle.get(), "MeasuredRadius"), 40.0f, 0.2f);
  EXPECT_NEAR(R(circle.get(), "MeasuredX"), 100.3f, 0.2f);
}

TEST_F(MeasureCtl, SampledPointsOutsideTheFitRaiseTheLibrarysError) {
  auto edge = GreyImageOf(200, 120, Edge);
  auto line = Create("YLineMeasure");
  // The gauge is fitted with its default settings; all that matters here is that it yields some
  // points.
  Ok(Call(line.get(), "FitLine", {D(edge)}));
  const std::int32_t count = L(line.get(), "PointCount");
  ASSERT_GT(count, 0);
  // One index below the range, the first one past its end, and the largest a 16-bit argument can
  // hold.
  for (std::int16_t bad : {std::int16_t{-1}, static_cast<std::int16_t>(count), std::int16_t{32767}}) {
    for (const char* name : {"PointX", "PointY", "PointValid"}) {
      const CallResult r = Get(line.get(), name, {Variant::I2(bad)});
      EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << name << " " << bad;
      // Library errors are raised as 0x800A0000 with the library's code in the low bits, so 1011
      // becomes 0x800A03F3.
      EXPECT_EQ(Code(r), 0x800A0000u | 1011) << name << " " << bad;
    }
  }
  // Silent with exceptions off: 0, and the code cleared.
  SetExceptionsEnabled(false);
  // R goes through Ok, so this also requires that the call itself succeeds.
  EXPECT_EQ(R(line.get(), "PointX", {Variant::I2(-1)}), 0.0f);
  EXPECT_FALSE(ToBool(Ok(Get(line.get(), "PointValid", {Variant::I2(-1)}))));
  EXPECT_EQ(YGetError(), 0);
}

TEST_F(MeasureCtl, SettingsArgumentsAndDefaults) {
  auto circle = Create("YCircleMeasure");
  // A COLORREF keeps red in its low byte, so 255 is pure red and 0xFFFFFF is white.
  EXPECT_EQ(L(circle.get(), "DrawColor"), 255);
  EXPECT_EQ(L(circle.get(), "FillColor"), 0xFFFFFF);
  EXPECT_EQ(L(circle.get(), "FillStyle"), 0);
  EXPECT_EQ(L(circle.get(), "DrawWidth"), 1);
  Ok(Put(circle.get(), "DrawWidth", Variant::I2(-3)));
  EXPECT_EQ(L(circle.get(), "DrawWidth"), 1);
  // The fraction is cut off, not rounded: 2.9 is kept as 2.
  Ok(Put(circle.get(), "FilteringCount", Variant::R4(2.9f)));
  EXPECT_EQ(R(circle.get(), "FilteringCount"), 2.0f);

  auto* control = ControlOf<MeasureControl>(circle.get());
  Ok(Put(circle.get(), "PixelUnit", Variant::I4(3)));
  EXPECT_EQ(L(circle.get(), "PixelUnit"), 3);
  // The flag is cleared first so that the check below depends on the refused value alone. Unit 14
  // is not taken and 3 stays, yet the control still counts as modified.
  control->SetModified(false);
  Ok(Put(circle.get(), "PixelUnit", Variant::I4(14)));
  EXPECT_EQ(L(circle.get(), "PixelUnit"), 3);
  EXPECT_TRUE(control->Modified());
  Ok(Put(circle.get(), "PixelWidth", Variant::R4(0.5f)));
  Ok(Put(circle.get(), "PixelHeight", Variant::R4(0.25f)));
  float w = 0, h = 0;
  YMeasurementUnit* unit = nullptr;
  // Looks past the properties into the embedded probe. The unit is compared by address, which
  // shows that number 3 selects the library's own YUnit_cm object.
  control->Embedded().GetPixelDimensions(w, h, unit);
  EXPECT_EQ(w, 0.5f);
  EXPECT_EQ(h, 0.25f);
  EXPECT_EQ(unit, &YUnit_cm);
  // A zero size is the library's to refuse.
  EXPECT_NE(Code(Put(circle.get(), "PixelWidth", Variant::R4(0))), 0u);
  EXPECT_EQ(R(circle.get(), "PixelWidth"), 0.5f);

  // Arguments: grey image or ROI controls only, whatever the switch.
  auto colour = Create("YC24Image");
  for (bool on : {true, false}) {
    // The switch governs errors coming from the library, whereas the argument type is checked by
    // the control, so both passes expect the same text.
    SetExceptionsEnabled(on);
    EXPECT_EQ(Text(Call(circle.get(), "FitCircle", {D(colour)})),
              "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)");
  }
  SetExceptionsEnabled(true);
  EXPECT_EQ(Call(circle.get(), "FitCircle", {Variant::Dispatch(nullptr)}).excep.scode,
            static_cast<std::int32_t>(0x800A0005u));
  // Clears a library error that may still be set, so the Ok calls below are judged on their own.
  YOk();
  // No display: nothing drawn, nothing raised; hit tests at zoom 1, pan 0.
  Ok(Call(circle.get(), "Draw", {D(colour), Variant::I4(0), Variant::Bool(true)}));
  auto line = Create("YLineMeasure");
  Ok(Put(line.get(), "NominalX", Variant::R4(100)));
  Ok(Put(line.get(), "NominalY", Variant::R4(50)));
  auto grey = Create("YBW8Image");
  // The handle found at the nominal point serves twice: as the reference for a hit test without an
  // image control and as the handle to drag.
  const std::int32_t there = I(Ok(Call(line.get(), "HitTest", {D(grey), Variant::I4(100), Variant::I4(50)})));
  EXPECT_EQ(I(Ok(Call(line.get(), "HitTest", {Variant::Dispatch(nullptr), Variant::I4(100), Variant::I4(50)}))), there);
  // This point is 90 pixels to the right of the nominal centre and 45 above it, out of reach of
  // the handles.
  EXPECT_EQ(I(Ok(Call(line.get(), "HitTest", {D(grey), Variant::I4(190), Variant::I4(5)}))), 0);
  Ok(Call(line.get(), "Drag", {Variant::Dispatch(nullptr), Variant::I4(there), Variant::I4(110), Variant::I4(55)}));
}

TEST_F(MeasureCtl, DrawingLandsOnTheDisplayAndEqualsTheProbesOwn) {
  auto edge = GreyImageOf(200, 120, Edge);
  Site site(200, 120);
  Host(edge.get(), site);
  auto line = Create("YLineMeasure");
  Ok(Put(line.get(), "NominalX", Variant::R4(100)));
  Ok(Put(line.get(), "NominalY", Variant::R4(50)));
  Ok(Put(line.get(), "OutlineTolerance", Variant::R4(20)));
  Ok(Call(line.get(), "FitLine", {D(edge)}));
  // The picture is painted before the gauge is drawn over it, and the second site below follows
  // the same order so that the two rasters can match.
  site.Paint();
  Ok(Call(line.get(), "Draw", {D(edge), Variant::I4(MEASURE_DRAW_MEASURED), Variant::Bool(true)}));
  EXPECT_EQ(site.dcs, 0);
  const auto drawn = Raster(site, 200, 120);

  // The probe drawing itself with the same pen and brush.
  auto same = GreyImageOf(200, 120, Edge);
  Site direct(200, 120);
  Host(same.get(), direct);
  direct.Paint();
  {
    // The pen and brush repeat the control's defaults: a red line of width 1 and a white fill.
    HPEN pen = CreatePen(0, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(direct.Dc(), pen), oldBrush = SelectObject(direct.Dc(), brush);
    SetROP2(direct.Dc(), 13);
    // The probe is the one inside the control, so both pictures show the same fit and only the
    // route to the device context differs.
    ControlOf<MeasureControl>(line.get())->Embedded().Draw(direct.Dc(), MEASURE_DRAW_MEASURED, 1, 1, 1, 0, 0);
    // The old objects go back in before the deletes, because a pen or brush must not be deleted
    // while it is selected into a device context.
    SelectObject(direct.Dc(), oldPen);
    SelectObject(direct.Dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  EXPECT_EQ(drawn, Raster(direct, 200, 120));
  int red = 0;
  // The edge at 60.3 may be drawn in row 60 or 61. The || counts each column once, so over half of
  // the 200 columns must be red.
  for (int x = 0; x < 200; ++x) red += site.Pixel(x, 60) == RGB(255, 0, 0) || site.Pixel(x, 61) == RGB(255, 0, 0);
  EXPECT_GT(red, 100);

  // Over a ROI control: the image control above it; a released gauge
  // leaves its handle unresolved and the display untouched.
  auto roi = Create("YBW8ROI");
  Ok(Put(roi.get(), "ParentImage", D(edge)));
  // Green tells this drawing from the red one already on the display.
  Ok(Put(line.get(), "DrawColor", Variant::I4(0x00FF00)));
  Ok(Call(line.get(), "Draw", {D(roi), Variant::I4(MEASURE_DRAW_MEASURED), Variant::Bool(false)}));
  int green = 0;
  for (COLORREF c : Raster(site, 200, 120)) green += c == RGB(0, 255, 0);
  EXPECT_GT(green, 100);

  const auto handle = static_cast<std::uint32_t>(I(Ok(Get(line.get(), "EmbeddedObject"))));
  EXPECT_TRUE(ResolveHandle(handle, HandleTag::Object));
  // Drops the test's reference to the gauge. The handle is a plain number that keeps nothing
  // alive, so looking it up afterwards must find nothing.
  line = nullptr;
  EXPECT_FALSE(ResolveHandle(handle, HandleTag::Object));
  site.Paint();
  EXPECT_EQ(site.dcs, 0);
}

}  // namespace
