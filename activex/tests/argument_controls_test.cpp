// The vector, ROI, kernel, lookup and moving-average controls, and the
// main control's argument checks and host procedures, as a host sees them.
#include <gtest/gtest.h>

#include "AxTestSupport.h"
#include "YColor.h"
#include "YImage.h"
#include "YMeasure.h"
#include "image/ImageControl.h"
#include "roi/RoiControl.h"
#include "vector/VectorControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// The code a failed call raised; the library keeps a raised failure for the
// next checking member, so the test clears it here as a host would.
std::uint32_t Code(const CallResult& r) {
  YOk();
  // Failures are compared as unsigned: the upper half is 0x800A and the lower half the library's
  // code, so 0x800A03F3 carries 1011 and 0x800A03F4 carries 1012.
  return static_cast<std::uint32_t>(r.excep.scode);
}
// Reads just the result and leaves the library's failure state alone, so it can come before or
// after Code on the same result.
std::string Text(const CallResult& r) { return ToNarrow(r.excep.bstrDescription); }
Variant D(const ComPtr<IDispatch>& d) { return Variant::Dispatch(d.get()); }
std::int32_t I(const Variant& v) { return ToI4(v); }

// Adds image builders to the registered-module fixture. They size the image through automation but
// write pixels straight into the embedded library image, so a test does not depend on the
// control's own pixel members.
class ArgumentControls : public Registered {
 protected:
  // A grey image control of the size, every pixel `value`.
  ComPtr<IDispatch> GreyImage(int cx, int cy, int value) {
    auto img = Create("YBW8Image");
    Ok(Call(img.get(), "SetSize", {Variant::I4(cx), Variant::I4(cy)}));
    // A reference into the control, good only as long as img keeps that control alive.
    auto& e = ControlOf<BW8ImageControl>(img.get())->Embedded();
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) *e.GetImagePtr(x, y) = static_cast<YBW8>(value);
    return img;
  }
  // Pixel (x, y) is (10x, 20y, 5), so (1, 1) holds (10, 20, 5) and neighbours differ. Sizes up to
  // 26 by 13 keep the components within a byte, the last being 250 and 240.
  ComPtr<IDispatch> ColourImage(int cx, int cy) {
    auto img = Create("YC24Image");
    Ok(Call(img.get(), "SetSize", {Variant::I4(cx), Variant::I4(cy)}));
    auto& e = ControlOf<C24ImageControl>(img.get())->Embedded();
    // Set before the pixels are written, so the three components count as RGB in the colour tests.
    e.SetColorSystem(Y_COLOR_SYSTEM_RGB);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) *e.GetImagePtr(x, y) = YC24(x * 10, y * 20, 5);
    return img;
  }
};

// ---------------------------------------------------------------- vectors

TEST_F(ArgumentControls, VectorElementsKeepTheirWidthsAndRefuseBadIndices) {
  // Starts with an empty vector, where index 0 is already one past the end and has to be refused.
  auto v8 = Create("YBW8Vector");
  EXPECT_EQ(I(Ok(Get(v8.get(), "NumElements"))), 0);
  Variant g;
  CallResult r = Call(v8.get(), "GetAt", {Variant::I4(0), Variant::Ref(&g)});
  EXPECT_EQ(Code(r), 0x800A03F3u);
  EXPECT_EQ(Text(r), "Parameter 1 out of range - See Reference Manual");
  // 300 does not fit a byte; the low eight bits remain, 300 - 256 = 44, and the call still
  // succeeds.
  Ok(Call(v8.get(), "AddElement", {Variant::I2(300)}));
  Ok(Call(v8.get(), "GetAt", {Variant::I4(0), Variant::Ref(&g)}));
  EXPECT_EQ(ToI2(g), 44);
  // Taken as unsigned, -1 is far above the single element's index, so it gives the same code as an
  // index past the end.
  EXPECT_EQ(Code(Call(v8.get(), "SetAt", {Variant::I4(-1), Variant::I2(5)})), 0x800A03F3u);

  auto v16 = Create("YBW16Vector");
  // The same sixteen bits are seen from both sides: the host reads back -1 while the library
  // vector holds 65535.
  Ok(Call(v16.get(), "AddElement", {Variant::I2(-1)}));
  Ok(Call(v16.get(), "GetAt", {Variant::I4(0), Variant::Ref(&g)}));
  EXPECT_EQ(ToI2(g), -1);
  EXPECT_EQ(ControlOf<BW16VectorControl>(v16.get())->Embedded()[0], 65535);
  // The 16-bit vector's own names for identifiers 8 and 9.
  DISPID id = 0;
  EXPECT_EQ(GetIdOfName(v16.get(), "PanX", &id), S_OK);
  EXPECT_EQ(id, 8);

  auto c24 = Create("YC24Vector");
  Ok(Call(c24.get(), "AddElement", {Variant::I2(1), Variant::I2(2), Variant::I2(3)}));
  Variant r1, g1, b1;
  Ok(Call(c24.get(), "GetAt", {Variant::I4(0), Variant::Ref(&r1), Variant::Ref(&g1), Variant::Ref(&b1)}));
  // The channels become decimal digits, 1 * 100 + 2 * 10 + 3, so one comparison also catches two
  // channels that changed places.
  EXPECT_EQ(ToI2(r1) * 100 + ToI2(g1) * 10 + ToI2(b1), 123);

  auto peaks = Create("YPeaksVector");
  // The five arguments have different values, and 6.5 is exact in a float, so plain equality
  // works. The element is read from the embedded vector, which tests the way in without relying on
  // GetAt.
  Ok(Call(peaks.get(), "AddElement",
          {Variant::I4(5), Variant::I4(3), Variant::I4(-7), Variant::I4(12), Variant::R4(6.5f)}));
  const YPeak& p = ControlOf<PeaksVectorControl>(peaks.get())->Embedded()[0];
  EXPECT_EQ(p.Start, 5u);
  EXPECT_EQ(p.Amplitude, -7);
  EXPECT_EQ(p.Center, 6.5f);
}

