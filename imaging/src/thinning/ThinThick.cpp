// Two-level hit-or-miss thinning and thickening with a 3x3 template, the
// template optionally turned by 45 degrees after every pass.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "ImgKernel.h"
#include "core/Frame.h"
#include "core/Rows.h"

using namespace lumarix;

namespace {

// Covers both a null kernel and a kernel without coefficient data.
constexpr Y_ERRORS kErrNoKernel = 1700;
constexpr Y_ERRORS kErrDescriptor = 1701;
constexpr Y_ERRORS kErrKernelSize = 1703;
constexpr Y_ERRORS kErrRotation = 1014;
// Set when the requested iteration count lies outside 0 to 1023.
constexpr Y_ERRORS kErrCount = 1015;

// Bit of template position (x, y): upper-left 0x100, left 0x80, lower-left
// 0x40, upper 0x20, centre 0x10, lower 0x08, upper-right 0x04, right 0x02,
// lower-right 0x01.
constexpr unsigned Bit(int x, int y) { return 1u << ((2 - x) * 3 + (2 - y)); }

// The ring of eight neighbours in clockwise order (rows growing downwards).
constexpr unsigned kRing[8] = {0x100, 0x20, 0x04, 0x02, 0x01, 0x08, 0x40, 0x80};

// Turns a template code by one ring step, 45 degrees, keeping the centre bit. Upper-left 0x100
// moves to upper 0x20 clockwise, or to left 0x80 the other way, where + 7 modulo 8 is a step back.
// Eight turns restore the code.
unsigned Turn(unsigned code, bool clockwise) {
  unsigned out = code & 0x10u;
  for (int k = 0; k < 8; ++k)
    if (code & kRing[k]) out |= kRing[(k + (clockwise ? 1 : 7)) % 8];
  return out;
}

// Validates everything, encodes the template as two bit sets, then repeats whole-image passes
// until nothing changes or the limit is reached. The iterations argument carries the request in
// and the number done out.
short HitOrMiss(const char* trace, YROIBW8* src, YROIBW8* dst, YKernel* kernel, KERNEL_ROTATION rotation,
                int& iterations, bool thick) {
  YOk();
  core::OpFrame op(trace);
  // A null destination means working in place.
  if (dst == nullptr) dst = src;
  auto failed = [&]() { return YShortCode(YGetError()); };
  if (!op.SameSize(src, dst) || !op.HasMemory(src) || !op.HasMemory(dst)) return failed();
  if (!op.Check(kernel != nullptr, kErrNoKernel)) return failed();
  if (!op.Check(kernel->GetSizeX() == 3 && kernel->GetSizeY() == 3, kErrKernelSize)) return failed();
  if (!op.Check(kernel->GetDataPtr() != nullptr, kErrNoKernel)) return failed();
  const float* k = kernel->GetDataPtr();
  unsigned mask = 0, pattern = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const float c = k[3 * y + x];
      if (c != 0.0f && c != 1.0f && c != -1.0f) {
        op.Fail(kErrDescriptor);
        return failed();
      }
      // Coefficient 1 requires a set pixel, 0 a clear one, and -1 accepts either. Rows (1 1 1),
      // (-1 1 -1), (0 0 0) give mask 0x17D and pattern 0x134.
      if (c != -1.0f) mask |= Bit(x, y);
      if (c == 1.0f) pattern |= Bit(x, y);
    }
  const bool outsideAgrees = kernel->GetOutsideValue() != 0;
  YOk();
  // The request must be saved before the output is zeroed. Failures from here on report 0
  // iterations, while earlier ones leave the caller's value.
  const int requested = iterations;
  iterations = 0;
  const int mode = static_cast<int>(rotation);
  if (!op.Check(mode >= 0 && mode <= 2, kErrRotation)) return failed();
  if (!op.Check(requested >= 0 && requested < 1024, kErrCount)) return failed();
  const core::RowView<std::uint8_t> s = core::RowsOf(src), d = core::RowsOf(dst);
  const int w = s.width, h = s.height;
  std::vector<std::uint8_t> bin;
  try {
    // Negative sizes are raised to 0, as converting them to size_t would ask for an enormous
    // buffer.
    bin.resize(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)));
  } catch (const std::bad_alloc&) {
    op.Fail(core::kErrNoAlloc);
    return failed();
  }
  if (w <= 0 || h <= 0) return 0;
  const bool rotating = mode != 0;
  const long long cycleLength = rotating ? 8 : 1;
  // A request of 0 allows as many iterations as the image is wide. With rotation an iteration is
  // eight passes, so a request of 3 allows 24.
  const long long maxPasses = static_cast<long long>(requested == 0 ? w : requested) * cycleLength;
  const std::uint8_t hit = thick ? 255 : 0;
  unsigned m = mask, p = pattern;
  long long passes = 0;
  bool cycleChanged = false;
  while (passes < maxPasses) {
    // Only the first pass reads the source; later ones continue from the destination. The copy in
    // bin is needed because the destination is overwritten while neighbours are still being
    // examined.
    const bool first = passes == 0;
    // The image as the pass begins: every decision of the pass reads it.
    const core::RowView<std::uint8_t>& from = first ? s : d;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bin[static_cast<std::size_t>(y) * w + x] = from.Row(y)[x] != 0;
    bool changed = false;
    for (int y = 0; y < h; ++y) {
      std::uint8_t* o = d.Row(y);
      for (int x = 0; x < w; ++x) {
        unsigned code = 0;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) {
            const int xx = x + i - 1, yy = y + j - 1;
            const unsigned b = Bit(i, j);
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) {
              // Outside positions either copy what the template wants, and so always match, or
              // count as clear, which still satisfies a 0 coefficient.
              if (outsideAgrees) code |= p & b;
            } else if (bin[static_cast<std::size_t>(yy) * w + xx]) {
              code |= b;
            }
          }
        // Masking drops the -1 positions; the remaining bits must equal the pattern exactly.
        if ((code & m) == p) {
          if (o[x] != hit) changed = true;
          o[x] = hit;
        } else if (first) {
          // The first pass must also write pixels that do not match, to bring the destination to 0
          // and 255. Later passes can leave them alone.
          const std::uint8_t v = bin[static_cast<std::size_t>(y) * w + x] ? 255 : 0;
          if (o[x] != v && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) changed = true;
          o[x] = v;
        }
      }
    }
    ++passes;
    if (!rotating) {
      if (!changed) break;
      continue;
    }
    // One orientation may match nothing while another still does, so with rotation the stop test
    // looks at all eight passes together.
    cycleChanged = cycleChanged || changed;
    m = Turn(m, mode == 1);
    p = Turn(p, mode == 1);
    if (passes % 8 == 0) {
      if (!cycleChanged) break;
      cycleChanged = false;
    }
  }
  // With rotation the loop ends only on multiples of eight, so the division is exact. The last
  // pass or cycle, which found no change, is counted too.
  iterations = static_cast<int>(rotating ? passes / 8 : passes);
  YOk();
  return 0;
}

}  // namespace

// Matching pixels are cleared to 0; the others become 0 or 255 according to whether they were
// nonzero.
short ImgThin(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* ThinKernel, KERNEL_ROTATION KernelRotationMode,
              int& Iterations) {
  return HitOrMiss("ImgThin", SrcImage, DstImage, ThinKernel, KernelRotationMode, Iterations, false);
}

// Same process as ImgThin, but matching pixels are set to 255, so a template for growing usually
// has a 0 centre.
short ImgThick(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* ThickKernel, KERNEL_ROTATION KernelRotationMode,
               int& Iterations) {
  return HitOrMiss("ImgThick", SrcImage, DstImage, ThickKernel, KernelRotationMode, Iterations, true);
}
