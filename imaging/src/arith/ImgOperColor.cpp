// ImgOper on 24-bit colour regions, alone or mixed with grey regions, and
// the overlay colour. Colour pixels are combined byte by byte with the 8-bit
// rules; a grey value meets each of the three bytes of a colour pixel.
#include <algorithm>
#include <cstdint>

#include "ImgArith.h"
#include "arith/ArithRows.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "arith/ImgOperForms.h"
#include "common/PixelBytes.h"

using namespace lumarix::imaging;
namespace core = lumarix::core;

namespace {

// A function-local static, so one colour serves the whole process and starts as YC24(255, 0, 0).
// It is handed out by reference so that the setter can assign through it; the painting forms copy
// it once before their pixel loop.
YC24& OverlayColor() {
  static YC24 color(255, 0, 0);
  return color;
}

// The OR of the three bytes is zero only if all of them are, so (0, 0, 1) already counts as not
// black.
inline bool IsBlack(const std::uint8_t* p) { return (p[0] | p[1] | p[2]) == 0; }
// Writes the bytes in the order the constant stores them, the same order ColorConstantForm uses
// when it pairs c.b[k] with byte k of a pixel.
inline void Put(std::uint8_t* p, const YC24& c) {
  p[0] = c.b[0];
  p[1] = c.b[1];
  p[2] = c.b[2];
}
inline void PutGrey(std::uint8_t* p, std::uint8_t g) { p[0] = p[1] = p[2] = g; }
// The three bytes of pixel s into d (all read before any is written).
inline void CopyPixel(std::uint8_t* d, const std::uint8_t* s) {
  const std::uint8_t p0 = s[0], p1 = s[1], p2 = s[2];
  d[0] = p0;
  d[1] = p1;
  d[2] = p2;
}

// Colour forms with one constant: three tables, one per byte position, each
// built from the constant's byte at that position. Set-zero and set-non-zero
// (constant second only) write the constant's byte where the source byte
// meets the condition and keep the destination's byte elsewhere.
void ColorConstantForm(int op, YC24 c, YROIC24* src, YROIC24* dst, bool constFirst) {
  // The views count bytes while w counts pixels, hence the factor of 3 in each column offset
  // below.
  const auto s = core::RowsOf(src).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  // The result of these two operators can be the old destination byte, which a table indexed by
  // the source byte alone cannot supply, so they go through the row rule instead.
  if (op == IMG_SET_ZERO || op == IMG_SET_NON_ZERO) {
    const ConstRowFn row = ConstSecondRow(op, Level::kPlain);
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* rs = s.Row(y);
      std::uint8_t* rd = d.Row(y);
      // The row function takes a single constant, and here the constant changes with every byte,
      // so each call covers a length of 1. For x = 2 and k = 1 that is byte 7 of the row, with
      // c.b[1].
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) row(c.b[k], rs + 3 * x + k, rd + 3 * x + k, 1);
    }
    return;
  }
  // The operand order is settled while the tables are built, so the pixel loop is the same for
  // constant first and constant second: 768 entries once per call, then one lookup per byte.
  std::uint8_t table[3][256];
  for (int k = 0; k < 3; ++k) BuildConstTable(op, c.b[k], constFirst, table[k]);
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rs = s.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) {
      rd[3 * x] = table[0][rs[3 * x]];
      rd[3 * x + 1] = table[1][rs[3 * x + 1]];
      rd[3 * x + 2] = table[2][rs[3 * x + 2]];
    }
  }
}