// Checks that growing a vector inside memory it has already used clears the elements that come
// into view.
TEST_F(ArgumentControls, ALargerElementCountIsZeroFilled) {
  auto v = Create("YBW8Vector");
  // Leaves 200 in eight elements of storage; Empty then drops the count, so a later stray 200
  // shows a missing fill.
  for (int i = 0; i < 8; ++i) Ok(Call(v.get(), "AddElement", {Variant::I2(200)}));
  Ok(Call(v.get(), "Empty"));
  // Within the capacity: the old values must not come back.
  Ok(Put(v.get(), "NumElements", Variant::I4(6)));
  // Shrinking clears nothing. The growth to 8 must then clear elements 3 to 7, of which 6 and 7
  // were not reached by the earlier growth to 6 and could still hold 200.
  Ok(Put(v.get(), "NumElements", Variant::I4(3)));
  Ok(Put(v.get(), "NumElements", Variant::I4(8)));
  Variant g;
  for (int i = 0; i < 8; ++i) {
    Ok(Call(v.get(), "GetAt", {Variant::I4(i), Variant::Ref(&g)}));
    EXPECT_EQ(ToI2(g), 0) << i;
  }
  // A negative count is refused, not taken as four billion elements.
  EXPECT_EQ(Code(Put(v.get(), "NumElements", Variant::I4(-1))), 0x800A03F3u);
  // The refused count left the vector at its former size.
  EXPECT_EQ(I(Ok(Get(v.get(), "NumElements"))), 8);
  // A negative pen width is accepted by the call but reads back as 1.
  Ok(Put(v.get(), "DrawWidth", Variant::I2(-5)));
  EXPECT_EQ(ToI2(Ok(Get(v.get(), "DrawWidth"))), 1);
}

// Covers both ways of drawing: a plot vector painting itself in its own site, and a path vector
// borrowing the window context of an image control.
TEST_F(ArgumentControls, VectorsPlotThemselvesAndDrawPathsOverImages) {
  // A plot vector paints its curve into its own window.
  auto v = Create("YBW8Vector");
  // A ramp from 0 to 49 * 5 = 245, which stays inside a byte, so the curve does not wrap.
  for (int i = 0; i < 50; ++i) Ok(Call(v.get(), "AddElement", {Variant::I2(static_cast<std::int16_t>(i * 5))}));
  Site plot(200, 120);
  Host(v.get(), plot);
  plot.Paint();
  int red = 0;
  // Counts pure red, the colour the curve has when the test sets none. A lower bound is enough and
  // leaves the exact line pixels open.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) red += plot.Pixel(x, y) == RGB(255, 0, 0);
  EXPECT_GT(red, 20);

  // A path vector draws into the image control's raster, through a ROI too.
  auto img = GreyImage(60, 40, 0);
  Site site(60, 40);
  Host(img.get(), site);
  auto roi = Create("YBW8ROI");
  // The region has no window of its own; the path drawn through it has to end up in the raster of
  // the image's site.
  Ok(Put(roi.get(), "ParentImage", D(img)));
  auto path = Create("YPathVector");
  // A horizontal line in row 20 from x = 10 to 29, so the pixel at (15, 20) checked below lies
  // well inside it.
  for (int x = 10; x < 30; ++x)
    Ok(Call(path.get(), "AddElement", {Variant::I2(static_cast<std::int16_t>(x)), Variant::I2(20)}));
  Ok(Put(path.get(), "DrawColor", Variant::I4(0x00FF00)));
  Ok(Call(path.get(), "Draw", {D(roi)}));
  EXPECT_EQ(site.Pixel(15, 20), RGB(0, 255, 0));
  EXPECT_EQ(site.dcs, 0);  // every context given back
  // A colour image is no surface for a grey path: nothing, and no error.
  auto colour = ColourImage(4, 4);
  // The path looks for a grey view, finds none behind a colour image and returns before it asks
  // for a context.
  Ok(Call(path.get(), "Draw", {D(colour)}));
}

