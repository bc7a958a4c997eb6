// Regions of interest: placement and clipping, the tree, pixel addressing,
// the region record, per-type answers and refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"

namespace {

using testsupport::Placement;
using testsupport::PlacementOf;

// The newline after the name makes the match exact: "YROI::Draw" does not accept a box from
// "YROI::Draw (BW32)".
bool HasTrace(const TraceCapture& t, const std::string& name) {
  for (const auto& b : t.boxes)
    if (b.rfind("Function: " + name + "\n", 0) == 0) return true;
  return false;
}

}  // namespace

TEST(RoiPlacement, SettersClipToTheParent) {
  struct Case {
    const char* label;
    Placement start;
    void (*op)(YROIBW8&);
    Placement expected;
    Y_ERRORS code;
    const char* trace;
  };
  // A negative origin is moved to 0 and the overhang taken off the size: -10 turns width 50 into
  // 40, and -50 leaves 0, which is allowed. At -51 the width would be -1, so the region takes the
  // whole 640 x 480 parent with error 1414. A negative size is refused with 1011 and changes
  // nothing.
  const Case cases[] = {
      {"SetOrgX(-10)", {0, 0, 50, 50}, [](YROIBW8& r) { r.SetOrgX(-10); }, {0, 0, 40, 50}, 0, nullptr},
      {"SetOrgX(-50)", {0, 0, 50, 50}, [](YROIBW8& r) { r.SetOrgX(-50); }, {0, 0, 0, 50}, 0, nullptr},
      {"SetOrgX(-51)", {0, 0, 50, 50}, [](YROIBW8& r) { r.SetOrgX(-51); }, {0, 0, 640, 480}, 1414, "YROI::SetOrgX"},
      {"SetOrgY(-51)", {3, 0, 50, 50}, [](YROIBW8& r) { r.SetOrgY(-51); }, {0, 0, 640, 480}, 1414, "YROI::SetOrgY"},
      {"SetOrgX(600) clips", {0, 0, 50, 50}, [](YROIBW8& r) { r.SetOrgX(600); }, {600, 0, 40, 50}, 0, nullptr},
      {"SetOrgX(parent width)",
       {0, 0, 50, 50},
       [](YROIBW8& r) { r.SetOrgX(640); },
       {0, 0, 640, 480},
       1414,
       "YROI::SetWidth"},
      {"SetWidth(1000) at 100", {100, 0, 50, 50}, [](YROIBW8& r) { r.SetWidth(1000); }, {100, 0, 540, 50}, 0, nullptr},
      {"SetHeight(1000) at 400", {0, 400, 50, 50}, [](YROIBW8& r) { r.SetHeight(1000); }, {0, 400, 50, 80}, 0, nullptr},
      {"SetWidth(0)", {5, 5, 50, 50}, [](YROIBW8& r) { r.SetWidth(0); }, {5, 5, 0, 50}, 0, nullptr},
      {"SetWidth(-1)", {5, 5, 50, 50}, [](YROIBW8& r) { r.SetWidth(-1); }, {5, 5, 50, 50}, 1011, "YROI::SetWidth"},
      {"SetHeight(-1)", {5, 5, 50, 50}, [](YROIBW8& r) { r.SetHeight(-1); }, {5, 5, 50, 50}, 1011, "YROI::SetHeight"},
      {"SetPlacement negative",
       {5, 5, 50, 50},
       [](YROIBW8& r) { r.SetPlacement(-10, -20, 30, 30); },
       {0, 0, 20, 10},
       0,
       nullptr},
      {"SetPlacement too large",
       {5, 5, 50, 50},
       [](YROIBW8& r) { r.SetPlacement(600, 470, 100, 100); },
       {600, 470, 40, 10},
       0,
       nullptr},
      // A refused size must not leave the new origin behind with the old
      // size: the region would overhang its parent.
      {"SetPlacement beyond with width -1",
       {5, 5, 50, 50},
       [](YROIBW8& r) { r.SetPlacement(1000, 0, -1, 4); },
       {5, 5, 50, 50},
       1011,
       "YROI::SetWidth"},
      {"SetPlacement beyond with height -1",
       {5, 5, 50, 50},
       [](YROIBW8& r) { r.SetPlacement(0, 1000, 4, -1); },
       {5, 5, 50, 50},
       1011,
       "YROI::SetHeight"},
      {"SetPlacement cut to a negative width",
       {5, 5, 50, 50},
       [](YROIBW8& r) { r.SetPlacement(-10, 0, 5, 4); },
       {5, 5, 50, 50},
       1011,
       "YROI::SetWidth"},
  };
  for (const Case& c : cases) {
    TraceCapture trace;
    YImageBW8 image(640, 480);
    YROIBW8 roi(&image, c.start.x, c.start.y, c.start.w, c.start.h);
    ASSERT_EQ(PlacementOf(roi), c.start) << c.label;
    YOk();
    c.op(roi);
    EXPECT_EQ(PlacementOf(roi), c.expected) << c.label;
    EXPECT_EQ(YGetError(), c.code) << c.label;
    // A null trace means the operation must stay silent: clipping alone is not an error.
    if (c.trace) EXPECT_TRUE(HasTrace(trace, c.trace)) << c.label;
    else EXPECT_TRUE(trace.boxes.empty()) << c.label;
  }
}

