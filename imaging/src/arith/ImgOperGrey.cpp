// ImgOper and ImgCopy on 8-bit grey regions.
#include <cstdint>

#include "arith/ArithRows.h"
#include "ImgArith.h"
#include "arith/ImgCallSupport.h"
#include "arith/ImgOperForms.h"

namespace lumarix::imaging {
namespace {

void Fill(YROIBW8* dst, YBW8 c) {
  const RowView d = RowsOf(dst);
  const SimdLevel level = ActiveSimdLevel();
  for (int y = 0; y < d.height; ++y) FillRow(c, d.Row(y), d.rowBytes, level);
}

void CopyOrInvert(YROIBW8* src, YROIBW8* dst, bool invert) { CopyOrInvertRows(RowsOf(src), RowsOf(dst), invert); }

// One constant and one source: the SIMD body where the operator has one,
// the direct rule for the operators that read the destination or shift,
// otherwise one lookup per pixel in a table built for this call.
void ConstantForm(int op, YBW8 c, YROIBW8* src, YROIBW8* dst, bool constFirst) {
  const RowView s = RowsOf(src), d = RowsOf(dst);
  const SimdLevel level = ActiveSimdLevel();
  ConstRowFn direct = nullptr;
  const bool stream = UseStreaming(s.Bytes() + d.Bytes());
  if (level != SimdLevel::kNone && HasSimdConst(op))
    direct = constFirst ? ConstFirstRow(op, level, stream) : ConstSecondRow(op, level, stream);
  else if (op == kOpSetZero || op == kOpSetNonZero || op == kOpShiftLeft || op == kOpShiftRight)
    direct = constFirst ? ConstFirstRow(op, SimdLevel::kNone) : ConstSecondRow(op, SimdLevel::kNone);
  if (direct) {
    for (int y = 0; y < d.height; ++y) direct(c, s.Row(y), d.Row(y), d.rowBytes);
    if (stream) StreamFence();
    return;
  }
  std::uint8_t table[256];
  BuildConstTable(op, c, constFirst, table);
  for (int y = 0; y < d.height; ++y) LutRow(table, s.Row(y), d.Row(y), d.rowBytes);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;

void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Const to Image)");
  if (!call.Accept(op == IMG_COPY) || !call.NotVoid(dst)) return;
  Fill(dst, c);
}

void ImgCopy(YBW8 c, YROIBW8* dst) {
  ImgCall call("ImgCopy (BW8 Const to Image)");
  if (!call.NotVoid(dst)) return;
  Fill(dst, c);
}

// The one-source copies compare the sizes first, then make sure both regions
// reach pixel memory (a void region would otherwise be written through null).
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Image to Image)");
  if (!call.Accept(op == IMG_COPY || op == IMG_INVERT) || !call.SameSize(src, dst) || !call.NotVoid(src) ||
      !call.NotVoid(dst))
    return;
  CopyOrInvert(src, dst, op == IMG_INVERT);
}

void ImgCopy(YROIBW8* src, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Image to Image)");
  if (!call.SameSize(src, dst) || !call.NotVoid(src) || !call.NotVoid(dst)) return;
  CopyOrInvert(src, dst, false);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* src, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Const, Image to Image)");
  if (!ConstantFormChecks(call, op, src, dst, true)) return;
  ConstantForm(op, c, src, dst, true);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YBW8 c, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Image, Const to Image)");
  if (!ConstantFormChecks(call, op, src, dst, false)) return;
  ConstantForm(op, c, src, dst, false);
}

// IMG_OVERLAY is refused here: it paints colour pixels, and applying its
// three-byte rule to grey rows would run past the end of rows whose length is
// not a multiple of three.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIBW8* dst) {
  ImgCall call("ImgOper (BW8 Image, Image to Image)");
  if (!call.Accept(!TwoImagesRefuse(op) && op != IMG_OVERLAY) || !call.NotVoid(src1) || !call.NotVoid(src2) ||
      !call.NotVoid(dst) || !call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.HasRule(HasByteRule(op)))
    return;
  const RowView a = RowsOf(src1), b = RowsOf(src2), d = RowsOf(dst);
  const bool stream = UseStreaming(a.Bytes() + b.Bytes() + d.Bytes());
  const ByteRowFn row = BinaryRow(op, ActiveSimdLevel(), stream);
  for (int y = 0; y < d.height; ++y) row(a.Row(y), b.Row(y), d.Row(y), d.rowBytes);
  if (stream) StreamFence();
}
