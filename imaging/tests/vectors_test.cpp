// Path, peak, histogram and image vectors: file layouts, drawing, and image
// elements that own their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Gdi.h"
#include "ImgVectors.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YError.h"

namespace lp = lumarix::platform;

namespace {

using testsupport::TempFile;

// Owns a 64 x 64 raster device context for one scope: the constructor turns call recording on and
// the destructor deletes the handle. Keep it a plain local and don't copy it, since each copy
// would delete the same handle.
struct RecordingDC {
  HDC dc = lp::CreateRasterDC(64, 64);
  RecordingDC() { lp::SetRecording(dc, true); }
  ~RecordingDC() { DeleteDC(dc); }
  const std::vector<std::string>& Calls() const { return lp::RecordedCalls(dc); }
};

}  // namespace

TEST(PathVector, FileLayout) {
  TempFile file("_path.vec");
  YPathVector v;
  v.AddElement({1, -2});
  v.AddElement({300, 4});
  v.AddElement({-1, 0});
  // Set before saving so that the check on the reloaded vector proves something: its flag is still
  // 0 although the saved path was closed.
  v.SetClosed(1);
  v.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  // Four header bytes, a four-byte count, then x and y of each point as 16-bit values, low byte
  // first: 300 is 0x012C and is stored 2C 01, -2 is stored FE FF. Three points give 8 + 3 * 4 = 20
  // bytes.
  const std::vector<unsigned char> expected = {0x59, 0x06, 0x01, 0x5E, 3, 0, 0,    0,    1, 0,
                                               0xFE, 0xFF, 0x2C, 0x01, 4, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(testsupport::ReadAll(file.path), expected);
  YPathVector back;
  back.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 3u);
  EXPECT_EQ(back[1].x, 300);
  EXPECT_EQ(back[0].y, -2);
  EXPECT_EQ(back.GetClosed(), 0) << "the flag is not carried by files";

  // A path file read as mask runs passes the header but not the body size.
  TraceCapture trace(Y_TRACE_SILENT);
  YVectorTemplate<YRun> runs;
  runs.Load(file.c_str());
  EXPECT_NE(YGetError(), 0);
  // The failed load must leave no half-read runs behind.
  EXPECT_EQ(runs.GetNumElements(), 0u);
}

TEST(PathVector, OtherElementFormatsRoundTripWithZeroFillers) {
  TempFile a("_bw8path.vec"), b("_c24path.vec"), c("_peaks.vec");
  YBW8PathVector grey;
  // The last field, 0xAB, is the filler. It is deliberately not zero, so the 0 that ends the
  // expected bytes shows that saving writes a zero in its place.
  grey.AddElement({-3, 7, 200, 0xAB});
  grey.Save(a.c_str());
  EXPECT_EQ(testsupport::ReadAll(a.path),
            (std::vector<unsigned char>{0x59, 0x07, 0x01, 0x5F, 1, 0, 0, 0, 0xFD, 0xFF, 7, 0, 200, 0}));
  YC24PathVector colour;
  colour.AddElement({5, 6, YC24(1, 2, 3), 0xCD});
  colour.Save(b.c_str());
  // The colour built as (1, 2, 3) is stored as 3, 2, 1, followed by the zero filler instead of
  // 0xCD.
  EXPECT_EQ(testsupport::ReadAll(b.path),
            (std::vector<unsigned char>{0x59, 0x08, 0x01, 0x50, 1, 0, 0, 0, 5, 0, 6, 0, 3, 2, 1, 0}));
  YPeaksVector peaks;
  peaks.AddElement({10, 4, 11.5f, -7, -20});
  peaks.Save(c.c_str());
  const std::vector<unsigned char> pb = testsupport::ReadAll(c.path);
  // 8 bytes of header and count plus 20 for the single peak. Only the size and the header are
  // compared as bytes; the field values are checked after loading further down.
  ASSERT_EQ(pb.size(), 28u);
  EXPECT_EQ(std::vector<unsigned char>(pb.begin(), pb.begin() + 4),
            (std::vector<unsigned char>{0x59, 0x09, 0x01, 0x51}));

  YBW8PathVector grey2;
  grey2.Load(a.c_str());
  ASSERT_EQ(grey2.GetNumElements(), 1u);
  EXPECT_EQ(grey2[0].value, 200);
  YC24PathVector colour2;
  colour2.Load(b.c_str());
  ASSERT_EQ(colour2.GetNumElements(), 1u);
  EXPECT_EQ(colour2[0].colour, YC24(1, 2, 3));
  YPeaksVector peaks2;
  peaks2.Load(c.c_str());
  ASSERT_EQ(peaks2.GetNumElements(), 1u);
  EXPECT_EQ(peaks2[0].Start, 10u);
  EXPECT_EQ(peaks2[0].Length, 4u);
  EXPECT_EQ(peaks2[0].Center, 11.5f);
  EXPECT_EQ(peaks2[0].Amplitude, -7);
  EXPECT_EQ(peaks2[0].Area, -20);
}