// Every way a placement arrives (constructor, setter, record) keeps the
// region inside its parent when the size is refused, so operators never
// write past the image.
TEST(RoiPlacement, RefusedSizeNeverLeavesTheRegionOutsideItsParent) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(10, 8);
  auto inside = [&](YROIBW8& r) {
    return r.GetOrgX() >= 0 && r.GetOrgY() >= 0 && r.GetOrgX() + r.GetWidth() <= image.GetWidth() &&
           r.GetOrgY() + r.GetHeight() <= image.GetHeight();
  };
  YROIBW8 set(&image, 0, 0, 4, 4);
  set.SetPlacement(100, 0, -1, 4);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(PlacementOf(set), (Placement{0, 0, 4, 4}));

  // A new region has no earlier placement to fall back on, so only lying inside the image is asked
  // here; the setter above and the record below must keep the old one.
  YROIBW8 built(&image, 100, 100, -1, 4);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_TRUE(inside(built)) << PlacementOf(built).x << "," << PlacementOf(built).y;

  const testsupport::TempFile path(".bin");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The record is x, y, width, height as four 32-bit integers, here with an origin beyond the 10 x
  // 8 image and a width of -1.
  for (std::int32_t v : {100, 0, -1, 4}) YWriteI32(f, v);
  std::fclose(f);
  YROIBW8 loaded(&image, 1, 2, 3, 4);
  f = std::fopen(path.c_str(), "rb");
  loaded.Serialize(f, 0, 0);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(PlacementOf(loaded), (Placement{1, 2, 3, 4}));
}

TEST(RoiPlacement, ShrinkingAParentReclipsItsChildren) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(640, 480);
  YROIBW8 parent(&image, 0, 0, 200, 200);
  YROIBW8 child(&parent, 50, 60, 100, 100);
  YROIBW8 grandChild(&child, 10, 10, 80, 80);
  YOk();
  // Clipping passes down level by level: the child keeps x = 50 and is left 120 - 50 = 70, then
  // the grandchild 70 - 10 = 60. Heights do not change, as only the width shrank.
  parent.SetWidth(120);
  EXPECT_EQ(PlacementOf(child), (Placement{50, 60, 70, 100}));
  EXPECT_EQ(PlacementOf(grandChild), (Placement{10, 10, 60, 80}));
  EXPECT_EQ(YGetError(), 0);

  parent.SetHeight(40);  // below the child's origin: the child takes the whole parent
  EXPECT_EQ(PlacementOf(child), (Placement{0, 0, 120, 40}));
  EXPECT_EQ(YGetError(), 1414);

  // An image resized by SetSize re-clips its regions too.
  image.SetSize(100, 30);
  EXPECT_EQ(PlacementOf(parent), (Placement{0, 0, 100, 30}));
}

