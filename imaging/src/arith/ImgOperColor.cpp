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

using namespace lumarix::imaging;
namespace core = lumarix::core;

namespace {

YC24& OverlayColor() {
  static YC24 color(255, 0, 0);
  return color;
}

inline bool IsBlack(const std::uint8_t* p) { return (p[0] | p[1] | p[2]) == 0; }
inline void Put(std::uint8_t* p, const YC24& c) {
  p[0] = c.b[0];
  p[1] = c.b[1];
  p[2] = c.b[2];
}
inline void PutGrey(std::uint8_t* p, std::uint8_t g) { p[0] = p[1] = p[2] = g; }

// Colour forms with one constant: three tables, one per byte position, each
// built from the constant's byte at that position. Set-zero and set-non-zero
// (constant second only) write the constant's byte where the source byte
// meets the condition and keep the destination's byte elsewhere.
void ColorConstantForm(int op, YC24 c, YROIC24* src, YROIC24* dst, bool constFirst) {
  const auto s = core::RowsOf(src).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  if (op == IMG_SET_ZERO || op == IMG_SET_NON_ZERO) {
    const ConstRowFn row = ConstSecondRow(op, Level::kPlain);
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* rs = s.Row(y);
      std::uint8_t* rd = d.Row(y);
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) row(c.b[k], rs + 3 * x + k, rd + 3 * x + k, 1);
    }
    return;
  }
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
  const auto g = core::RowsOf(grey).AsBytes(), c = core::RowsOf(color).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  const ByteRowFn row = BinaryRow(op, core::simd::Active());
  const bool complement = IsLogical(op);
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
      if (greyFirst)
        row(spread, rc + 3 * x0, out, 3 * static_cast<std::size_t>(n));
      else
        row(rc + 3 * x0, spread, out, 3 * static_cast<std::size_t>(n));
      if (complement)
        for (int i = 0; i < 3 * n; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    }
  }
}

bool MixedChecks(core::OpFrame& call, int op, YGenericROI* src1, YGenericROI* src2, YGenericROI* dst) {
  return call.Accept(!TwoImagesRefuse(op)) && call.HasMemory(src1) && call.HasMemory(src2) && call.HasMemory(dst) &&
         call.SizesMatch(src1, dst) && call.SizesMatch(src2, dst) && call.HasRule(HasByteRule(op) || op == IMG_OVERLAY);
}

}  // namespace

void ImgSetOverlayColor(YC24 color) { OverlayColor() = color; }
YC24 ImgGetOverlayColor() { return OverlayColor(); }

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image to C24 Image)");
  if (!call.Accept(op == IMG_COPY || op == IMG_INVERT || op == IMG_OVERLAY) || !call.NotVoid(src) ||
      !call.NotVoid(dst) || !call.SameSize(src, dst))
    return;
  const auto s = core::RowsOf(src).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  const YC24 overlay = OverlayColor();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rs = s.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) {
      if (op == IMG_COPY)
        PutGrey(rd + 3 * x, rs[x]);
      else if (op == IMG_INVERT)
        PutGrey(rd + 3 * x, static_cast<std::uint8_t>(255 - rs[x]));
      else if (rs[x] != 0)
        Put(rd + 3 * x, overlay);
    }
  }
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Const to Image)");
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
  const auto s = core::RowsOf(src).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  if (op == IMG_OVERLAY) {
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* rs = s.Row(y);
      std::uint8_t* rd = d.Row(y);
      for (int x = 0; x < w; ++x)
        if (!IsBlack(rs + 3 * x)) Put(rd + 3 * x, YC24(rs[3 * x + 2], rs[3 * x + 1], rs[3 * x]));
    }
    return;
  }
  CopyOrInvertRows(s, d, op == IMG_INVERT);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* src, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Const, Image to Image)");
  if (!ConstantFormChecks(call, op, src, dst, true)) return;
  ColorConstantForm(op, c, src, dst, true);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src, YC24 c, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, Const to Image)");
  if (!ConstantFormChecks(call, op, src, dst, false)) return;
  ColorConstantForm(op, c, src, dst, false);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIC24* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, Image to Image)");
  if (!call.Accept(!TwoImagesRefuse(op)) || !call.NotVoid(src1) || !call.NotVoid(src2) || !call.NotVoid(dst) ||
      !call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.HasRule(HasByteRule(op) || op == IMG_OVERLAY))
    return;
  const auto a = core::RowsOf(src1).AsBytes(), b = core::RowsOf(src2).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  if (op == IMG_OVERLAY) {
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* ra = a.Row(y);
      const std::uint8_t* rb = b.Row(y);
      std::uint8_t* rd = d.Row(y);
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* pick = IsBlack(rb + 3 * x) ? ra + 3 * x : rb + 3 * x;
        const std::uint8_t p0 = pick[0], p1 = pick[1], p2 = pick[2];
        rd[3 * x] = p0;
        rd[3 * x + 1] = p1;
        rd[3 * x + 2] = p2;
      }
    }
    return;
  }
  BinaryRows(op, a, b, d);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIC24* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image, C24 Image to C24 Image)");
  if (!MixedChecks(call, op, src1, src2, dst)) return;
  if (op != IMG_OVERLAY) {
    MixedForm(op, src1, src2, dst, true);
    return;
  }
  const auto g = core::RowsOf(src1).AsBytes(), c = core::RowsOf(src2).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rg = g.Row(y);
    const std::uint8_t* rc = c.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) {
      if (IsBlack(rc + 3 * x)) {
        PutGrey(rd + 3 * x, rg[x]);
      } else {
        const std::uint8_t p0 = rc[3 * x], p1 = rc[3 * x + 1], p2 = rc[3 * x + 2];
        rd[3 * x] = p0;
        rd[3 * x + 1] = p1;
        rd[3 * x + 2] = p2;
      }
    }
  }
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (BW8 Image, BW8 Image to C24 Image)");
  if (!call.Accept(op == IMG_OVERLAY) || !call.HasMemory(src1) || !call.HasMemory(src2) || !call.HasMemory(dst) ||
      !call.SizesMatch(src1, dst) || !call.SizesMatch(src2, dst))
    return;
  const auto a = core::RowsOf(src1).AsBytes(), b = core::RowsOf(src2).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  const YC24 overlay = OverlayColor();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* ra = a.Row(y);
    const std::uint8_t* rb = b.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) {
      if (rb[x] != 0)
        Put(rd + 3 * x, overlay);
      else
        PutGrey(rd + 3 * x, ra[x]);
    }
  }
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIBW8* src2, YROIC24* dst) {
  core::OpFrame call("ImgOper (C24 Image, BW8 Image to C24 Image)");
  if (!MixedChecks(call, op, src1, src2, dst)) return;
  if (op != IMG_OVERLAY) {
    MixedForm(op, src2, src1, dst, false);
    return;
  }
  const auto c = core::RowsOf(src1).AsBytes(), g = core::RowsOf(src2).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  const YC24 overlay = OverlayColor();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rc = c.Row(y);
    const std::uint8_t* rg = g.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) {
      if (rg[x] != 0) {
        Put(rd + 3 * x, overlay);
      } else {
        const std::uint8_t p0 = rc[3 * x], p1 = rc[3 * x + 1], p2 = rc[3 * x + 2];
        rd[3 * x] = p0;
        rd[3 * x + 1] = p1;
        rd[3 * x + 2] = p2;
      }
    }
  }
}