TEST(PathVector, DrawMapsPointsThroughZoomAndPan) {
  struct Case {
    const char* label;
    std::vector<YPath> points;
    int closed;
    float zx, zy, px, py;
    std::vector<std::string> calls;
  };
  // The expected points follow floor((p + 0.5) * zoom), with the pan added: at zoom 2, (3,4) gives
  // 3.5 * 2 = 7 and 4.5 * 2 = 9. A zoomY of 0 takes the zoomX value. Pan -1 turns 0.5 into -0.5,
  // which must round down to -1, not toward 0. A closed path starts at its last point and then
  // visits every point, so one closed point still gives a MoveToEx and a LineTo.
  const Case cases[] = {
      {"zoom 2, zoomY 0", {{3, 4}, {0, 0}}, 0, 2, 0, 0, 0, {"MoveToEx(7,9)", "LineTo(1,1)"}},
      {"pan -1", {{0, 0}, {2, 2}}, 0, 1, 1, -1, 0, {"MoveToEx(-1,0)", "LineTo(1,2)"}},
      {"zoom 0.5", {{0, 0}, {5, 3}}, 0, 0.5f, 0, 0, 0, {"MoveToEx(0,0)", "LineTo(2,1)"}},
      {"zoom 2.5", {{1, 2}}, 0, 2.5f, 0, 0, 0, {"MoveToEx(3,6)"}},
      {"closed one point", {{4, 4}}, 1, 1, 1, 0, 0, {"MoveToEx(4,4)", "LineTo(4,4)"}},
      {"closed triangle",
       {{0, 0}, {10, 0}, {0, 10}},
       1,
       1,
       1,
       0,
       0,
       {"MoveToEx(0,10)", "LineTo(0,0)", "LineTo(10,0)", "LineTo(0,10)"}},
      {"empty", {}, 1, 1, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    YPathVector v;
    for (const YPath& p : c.points) v.AddElement(p);
    v.SetClosed(c.closed);
    // A new context for each case, so the recorded calls belong to that case alone.
    RecordingDC rec;
    v.Draw(rec.dc, c.zx, c.zy, c.px, c.py);
    EXPECT_EQ(rec.Calls(), c.calls) << c.label;
  }
  // The coloured paths draw their positions the same way.
  YC24PathVector colour;
  colour.AddElement({3, 4, YC24(9, 9, 9), 0});
  colour.AddElement({1, 1, YC24(9, 9, 9), 0});
  RecordingDC rec;
  colour.Draw(rec.dc, 2, 0, 0, 0);
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"MoveToEx(7,9)", "LineTo(3,3)"}));
}