// New regions go to the end of the sibling list, so the order is that of attaching: after b is
// detached and attached again it is a, c, b.
TEST(RoiTree, AttachDetachRulesAndOrder) {
  TraceCapture trace;
  YImageBW8 image(100, 100), other(100, 100);
  YROIBW8 a(&image, 0, 0, 10, 10), b(&image, 0, 0, 10, 10), c(&image, 0, 0, 10, 10);
  EXPECT_EQ(image.GetFirstSubROI(), &a);
  EXPECT_EQ(a.GetNextSiblingROI(), &b);
  EXPECT_EQ(b.GetNextSiblingROI(), &c);

  b.Detach();
  EXPECT_EQ(a.GetNextSiblingROI(), &c);
  EXPECT_EQ(b.GetParent(), nullptr);
  EXPECT_EQ(b.GetNextSiblingROI(), nullptr);
  b.Attach(&image);
  EXPECT_EQ(c.GetNextSiblingROI(), &b);

  a.Attach(&other);
  EXPECT_EQ(YGetError(), 1415);
  EXPECT_EQ(a.GetParent(), &image);
  EXPECT_TRUE(HasTrace(trace, "YROI::Attach"));

  YOk();
  // An image is the root of its tree, so both Attach and Detach are refused on it with 1417.
  image.Attach(&other);
  EXPECT_EQ(YGetError(), 1417);
  image.Detach();
  EXPECT_EQ(YGetError(), 1417);
  EXPECT_TRUE(HasTrace(trace, "YROI::Detach"));

  YROIBW8 loose;
  YOk();
  trace.boxes.clear();
  loose.Detach();
  EXPECT_EQ(YGetError(), 0);
  EXPECT_TRUE(trace.boxes.empty());
}

TEST(RoiTree, AttachingBelowItselfIsRefused) {
  TraceCapture trace;
  YImageBW8 image(100, 100);
  YROIBW8 top(&image, 0, 0, 50, 50);
  YROIBW8 mid(&top, 0, 0, 20, 20);
  YROIBW8 leaf(&mid, 0, 0, 10, 10);
  YROIBW8 loose;

  loose.Attach(&loose);
  EXPECT_EQ(YGetError(), 1415);
  EXPECT_EQ(loose.GetParent(), nullptr);

  // top has to be free before the attempt. While it still had a parent, Attach would refuse with
  // the same 1415, and the test would not show that a loop is detected.
  top.Detach();
  top.Attach(&leaf);  // its own grandchild
  EXPECT_EQ(YGetError(), 1415);
  EXPECT_EQ(top.GetParent(), nullptr);
  EXPECT_EQ(leaf.GetFirstSubROI(), nullptr);
  // The walk over the detached subtree still ends.
  int visited = 0;
  // The cap of 10 turns an endless walk into a failed count. The walk covers mid and leaf but not
  // top, where it starts.
  for (YGenericROI* r = top.GetFirstSubROI(); r && visited < 10; r = r->GetNextROI(&top)) ++visited;
  EXPECT_EQ(visited, 2);
}