// ---------------------------------------------------------------- ROIs

TEST_F(ArgumentControls, NestedRoisSumTheirOriginsAndRefuseCycles) {
  // The region chain is image, outer, inner; the totals of the innermost one are measured against
  // the image.
  auto img = GreyImage(100, 80, 7);
  auto outer = Create("YBW8ROI"), inner = Create("YBW8ROI");
  // A region without a parent is void and reports a row pitch of 0 instead of failing.
  EXPECT_TRUE(ToBool(Ok(Call(outer.get(), "Void"))));
  EXPECT_EQ(I(Ok(Get(outer.get(), "RowPitch"))), 0);
  Ok(Put(outer.get(), "ParentImage", D(img)));
  Ok(Call(outer.get(), "SetPlacement", {Variant::I4(10), Variant::I4(5), Variant::I4(50), Variant::I4(40)}));
  Ok(Put(inner.get(), "ParentImage", D(outer)));
  Ok(Call(inner.get(), "SetPlacement", {Variant::I4(3), Variant::I4(4), Variant::I4(10), Variant::I4(10)}));
  // Origins add up along the chain: 10 + 3 = 13 across and 5 + 4 = 9 down. The total width is the
  // image's 100, not the outer region's 50.
  EXPECT_EQ(I(Ok(Get(inner.get(), "TotalOrgX"))), 13);
  EXPECT_EQ(I(Ok(Get(inner.get(), "TotalOrgY"))), 9);
  EXPECT_EQ(I(Ok(Get(inner.get(), "TotalWidth"))), 100);
  // The outer region under its own child, or under itself: refused.
  CallResult r = Put(outer.get(), "ParentImage", D(inner));
  // Accepting this parent would close a loop, and a walk up the chain to sum origins would not
  // end. The same code answers a region made its own parent.
  EXPECT_EQ(Code(r), 0x800A0000u | 1415u);
  EXPECT_EQ(Code(Put(inner.get(), "ParentImage", D(inner))), 0x800A0000u | 1415u);
  // Another pixel type is the class's mismatch.
  auto bw16 = Create("YBW16ROI");
  // Here the control's own type check answers, with code 5 and a text naming the accepted classes,
  // and not a library code.
  r = Put(bw16.get(), "ParentImage", D(img));
  EXPECT_EQ(Code(r), 0x800A0005u);
  EXPECT_EQ(Text(r), "Type mismatch (YBW16Image.Object or YBW16ROI.Object expected)");
}