// At a zoom that sends the points past the int range the device points
// saturate, and the segment between them still crosses the device context
// along its true course.
TEST(PathVector, HugeZoomSaturatesAndStillDraws) {
  YPathVector v;
  v.AddElement({-1, -1});
  v.AddElement({1, 1});
  RecordingDC rec;
  SelectObject(rec.dc, GetStockObject(WHITE_PEN));
  // Must come after the pen is selected and before Draw, so that the exact comparison below sees
  // only the calls made by Draw.
  lp::ClearRecordedCalls(rec.dc);
  v.Draw(rec.dc, 3e9f, 0.0f, 0.0f, 0.0f);
  // -0.5 * 3e9 still fits an int as -1500000000, while 1.5 * 3e9 = 4.5e9 does not and stops at
  // 2147483647.
  EXPECT_EQ(rec.Calls(),
            (std::vector<std::string>{"MoveToEx(-1500000000,-1500000000)", "LineTo(2147483647,2147483647)"}));
  // Both ends lie on the line y = x, so within the 64 x 64 surface exactly the diagonal is white
  // and everything else keeps its black background.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(GetPixel(rec.dc, x, y), x == y ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
}

TEST(HistogramVector, BarsFillTheirColumns) {
  YBW8HistogramVector h(3);
  h.SetNumElements(3);
  h[0] = 0;
  h[1] = 2;
  h[2] = 1;
  RecordingDC rec;
  h.Draw(rec.dc, 200, 120, 0, 0);
  // Read after Draw: the limits and the XView and YView mappings are those of the drawing just
  // made. XMax is the last bin's index and YMax the largest count, both 2 here.
  const YPlot& p = h.plot;
  EXPECT_EQ(p.XMax, 2);
  EXPECT_EQ(p.YMax, 2);
  std::vector<std::string> expected;
  for (unsigned i = 0; i < 3; ++i) {
    const int xa = p.XView(i), xb = p.XView(i + 1), y = p.YView(h[i]);
    int x = xa;
    // A do loop, because a bar takes at least one column even when the next bin starts at the same
    // x. Otherwise the columns run from xa up to, but not including, xb.
    do {
      expected.push_back("MoveToEx(" + std::to_string(x) + "," + std::to_string(p.Y0) + ")");
      expected.push_back("LineTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    } while (++x < xb);
  }
  const std::vector<std::string>& calls = rec.Calls();
  // Needed before the next line, which steps back from the end by the expected length. The bars
  // are the last calls recorded; whatever else Draw emits comes before them.
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(expected.size()), calls.end()), expected);
  bool labelled = false;
  for (const std::string& s : calls) labelled |= s.find("\"Count\"") != std::string::npos;
  EXPECT_TRUE(labelled);
}

// Rectangles beyond the int range, or NaN, become ints without wrapping;
// every bin still draws its one-column-minimum bar.
TEST(HistogramVector, OddRectanglesStillDraw) {
  YBW8HistogramVector h(4);
  for (unsigned c : {1u, 5u, 0u, 2u}) h.AddElement(c);
  // Each row is width, height, x origin and y origin, in the order Draw takes them.
  const float cases[][4] = {{NAN, NAN, 0, 0}, {-1e30f, 50, 0, 0}, {100, 1e30f, 0, 0}, {100, 80, 1e30f, -1e30f}};
  for (const auto& c : cases) {
    RecordingDC rec;
    h.Draw(rec.dc, c[0], c[1], c[2], c[3]);
    int bars = 0;
    // rfind with position 0 is a prefix test. Other parts of the plot may also start with
    // MoveToEx, hence at least 4 rather than exactly 4.
    for (const std::string& s : rec.Calls()) bars += s.rfind("MoveToEx(", 0) == 0;
    EXPECT_GE(bars, 4) << c[0] << " x " << c[1] << " at " << c[2] << "," << c[3];
    EXPECT_EQ(h.plot.YMax, 5);
  }
}

