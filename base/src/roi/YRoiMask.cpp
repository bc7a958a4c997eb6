// Region masks: a list of horizontal runs restricting a region to a
// rectangle, an inscribed ellipse or a ring between two ellipses.
//
// Runs hold 32-bit byte offsets, never addresses: from the region's pixel
// (0, 0) when the mask-offsets flag is set (the mask follows the region when
// it moves), from the top image's pixel (0, 0) otherwise (the mask keeps its
// place in the image). Either way a reallocated buffer never leaves a run
// pointing into freed memory.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YBaseImage.h"
#include "core/Numeric.h"

namespace {

using Wide = __int128;

// E(c, r) of the inscribed ellipse in doubled, centred coordinates
// (i = 2c - a, j = 2r - b): inside when E <= 0.
Wide Ellipse(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t r) {
  const Wide i = 2 * c - a, j = 2 * r - b;
  const Wide a2 = Wide{a} * a, b2 = Wide{b} * b;
  return b2 * i * i + a2 * j * j - a2 * b2 - a2 - b2;
}

template <class T>
constexpr int kElementSize = static_cast<int>(sizeof(T));

}  // namespace

template <class T>
void YROI<T>::ResetMask() {
  YOk();
  maskRuns.SetMaxElements(0);
  if (YGetError()) YTraceError("YROI::ResetMask");
}

template <class T>
T* YROI<T>::GetRunPtr(const YRun& run) {
  void* base;
  if (maskOffsets) {
    base = GetGenericImagePtr(0, 0);
  } else {
    YImage<T>* top = TopImage();
    base = top ? top->GetGenericImagePtr(0, 0) : nullptr;
  }
  if (!base) return nullptr;
  return reinterpret_cast<T*>(static_cast<unsigned char*>(base) + run.start);
}

namespace {

// Byte offset of the region's pixel (c, r) as a run stores it.
struct RunAddress {
  std::int64_t bitsPerPixel;
  std::int64_t bitsPerRow;
  std::int64_t originX, originY;  // region origin in the top image
  bool fromRegion;                // offsets from the region's pixel (0, 0)

  std::int32_t operator()(std::int64_t c, std::int64_t r) const {
    const std::int64_t pixel = ((originX + c) * bitsPerPixel + (originY + r) * bitsPerRow) >> 3;
    const std::int64_t base = fromRegion ? (originX * bitsPerPixel + originY * bitsPerRow) >> 3 : 0;
    return static_cast<std::int32_t>(pixel - base);
  }
};

template <class T>
RunAddress MakeRunAddress(YROI<T>* roi, YImage<T>* top) {
  return RunAddress{YPixelTraits<T>::kBitsPerPixel, top ? std::int64_t{top->GetBitsPerRow()} : 0, roi->GetTotalOrgX(),
                    roi->GetTotalOrgY(), roi->GetMaskOffsets() != 0};
}
}  // namespace

template <class T>
void YROI<T>::SetRectangleMask(int x, int y, int w, int h) {
  const RunAddress addr = MakeRunAddress(this, TopImage());
  const int W = width, H = height;
  std::int64_t rx = x, ry = y, rw = w, rh = h;
  if (rw <= 0 || rh <= 0) {
    rw = W;
    rh = H;
  }
  if (rx < 0) {
    rw += rx;
    rx = 0;
  }
  if (ry < 0) {
    rh += ry;
    ry = 0;
  }
  if (rx + rw > W) rw = W - rx;
  if (ry + rh > H) rh = H - ry;
  // A rectangle beside or below the region selects no pixel of a row (empty
  // runs) or no row (an empty list, which selects the whole region).
  if (rw < 0) rw = 0;
  if (rh < 0) rh = 0;
  rx = std::min<std::int64_t>(rx, W);

  YOk();
  maskRuns.SetNumElements(static_cast<unsigned>(rh));
  if (YGetError()) {
    YTraceError("YROI::SetRectangleMask");
    return;
  }
  YRun* runs = maskRuns.GetDataPtr();
  for (std::int64_t i = 0; i < rh; ++i) {
    YRun& run = runs[i];
    run.start = addr(rx, ry + i);
    run.end = static_cast<std::int32_t>(run.start + rw * kElementSize<T>);
    run.x = static_cast<std::int16_t>(rx);
    run.y = static_cast<std::int16_t>(ry + i);
  }
}