// A region does not keep its parent image alive. Once the image control is gone it must behave as
// detached, not reach into freed pixels.
TEST_F(ArgumentControls, ARoiOutlivesItsParentDetached) {
  auto roi = Create("YBW8ROI");
  {
    auto img = GreyImage(20, 20, 9);
    Ok(Put(roi.get(), "ParentImage", D(img)));
    Ok(Call(roi.get(), "SetPlacement", {Variant::I4(2), Variant::I4(2), Variant::I4(5), Variant::I4(5)}));
    Variant v;
    Ok(Call(roi.get(), "GetPixel", {Variant::I4(0), Variant::I4(0), Variant::Ref(&v)}));
    EXPECT_EQ(ToI2(v), 9);
    // The region is 5 wide, so x = 5 is the first column outside. The code tells which coordinate
    // is wrong: 1011 for x here, 1012 for y in the next call.
    EXPECT_EQ(Code(Call(roi.get(), "GetPixel", {Variant::I4(5), Variant::I4(0), Variant::Ref(&v)})), 0x800A03F3u);
    EXPECT_EQ(Code(Call(roi.get(), "GetPixel", {Variant::I4(0), Variant::I4(-1), Variant::Ref(&v)})), 0x800A03F4u);
    // A pixel handle of the region is the image's: it goes stale with the
    // image's buffer.
    const std::int32_t h = I(Ok(Call(roi.get(), "GetImagePointer", {Variant::I4(1), Variant::I4(1)})));
    const auto entry = ResolveHandle(static_cast<std::uint32_t>(h), HandleTag::Buffer);
    ASSERT_TRUE(entry);
    // The region starts at (2, 2), so its pixel (1, 1) is the image's (3, 3), and the handle must
    // lead to exactly that address.
    EXPECT_EQ(entry->target, ControlOf<BW8ImageControl>(img.get())->Embedded().GetImagePtr(3, 3));
    // Resizing the image replaces its buffer, so a handle taken through the region has to stop
    // resolving as well.
    Ok(Call(img.get(), "SetSize", {Variant::I4(30), Variant::I4(30)}));
    EXPECT_FALSE(ResolveHandle(static_cast<std::uint32_t>(h), HandleTag::Buffer));
  }  // the image control goes
  // Reading the lost parent succeeds and gives an empty object reference.
  const Variant parent = Ok(Get(roi.get(), "ParentImage"));
  EXPECT_FALSE(parent.pdispVal);
  EXPECT_TRUE(ToBool(Ok(Call(roi.get(), "Void"))));
  // Without a parent, drawing the frame is a successful call that does nothing visible, and a hit
  // test answers 0.
  Ok(Call(roi.get(), "DrawFrame", {Variant::I4(0), Variant::Bool(true)}));
  EXPECT_EQ(I(Ok(Call(roi.get(), "HitTest", {Variant::I4(1), Variant::I4(1)}))), 0);
  // Detaching a region that has already lost its parent is allowed, and afterwards it can take a
  // new one.
  Ok(Call(roi.get(), "Detach"));
  auto other = GreyImage(4, 4, 1);
  Ok(Put(roi.get(), "ParentImage", D(other)));
}

TEST_F(ArgumentControls, ColourRoiPixelsTakeTheLowBytes) {
  auto img = ColourImage(8, 8);
  auto roi = Create("YC24ROI");
  Ok(Put(roi.get(), "ParentImage", D(img)));
  Ok(Call(roi.get(), "SetPlacement", {Variant::I4(1), Variant::I4(1), Variant::I4(4), Variant::I4(4)}));
  // The first component keeps its low byte, 300 - 256 = 44. Region pixel (0, 0) is image pixel (1,
  // 1), so the write is checked in the image itself.
  Ok(Call(roi.get(), "SetPixel", {Variant::I4(0), Variant::I4(0), Variant::I2(300), Variant::I2(2), Variant::I2(3)}));
  EXPECT_TRUE(*ControlOf<C24ImageControl>(img.get())->Embedded().GetImagePtr(1, 1) == YC24(44, 2, 3));
}

// ---------------------------------------------------------------- kernel, lookup, moving average

TEST_F(ArgumentControls, KernelCoefficientsByColumnAndRow) {
  auto k = Create("YKernel");
  // Defaults of a new kernel, read before the test sets anything.
  EXPECT_EQ(I(Ok(Get(k.get(), "Rectifier"))), 2);
  EXPECT_EQ(ToR4(Ok(Get(k.get(), "Gain"))), 1.0f);
  // The -1 is a marker: the read below fails because the kernel has no coefficients yet, and the
  // marker shows that the host's variable was left alone.
  Variant d = Variant::R4(-1);
  EXPECT_EQ(Code(Call(k.get(), "GetKernelData", {Variant::I4(0), Variant::I4(0), Variant::Ref(&d)})), 0x800A03F3u);
  EXPECT_EQ(ToR4(d), -1.0f);  // a failed read writes nothing
  Ok(Put(k.get(), "SizeX", Variant::I2(3)));
  Ok(Put(k.get(), "SizeY", Variant::I2(3)));
  // The column is the first index and the row the second, with value row * 3 + column. Column 2,
  // row 1 therefore holds 5; swapped indices would find 7.
  for (int i = 0; i < 9; ++i)
    Ok(Call(k.get(), "SetKernelData", {Variant::I4(i % 3), Variant::I4(i / 3), Variant::R4(static_cast<float>(i))}));
  Ok(Call(k.get(), "GetKernelData", {Variant::I4(2), Variant::I4(1), Variant::Ref(&d)}));
  EXPECT_EQ(ToR4(d), 5.0f);
  // Rows run from 0 to 2, so row 3 is refused, and as the second parameter it gives 1012 and not
  // 1011.
  EXPECT_EQ(Code(Call(k.get(), "GetKernelData", {Variant::I4(0), Variant::I4(3), Variant::Ref(&d)})), 0x800A03F4u);
}