// A chain of regions, each the parent of the next, as deep as it is long:
// making it, walking it, re-clipping it from the image and taking it apart
// each visit a region a bounded number of times (a walk that climbed to the
// root at every step would not end within the test's time), and nothing
// recurses once per level.
TEST(RoiTree, ADeepChainOfRegions) {
  TraceCapture trace(Y_TRACE_SILENT);
  constexpr int kDepth = 250000;
  YImageBW8 image(64, 48);
  // Children refer to their parents by address, so each region lives in its own allocation and the
  // vector holds only the pointers.
  std::vector<std::unique_ptr<YROIBW8>> chain;
  chain.reserve(kDepth);
  YROIBW8* parent = &image;
  // The first 50 one pixel in from their parent's left edge, the rest at
  // its origin.
  for (int i = 0; i < kDepth; ++i) {
    // The first region is 60 wide at x = 1 in the 64-pixel image. Each of the next 49 has one
    // column fewer than its parent, so the 50th is 60 - 49 = 11 wide, and those below keep 11.
    chain.push_back(std::make_unique<YROIBW8>(parent, i < 50 ? 1 : 0, 0, 60, 40));
    parent = chain.back().get();
  }
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PlacementOf(*chain.back()), (Placement{0, 0, 11, 40}));
  EXPECT_EQ(chain.back()->GetTotalOrgX(), 50);
  int visited = 0;
  for (YGenericROI* r = image.GetFirstSubROI(); r; r = r->GetNextROI(&image)) ++visited;
  EXPECT_EQ(visited, kDepth);
  // Re-clipped from the top: the 20th region's origin leaves no room in its
  // 1-pixel parent, so it and those below take their whole parent.
  image.SetSize(20, 10);
  EXPECT_EQ(YGetError(), 1414);
  // The first region gets 20 - 1 = 19 columns and each level below has one fewer, so the 19th,
  // chain[18], has 1 left. Its total origin of 19 is then also that of the regions under it.
  EXPECT_EQ(PlacementOf(*chain[0]), (Placement{1, 0, 19, 10}));
  EXPECT_EQ(PlacementOf(*chain[18]), (Placement{1, 0, 1, 10}));
  EXPECT_EQ(PlacementOf(*chain[19]), (Placement{0, 0, 1, 10}));
  EXPECT_EQ(PlacementOf(*chain.back()), (Placement{0, 0, 1, 10}));
  EXPECT_EQ(chain.back()->GetTotalOrgX(), 19);
  // Cut in the middle; the half below walks on its own and may not hang
  // below its own last region.
  YROIBW8& middle = *chain[kDepth / 2];
  middle.Detach();
  visited = 0;
  for (YGenericROI* r = middle.GetFirstSubROI(); r; r = r->GetNextROI(&middle)) ++visited;
  EXPECT_EQ(visited, kDepth - kDepth / 2 - 1);
  middle.Attach(chain.back().get());
  EXPECT_EQ(YGetError(), 1415);
  EXPECT_EQ(middle.GetParent(), nullptr);
  chain.clear();
  EXPECT_EQ(image.GetFirstSubROI(), nullptr);
}

TEST(RoiTree, AttachClipsAndKeepsAFittingPlacement) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(100, 50);
  // Without a parent there is nothing to clip against, so the placement is kept as given. Attach
  // then does the clipping: the 30 x 30 region at (90, 40) is left 100 - 90 = 10 by 50 - 40 = 10.
  YROIBW8 roi(nullptr, 5, 5, 10, 10);
  EXPECT_EQ(PlacementOf(roi), (Placement{5, 5, 10, 10}));
  EXPECT_EQ(roi.GetParent(), nullptr);
  roi.Attach(&image);
  EXPECT_EQ(PlacementOf(roi), (Placement{5, 5, 10, 10}));

  YROIBW8 big(nullptr, 90, 40, 30, 30);
  big.Attach(&image);
  EXPECT_EQ(PlacementOf(big), (Placement{90, 40, 10, 10}));
  YROIBW8 negative(&image, -5, -5, 20, 20);
  EXPECT_EQ(PlacementOf(negative), (Placement{0, 0, 15, 15}));
}

TEST(RoiTree, DestroyingAnImageLeavesItsRegionsDetached) {
  // Declared before the image, so both outlive it. When it is destroyed only its direct region a
  // loses its parent; b stays attached to a.
  YROIBW8 a, b;
  {
    YImageBW8 image(10, 10);
    a.Attach(&image);
    b.Attach(&a);
  }
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(b.GetParent(), &a);
  {
    YROIBW8 middle;
    // b must leave a before it can join middle. When middle is destroyed b ends up loose and is
    // not handed up to a.
    b.Detach();
    middle.Attach(&a);
    b.Attach(&middle);
  }
  EXPECT_EQ(a.GetFirstSubROI(), nullptr);
  EXPECT_EQ(b.GetParent(), nullptr);
  EXPECT_EQ(a.Void(), 1);
}

