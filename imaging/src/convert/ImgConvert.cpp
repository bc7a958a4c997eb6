// Pixel-format conversions between grey, packed colour, colour and colour
// with alpha regions. Every form checks its regions before writing anything.
#include "ImgConvert.h"

#include <cstdint>
#include <cstring>

#include "YPlotVectors.h"
#include "common/PixelBytes.h"
#include "convert/ConvertRows.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"

using namespace lumarix::imaging;
namespace core = lumarix::core;

namespace {

// Implements the public conversions: each opens an OpFrame under its trace name, checks its
// regions and only then touches pixels. Formats that have a ConvertKind go through RunRows, which
// handles a whole row per call; the others pass a small byte function to ForEachPixelBytes or loop
// themselves. ImgLut also validates its table and shift, because these decide which entries get
// read. 16-bit pixels are read and written low byte first.
constexpr Y_ERRORS kErrParameter4 = 1014;
constexpr Y_ERRORS kErrVectorSize = 1613;

// Chooses the row function once for the whole region. Only the destination's width and height
// drive the loop, so callers must have compared the sizes. OR-ing base and pitch tests all row
// addresses at once: if both are even, base + y * pitch is even for every y.
template <class S, class D>
void RunRows(YROI<S>* src, YROI<D>* dst, ConvertKind kind) {
  const core::RowView<S> s = core::RowsOf(src);
  const core::RowView<D> d = core::RowsOf(dst);
  // Streaming stores need every 16-bit destination row at an even address.
  const bool evenRows =
      sizeof(D) != 2 || ((reinterpret_cast<std::uintptr_t>(d.base) | static_cast<std::uintptr_t>(d.pitch)) & 1) == 0;
  // C24 to C15 reads the destination (bit 15 is kept), so its lines are in
  // the cache already and ordinary stores serve it better.
  const bool stream = evenRows && kind != ConvertKind::kC24ToC15 && core::simd::UseStreaming(s.Bytes() + d.Bytes());
  const ConvertRowFn row = ConvertRow(kind, core::simd::Active(), stream);
  const auto sb = s.AsBytes(), db = d.AsBytes();
  for (int y = 0; y < d.height; ++y) row(sb.Row(y), db.Row(y), static_cast<std::size_t>(d.width));
  // Streaming stores are weakly ordered; the fence puts them ahead of whatever the caller stores
  // next.
  if (stream) core::simd::StreamFence();
}

inline unsigned Word(const std::uint8_t* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }
inline void PutWord(std::uint8_t* p, unsigned w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
}

// The packed and alpha forms check the source, the sizes, then (so that a
// void destination is never written through) the destination.
template <class S, class D>
bool ColourChecks(core::OpFrame& call, YROI<S>* src, YROI<D>* dst) {
  // The && chain stops at the first failure, so the order settles which check gets to report.
  return call.NotVoid(src) && call.SameSize(src, dst) && call.NotVoid(dst);
}
// The grey forms check the sizes first, then both regions.
template <class S, class D>
bool GreyChecks(core::OpFrame& call, YROI<S>* src, YROI<D>* dst) {
  return call.SameSize(src, dst) && call.NotVoid(src) && call.NotVoid(dst);
}

}  // namespace

void ImgConvert(YROIC24* src, YROIC15* dst) {
  core::OpFrame call("ImgConvert (C24 to C15)");
  if (ColourChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kC24ToC15);
}

void ImgConvert(YROIC15* src, YROIC24* dst) {
  core::OpFrame call("ImgConvert (C24 to C15)");
  if (ColourChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kC15ToC24);
}

void ImgConvert(YROIC24* src, YROIC16* dst) {
  core::OpFrame call("ImgConvert (C24 to C16)");
  if (ColourChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kC24ToC16);
}

void ImgConvert(YROIC16* src, YROIC24* dst) {
  core::OpFrame call("ImgConvert (C24 to C16)");
  if (ColourChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kC16ToC24);
}

void ImgConvert(YROIC24* src, YROIC24A* dst) {
  core::OpFrame call("ImgConvert (C24 to C24A)");
  if (!ColourChecks(call, src, dst)) return;
  // Copies three of the four bytes; the destination's alpha byte keeps its old value.
  ForEachPixelBytes(src, dst, [](const std::uint8_t* s, std::uint8_t* d) { std::memmove(d, s, 3); });
}

void ImgConvert(YROIC24A* src, YROIC24* dst) {
  core::OpFrame call("ImgConvert (C24 to C24A)");
  if (!ColourChecks(call, src, dst)) return;
  ForEachPixelBytes(src, dst, [](const std::uint8_t* s, std::uint8_t* d) { std::memmove(d, s, 3); });
}

void ImgConvert(YROIC24* src, YROIBW8* alpha, YROIC24A* dst) {
  core::OpFrame call("ImgConvert (C24 to C24A)");
  // Both other regions are measured against src, which makes all three equal in size before the
  // pixel loop.
  if (!call.NotVoid(src) || !call.SameSize(src, alpha) || !call.SameSize(src, dst) || !call.NotVoid(alpha) ||
      !call.NotVoid(dst))
    return;
  ForEachPixelBytes(src, alpha, dst, [](const std::uint8_t* s, const std::uint8_t* a, std::uint8_t* d) {
    std::memmove(d, s, 3);
    d[3] = *a;
  });
}

