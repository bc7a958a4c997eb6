// Colour forms run plane by plane: each component of the result is the grey
// operation's result on that component, the three ways of checking the
// destination, border values by component, and the trace order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::AllBytes;
using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Framed;

// Pairs colour operations with grey counterparts and checks that they agree component by
// component. Members builds the table of pairs from the kernels and maps that Fixture owns, and
// Plane pulls single components out of colour images so the grey call can run on them. The scheme
// stored in each entry decides which destinations the tests offer and which error they expect.
// Further tests cover images taller than one working strip, the order of trace boxes after a
// failure, border values and iteration counts.
YROIBW8* const kGreySelf = nullptr;
// A null destination means in place for the forms that allow it. Both constants carry a pointer
// type, so it is plain at the call whether the grey or the colour overload is meant.
YROIC24* const kColourSelf = nullptr;

// How a form treats its destination. kInPlace takes null as in place and refuses another size with
// 1403. kDistinct refuses null and the source itself with 1413, and another size with 1403. kSized
// refuses null with 1400 but accepts the source itself; the destination may have its own size
// where the operation allows it.
enum Scheme { kInPlace, kDistinct, kSized };

using ColourOp = std::function<void(YROIC24*, YROIC24*)>;
// The grey reference for component k: `out` has the destination's size and,
// when that is the source's, starts as a copy of `plane`.
using GreyRef = std::function<void(YImageBW8& plane, YImageBW8& out, unsigned k)>;

struct Member {
  // Also the name expected in the trace: the text up to a comma, followed by " (C24)". An entry
  // whose name did not match its function would fail the destination checks.
  const char* name;
  Scheme scheme;
  ColourOp colour;
  GreyRef grey;
  int dstW = 0, dstH = 0;  // 0: the source's size
};

// Component k of a colour region as a grey image, and back.
void Plane(YROIC24& c, unsigned k, YImageBW8& p) {
  // Sized here, so callers can pass an empty image.
  p.SetSize(c.GetWidth(), c.GetHeight());
  // Component 0 sits in the last of the three bytes and component 2 in the first.
  Fill(p, [&](int x, int y) { return c.GetPixel(x, y).b[2 - k]; });
}

std::unique_ptr<YKernel> Kernel3x3(std::initializer_list<float> c, short rectifier = 0) {
  auto k = std::make_unique<YKernel>(3, 3, 1.0f, 0, rectifier, 0);
  // The copy follows the list's length, not the kernel's, so the list has to hold nine
  // coefficients.
  std::copy(c.begin(), c.end(), k->GetDataPtr());
  return k;
}

// Width and height differ, so a swap of the two would show.
constexpr int kW = 15, kH = 11;

// The lambdas capture the kernel and map pointers by value, so what they point to must outlive the
// returned table.
std::vector<Member> Members(YKernel* smooth, YKernel* symmetric, YKernel* thin, YImageBW16* mx, YImageBW16* my) {
  // The three components differ within each colour and between the two colours, so a border sent
  // to the wrong plane, or the two borders exchanged, changes the result.
  const YC24 v1(40, 250, 0), v2(255, 7, 128);
// The grey side ignores the plane and works in place on `out`, which the test has already filled
// with a copy of the plane.
#define IN_PLACE(F)                                                                                              \
  Member {                                                                                                       \
#F, kInPlace,                                                                                                \
        [](YROIC24 * s, YROIC24 * d) { F(s, d); }, [](YImageBW8&, YImageBW8 & o, unsigned) { F(&o, kGreySelf); } \
  }
// Extra arguments are pasted straight after `d`, so they must bring their own comma. That is why
// the uses have an empty first argument: DISTINCT(ImgConvolKernel, , smooth) expands to F(s, d ,
// smooth), while DISTINCT(ImgConvolRoberts) adds nothing.
#define DISTINCT(F, ...)                                                      \
  Member {                                                                    \
#F, kDistinct, [=](YROIC24 * s, YROIC24 * d) { F(s, d __VA_ARGS__); }, [= \
    ](YImageBW8 & p, YImageBW8 & o, unsigned) { F(&p, &o __VA_ARGS__); }      \
  }