TEST(RoiTree, DetachedRegionAnswers) {
  TraceCapture trace;
  YROIBW8 roi(nullptr, 0, 0, 10, 10);
  YOk();
  EXPECT_EQ(roi.GetTopParent(), nullptr);
  EXPECT_EQ(YGetError(), 1416);
  trace.boxes.clear();
  EXPECT_EQ(roi.GetRowPitch(), 0);
  trace.boxes.clear();
  // GetSkip on a detached region leaves two boxes, its own and one from GetTopParent, so the list
  // is emptied just before to count only these.
  EXPECT_EQ(roi.GetSkip(), 0);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_TRUE(HasTrace(trace, "YROI::GetTopParent"));
  EXPECT_TRUE(HasTrace(trace, "YROI::GetSkip"));
  EXPECT_EQ(roi.Void(), 1);
  YOk();
  trace.boxes.clear();
  roi.NotVoid();
  EXPECT_EQ(YGetError(), 1400);
  EXPECT_TRUE(trace.boxes.empty());
  YOk();
  // With no parent there are no pixels to draw, and that is not treated as an error, even with a
  // null DC.
  roi.Draw(nullptr, 1.0f, 1.0f);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(roi.GetImagePtr(0, 0), nullptr);

  float w = 0, h = 0;
  YMeasurementUnit* unit = nullptr;
  roi.GetPixelDimensions(w, h, unit);
  EXPECT_EQ(YGetError(), 1416);
  EXPECT_TRUE(HasTrace(trace, "YROI::GetPixelDimensions"));
}

TEST(RoiTree, ColourSystemIsTheTypesUntilAttachedAgain) {
  YImageC24 image(10, 10);
  image.SetColorSystem(Y_COLOR_SYSTEM_YUV);
  YROIC24 roi(&image, 0, 0, 5, 5);
  // Building a region on the image keeps the pixel type's own system, RGB, although the image is
  // set to YUV. The explicit Attach below is what takes over the parent's.
  EXPECT_EQ(roi.GetColorSystem(), Y_COLOR_SYSTEM_RGB);
  roi.Detach();
  roi.Attach(&image);
  EXPECT_EQ(roi.GetColorSystem(), Y_COLOR_SYSTEM_YUV);
  EXPECT_EQ(YROISubPixel64().GetColorSystem(), Y_COLOR_SYSTEM_NONE);
  EXPECT_EQ(YROIBW1().GetColorSystem(), Y_COLOR_SYSTEM_BILEVEL);
}

TEST(RoiTree, ImageSizeSettersKeepBufferAndSizeTogether) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(10, 10);
  image.SetWidth(40);
  EXPECT_EQ(image.GetWidth(), 40);
  EXPECT_EQ(image.GetBitsPerRow(), 320);
  image.GetImagePtr(39, 9)[0] = 7;  // inside the new buffer (ASan checks)
  image.SetHeight(30);
  EXPECT_EQ(image.GetHeight(), 30);
  image.GetImagePtr(39, 29)[0] = 7;

  YOk();
  // An image has no place within a parent, so placing it is refused, and SetPlacement must not
  // apply the 100 x 100 size on the way.
  image.SetPlacement(0, 0, 100, 100);
  EXPECT_EQ(YGetError(), 1417);
  EXPECT_EQ(image.GetWidth(), 40);
  image.SetOrgX(5);
  EXPECT_EQ(YGetError(), 1417);
  EXPECT_EQ(image.GetOrgX(), 0);
}

