// Every region operation of the colour library over borrowed buffers that
// hold exactly the pixels of the region (tight or odd row pitches, 1-pixel
// and odd widths, 1-row regions): no read or write strays outside the
// buffer, and the vector rows give the plain rows' bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"

namespace {

// An image on a heap block of exactly height x pitch bytes, so that the
// address sanitizer reports any access past the last pixel.
template <class T>
struct Borrowed {
  // Owns the pixels that the image only points to. Members are destroyed in reverse order, so the
  // image goes before its block.
  std::unique_ptr<unsigned char[]> block;
  YImage<T> image;
  // Equal arguments give equal bytes, which lets the plain and vector runs start from the same
  // input. For a YC24 image of 3 x 2 with one extra byte, the pitch is 3 x 3 + 1 = 10 and the
  // block holds 20 bytes.
  Borrowed(int w, int h, int extraBytesPerRow, unsigned seed) {
    const int pitch = w * static_cast<int>(sizeof(T)) + extraBytesPerRow;
    const std::size_t size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h);
    block.reset(new unsigned char[size]);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(rng());
    // The pitch is passed in bits, hence the factor of 8.
    image.SetImagePtr(w, h, block.get(), pitch * 8);
  }
  // Copies the pixel bytes row by row and leaves out the padding, so results are compared by
  // pixels alone.
  std::vector<unsigned char> Pixels() {
    std::vector<unsigned char> out;
    for (int y = 0; y < image.GetHeight(); ++y) {
      const auto* row = reinterpret_cast<const unsigned char*>(image.GetImagePtr(0, y));
      out.insert(out.end(), row, row + image.GetWidth() * sizeof(T));
    }
    return out;
  }
};

using C24 = Borrowed<YC24>;
using BW8 = Borrowed<YBW8>;
using BW16 = Borrowed<YBW16>;

struct Operation {
  const char* name;
  // Runs the operation on fresh borrowed images of w x h (row padding
  // `extra`) and returns the bytes of its outputs.
  std::function<std::vector<unsigned char>(int w, int h, int extra)> run;
};

// Keeps the order of the parts, so a mismatch at a given index can be traced back to one output
// image.
std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct BuffersTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_SILENT};
};