TEST(HistogramVector, ZeroHistogramAndClear) {
  YBW8HistogramVector h(256);
  h.SetNumElements(256);
  h.Clear();
  RecordingDC rec;
  h.Draw(rec.dc, 400, 200, 0, 0);
  EXPECT_EQ(h.plot.XMax, 255);
  // With all counts zero the vertical limit is 1, not 0, so the axis keeps a range that can be
  // scaled.
  EXPECT_EQ(h.plot.YMax, 1);
  h[7] = 9;
  // Clear zeroes the counts but keeps both the element count and the capacity, unlike a removal of
  // the elements.
  h.Clear();
  EXPECT_EQ(h.GetNumElements(), 256u);
  EXPECT_EQ(h.GetMaxElements(), 256u);
  EXPECT_EQ(h[7], 0u);
  YBW8HistogramVector empty;
  empty.Clear();
  EXPECT_EQ(empty.GetNumElements(), 0u);
}

namespace {

// Gives each pixel a value from its position and the seed, wrapped to 8 bits. Same() repeats the
// formula, so the two must change together.
void FillImage(YImageBW8& image, int w, int h, int seed) {
  image.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(static_cast<YBW8>(x * 7 + y * 3 + seed), x, y);
}
bool Same(YImageBW8& image, int w, int h, int seed) {
  // The size is compared first, so the loops below never read a pixel outside the image.
  if (image.GetWidth() != w || image.GetHeight() != h) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (image.GetPixel(x, y) != static_cast<YBW8>(x * 7 + y * 3 + seed)) return false;
  return true;
}

}  // namespace

TEST(ImageVector, ElementsOwnTheirPixels) {
  YVectorTemplate<YImageBW8> v;
  YImageBW8 image;
  for (int i = 0; i < 5; ++i) {  // grows 1, 2, 4, 8
    FillImage(image, 3 + i, 2 + i, i);
    v.AddElementByRef(image);
    ASSERT_EQ(YGetError(), 0);
  }
  FillImage(image, 1, 1, 99);  // the source changes; the copies do not
  ASSERT_EQ(v.GetNumElements(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(v[i], 3 + i, 2 + i, i)) << i;
  // Separate elements must not share a pixel buffer.
  EXPECT_NE(v[0].GetImagePtr(0, 0), v[1].GetImagePtr(0, 0));
  EXPECT_EQ(v[0].GetFirstSubROI(), nullptr);

  // An element appended from the vector itself while it grows.
  v.SetMaxElements(5);
  // The capacity was just cut to the five elements held, so this append has to grow the storage
  // while its argument still refers to an element inside it. Element 2 was filled as 5 x 4 with
  // seed 2, which the new sixth element must match.
  v.AddElementByRef(v[2]);
  ASSERT_EQ(v.GetNumElements(), 6u);
  EXPECT_TRUE(Same(v[5], 5, 4, 2));
}

TEST(ImageVector, FilesHoldThePixels) {
  TempFile file("_images.vec");
  YVectorTemplate<YImageBW8> v;
  YImageBW8 image;
  FillImage(image, 5, 3, 1);
  v.AddElementByRef(image);
  // Resizes the same image to 0 x 0, so the second element is an empty one that still needs its 8
  // size bytes in the file.
  FillImage(image, 0, 0, 0);
  v.AddElementByRef(image);
  v.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  const std::vector<unsigned char> bytes = testsupport::ReadAll(file.path);
  // Header (version 2), count, then bodies: 5 x 3 at rows of 8 bytes, and an empty image.
  ASSERT_EQ(bytes.size(), 4u + 4 + (8 + 3 * 8) + 8);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
            (std::vector<unsigned char>{0x59, 0x12, 0x02, 0x49}));
  YVectorTemplate<YImageBW8> back;
  back.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 2u);
  EXPECT_TRUE(Same(back[0], 5, 3, 1));
  EXPECT_EQ(back[1].GetWidth(), 0);

  YVectorTemplate<YImageC24> colour;
  YImageC24 c(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) c.SetPixel(YC24(static_cast<unsigned char>(x), static_cast<unsigned char>(y), 9), x, y);
  colour.AddElementByRef(c);
  TempFile cfile("_cimages.vec");
  colour.Save(cfile.c_str());
  YVectorTemplate<YImageC24> cback;
  cback.Load(cfile.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(cback.GetNumElements(), 1u);
  EXPECT_EQ(cback[0].GetPixel(1, 1), YC24(1, 1, 9));
}