template <class T>
void YROI<T>::SetEllipseMask(int, int, int w, int h) {
  const RunAddress addr = MakeRunAddress(this, TopImage());
  const int W = width, H = height;
  std::int64_t bw = w, bh = h;
  if (bw <= 0 || bh <= 0) {
    bw = W;
    bh = H;
  }
  const std::int64_t a = bw - 1, b = bh - 1;
  // Only the rows and columns of the box that lie in the region give runs.
  const std::int64_t rows = std::min<std::int64_t>(bh, H);

  YOk();
  maskRuns.SetNumElements(static_cast<unsigned>(rows));
  if (YGetError()) {
    YTraceError("YROI::SetEllipseMask");
    return;
  }
  YRun* runs = maskRuns.GetDataPtr();
  for (std::int64_t r = 0; r < rows; ++r) {
    // First inside column: E falls toward the centre column, so search the
    // left half; the inside pixels are symmetric about the centre.
    std::int64_t lo = 0, hi = a > 0 ? a / 2 : 0;
    if (bw <= 0) hi = -1;
    std::int64_t first = -1;
    while (lo <= hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (Ellipse(a, b, mid, r) <= 0) {
        first = mid;
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    std::int64_t c0 = first < 0 ? 0 : first;
    std::int64_t count = first < 0 ? 0 : bw - 2 * first;
    // Clip to the region's columns.
    if (c0 >= W) {
      c0 = W;
      count = 0;
    } else if (c0 + count > W) {
      count = W - c0;
    }
    YRun& run = runs[r];
    run.start = addr(c0, r);
    run.end = static_cast<std::int32_t>(run.start + count * kElementSize<T>);
    run.x = static_cast<std::int16_t>(c0);
    run.y = static_cast<std::int16_t>(r);
  }
}

template <class T>
void YROI<T>::SetRingMask(float ratio) {
  const RunAddress addr = MakeRunAddress(this, TopImage());
  const std::int64_t W = width, H = height;
  const std::int64_t a = W - 1, b = H - 1;
  maskRuns.Empty();
  if (W <= 0 || H <= 0) return;
  const Wide a2 = Wide{a} * a, b2 = Wide{b} * b;
  const Wide D = a2 * b2 - a2 - b2;
  const long double ratio2 = static_cast<long double>(ratio) * ratio;
  const float v = static_cast<float>((1.0L - ratio2) * static_cast<long double>(D));
  long double t = std::isnan(v) ? 0.0L : -std::floor(static_cast<long double>(v));
  // Keep the threshold within the range E can take.
  const long double limit = 1.0e37L;
  t = std::clamp(t, -limit, limit);
  const Wide T_ = static_cast<Wide>(t);

  for (std::int64_t r = 0; r < H; ++r) {
    std::int64_t open = -1;
    for (std::int64_t c = 0; c <= W; ++c) {
      bool inRing = false;
      if (c < W) {
        const Wide E = Ellipse(a, b, c, r);
        inRing = (E <= 0) != (E <= T_);
      }
      if (inRing && open < 0) {
        open = c;
      } else if (!inRing && open >= 0) {
        YRun run;
        run.start = addr(open, r);
        run.end = static_cast<std::int32_t>(run.start + (c - open) * kElementSize<T>);
        run.x = static_cast<std::int16_t>(open);
        run.y = static_cast<std::int16_t>(r);
        YOk();
        maskRuns.AddElement(run);
        if (YGetError()) {
          YTraceError("YROI::SetRingMask");
          return;
        }
        open = -1;
      }
    }
  }
}

template <class T>
void YROI<T>::DrawMask(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (zoomY == 0.0f) zoomY = zoomX;
  const int X0 = GetTotalOrgX(), Y0 = GetTotalOrgY();
  const auto device = [](long double image, float pan, float zoom) {
    const float v = static_cast<float>((image + pan) * zoom);
    return lumarix::core::FloorToInt(v);
  };
  const YRun* runs = maskRuns.GetDataPtr();
  const unsigned n = maskRuns.GetNumElements();
  for (unsigned k = 0; k < n; ++k) {
    const YRun& run = runs[k];
    const long double x0 = static_cast<long double>(X0) + run.x;
    const long double x1 = x0 + (static_cast<std::int64_t>(run.end) - run.start) / kElementSize<T>;
    const long double y0 = static_cast<long double>(Y0) + run.y;
    const int xa = device(x0, panX, zoomX);
    const int xb = device(x1, panX, zoomX);
    const int ya = device(y0, panY, zoomY);
    const int yb = device(y0 + 1, panY, zoomY);
    for (int yy = ya; yy < yb; ++yy) {
      MoveToEx(dc, xa, yy, nullptr);
      LineTo(dc, xb, yy);
    }
  }
}

#define Y_MASK_MEMBERS(T)                                           \
  template void YROI<T>::ResetMask();                               \
  template void YROI<T>::SetRectangleMask(int, int, int, int);      \
  template void YROI<T>::SetEllipseMask(int, int, int, int);        \
  template void YROI<T>::SetRingMask(float);                        \
  template void YROI<T>::DrawMask(HDC, float, float, float, float); \
  template T* YROI<T>::GetRunPtr(const YRun&);

Y_MASK_MEMBERS(int)
Y_MASK_MEMBERS(YBW8)
Y_MASK_MEMBERS(YBW16)
Y_MASK_MEMBERS(YBW32)
Y_MASK_MEMBERS(YC15)
Y_MASK_MEMBERS(YC16)
Y_MASK_MEMBERS(YC24)
Y_MASK_MEMBERS(YC24A)
Y_MASK_MEMBERS(YComplex64)
Y_MASK_MEMBERS(YSubPixel64)
