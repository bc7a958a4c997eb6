// ImgOper and ImgCopy on 8-bit grey regions.
#include <cstdint>

#include "ImgArith.h"
#include "arith/ArithRows.h"
#include "arith/ImgOperForms.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "lookup/LutRows.h"

namespace lumarix::imaging {
namespace {

void Fill(YROIBW8* dst, YBW8 c) {
  const Level level = core::simd::Active();
  core::ForEachRow(core::RowsOf(dst), [&](std::uint8_t* row, int) { FillRow(c, row, dst->GetWidth(), level); });
}

void CopyOrInvert(YROIBW8* src, YROIBW8* dst, bool invert) {
  CopyOrInvertRows(core::RowsOf(src), core::RowsOf(dst), invert);
}

// One constant and one source: the SIMD body where the operator has one,
// the direct rule for the operators that read the destination or shift,
// otherwise one lookup per pixel in a table built for this call.
void ConstantForm(int op, YBW8 c, YROIBW8* src, YROIBW8* dst, bool constFirst) {
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  const Level level = core::simd::Active();
  ConstRowFn direct = nullptr;
  const bool stream = core::simd::UseStreaming(s.Bytes() + d.Bytes());
  if (level != Level::kPlain && HasSimdConst(op))
    direct = constFirst ? ConstFirstRow(op, level, stream) : ConstSecondRow(op, level, stream);
  else if (op == kOpSetZero || op == kOpSetNonZero || op == kOpShiftLeft || op == kOpShiftRight)
    direct = constFirst ? ConstFirstRow(op, Level::kPlain) : ConstSecondRow(op, Level::kPlain);
  if (direct) {
    for (int y = 0; y < d.height; ++y) direct(c, s.Row(y), d.Row(y), d.RowBytes());
    if (stream) core::simd::StreamFence();
    return;
  }
  std::uint8_t table[256];
  BuildConstTable(op, c, constFirst, table);
  const RowLut lut(table);
  core::ForEachRowPair(s, d, [&](const std::uint8_t* rs, std::uint8_t* rd, int n) { lut.Map(rs, rd, n); });
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Const to Image)");
  if (!call.Accept(op == IMG_COPY) || !call.NotVoid(dst)) return;
  Fill(dst, c);
}

void ImgCopy(YBW8 c, YROIBW8* dst) {
  core::OpFrame call("ImgCopy (BW8 Const to Image)");
  if (!call.NotVoid(dst)) return;
  Fill(dst, c);
}

// The one-source copies compare the sizes first, then make sure both regions
// reach pixel memory (a void region would otherwise be written through null).
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Image to Image)");
  if (!call.Accept(op == IMG_COPY || op == IMG_INVERT) || !call.SameSize(src, dst) || !call.NotVoid(src) ||
      !call.NotVoid(dst))
    return;
  CopyOrInvert(src, dst, op == IMG_INVERT);
}

void ImgCopy(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Image to Image)");
  if (!call.SameSize(src, dst) || !call.NotVoid(src) || !call.NotVoid(dst)) return;
  CopyOrInvert(src, dst, false);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* src, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Const, Image to Image)");
  if (!ConstantFormChecks(call, op, src, dst, true)) return;
  ConstantForm(op, c, src, dst, true);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YBW8 c, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Image, Const to Image)");
  if (!ConstantFormChecks(call, op, src, dst, false)) return;
  ConstantForm(op, c, src, dst, false);
}

// IMG_OVERLAY is refused here: it paints colour pixels, and applying its
// three-byte rule to grey rows would run past the end of rows whose length is
// not a multiple of three.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIBW8* dst) {
  core::OpFrame call("ImgOper (BW8 Image, Image to Image)");
  if (!call.Accept(!TwoImagesRefuse(op) && op != IMG_OVERLAY) || !call.NotVoid(src1) || !call.NotVoid(src2) ||
      !call.NotVoid(dst) || !call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.HasRule(HasByteRule(op)))
    return;
  BinaryRows(op, core::RowsOf(src1), core::RowsOf(src2), core::RowsOf(dst));
}