TEST_F(ArgumentControls, ColourLookupBeforeSetUpAndItsSettings) {
  auto l = Create("YColorLookup");
  Variant r, g, b;
  // A lookup has no table until a set-up method has run, so Transform is refused with a code and
  // text of its own.
  CallResult c =
      Call(l.get(), "Transform",
           {Variant::I2(1), Variant::I2(2), Variant::I2(3), Variant::Ref(&r), Variant::Ref(&g), Variant::Ref(&b)});
  EXPECT_EQ(Code(c), 0x800A0000u | 9001u);
  EXPECT_EQ(Text(c), "Color lookup must be initialized - Use initialization method");
  // An unsupported value is refused and the setting in force, 5, stays.
  EXPECT_EQ(Code(Put(l.get(), "IndexBits", Variant::I4(7))), 0x800A03F3u);
  EXPECT_EQ(I(Ok(Get(l.get(), "IndexBits"))), 5);
  // A ready-made conversion also records its colour systems, which the two properties then report.
  Ok(Call(l.get(), "ConvertToRGB", {Variant::I4(Y_COLOR_SYSTEM_YUV)}));
  EXPECT_EQ(I(Ok(Get(l.get(), "ColorSystemIn"))), Y_COLOR_SYSTEM_YUV);
  EXPECT_EQ(I(Ok(Get(l.get(), "ColorSystemOut"))), Y_COLOR_SYSTEM_RGB);
  // A grey image is refused and nothing changes.
  auto grey = GreyImage(3, 3, 1), colour = ColourImage(5, 5);
  EXPECT_EQ(Code(Call(l.get(), "TransformImage", {D(grey), D(colour)})), 0x800A0005u);
  // The colour image would have become 3 wide if the call had sized it after the grey one before
  // checking types.
  EXPECT_EQ(I(Ok(Get(colour.get(), "ImageWidth"))), 5);
}

TEST_F(ArgumentControls, MovingAverageOfFourFrames) {
  auto avg = Create("YMovingAverage");
  // With no set-up there is no frame to publish, and the property answers 0 without an error.
  EXPECT_EQ(I(Ok(Get(avg.get(), "SourcePointer"))), 0);
  auto dst = GreyImage(4, 3, 0);
  // Before any set-up, and with a period the 16-bit sums cannot hold: refused.
  auto frame = GreyImage(4, 3, 10);
  EXPECT_EQ(Code(Call(avg.get(), "AverageSrc", {D(frame), D(dst)})), 0x800A0000u | 1003u);
  // With 300 frames a white pixel would sum to 300 * 255 = 76500, above the 65535 that sixteen
  // bits hold.
  EXPECT_EQ(Code(Call(avg.get(), "SetSize", {Variant::I4(300), Variant::I4(4), Variant::I4(3), Variant::Bool(false)})),
            0x800A03F3u);
  Ok(Call(avg.get(), "SetSize", {Variant::I4(4), Variant::I4(4), Variant::I4(3), Variant::Bool(false)}));
  // The fourth frame completes the period: (10 + 10 + 10 + 50) / 4 = 20. Each temporary image
  // lives until its statement ends, so it is still there during the call.
  for (int v : {10, 10, 10, 50}) Ok(Call(avg.get(), "AverageSrc", {D(GreyImage(4, 3, v)), D(dst)}));
  EXPECT_EQ(*ControlOf<BW8ImageControl>(dst.get())->Embedded().GetImagePtr(2, 1), 20);
  Variant p, w, h, in;
  Ok(Call(avg.get(), "GetSize", {Variant::Ref(&p), Variant::Ref(&w), Variant::Ref(&h), Variant::Ref(&in)}));
  // Packs three results into one number: period 4, width 4 and height 3 give 4000 + 40 + 3 = 4043.
  EXPECT_EQ(I(p) * 1000 + I(w) * 10 + I(h), 4043);
  EXPECT_FALSE(ToBool(in));
  // The last argument now asks for internal source frames. AverageSrc is then refused with 1003,
  // the code it gave before set-up, while SourcePointer has a frame to hand out.
  Ok(Call(avg.get(), "SetSize", {Variant::I4(4), Variant::I4(4), Variant::I4(3), Variant::Bool(true)}));
  EXPECT_EQ(Code(Call(avg.get(), "AverageSrc", {D(frame), D(dst)})), 0x800A0000u | 1003u);
  EXPECT_NE(I(Ok(Get(avg.get(), "SourcePointer"))), 0);
  // The type check comes before the library is asked, so the colour destination is reported by its
  // argument name.
  CallResult r = Call(avg.get(), "Average", {D(ColourImage(2, 2))});
  EXPECT_EQ(Text(r), "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as DstImage)");
}