TEST(RoiPixels, AddressRuleAndPitches) {
  YImageBW8 image(640, 480);
  YROIBW8 roi(&image, 10, 20, 100, 50);
  YROIBW8 sub(&roi, 5, 5, 10, 10);
  auto* base = image.GetImagePtr(0, 0);
  // Origins add up along the chain: the inner region starts at (10 + 5, 20 + 5) = (15, 25), so its
  // pixel (3, 2) is (18, 27) in the image. Rows step by the image's 640 bytes.
  EXPECT_EQ(sub.GetImagePtr(0, 0), base + 25 * 640 + 15);
  EXPECT_EQ(sub.GetImagePtr(3, 2), base + 27 * 640 + 18);
  EXPECT_EQ(sub.GetColPitch(), 1);
  EXPECT_EQ(sub.GetRowPitch(), 640);
  EXPECT_EQ(sub.GetSkip(), 630);
  EXPECT_EQ(sub.GetImgPitch(), 6400);
  sub.SetPixel(200, 3, 2);
  EXPECT_EQ(image.GetPixel(18, 27), 200);
  EXPECT_EQ(roi.GetPixel(8, 7), 200);

  YImageC24 colour(10, 2);
  YROIC24 c(&colour, 2, 1, 5, 1);
  EXPECT_EQ(c.GetColPitch(), 3);
  // Rows are padded to 4 bytes: 10 * 3 = 30 becomes 32, and the skip is 32 - 5 * 3 = 17.
  EXPECT_EQ(c.GetRowPitch(), 32);
  EXPECT_EQ(c.GetSkip(), 17);
  c.SetPixel(YC24(1, 2, 3), 1, 0);
  // Pixel (1, 0) of the region is (3, 1) in the image, 32 + 3 * 3 bytes in. The last constructor
  // argument is stored first, so 3 is at offset 9 and 1 at offset 11.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(colour.GetImagePtr(0, 0))[32 + 9], 3);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(colour.GetImagePtr(0, 0))[32 + 11], 1);
}

TEST(RoiPixels, ImagePitchOfAnImageAbove2GBSaturates) {
  // A borrowed 1 MB x 4096-row image (never touched): 4 GB has no int pitch.
  unsigned char pixel = 0;
  YImageBW8 image;
  image.SetImagePtr(1 << 20, 4096, &pixel, 0);
  YROIBW8 roi(&image, 0, 0, 1 << 20, 4096);
  EXPECT_EQ(roi.GetRowPitch(), 1 << 20);
  // 2^20 bytes times 4096 rows is 2^32, above INT_MAX. Two rows, 2097152 bytes, fit and are given
  // exactly.
  EXPECT_EQ(roi.GetImgPitch(), INT_MAX);
  roi.SetHeight(2);
  EXPECT_EQ(roi.GetImgPitch(), 2 << 20);
}

TEST(RoiPixels, BilevelBits) {
  YImageBW1 image(100, 3);
  // 100 bits round up to 128, so a row takes 16 bytes. The buffer is cleared because the checks
  // below compare whole bytes.
  std::memset(image.GetImagePtr(0, 0), 0, 16 * 3);
  YROIBW1 roi(&image, 3, 1, 20, 2);
  EXPECT_EQ(roi.GetColPitch(), 0);
  roi.SetPixel(1, 0, 0);
  const auto* bytes = reinterpret_cast<unsigned char*>(image.GetImagePtr(0, 0));
  // The highest bit is the leftmost pixel: 0x80 >> 3 is 0x10. Byte 16 is the start of row 1.
  EXPECT_EQ(bytes[16], 0x10);  // total origin X 3: bit 0x10
  EXPECT_EQ(roi.GetPixel(0, 0), 1);
  EXPECT_EQ(roi.GetBitIndex(0, 0), 3u);
  roi.SetPixel(1, 6, 0);  // X 9: byte 1, bit 0x40
  EXPECT_EQ(bytes[17], 0x40);
  roi.SetPixel(0, 0, 0);
  EXPECT_EQ(bytes[16], 0x00);
  EXPECT_EQ(bytes[17], 0x40);
  EXPECT_EQ(roi.GetPixel(6, 0), 1);
  EXPECT_EQ(roi.GetPixel(5, 0), 0);
}