// Grey and colour operands: the grey row is spread over three bytes a pixel
// in a small stack buffer, then combined byte by byte with the colour row.
// The logical operators give their complement in these forms.
void MixedForm(int op, YROIBW8* grey, YROIC24* color, YROIC24* dst, bool greyFirst) {
  // Only dst supplies the width and height of the loops; the callers must have checked beforehand
  // that grey and color have the same size.
  const auto g = core::RowsOf(grey).AsBytes(), c = core::RowsOf(color).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  const ByteRowFn row = BinaryRow(op, core::simd::Active());
  const bool complement = IsLogical(op);
  // Counted in pixels, so the buffer takes 768 bytes whatever the image width. A row of 600 pixels
  // is done in runs of 256, 256 and 88.
  constexpr int kChunk = 256;
  std::uint8_t spread[3 * kChunk];
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rg = g.Row(y);
    const std::uint8_t* rc = c.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      for (int i = 0; i < n; ++i) PutGrey(spread + 3 * i, rg[x0 + i]);
      std::uint8_t* out = rd + 3 * x0;
      // The operands keep the caller's order because rules such as subtraction depend on which
      // side each one is on. The length is in bytes, three per pixel.
      if (greyFirst) row(spread, rc + 3 * x0, out, 3 * static_cast<std::size_t>(n));
      else row(rc + 3 * x0, spread, out, 3 * static_cast<std::size_t>(n));
      // Done only after the row function has consumed this run's operands, and on the output bytes
      // alone: 0x00 becomes 0xFF and 0x0F becomes 0xF0.
      if (complement)
        for (int i = 0; i < 3 * n; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    }
  }
}

// The && chain stops at the first check that fails, so the order decides which one is reported.
// IMG_OVERLAY is let through without a byte rule because both callers handle it in a pixel loop of
// their own and never pass it to MixedForm.
bool MixedChecks(core::OpFrame& call, int op, YGenericROI* src1, YGenericROI* src2, YGenericROI* dst) {
  return call.Accept(!TwoImagesRefuse(op)) && call.HasMemory(src1) && call.HasMemory(src2) && call.HasMemory(dst) &&
         call.SizesMatch(src1, dst) && call.SizesMatch(src2, dst) && call.HasRule(HasByteRule(op) || op == IMG_OVERLAY);
}

}  // namespace

void ImgSetOverlayColor(YC24 color) { OverlayColor() = color; }
YC24 ImgGetOverlayColor() { return OverlayColor(); }

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image to C24 Image)");
  // Only three operators pass, which is why the last branch of the lambda below can take
  // IMG_OVERLAY for granted.
  if (!call.Accept(op == IMG_COPY || op == IMG_INVERT || op == IMG_OVERLAY) || !call.NotVoid(src) ||
      !call.NotVoid(dst) || !call.SameSize(src, dst))
    return;
  const YC24 overlay = OverlayColor();
  ForEachPixelBytes(src, dst, [op, &overlay](const std::uint8_t* s, std::uint8_t* d) {
    if (op == IMG_COPY) PutGrey(d, *s);
    else if (op == IMG_INVERT) PutGrey(d, static_cast<std::uint8_t>(255 - *s));
    else if (*s != 0) Put(d, overlay);
  });
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Const to Image)");
  // A constant can only be copied here; with no source image the other operators have no second
  // operand.
  if (!call.Accept(op == IMG_COPY) || !call.HasMemory(dst)) return;
  const auto d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  for (int y = 0; y < d.height; ++y) {
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) Put(rd + 3 * x, c);
  }
}

