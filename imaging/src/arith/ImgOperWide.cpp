// ImgOper with 16-bit grey destinations: a BW8 or BW16 first operand, a BW8
// second operand, results saturated (or wrapped) to 16 bits.
#include <cstdint>
#include <cstring>

#include "ImgArith.h"
#include "common/PixelBytes.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace core = lumarix::core;

namespace {

// The 16-bit rules; op is one the form accepted.
inline std::uint16_t WideRule(int op, unsigned a, unsigned b) {
  // The operands are at most 65535 and 255, so the largest product, 16711425, fits in unsigned and
  // can be compared with the limit before narrowing.
  switch (op) {
    case IMG_ADD: return static_cast<std::uint16_t>(a + b > 65535u ? 65535u : a + b);
    case IMG_SUBTRACT: return static_cast<std::uint16_t>(a > b ? a - b : 0u);
    case IMG_MULTIPLY: return static_cast<std::uint16_t>(a * b > 65535u ? 65535u : a * b);
    // Division by zero gives the maximum, even for 0 / 0; other quotients are truncated.
    case IMG_DIVIDE: return static_cast<std::uint16_t>(b == 0 ? 65535u : a / b);
    case IMG_ADD_WRAPPED: return static_cast<std::uint16_t>((a + b) & 0xFFFFu);
    // Unsigned subtraction wraps and the mask keeps the low 16 bits: 3 - 5 gives 65534, where
    // IMG_SUBTRACT gives 0.
    case IMG_SUBTRACT_WRAPPED: return static_cast<std::uint16_t>((a - b) & 0xFFFFu);
    default: return 0;
  }
}

// A is the pixel type of the first operand, one or two bytes wide; the second operand is always a
// single byte. Pixels arrive as byte pointers, so the 16-bit values are moved with memcpy, which
// needs no alignment.
template <class A>
void WideForm(int op, YROI<A>* src1, YROIBW8* src2, YROIBW16* dst) {
  lumarix::imaging::ForEachPixelBytes(src1, src2, dst,
                                      [op](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d) {
                                        A va;
                                        std::memcpy(&va, a, sizeof(A));
                                        const std::uint16_t r = WideRule(op, va, *b);
                                        std::memcpy(d, &r, 2);
                                      });
}

}  // namespace

// This form tests the destination before the operator.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW16 c, YROIBW16* dst) {
  core::OpFrame call("ImgOper (BW16 Const to BW16 Image)");
  if (!call.NotVoid(dst) || !call.Accept(op == IMG_COPY)) return;
  const auto d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  for (int y = 0; y < d.height; ++y) {
    std::uint8_t* row = d.Row(y);
    for (int x = 0; x < w; ++x) std::memcpy(row + 2 * x, &c, 2);
  }
}

// The two mixed-width forms compare sizes first, then memory, then the operator.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIBW16* dst) {
  core::OpFrame call("ImgOper (BW8 Image and BW8 Image to BW16 Image)");
  // The wrapped operators are not offered: two bytes give at most 510 as a sum and 65025 as a
  // product, so neither can pass 16 bits.
  if (!call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.NotVoid(src1) || !call.NotVoid(src2) ||
      !call.NotVoid(dst) || !call.Accept(op == IMG_ADD || op == IMG_SUBTRACT || op == IMG_MULTIPLY || op == IMG_DIVIDE))
    return;
  WideForm(op, src1, src2, dst);
}

void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW16* src1, YROIBW8* src2, YROIBW16* dst) {
  core::OpFrame call("ImgOper (BW16 Image and BW8 Image to BW16 IMage)");
  // A 16-bit first operand can overflow, so both behaviours are offered: 65535 + 255 gives 65535
  // with IMG_ADD and 254 with IMG_ADD_WRAPPED.
  if (!call.SameSize(src1, dst) || !call.SameSize(src2, dst) || !call.NotVoid(src1) || !call.NotVoid(src2) ||
      !call.NotVoid(dst) ||
      !call.Accept(op == IMG_ADD || op == IMG_SUBTRACT || op == IMG_MULTIPLY || op == IMG_DIVIDE ||
                   op == IMG_ADD_WRAPPED || op == IMG_SUBTRACT_WRAPPED))
    return;
  WideForm(op, src1, src2, dst);
}