// ---------------------------------------------------------------- the main control's checks

TEST_F(ArgumentControls, MismatchTextsComeInTheOrderOfTheArguments) {
  // The wrong objects are real controls of other classes, so the calls fail on the class of an
  // argument and not because an object could not be made.
  auto main = Create("OrvaMain");
  auto grey = GreyImage(6, 4, 1), colour = ColourImage(6, 4), dst = GreyImage(2, 2, 0);
  auto vec = Create("YBW8Vector"), kernel = Create("YKernel"), bw16 = Create("YBW16Image"),
       lookup = Create("YColorLookup");
  // Has the right pixel type for a 16-bit destination but is a region; Distance accepts only an
  // image there and must refuse it.
  auto bw16roi = Create("YBW16ROI");
  // One refused call: the member, its arguments in host order and the exact text, which names the
  // first argument that fails in the order of checking.
  struct Case {
    const char* member;
    std::vector<Variant> args;
    const char* text;
  };
  const Case cases[] = {
      // The kernel is looked at first, even with wrong images; a missing one too.
      {"Convolution", {D(bw16), D(bw16), D(vec)}, "Type mismatch (YKernel.Object expected as Kernel)"},
      {"Thin",
       {D(grey), D(dst), Variant::Dispatch(nullptr), Variant::I4(0), Variant::I2(1)},
       "Type mismatch (YKernel.Object expected as Kernel)"},
      {"Convert", {D(bw16), D(dst)}, "Type mismatch (YC24Image.Object or YC24ROI.Object expected as SrcImage)"},
      {"ThresholdC24",
       {D(grey), D(dst), Variant::I2(0), Variant::I2(0), Variant::I2(0), Variant::I2(9), Variant::I2(9), Variant::I2(9),
        Variant::I2(0), Variant::I2(255)},
       "Type mismatch (YC24Image.Object or YC24ROI.Object expected as SrcImage)"},
      {"Op12",
       {Variant::I4(34), D(grey), D(dst)},
       "Type mismatch (YC24Image.Object or YC24ROI.Object expected as DstImage)"},
      {"Op123",
       {Variant::I4(2), D(colour), D(bw16roi), D(ColourImage(1, 1))},
       "Type mismatch (YC24Image.Object or YC24ROI.Object expected as SrcImage2)"},
      {"Decompose",
       {D(colour), D(dst), D(dst), D(dst), D(vec)},
       "Type mismatch (YColorLookup.Object expected as ColorLookup)"},
      {"Sobel", {D(bw16), D(dst)}, "Type mismatch (YC24/BW8Image.Object or YC24/BW8ROI.Object expected as SrcImage)"},
      {"Sobel", {D(grey), D(colour)}, "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as DstImage)"},
      {"Distance", {D(grey), D(bw16roi), Variant::I4(0)}, "Type mismatch (YBW16Image.Object expected as DstImage)"},
      {"Lut", {D(grey), D(dst), D(kernel)}, "Type mismatch (YBW8Vector.Object expected as LUTVector)"},
      {"LineSegmentToImage",
       {D(bw16), D(vec), Variant::I4(0), Variant::I4(0), Variant::I4(1), Variant::I4(1)},
       "Type mismatch (YC24/BW8Image.Object or YC24/BW8ROI.Object expected as DstImage)"},
      {"ImageToPath",
       {D(colour), D(Create("YBW8PathVector"))},
       "Type mismatch (YC24PathVector.Object expected as Path Vector)"},
      {"ContourArea",
       {D(Create("YBW8PathVector")), Variant::I4(0)},
       "Type mismatch (YPathVector.Object expected as PathVector)"},
      {"SetCircleWarp",
       {Variant::R4(1), Variant::R4(1), Variant::I4(2), Variant::R4(1), Variant::R4(2), Variant::I4(4), Variant::R4(0),
        Variant::R4(1), D(grey), D(bw16)},
       "Type mismatch (YBW16Image.Object expected as warp image)"},
  };
  // The member name is added to both checks, since the cases share one loop and the code is the
  // same for all of them.
  for (const auto& c : cases) {
    const CallResult r = Call(main.get(), c.member, c.args);
    EXPECT_EQ(Code(r), 0x800A0005u) << c.member;
    EXPECT_EQ(Text(r), c.text) << c.member;
  }
  // No refused call resized a destination.
  EXPECT_EQ(I(Ok(Get(dst.get(), "ImageWidth"))), 2);
}