// Takes extra arguments with the same leading comma as DISTINCT, but its grey side runs in place.
#define SIZED_IN_PLACE(F, ...)                                               \
  Member {                                                                   \
#F, kInPlace, [=](YROIC24 * s, YROIC24 * d) { F(s, d __VA_ARGS__); }, [= \
    ](YImageBW8&, YImageBW8 & o, unsigned) { F(&o, kGreySelf __VA_ARGS__); } \
  }
  // Picks a border colour's byte for component k with the same 2 - k order as Plane, as the grey
  // forms take a single value.
  auto c = [](YC24 v, unsigned k) { return static_cast<int>(v.b[2 - k]); };
  return {
      DISTINCT(ImgConvolSymmetricKernel, , symmetric),
      DISTINCT(ImgConvolKernel, , smooth),
      IN_PLACE(ImgConvolHighpass1),
      IN_PLACE(ImgConvolHighpass2),
      IN_PLACE(ImgConvolLowpass1),
      IN_PLACE(ImgConvolLowpass2),
      IN_PLACE(ImgConvolLowpass3),
      IN_PLACE(ImgConvolSobelX),
      IN_PLACE(ImgConvolSobelY),
      IN_PLACE(ImgConvolSobel),
      IN_PLACE(ImgConvolPrewittX),
      IN_PLACE(ImgConvolPrewittY),
      IN_PLACE(ImgConvolPrewitt),
      IN_PLACE(ImgConvolGradientX),
      IN_PLACE(ImgConvolGradientY),
      IN_PLACE(ImgConvolGradient),
      IN_PLACE(ImgConvolLaplacianX),
      IN_PLACE(ImgConvolLaplacianY),
      IN_PLACE(ImgConvolLaplacian4),
      IN_PLACE(ImgConvolLaplacian8),
      DISTINCT(ImgConvolRoberts),
      // The grey uniform smoothing refuses in place above 1: the colour form
      // runs it between two planes.
      {"ImgConvolUniform", kInPlace, [](YROIC24* s, YROIC24* d) { ImgConvolUniform(s, d, 2, 1); },
       [](YImageBW8& p, YImageBW8& o, unsigned) { ImgConvolUniform(&p, &o, 2, 1); }},
      SIZED_IN_PLACE(ImgConvolGaussian, , 1u, 2u),
      SIZED_IN_PLACE(ImgErodeBox, , 2u, 1u),
      SIZED_IN_PLACE(ImgDilateBox, , 1u, 2u),
      SIZED_IN_PLACE(ImgOpenBox, , 1u),
      SIZED_IN_PLACE(ImgCloseBox, , 2u),
      DISTINCT(ImgWhiteTopHatBox, , 1u, 2u),
      DISTINCT(ImgBlackTopHatBox, , 2u, 1u),
      SIZED_IN_PLACE(ImgMorphoGradientBox, , 1u),
      SIZED_IN_PLACE(ImgErodeDisk, , 2u),
      SIZED_IN_PLACE(ImgDilateDisk, , 1u),
      SIZED_IN_PLACE(ImgOpenDisk, , 2u),
      SIZED_IN_PLACE(ImgCloseDisk, , 1u),
      DISTINCT(ImgWhiteTopHatDisk, , 2u),
      DISTINCT(ImgBlackTopHatDisk, , 1u),
      SIZED_IN_PLACE(ImgMorphoGradientDisk, , 2u),
      {"ImgWarp", kSized, [=](YROIC24* s, YROIC24* d) { ImgWarp(s, d, mx, my, 1, -1); },
       [=](YImageBW8& p, YImageBW8& o, unsigned) { ImgWarp(&p, &o, mx, my, 1, -1); }, 9, 7},
      {"ImgScaleRotate", kSized, [](YROIC24* s, YROIC24* d) { ImgScaleRotate(s, 7, 5, 6, 6, 1.3f, 0.8f, 0.1f, d, 4); },
       [](YImageBW8& p, YImageBW8& o, unsigned) { ImgScaleRotate(&p, 7, 5, 6, 6, 1.3f, 0.8f, 0.1f, &o, 4); }, 12, 13},
      {"ImgLinearTransform", kSized,
       [](YROIC24* s, YROIC24* d) { ImgLinearTransform(s, 0.9f, 0.2f, 1, -0.1f, 1.1f, 0.5f, d, 8); },
       [](YImageBW8& p, YImageBW8& o, unsigned) { ImgLinearTransform(&p, 0.9f, 0.2f, 1, -0.1f, 1.1f, 0.5f, &o, 8); }},
      {"ImgShrink", kSized, [](YROIC24* s, YROIC24* d) { ImgShrink(s, d); },
       [](YImageBW8& p, YImageBW8& o, unsigned) { ImgShrink(&p, &o); }, 6, 4},
      {"ImgErode", kSized, [=](YROIC24* s, YROIC24* d) { ImgErode(s, d, 2, v1); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgErode(&p, &o, 2, c(v1, k)); }},
      {"ImgDilate", kSized, [=](YROIC24* s, YROIC24* d) { ImgDilate(s, d, 1, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgDilate(&p, &o, 1, c(v2, k)); }},
      // No pass: the grey form writes its source; the colour form agrees.
      {"ImgDilate, no pass", kSized, [=](YROIC24* s, YROIC24* d) { ImgDilate(s, d, 0, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgDilate(&p, &o, 0, c(v2, k)); }},
      {"ImgOpen", kSized, [=](YROIC24* s, YROIC24* d) { ImgOpen(s, d, 1, v1, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgOpen(&p, &o, 1, c(v1, k), c(v2, k)); }},
      {"ImgClose", kSized, [=](YROIC24* s, YROIC24* d) { ImgClose(s, d, 2, v1, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgClose(&p, &o, 2, c(v1, k), c(v2, k)); }},
      {"ImgBlackTopHat", kSized, [=](YROIC24* s, YROIC24* d) { ImgBlackTopHat(s, d, 1, v2, v1); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgBlackTopHat(&p, &o, 1, c(v2, k), c(v1, k)); }},
      {"ImgWhiteTopHat", kSized, [=](YROIC24* s, YROIC24* d) { ImgWhiteTopHat(s, d, 1, v1, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgWhiteTopHat(&p, &o, 1, c(v1, k), c(v2, k)); }},
      {"ImgMedian", kSized, [=](YROIC24* s, YROIC24* d) { ImgMedian(s, d, v2); },
       [=](YImageBW8& p, YImageBW8& o, unsigned k) { ImgMedian(&p, &o, c(v2, k)); }},
      {"ImgThin", kSized,
       [=](YROIC24* s, YROIC24* d) {
         // The count is passed by reference and is overwritten with the passes made, so each call
         // needs a fresh variable. Starting from 0 leaves the number of passes to the operation.
         int it = 0;
         ImgThin(s, d, thin, KERNEL_ROTATE_CLOCKWISE, it);
       },
       [=](YImageBW8& p, YImageBW8& o, unsigned) {
         int it = 0;
         ImgThin(&p, &o, thin, KERNEL_ROTATE_CLOCKWISE, it);
       }},
      {"ImgThick", kSized,
       [=](YROIC24* s, YROIC24* d) {
         // Here 2 is the requested count; the grey side must ask for the same number or the
         // results are not comparable.
         int it = 2;
         ImgThick(s, d, thin, KERNEL_NO_ROTATION, it);
       },
       [=](YImageBW8& p, YImageBW8& o, unsigned) {
         int it = 2;
         ImgThick(&p, &o, thin, KERNEL_NO_ROTATION, it);
       }},
  };
#undef IN_PLACE
#undef DISTINCT
#undef SIZED_IN_PLACE
}

// The table holds raw pointers to the kernels and maps. They are declared before it, so they are
// built first and destroyed last, and the object has to stay where it is because &mx and &my point
// into it.
struct Fixture {
  // Not symmetric, and with one negative coefficient, so a flipped kernel or a lost sign shows.
  std::unique_ptr<YKernel> smooth = Kernel3x3({1, 2, 1, 0, 4, 0, -1, 2, 1});
  std::unique_ptr<YKernel> symmetric = Kernel3x3({1, 2, 1, 2, 4, 2, 1, 2, 1}, 3);
  std::unique_ptr<YKernel> thin = Kernel3x3({0, 0, 0, -1, 1, -1, 1, 1, 1});
  YImageBW16 mx{9, 7}, my{9, 7};
  std::vector<Member> members;
  Fixture() {
    // Map entries are signed values stored in unsigned pixels: at (0, 6) the entry is -7, stored
    // as 65529. The 9 by 7 size matches the destination size given for ImgWarp.
    Fill(mx, [](int x, int y) { return static_cast<YBW16>(static_cast<std::int16_t>(2 * x - y - 1)); });
    Fill(my, [](int x, int y) { return static_cast<YBW16>(static_cast<std::int16_t>(y + x / 3)); });
    members = Members(smooth.get(), symmetric.get(), thin.get(), &mx, &my);
  }
};

TEST(ColourPlanes, EachComponentIsTheGreyResultOnThatComponent) {
  Fixture f;
  // Guards against an entry dropping out of the table unnoticed.
  EXPECT_EQ(f.members.size(), 51u);
  for (const Member& m : f.members) {
    SCOPED_TRACE(m.name);
    // Three different components: a mix-up of planes or bytes shows, and
    // equal or swapped components follow from the per-component rule.
    YImageC24 src(kW, kH);
    FillNoise(src, 11);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((x * 7 + y * 3) % 5 == 0) src.GetImagePtr(x, y)->b[1] = 0;  // some zeros for the hit-or-miss
    const auto srcBytes = AllBytes(src);
    const int dw = m.dstW ? m.dstW : kW, dh = m.dstH ? m.dstH : kH;
    // The region lies inside a larger image, 2 pixels in and 1 row down, which lets the test look
    // for writes around it.
    Framed<YC24> dst(dw, dh, 2, 1, 5);
    // Set before the call, so the later check shows that the operation leaves the destination's
    // colour system alone.
    dst.roi.SetColorSystem(Y_COLOR_SYSTEM_YUV);
    const auto frame = dst.Bytes();

    m.colour(&src, &dst.roi);
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(AllBytes(src), srcBytes);
    EXPECT_EQ(dst.roi.GetColorSystem(), Y_COLOR_SYSTEM_YUV);

    for (unsigned k = 0; k < 3; ++k) {
      YImageBW8 plane, out(dw, dh), got;
      Plane(src, k, plane);
      // Needed by the in-place grey references, which read their input from `out`. With another
      // size there is no copy to make and the grey form reads the plane itself.
      if (dw == kW && dh == kH) Fill(out, [&](int x, int y) { return plane.GetPixel(x, y); });
      m.grey(plane, out, k);
      ASSERT_EQ(YGetError(), 0);
      Plane(dst.roi, k, got);
      EXPECT_EQ(testsupport::Pixels(out), testsupport::Pixels(got)) << "component " << k;
    }
    // Nothing around the destination region moved.
    std::vector<std::uint8_t> after = dst.Bytes(), expected = frame;
    for (int y = 0; y < dh; ++y) {
      // Byte offset of the region's row y, at 3 bytes per pixel. Row 0 starts at (image width + 2)
      // * 3.
      const std::size_t at = (static_cast<std::size_t>(y + 1) * dst.image.GetWidth() + 2) * 3;
      // Takes the region's new bytes into the expected frame, so the comparison below is left with
      // the surroundings alone.
      std::memcpy(&expected[at], &after[at], static_cast<std::size_t>(dw) * 3);
    }
    EXPECT_EQ(after, expected);

    // Where the sizes allow it, in place gives the same result.
    if (m.scheme != kDistinct && dw == kW && dh == kH) {
      YImageC24 inPlace(kW, kH);
      Fill(inPlace, [&](int x, int y) { return src.GetPixel(x, y); });
      // Null stands for in place under kInPlace. The sized forms refuse null, so they get the
      // image as its own destination.
      m.colour(&inPlace, m.scheme == kInPlace ? kColourSelf : &inPlace);
      ASSERT_EQ(YGetError(), 0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(inPlace.GetPixel(x, y), dst.roi.GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST(ColourPlanes, TallImagesGiveTheWholePlaneResult) {
  // Taller than the strips the 3x3 forms work in: rows next to a strip's
  // edge see their real neighbours, in place too.
  using Grey = void (*)(YROIBW8*, YROIBW8*);
  using Colour = void (*)(YROIC24*, YROIC24*);
  // Each function name is overloaded, and the types of the two fields pick the colour and the grey
  // version from the same name.
  struct Case {
    const char* name;
    Colour colour;
    Grey grey;
  } cases[] = {
      {"Sobel", ImgConvolSobel, ImgConvolSobel},
      {"Highpass2", ImgConvolHighpass2, ImgConvolHighpass2},
      {"Lowpass3", ImgConvolLowpass3, ImgConvolLowpass3},
      {"Gradient", ImgConvolGradient, ImgConvolGradient},
      {"LaplacianY", ImgConvolLaplacianY, ImgConvolLaplacianY},
  };
  constexpr int w = 13, h = 150;
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      YImageC24 src(w, h), dst(w, h), inPlace(w, h);
      FillNoise(src, 21);
      Fill(inPlace, [&](int x, int y) { return src.GetPixel(x, y); });
      // Differs from the YUV used in the earlier test, so a colour system fixed inside the
      // operation could not pass both.
      dst.SetColorSystem(Y_COLOR_SYSTEM_YIQ);
      c.colour(&src, &dst);
      ASSERT_EQ(YGetError(), 0);
      EXPECT_EQ(dst.GetColorSystem(), Y_COLOR_SYSTEM_YIQ);
      c.colour(&inPlace, kColourSelf);
      ASSERT_EQ(YGetError(), 0);
      for (unsigned k = 0; k < 3; ++k) {
        YImageBW8 plane, got, gotInPlace;
        Plane(src, k, plane);
        // The grey form overwrites the plane, which from here on is the expected result for both
        // colour runs.
        c.grey(&plane, kGreySelf);
        Plane(dst, k, got);
        Plane(inPlace, k, gotInPlace);
        EXPECT_EQ(testsupport::Pixels(got), testsupport::Pixels(plane)) << "component " << k;
        EXPECT_EQ(testsupport::Pixels(gotInPlace), testsupport::Pixels(plane)) << "component " << k;
      }
    }
  });
}

TEST(ColourPlanes, DestinationChecksWriteNothing) {
  TraceCapture trace;
  Fixture f;
  YImageC24 src(kW, kH), other(kW + 1, kH), empty;
  FillNoise(src, 2);
  FillNoise(other, 3);
  const auto srcBytes = AllBytes(src), otherBytes = AllBytes(other);
  std::vector<testsupport::FailureCase> cases;
  // The lambdas stored below refer to the table's entries, so `f` has to live until the cases have
  // run.
  for (const Member& m : f.members) {
    // Every way of running checks for a missing source.
    cases.push_back({m.name, [&m, &empty] { m.colour(&empty, &empty); }, 1400, nullptr});
    // Null and the source itself are both refused as not distinct, with the same code.
    if (m.scheme == kDistinct) {
      cases.push_back({m.name, [&m, &src] { m.colour(&src, kColourSelf); }, 1413, nullptr});
      cases.push_back({m.name, [&m, &src] { m.colour(&src, &src); }, 1413, nullptr});
    }
    // A sized form may take a destination of another size, so this case is left out for it.
    if (m.scheme != kSized) cases.push_back({m.name, [&m, &src, &other] { m.colour(&src, &other); }, 1403, nullptr});
    // Sized: a missing destination is refused.
    if (m.scheme == kSized) cases.push_back({m.name, [&m, &src] { m.colour(&src, kColourSelf); }, 1400, nullptr});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    trace.boxes.clear();
    c.call();
    EXPECT_EQ(YGetError(), c.code);
    ASSERT_FALSE(trace.boxes.empty());
    // The colour form's own box comes last.
    const std::string label = c.label;
    // "ImgDilate, no pass" becomes "ImgDilate (C24)".
    const std::string name = label.substr(0, label.find(',')) + " (C24)";
    EXPECT_EQ(trace.boxes.back(), testsupport::TraceText(name.c_str(), c.code));
    // Refused before any step: the colour form's box alone.
    if (c.code == 1413 || c.code == 1403) {
      // A missing source or destination may leave a box from an inner step first, so the count is
      // fixed for these two codes alone.
      EXPECT_EQ(trace.boxes.size(), 1u);
    }
    EXPECT_EQ(AllBytes(src), srcBytes);
    EXPECT_EQ(AllBytes(other), otherBytes);
  }
}

TEST(ColourPlanes, FailingStepTracesFirstThenTheColourForm) {
  TraceCapture trace;
  YImageC24 src(6, 5), small(5, 5);
  FillNoise(src, 4);
  // One column narrower than the source, which is what makes the first two calls fail.
  FillNoise(small, 5);
  const auto before = AllBytes(small);
  YKernel noCoefficients;
  // The maps differ in width, so the warp fails in its grey step whatever the destination's size.
  YImageBW16 mx(4, 4), my(3, 4);
  struct Case {
    const char* label;
    std::function<void()> call;
    Y_ERRORS code;
    std::vector<std::string> boxes;
  } cases[] = {
      {"kernel without coefficients",
       [&] { ImgConvolKernel(&src, &small, &noCoefficients); },
       1403,
       {"ImgConvolKernel (C24)"}},
      {"older erosion, other size",
       [&] { ImgErode(&src, &small, 1, YC24(0, 0, 0)); },
       1403,
       {"ImgErode", "ImgErode (C24)"}},
      {"warp, maps of two sizes", [&] { ImgWarp(&src, &small, &mx, &my, 0, 0); }, 1403, {"ImgWarp", "ImgWarp (C24)"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    trace.boxes.clear();
    c.call();
    EXPECT_EQ(YGetError(), c.code);
    // Boxes ahead of the expected ones are allowed; the tail of the list is what gets compared.
    ASSERT_GE(trace.boxes.size(), c.boxes.size());
    // The last boxes, in order: the failing step's, then the colour form's.
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      // Counts back from the end: with three boxes captured and two expected, it reads indices 1
      // and 2.
      const std::string& box = trace.boxes[trace.boxes.size() - c.boxes.size() + i];
      EXPECT_EQ(box.substr(0, box.find('\n')), "Function: " + c.boxes[i]);
    }
    EXPECT_EQ(AllBytes(small), before);
  }
  // The kernel test runs after the sizes: with equal sizes the grey form's
  // box comes first.
  YImageC24 same(6, 5);
  trace.boxes.clear();
  ImgConvolKernel(&src, &same, &noCoefficients);
  EXPECT_EQ(YGetError(), 1700);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgConvolKernel", 1700));
  EXPECT_EQ(trace.boxes[1], testsupport::TraceText("ImgConvolKernel (C24)", 1700));
}

TEST(ColourPlanes, BorderValuesGoByteTwoMinusKToComponentK) {
  // On a black image, a dilation's border reaches the edge pixels and a
  // median's the corners (five of nine neighbours outside): those pixels
  // take the border value's bytes in memory order.
  YC24 border;
  border.b[0] = 10;
  border.b[1] = 200;
  border.b[2] = 77;
  YImageC24 src(5, 4), dst(5, 4);
  Fill(src, [](int, int) { return YC24(0, 0, 0); });
  ImgDilate(&src, &dst, 1, border);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(0, 0), border);
  EXPECT_EQ(dst.GetPixel(4, 2), border);
  // One pixel in from the edge, all nine neighbours lie inside the image, so the border value
  // cannot reach it.
  EXPECT_EQ(dst.GetPixel(2, 1), YC24(0, 0, 0));
  ImgMedian(&src, &dst, border);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(dst.GetPixel(4, 3), border);
  // An edge pixel away from the corners has three of its nine neighbours outside, too few to move
  // the median from black.
  EXPECT_EQ(dst.GetPixel(2, 0), YC24(0, 0, 0));
}

TEST(ColourPlanes, EveryPlaneGetsTheRequestedIterations) {
  // Component 1 holds a thick bar that takes several passes to thin; the
  // other two are empty and settle at once. Each plane must be asked for
  // the caller's count, not for what the previous plane made.
  YImageC24 src(12, 9), dst(12, 9);
  Fill(src, [](int x, int y) { return YC24(0, x >= 2 && x <= 9 && y >= 2 && y <= 6 ? 255 : 0, 0); });
  auto k = Kernel3x3({0, 0, 0, -1, 1, -1, 1, 1, 1});
  YImageBW8 plane(12, 9), expected(12, 9);
  Fill(plane, [&](int x, int y) { return src.GetPixel(x, y).C1(); });
  int greyCount = 0;
  ImgThin(&plane, &expected, k.get(), KERNEL_ROTATE_CLOCKWISE, greyCount);
  // If the grey form needed one pass or none, the test could not tell a shared count from a
  // restored one.
  ASSERT_GT(greyCount, 1);
  int count = 0;
  ImgThin(&src, &dst, k.get(), KERNEL_ROTATE_CLOCKWISE, count);
  ASSERT_EQ(YGetError(), 0);
  // The bar is in the middle plane, so reporting the count of whichever plane ran last would give
  // the count of an empty one.
  EXPECT_EQ(count, greyCount);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(dst.GetPixel(x, y).C1(), expected.GetPixel(x, y)) << x << "," << y;
}

}  // namespace