// As for grey, the one-source form also makes sure both regions reach memory.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image to Image)");
  if (!call.Accept(op == IMG_COPY || op == IMG_INVERT || op == IMG_OVERLAY) || !call.SameSize(src, dst) ||
      !call.NotVoid(src) || !call.NotVoid(dst))
    return;
  if (op == IMG_OVERLAY) {
    // This overlay paints with a colour built from the source pixel's own bytes and does not read
    // OverlayColor. Black source pixels leave the destination as it was.
    ForEachPixelBytes(src, dst, [](const std::uint8_t* s, std::uint8_t* d) {
      if (!IsBlack(s)) Put(d, YC24(s[2], s[1], s[0]));
    });
    return;
  }
  // Copying and inverting treat each byte alone, so colour rows go through the same helper as grey
  // ones, with a row length of three bytes per pixel.
  CopyOrInvertRows(core::RowsOf(src).AsBytes(), core::RowsOf(dst).AsBytes(), op == IMG_INVERT);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* src, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Const, Image to Image)");
  // With the constant first, the shifts, the logical operators and set-zero/set-non-zero are
  // refused, so ColorConstantForm takes its table path for every call from here.
  if (!ConstantFormChecks(call, op, src, dst, true)) return;
  ColorConstantForm(op, c, src, dst, true);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src, YC24 c, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, Const to Image)");
  // With the constant second only the logical operators are refused, so this is the form that can
  // reach the set-zero/set-non-zero branch of ColorConstantForm.
  if (!ConstantFormChecks(call, op, src, dst, false)) return;
  ColorConstantForm(op, c, src, dst, false);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIC24* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, Image to Image)");
  if (!call.Accept(!TwoImagesRefuse(op)) || !call.NotVoid(src1) || !call.NotVoid(src2) || !call.NotVoid(dst) ||
      !call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.HasRule(HasByteRule(op) || op == IMG_OVERLAY))
    return;
  if (op == IMG_OVERLAY) {
    // The second image lies on top: its black pixels let the first image through and its other
    // pixels replace it whole, never byte by byte. The stored overlay colour plays no part.
    ForEachPixelBytes(src1, src2, dst, [](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d) {
      CopyPixel(d, IsBlack(b) ? a : b);
    });
    return;
  }
  BinaryRows(op, core::RowsOf(src1).AsBytes(), core::RowsOf(src2).AsBytes(), core::RowsOf(dst).AsBytes());
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIC24* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image, C24 Image to C24 Image)");
  if (!MixedChecks(call, op, src1, src2, dst)) return;
  if (op != IMG_OVERLAY) {
    // The last argument says that grey is the left operand, as in this form's parameter list.
    MixedForm(op, src1, src2, dst, true);
    return;
  }
  // The colour image is the layer on top here, so its black pixels show the grey value, spread
  // over three bytes. OverlayColor is not used.
  ForEachPixelBytes(src1, src2, dst, [](const std::uint8_t* g, const std::uint8_t* c, std::uint8_t* d) {
    if (IsBlack(c)) PutGrey(d, *g);
    else CopyPixel(d, c);
  });
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image, BW8 Image to C24 Image)");
  if (!call.Accept(op == IMG_OVERLAY) || !call.HasMemory(src1) || !call.HasMemory(src2) || !call.HasMemory(dst) ||
      !call.SizesMatch(src1, dst) || !call.SizesMatch(src2, dst))
    return;
  const YC24 overlay = OverlayColor();
  // The second image acts as a mask: where it is non-zero the overlay colour is written, elsewhere
  // the first image's grey. Every destination pixel is written, unlike in the one-source overlay.
  ForEachPixelBytes(src1, src2, dst, [&overlay](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d) {
    if (*b != 0) Put(d, overlay);
    else PutGrey(d, *a);
  });
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIBW8* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, BW8 Image to C24 Image)");
  if (!MixedChecks(call, op, src1, src2, dst)) return;
  if (op != IMG_OVERLAY) {
    // MixedForm expects the grey region first, so the sources are swapped in the call; passing
    // false puts colour back on the left when the rule is applied.
    MixedForm(op, src2, src1, dst, false);
    return;
  }
  const YC24 overlay = OverlayColor();
  // Here the grey image is the mask, and its non-zero pixels take the overlay colour; in the form
  // with grey first, the colour image's own pixels are painted.
  ForEachPixelBytes(src1, src2, dst, [&overlay](const std::uint8_t* c, const std::uint8_t* g, std::uint8_t* d) {
    if (*g != 0) Put(d, overlay);
    else CopyPixel(d, c);
  });
}