TEST_F(ArgumentControls, MeasuresAndWarpTablesRaiseTheirFailures) {
  auto main = Create("OrvaMain");
  // A fresh image control has no pixels and serves as the void source below.
  auto empty = Create("YBW8Image"), ref = GreyImage(3, 3, 1);
  // An image compared with itself has no noise, so the result is exactly 0.
  EXPECT_EQ(ToR4(Ok(Call(main.get(), "RmsNoise", {D(ref), D(ref), Variant::I4(0)}))), 0.0f);
  // A void source raises 1400 instead of hiding it in the error code.
  EXPECT_EQ(Code(Call(main.get(), "RmsNoise", {D(empty), D(Create("YBW8Image")), Variant::I4(0)})),
            0x800A0000u | 1400u);
  // Both warp images have the right class, so the call passes the type checks and reaches the
  // library. The zero passed third comes back as 1013, two above the 1011 used for parameter 1.
  auto x = Create("YBW16Image"), y = Create("YBW16Image");
  const CallResult r = Call(main.get(), "SetCircleWarp",
                            {Variant::R4(1), Variant::R4(1), Variant::I4(0), Variant::R4(1), Variant::R4(2),
                             Variant::I4(4), Variant::R4(0), Variant::R4(1), D(x), D(y)});
  EXPECT_EQ(Code(r), 0x800A0000u | 1013u);
  // A void source leaves the destination as it was.
  auto dst = GreyImage(2, 2, 0);
  EXPECT_EQ(Code(Call(main.get(), "Sobel", {D(empty), D(dst)})), 0x800A0000u | 1400u);
  // Still 2 wide: the void source was refused before the destination was adapted to it.
  EXPECT_EQ(I(Ok(Get(dst.get(), "ImageWidth"))), 2);
}

// A host procedure is registered, passed to calls as a number and released by the test. The call
// counts show when the library runs it per grey level, per pixel or per table node.
TEST_F(ArgumentControls, HostProceduresAreHandlesCalledAsTheLibraryNeeds) {
  auto main = Create("OrvaMain");
  auto src = GreyImage(10, 7, 3), dst = GreyImage(1, 1, 0);
  int calls = 0;
  // The lambda refers to the local counter, so it must not be called after this test; it is
  // released further down.
  const std::uint32_t invert = RegisterHostProcedure(PixelProcedure([&calls](std::int32_t v) {
    ++calls;
    return 255 - v;
  }));
  ASSERT_NE(invert, 0u);
  const auto h = Variant::I4(static_cast<std::int32_t>(invert));
  Ok(Call(main.get(), "Transform", {D(src), D(dst), h, Variant::Bool(true)}));
  // With the last argument true the procedure fills a table, one call for each of the 256 grey
  // levels, whatever the image size.
  EXPECT_EQ(calls, 256);
  calls = 0;
  Ok(Call(main.get(), "Transform", {D(src), D(dst), h, Variant::Bool(false)}));
  // With false it runs once per pixel, 10 * 7 = 70.
  EXPECT_EQ(calls, 70);
  // The last pixel is 255 - 3 = 252. The destination began as 1 by 1, so this also shows that it
  // was sized to the source.
  EXPECT_EQ(*ControlOf<BW8ImageControl>(dst.get())->Embedded().GetImagePtr(9, 6), 252);
  // A number that is no procedure of this kind, or a released one: 1011,
  // and the host code is never reached.
  const std::uint32_t colourProc =
      RegisterHostProcedure(ColorProcedure([](float a, float b, float c, float* r0, float* r1, float* r2) {
        *r0 = a;
        *r1 = b;
        *r2 = c;
      }));
  // Three kinds of bad number: zero, one that was not handed out here, and a live handle of a
  // colour procedure, which must not be taken for a pixel procedure.
  for (std::int32_t bad : {0, 12345, static_cast<std::int32_t>(colourProc)})
    EXPECT_EQ(Code(Call(main.get(), "Transform", {D(src), D(dst), Variant::I4(bad), Variant::Bool(true)})),
              0x800A03F3u);
  // After the release the same number, valid a moment ago, is refused like the others.
  EXPECT_TRUE(ReleaseHostProcedure(invert));
  EXPECT_EQ(Code(Call(main.get(), "Transform", {D(src), D(dst), h, Variant::Bool(true)})), 0x800A03F3u);

  // The colour lookup's identity procedure, once per table node.
  int nodes = 0;
  const std::uint32_t counted =
      RegisterHostProcedure(ColorProcedure([&nodes](float a, float b, float c, float* r0, float* r1, float* r2) {
        ++nodes;
        *r0 = a;
        *r1 = b;
        *r2 = c;
      }));
  auto lookup = Create("YColorLookup");
  Ok(Call(lookup.get(), "SetTransform",
          {Variant::I4(static_cast<std::int32_t>(counted)), Variant::I4(Y_COLOR_SYSTEM_RGB),
           Variant::I4(Y_COLOR_SYSTEM_RGB)}));
  // Five index bits, the value a new lookup reports, give 32 steps and so 33 nodes per axis: 33 *
  // 33 * 33 = 35937.
  EXPECT_EQ(nodes, 35937);
  Variant r, g, b;
  Ok(Call(lookup.get(), "Transform",
          {Variant::I2(64), Variant::I2(128), Variant::I2(255), Variant::Ref(&r), Variant::Ref(&g), Variant::Ref(&b)}));
  // The expected colour comes from a library lookup with the same identity function, not from the
  // input, so rounding in the table affects both sides alike.
  YColorLookup direct;
  direct.SetTransform([](YColor in, YColor& out) { out = in; }, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_RGB);
  YC24 expected(0, 0, 0);
  direct.Transform(YC24(64, 128, 255), expected);
  EXPECT_TRUE(YC24(ToI2(r), ToI2(g), ToI2(b)) == expected);

  // A quantised host transform writes every pixel.
  const std::uint32_t fixed = RegisterHostProcedure(QuantizedColorProcedure(
      [](std::int16_t, std::int16_t, std::int16_t, std::uint8_t* r0, std::uint8_t* r1, std::uint8_t* r2) {
        *r0 = 10;
        *r1 = 20;
        *r2 = 30;
      }));
  // The destination starts as 1 by 1. Reading (3, 2), the last pixel of a 4 by 3 image, shows both
  // that it grew and that the final pixel was written.
  auto c1 = ColourImage(4, 3), c2 = ColourImage(1, 1);
  Ok(Call(main.get(), "TransformQuantized",
          {D(c1), D(c2), Variant::I4(static_cast<std::int32_t>(fixed)), Variant::I4(Y_COLOR_SYSTEM_RGB),
           Variant::I4(Y_COLOR_SYSTEM_RGB)}));
  EXPECT_TRUE(*ControlOf<C24ImageControl>(c2.get())->Embedded().GetImagePtr(3, 2) == YC24(10, 20, 30));
  // Each of the three is still registered here, so each release must report success; the counting
  // one refers to a local of this test.
  for (auto p : {colourProc, counted, fixed}) EXPECT_TRUE(ReleaseHostProcedure(p));
}