// Runs each operation at the plain level first and keeps its bytes as the reference, then repeats
// it at the other levels. The lookups and centres are built once and shared by every run, so no
// operation may change them.
TEST_F(BuffersTest, TightBuffersStayInBoundsAndVectorMatchesPlain) {
  YColorLookup lab(4, 1), nodes(6, 0), balance;
  lab.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  nodes.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
  balance.WhiteBalance(1.2f, 0.8f, 200, 150, 100);
  YPseudoColorLookup shading;
  shading.SetShading(YC24(0, 0, 255), YC24(255, 255, 0), Y_COLOR_SYSTEM_LSH, 1);
  YC24Vector centers;
  for (YC24 c : {YC24(0, 0, 0), YC24(255, 128, 0), YC24(30, 200, 90), YC24(250, 250, 250)}) centers.AddElement(c);

  // The lambdas capture the lookups and centres by reference, which holds because both live until
  // the end of the test.
  const Operation ops[] = {
      {"decompose",
       [](int w, int h, int e) {
         C24 s(w, h, e, 1);
         BW8 a(w, h, e, 2), b(w, h, e, 3), c(w, h, e, 4);
         ClrDecompose(&s.image, &a.image, &b.image, &c.image, nullptr);
         return Join({a.Pixels(), b.Pixels(), c.Pixels()});
       }},
      {"decompose lookup",
       [&](int w, int h, int e) {
         C24 s(w, h, e, 1);
         BW8 a(w, h, e, 2), b(w, h, e, 3), c(w, h, e, 4);
         ClrDecompose(&s.image, &a.image, &b.image, &c.image, &lab);
         return Join({a.Pixels(), b.Pixels(), c.Pixels()});
       }},
      {"compose",
       [&](int w, int h, int e) {
         BW8 a(w, h, e, 2), b(w, h, e, 3), c(w, h, e, 4);
         C24 d(w, h, e, 5), n(w, h, e, 6);
         ClrCompose(&a.image, &b.image, &c.image, &d.image, nullptr);
         ClrCompose(&a.image, &b.image, &c.image, &n.image, &nodes);
         return Join({d.Pixels(), n.Pixels()});
       }},
      {"get and set component",
       [&](int w, int h, int e) {
         // The destination starts as noise from seed 7, and only component 0 is set. The other two
         // bytes of each pixel must survive, and the comparison covers them.
         C24 s(w, h, e, 1), d(w, h, e, 7);
         BW8 p(w, h, e, 2), q(w, h, e, 3);
         ClrGetComponent(&s.image, &p.image, 1, nullptr);
         ClrGetComponent(&s.image, &q.image, 2, &lab);
         ClrSetComponent(&p.image, &d.image, 0);
         return Join({p.Pixels(), q.Pixels(), d.Pixels()});
       }},
      {"lookup transform",
       [&](int w, int h, int e) {
         C24 s(w, h, e, 1), a(w, h, e, 2), b(w, h, e, 3), c(w, h, e, 4);
         ClrTransform(&s.image, &a.image, &lab);
         ClrTransform(&s.image, &b.image, &nodes);
         ClrTransform(&s.image, &c.image, &balance);
         // This must come last, since it overwrites the source that the three calls above read.
         ClrTransform(&s.image, &s.image, &lab);  // in place
         return Join({a.Pixels(), b.Pixels(), c.Pixels(), s.Pixels()});
       }},
      {"bayer",
       [](int w, int h, int e) {
         BW8 m(w, h, e, 8);
         std::vector<unsigned char> out;
         // Mode 0 passes false and false, mode 1 true and false, and mode 2 true and true. With
         // the four flag pairs this makes twelve conversions of the same mosaic.
         for (int mode = 0; mode < 3; ++mode)
           for (int flags = 0; flags < 4; ++flags) {
             C24 d(w, h, e, 9);
             ClrBayerToC24(&m.image, &d.image, flags & 1, flags >> 1, mode > 0, mode == 2);
             const auto p = d.Pixels();
             out.insert(out.end(), p.begin(), p.end());
           }
         return out;
       }},
      {"mosaic",
       [&](int w, int h, int e) {
         C24 s(w, h, e, 1);
         BW8 m(w, h, e, 2), t(w, h, e, 3);
         ClrC24ToBayer(&s.image, &m.image, 0, 1);
         ClrTransformBayer(&m.image, &t.image, &balance, 1, 0);
         // Rewrites m in place, so it has to follow the call that reads m into t.
         ClrTransformBayer(&m.image, &m.image, &balance, 0, 0);
         return Join({m.Pixels(), t.Pixels()});
       }},
      {"yuv",
       [](int w, int h, int e) {
         std::vector<unsigned char> out;
         // Covers both quantisation settings by casting 0 and 1.
         for (int q = 0; q < 2; ++q) {
           C24 s(w, h, e, 1), y(w, h, e, 2), r(w, h, e, 3);
           ClrRGBToYUV(&s.image, &y.image, static_cast<Y_COLOR_QUANTIZATION>(q));
           ClrYUVToRGB(&y.image, &r.image, static_cast<Y_COLOR_QUANTIZATION>(q));
           // Runs after r has been filled from y, so the source of the in-place conversion is
           // itself a result of this operation.
           ClrRGBToYUV(&r.image, &r.image, static_cast<Y_COLOR_QUANTIZATION>(q));  // in place
           const auto p = Join({y.Pixels(), r.Pixels()});
           out.insert(out.end(), p.begin(), p.end());
         }
         return out;
       }},
      {"422",
       [](int w, int h, int e) {
         std::vector<unsigned char> out;
         // Each format runs in both directions, with noise as input to each, so neither direction
         // depends on the other's output.
         for (int format = 0; format < 2; ++format) {
           BW16 s(w, h, e, 1), p(w, h, e, 2);
           C24 c(w, h, e, 3), src(w, h, e, 4);
           ClrFormat422To444(&s.image, &c.image, format);
           ClrFormat444To422(&src.image, &p.image, format);
           const auto b = Join({c.Pixels(), p.Pixels()});
           out.insert(out.end(), b.begin(), b.end());
         }
         return out;
       }},
      {"register",
       [](int w, int h, int e) {
         C24 s(w, h, e, 1), d(w, h, e, 2);
         // A shift is used only where the region has more than one pixel in that direction, so it
         // stays smaller than the region. At 1 x 1 all shifts are zero.
         const int dx = w > 1 ? 1 : 0, dy = h > 1 ? -1 : 0;
         ClrRegisterPlanes(&s.image, &d.image, dx, -dx, 0, dy, 0, -dy);
         // Overwrites its own source, with shifts that differ from the first call's.
         ClrRegisterPlanes(&s.image, &s.image, -dx, 0, dx, 0, dy, -dy);
         return Join({d.Pixels(), s.Pixels()});
       }},
      {"function transforms and pseudo-colour",
       [&](int w, int h, int e) {
         C24 s(w, h, e, 1), a(w, h, e, 2), b(w, h, e, 3), c(w, h, e, 4);
         BW8 g(w, h, e, 5);
         // The cast names the exact signature, which selects the form of ClrTransform that works
         // on quantised pixels.
         ClrTransform(&s.image, &a.image, static_cast<void (*)(YC24, YC24&)>(ClrRGBToYIQ), Y_COLOR_SYSTEM_RGB,
                      Y_COLOR_SYSTEM_YIQ);
         // The lambda captures nothing, so it converts to the plain function pointer that the
         // unquantised form takes. It rotates the components, so a mix-up in their order would
         // show.
         ClrTransform(
             &s.image, &b.image, [](YColor in, YColor& out) { out = YColor(in.c[1], in.c[2], in.c[0]); },
             Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_RGB);
         ClrPseudoColor(&g.image, &c.image, &shading);
         return Join({a.Pixels(), b.Pixels(), c.Pixels()});
       }},
      {"classification",
       [&](int w, int h, int e) {
         C24 s(w, h, e, 1), d(w, h, e, 2);
         BW8 l(w, h, e, 3);
         ClrAssignNearestClassCenter(&s.image, &d.image, &centers);
         ClrAssignNearestClass(&s.image, &l.image, &centers);
         // ClrImproveClassCenters changes the centres it is given. It gets a copy, because moving
         // the shared ones would give later runs a different input from the plain run.
         YC24Vector moved;
         for (unsigned j = 0; j < centers.GetNumElements(); ++j) moved.AddElement(centers[j]);
         ClrImproveClassCenters(&s.image, &moved);
         // The length is 3 bytes for each of the four centres and must follow the list built at
         // the top of the test.
         std::vector<unsigned char> m(reinterpret_cast<const unsigned char*>(moved.GetDataPtr()),
                                      reinterpret_cast<const unsigned char*>(moved.GetDataPtr()) + 3 * 4);
         return Join({d.Pixels(), l.Pixels(), m});
       }},
  };

  // The widths lie below, on and just past 16, 32 and 64 pixels, so that whole vector blocks and
  // leftover pixels of several lengths both occur.
  const int widths[] = {1, 2, 3, 5, 9, 10, 16, 17, 31, 32, 33, 34, 35, 47, 65, 70};
  for (const auto& op : ops) {
    for (int w : widths) {
      for (int h : {1, 2, 3}) {
        // With one extra byte a grey row of 16 pixels has a pitch of 17, so successive rows start
        // at different alignments.
        for (int extra : {0, 1}) {
          SCOPED_TRACE(testing::Message() << op.name << " " << w << "x" << h << " pitch +" << extra);
          std::vector<unsigned char> plain;
          {
            // The inner braces limit the plain level to the reference run; the loop over levels
            // follows outside them.
            testsupport::SimdLevelScope level(testsupport::SimdLevel::kPlain);
            plain = op.run(w, h, extra);
            ASSERT_EQ(YGetError(), 0);
          }
          testsupport::ForEachSimdLevel([&](testsupport::SimdLevel l) {
            // The plain result is already the reference, so running it again would compare it with
            // itself.
            if (l == testsupport::SimdLevel::kPlain) return;
            const auto vec = op.run(w, h, extra);
            ASSERT_EQ(YGetError(), 0);
            ASSERT_EQ(plain, vec);
          });
          // A failed ASSERT inside the lambda returns only from the lambda. This check ends the
          // test itself, before more sizes add failures.
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