TEST(ImageVector, HostileFiles) {
  TraceCapture trace(Y_TRACE_SILENT);
  std::vector<unsigned char> old = {0x59, 0x12, 0x01, 0x4A, 1, 0, 0, 0};
  old.resize(old.size() + 120, 0);
  // Claims 0xFFFFFFFF elements but carries a single 1 x 1 image.
  std::vector<unsigned char> huge = {0x59, 0x12, 0x02, 0x49, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 7};
  // One image with width and height both 0x40000000, so the pixel count is 2^60, and no pixel data
  // follows.
  std::vector<unsigned char> bigImage = {0x59, 0x12, 0x02, 0x49, 1, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x40};
  // Announces a 4 x 2 image and ends after three pixel bytes.
  std::vector<unsigned char> truncated = {0x59, 0x12, 0x02, 0x49, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3};
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"old raw objects", old}, {"huge count", huge}, {"huge image", bigImage}, {"truncated", truncated}};
  // Paired with cases by position through i, so both lists must keep the same order.
  const Y_ERRORS codes[] = {1105, 1103, 1103, 1103};  // any element that cannot be read: 1103
  int i = 0;
  for (const Case& c : cases) {
    TempFile file("_hostile.vec");
    testsupport::WriteAll(file.path, c.bytes);
    YVectorTemplate<YImageBW8> v;
    YImageBW8 keep;
    FillImage(keep, 2, 2, 5);
    // A known element put in before the load, so the checks below can tell an untouched vector
    // from an emptied or partly filled one.
    v.AddElementByRef(keep);
    v.Load(file.c_str());
    EXPECT_EQ(YGetError(), codes[i++]) << c.label;
    ASSERT_EQ(v.GetNumElements(), 1u) << c.label << ": a failed load leaves the vector as it was";
    EXPECT_TRUE(Same(v[0], 2, 2, 5)) << c.label;
  }
}

TEST(HistogramVector, RoundTripsThroughAFileAndDraws) {
  TempFile file("_histogram.vec");
  YBW8HistogramVector h(4);
  // 70000 does not fit 16 bits, so its return proves that counts are stored in full: four bins
  // take 4 * 4 = 16 bytes after the header and count.
  for (unsigned c : {3u, 0u, 70000u, 1u}) h.AddElement(c);
  h.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 4u + 4 + 16);
  YBW8HistogramVector back;
  back.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 4u);
  EXPECT_EQ(back[2], 70000u);
  RecordingDC rec;
  back.Draw(rec.dc, 300, 200, 0, 0);
  EXPECT_EQ(back.plot.YMax, 70000);
  // The largest count maps exactly onto the plot's Y1 edge.
  EXPECT_EQ(back.plot.YView(70000), back.plot.Y1);
}

// Assignment hands the points over and leaves the source empty.
TEST(PathVector, AssignmentTransfersThePoints) {
  YPathVector a, b;
  b.AddElement({1, 2});
  b.SetClosed(1);
  a.AddElement({9, 9});
  a = b;
  ASSERT_EQ(a.GetNumElements(), 1u);
  EXPECT_EQ(a[0].x, 1);
  EXPECT_EQ(b.GetNumElements(), 0u);
  // The storage itself has moved, not just the count: the source no longer holds a buffer.
  EXPECT_EQ(b.GetDataPtr(), nullptr);
  // Self-assignment must keep the point, although assignment normally empties its source.
  a = a;
  EXPECT_EQ(a.GetNumElements(), 1u);
}