// Splits one source into two destinations, with a loop of its own over rows and pixels. The colour
// and alpha regions must both match the source in size.
void ImgConvert(YROIC24A* src, YROIC24* dst, YROIBW8* alpha) {
  core::OpFrame call("ImgConvert (C24 to C24A)");
  if (!call.NotVoid(src) || !call.SameSize(src, dst) || !call.SameSize(src, alpha) || !call.NotVoid(dst) ||
      !call.NotVoid(alpha))
    return;
  const auto s = core::RowsOf(src).AsBytes(), a = core::RowsOf(alpha).AsBytes(), d = core::RowsOf(dst).AsBytes();
  for (int y = 0; y < a.height; ++y) {
    const std::uint8_t* rs = s.Row(y);
    std::uint8_t* ra = a.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < a.width; ++x) {
      // Read before the colour copy, so that a colour destination overlapping this pixel cannot
      // change the alpha value first.
      const std::uint8_t alphaByte = rs[4 * x + 3];
      std::memmove(rd + 3 * x, rs + 4 * x, 3);
      ra[x] = alphaByte;
    }
  }
}

void ImgConvert(YROIBW16* src, YROIBW8* dst, unsigned shift) {
  core::OpFrame call("ImgConvert (BW16 to BW8)");
  if (!GreyChecks(call, src, dst)) return;
  const unsigned s = shift & 31u;  // counts of 16 and above leave nothing; keep the shift defined
  // The result is cut to its low byte, not limited to 255: 0x1234 with shift 4 is 0x123 and is
  // stored as 0x23. Shift 8 keeps exactly the high byte.
  ForEachPixelBytes(src, dst, [shift, s](const std::uint8_t* p, std::uint8_t* d) {
    *d = shift >= 16 ? 0 : static_cast<std::uint8_t>(Word(p) >> s);
  });
}

void ImgConvert(YROIBW8* src, YROIBW16* dst, unsigned shift) {
  core::OpFrame call("ImgConvert (BW8 to BW16)");
  if (!GreyChecks(call, src, dst)) return;
  // Bits pushed past bit 15 are lost: 0x12 becomes 0x1200 with shift 8, but 0x2000 with shift 12.
  // Counts of 16 and above store 0 without performing the shift.
  ForEachPixelBytes(src, dst, [shift](const std::uint8_t* p, std::uint8_t* d) {
    PutWord(d, shift >= 16 ? 0u : (static_cast<unsigned>(*p) << shift) & 0xFFFFu);
  });
}

void ImgConvertTo422(YROIBW8* src, YROIBW16* dst) {
  core::OpFrame call("ImgConvertTo422 (BW8 to BW16)");
  if (!GreyChecks(call, src, dst)) return;
  // The grey value fills the low byte and the high byte is the constant 0x80, so 0x37 is stored as
  // the bytes 37 80.
  ForEachPixelBytes(src, dst, [](const std::uint8_t* p, std::uint8_t* d) { PutWord(d, 0x8000u | *p); });
}

// Maps each word through a table whose length must be a power of two. The index is the word
// shifted right by `shift` and reduced to the table's length.
void ImgLut(YROIBW16* src, YROIBW8* dst, YBW8Vector* lut, unsigned shift) {
  core::OpFrame call("ImgLut (BW16 to BW8)");
  if (!GreyChecks(call, src, dst)) return;
  const unsigned n = lut ? lut->GetNumElements() : 0;
  unsigned k = 0;
  // k becomes the whole part of log2(n): 256 gives 8, 300 also gives 8, and 0 or 1 gives 0.
  for (unsigned m = n; m > 1; m >>= 1) ++k;
  // All ones asks for the shift that makes the top k bits the index: 1024 entries give k = 10 and
  // shift 6. The test on k keeps 16 - k from wrapping.
  if (shift == 0xFFFFFFFFu) {
    if (k > 16) {
      call.Fail(kErrVectorSize);
      return;
    }
    shift = 16 - k;
  } else if (static_cast<std::uint64_t>(shift) + k > 16) {
    call.Fail(kErrParameter4);
    return;
  }
  // Comparing n with 1 << k rejects lengths like 300. A null lut has n = 0, which differs from 1
  // << 0, so the test ends before lut is dereferenced.
  if (k > 16 || n != (1u << k) || !lut->GetDataPtr()) {
    call.Fail(kErrVectorSize);
    return;
  }
  const std::uint8_t* table = lut->GetDataPtr();
  // When shift + k is 16 the shifted word is already below n and needs no reduction. Otherwise n -
  // 1 keeps the low k bits: 256 entries with shift 0 send 0x1234 to entry 0x34.
  const unsigned mask = shift + k == 16 ? 0xFFFFu : n - 1;
  ForEachPixelBytes(src, dst, [table, shift, mask](const std::uint8_t* p, std::uint8_t* d) {
    *d = table[(Word(p) >> shift) & mask];
  });
}

void ImgConvert(YROIBW8* src, YROIC24* dst) {
  core::OpFrame call("ImgConvert (BW8 to C24)");
  if (GreyChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kBw8ToC24);
}

void ImgConvert(YROIC24* src, YROIBW8* dst) {
  core::OpFrame call("ImgConvert (C24 to BW8)");
  if (GreyChecks(call, src, dst)) RunRows(src, dst, ConvertKind::kC24ToBw8);
}