namespace {
template <class T>
void ExpectTypeAnswers(Y_IMAGE_TYPES type, int bits, short code, int planes, Y_COLOR_SYSTEM system) {
  YImage<T> image(9, 3);
  YROI<T> roi(&image, 1, 1, 3, 2);
  SCOPED_TRACE(YPixelTraits<T>::kName);
  EXPECT_EQ(roi.GetType(), type);
  EXPECT_EQ(roi.GetBitsPerPixel(), bits);
  EXPECT_EQ(roi.GetBitsPerPixelCode(), code);
  EXPECT_EQ(roi.GetPlanesPerPixel(), planes);
  EXPECT_EQ(roi.GetDataType(), 1);
  EXPECT_EQ(roi.GetColorSystem(), system);
  EXPECT_EQ(roi.IsAnROI(), 1);
  EXPECT_EQ(roi.GetColPitch(), bits >> 3);
  // Rounds the row up to 32 bits: 9 bilevel pixels take 4 bytes, and 9 of 24 bits, 216 bits in
  // all, take 28. The skip is worked out in bits, (32 - 3) >> 3 = 3 bytes for bilevel.
  EXPECT_EQ(roi.GetRowPitch(), (9 * bits + 31) / 32 * 4);
  EXPECT_EQ(roi.GetSkip(), ((9 * bits + 31) / 32 * 32 - bits * 3) >> 3);
  // Bilevel pixels share bytes and have no address of their own. For the other types (2, 1) of the
  // region is (3, 2) in the image.
  if (bits >= 8) {
    EXPECT_EQ(reinterpret_cast<unsigned char*>(roi.GetImagePtr(2, 1)),
              reinterpret_cast<unsigned char*>(image.GetImagePtr(0, 0)) + 2 * roi.GetRowPitch() + 3 * (bits / 8));
  }
}
}  // namespace

TEST(RoiTypes, PerTypeAnswers) {
  // The bits-per-pixel code does not simply grow with the bits: 16 bits give 4 and 32 give 8, but
  // 24 give 32.
  ExpectTypeAnswers<int>(Y_IMAGE_BW1, 1, 1, 1, Y_COLOR_SYSTEM_BILEVEL);
  ExpectTypeAnswers<YBW8>(Y_IMAGE_BW8, 8, 2, 1, Y_COLOR_SYSTEM_GRAY_LEVEL);
  ExpectTypeAnswers<YBW16>(Y_IMAGE_BW16, 16, 4, 1, Y_COLOR_SYSTEM_GRAY_LEVEL);
  ExpectTypeAnswers<YBW32>(Y_IMAGE_BW32, 32, 8, 1, Y_COLOR_SYSTEM_GRAY_LEVEL);
  ExpectTypeAnswers<YC15>(Y_IMAGE_C15, 16, 4, 3, Y_COLOR_SYSTEM_RGB);
  ExpectTypeAnswers<YC16>(Y_IMAGE_C16, 16, 4, 3, Y_COLOR_SYSTEM_RGB);
  ExpectTypeAnswers<YC24>(Y_IMAGE_C24, 24, 32, 3, Y_COLOR_SYSTEM_RGB);
  ExpectTypeAnswers<YC24A>(Y_IMAGE_C24A, 32, 8, 4, Y_COLOR_SYSTEM_RGB);
  ExpectTypeAnswers<YComplex64>(Y_IMAGE_COMPLEX64, 64, 16, 1, Y_COLOR_SYSTEM_GRAY_LEVEL);
  ExpectTypeAnswers<YSubPixel64>(Y_IMAGE_SUBPIXEL64, 64, 16, 0, Y_COLOR_SYSTEM_NONE);
}