// Compares the control with direct library calls. Both sides use the library's one current
// calibration, so the direct calls see what the control set up.
TEST_F(ArgumentControls, PointPairCalibrationEqualsTheLibrary) {
  auto main = Create("OrvaMain");
  // Pairs are collected in the library and not in the control, so the list is cleared before the
  // test adds its own.
  Ok(Call(main.get(), "EmptyCalibrationPointPairs"));
  // Each row is a point and its counterpart. All four fit x' = 10 + 2x + 0.1y and y' = 20 + 0.1x +
  // 2y, so (10, 10) gives (31, 41).
  const float pairs[4][4] = {{0, 0, 10, 20}, {10, 0, 30, 21}, {0, 10, 11, 40}, {10, 10, 31, 41}};
  for (const auto& p : pairs)
    Ok(Call(main.get(), "AddCalibrationPointPair",
            {Variant::R4(p[0]), Variant::R4(p[1]), Variant::R4(p[2]), Variant::R4(p[3])}));
  Ok(Call(main.get(), "SetupLinearCalibration"));
  Variant x, y;
  Ok(Call(main.get(), "LinearCalibration", {Variant::R4(5), Variant::R4(5), Variant::Ref(&x), Variant::Ref(&y)}));
  float ex = 0, ey = 0;
  // Must follow the control's set-up call, which makes the calibration used here. The results are
  // compared exactly, since both come from the same computation.
  MsrLinearCalibration(5, 5, ex, ey);
  EXPECT_EQ(ToR4(x), ex);
  EXPECT_EQ(ToR4(y), ey);
  Variant c[8];
  // The eight references point into c, so that array has to stay in place until the call has
  // written its results.
  std::vector<Variant> refs;
  for (auto& v : c) refs.push_back(Variant::Ref(&v));
  Ok(Call(main.get(), "GetCalibration", refs));
  float e[8];
  MsrGetCalibration(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ToR4(c[i]), e[i]) << i;
  // The fixture's clean-up does not touch the calibration, so the pairs are removed here and do
  // not reach a later test.
  MsrEmptyCalibrationPointPairs();
  YOk();
}

}  // namespace