TEST(RoiRecord, BytesAndClippedLoad) {
  const testsupport::TempFile path(".bin");
  YImageBW8 image(640, 480);
  YROIBW8 roi(&image, 10, 20, 30, 40);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  roi.Serialize(f, 1, 0);
  std::fclose(f);

  f = std::fopen(path.c_str(), "rb");
  unsigned char bytes[32];
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  const std::vector<unsigned char> expected = {0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x1E, 0, 0, 0, 0x28, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + n), expected);

  YImageBW8 small(25, 50);
  YROIBW8 loaded(&small, 1, 1, 2, 2);
  f = std::fopen(path.c_str(), "rb");
  // Puts in a stray code first, so the 0 below shows that a successful read clears the error.
  YSetError(1999);
  loaded.Serialize(f, 0, 0);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PlacementOf(loaded), (Placement{10, 20, 15, 30}));

  // A truncated record leaves the placement alone and sets nothing.
  f = std::fopen(path.c_str(), "wb");
  // 10 bytes hold x, y and half of the width, so all four numbers have to be read before any is
  // applied.
  std::fwrite(bytes, 1, 10, f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  YOk();
  loaded.Serialize(f, 0, 0);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(PlacementOf(loaded), (Placement{10, 20, 15, 30}));
}

TEST(RoiForwarding, UnsupportedTypesAreRefused) {
  struct Case {
    const char* label;
    void (*op)();
    const char* trace;
  };
  // The refusals share the code 1418; the trace name tells whether a region (YROI) or an image
  // (YImage) was asked.
  const Case cases[] = {
      {"BW32 ROI save",
       [] {
         YImageBW32 i(2, 2);
         YROIBW32 r(&i, 0, 0, 1, 1);
         r.Save("x.tif", Y_FILE_FORMAT_BMP);
       },
       "YROI::Save"},
      {"C15 ROI load",
       [] {
         YImageC15 i(2, 2);
         YROIC15 r(&i, 0, 0, 1, 1);
         EXPECT_EQ(r.Load("x.tif"), 0);
       },
       "YROI::Load"},
      {"C16 image save",
       [] {
         YImageC16 i(2, 2);
         i.Save("x.bmp", Y_FILE_FORMAT_BMP);
       },
       "YImage::Save"},
      {"C24A image load",
       [] {
         YImageC24A i(2, 2);
         EXPECT_EQ(i.Load("x.bmp"), 0);
       },
       "YImage::Load"},
      {"BW32 ROI draw",
       [] {
         YImageBW32 i(2, 2);
         YROIBW32 r(&i, 0, 0, 1, 1);
         r.Draw(nullptr, 1, 1);
       },
       "YROI::Draw (BW32)"},
      {"Complex64 image draw",
       [] {
         YImageComplex64 i(2, 2);
         i.Draw(nullptr, 1, 1);
       },
       "YImage::Draw (Complex64)"},
      {"SubPixel64 image draw",
       [] {
         YImageSubPixel64 i(2, 2);
         i.Draw(nullptr, 1, 1);
       },
       "YImage::Draw (SubPixel64)"},
      {"BW16 ROI lookup draw",
       [] {
         YImageBW16 i(2, 2);
         YROIBW16 r(&i, 0, 0, 1, 1);
         // The cast chooses the overload that takes a lookup table, which a bare nullptr does not
         // name.
         r.Draw(nullptr, static_cast<YBW8Vector*>(nullptr), 1, 1);
       },
       "YROI::Draw"},
      {"C24 image palette draw",
       [] {
         YImageC24 i(2, 2);
         i.Draw(nullptr, static_cast<YC24Vector*>(nullptr), 1, 1);
       },
       "YImage::Draw"},
  };
  for (const Case& c : cases) {
    TraceCapture trace;
    YOk();
    c.op();
    EXPECT_EQ(YGetError(), 1418) << c.label;
    EXPECT_TRUE(HasTrace(trace, c.trace)) << c.label;
  }
}
