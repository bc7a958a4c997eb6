// Module sampling into the shared grid, and the reading of the content:
// ECC 200 codewords with their correction and error marks, or the ECC
// 000-140 bit stream.
#include <cmath>
#include <cstring>

#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "YMatrixCode.h"
#include "ecc/Ecc000.h"
#include "ecc/Symbols.h"
#include "location/Finder.h"
#include "model/Model.h"

using namespace lumarix::mxc;

namespace {
// A value equal to the threshold counts as not below: at threshold 100 in black on white, 99 is
// ink and 100 is paper; in the other contrast the two swap.
inline unsigned char ModuleValue(unsigned v, unsigned threshold, MXC_SYMBOL_CONTRAST contrast) {
  const bool below = v < threshold;
  return (contrast == MXC_BLACK_ON_WHITE ? below : !below) ? kInk : kPaper;
}

// Module centre (column j, row i) from the four corners.
inline void CentreOf(const float (*c)[2], int W, int H, int j, int i, int& x, int& y) {
  // The corners are centres of the corner modules, so W modules span W - 1 steps; a width or
  // height of 1 divides by 1, not 0. With c[0] at x = 5, c[1] at x = 95 and W = 10, column 3 on
  // the top row lands at (6 * 5 + 3 * 95) / 9 = 35.
  const float dw = static_cast<float>(W > 1 ? W - 1 : 1), dh = static_cast<float>(H > 1 ? H - 1 : 1);
  const float fj = static_cast<float>(j), fi = static_cast<float>(i);
  const float tx = ((dw - fj) * c[0][0] + fj * c[1][0]) / dw, ty = ((dw - fj) * c[0][1] + fj * c[1][1]) / dw;
  const float bx = ((dw - fj) * c[3][0] + fj * c[2][0]) / dw, by = ((dw - fj) * c[3][1] + fj * c[2][1]) / dw;
  x = static_cast<int>(((dh - fi) * tx + fi * bx) / dh);
  y = static_cast<int>(((dh - fi) * ty + fi * by) / dh);
}
}  // namespace

// Expects the grid to hold the sampled modules already. An even width is read as ECC 200 and
// corrected here; an odd one only has its bits collected, and DecodeSymbol does the correction.
void YMatrixCode::ReadContent(const char* trace) {
  Shared& w = Work();
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  if (W % 2 == 0) {
    const SizeInfo* s = SizeOf(m_eSymbolSize);
    if (s == nullptr || s->width != W || s->height != H) {
      YSetError(10008);
      return;
    }
    GridFor(W, H, false);
    Ecc200Codewords(w.codewords, s->totalCodewords, w.grid, 0);
    // Correction runs on a copy, so a failure leaves w.codewords as they were read.
    unsigned char corrected[kMaxCodewords];
    std::memcpy(corrected, w.codewords, static_cast<std::size_t>(s->totalCodewords));
    float unused = 0;
    if (RsDecode(corrected, *s, unused) < 0) {
      m_f32UnusedErrorCorrection = 0;
      m_un32NumErrors = 0;
      YSetError(10011);
      if (trace != nullptr) YTraceError(trace);
      return;
    }
    std::memcpy(w.codewords, corrected, static_cast<std::size_t>(s->totalCodewords));
    m_f32UnusedErrorCorrection = unused;
    // Compares the grid with the corrected codewords, marks the modules that differ and counts
    // them: modules, not codewords, so two fully inverted codewords give 16.
    m_un32NumErrors = static_cast<unsigned>(Ecc200Codewords(w.codewords, s->totalCodewords, w.grid, 1));
  } else {
    GridFor(W, H, false);
    // One bit per module, rounded up to whole bytes: W = 9 gives (81 + 7) / 8 = 11.
    Ecc000Bits(w.codewords, (W * W + 7) / 8, w.grid, W, 0);
    m_un32NumErrors = 0;
  }
}

void YMatrixCode::Digitize() {
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || SizeOf(m_eSymbolSize) == nullptr) {
    YSetError(10008);
    return;
  }
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  // The work image holds one pixel per module inside a one-pixel margin, hence the + 2 here and
  // the + 1 offsets in the sampling loop.
  if (m_WorkImage.GetWidth() < W + 2 || m_WorkImage.GetHeight() < H + 2) {
    YSetError(1400);
    return;
  }
  if (m_eReadingThresholdMode == MXC_MIN_RESIDUE) {
    m_un32ReadingThreshold = static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD);
    YBW8HistogramVector histogram;
    ImgHistogram(&m_WorkImage, &histogram);
    if (YFailure()) return;
    // t carries the method constant in and the computed threshold out.
    unsigned t = m_un32ReadingThreshold;
    float below = 0, above = 0;
    ImgHistogramThreshold(&histogram, t, below, above, 0.5f, 0, 255);
    if (YFailure()) return;
    m_un32ReadingThreshold = t;
  } else if (m_eReadingThresholdMode == MXC_READ_TIME) {
    // In the remaining modes the threshold already set is used unchanged.
    m_un32ReadingThreshold = FinderThreshold(m_WorkImage, W, H, 0, 0);
  }
  Shared& w = Work();
  GridFor(W, H, true);  // every module is written below
  m_un32NumForegroundModules = m_un32NumBackgroundModules = 0;
  for (int i = 0; i < H; ++i) {
    const unsigned char* row = m_WorkImage.GetImagePtr(0, i + 1);
    for (int j = 0; j < W; ++j) {
      const unsigned char v = ModuleValue(row[j + 1], m_un32ReadingThreshold, m_eContrast);
      w.grid[i * W + j] = v;
      if (v == kInk) ++m_un32NumForegroundModules;
      else ++m_un32NumBackgroundModules;
    }
  }
  ReadContent(nullptr);
}

// Samples the source image directly through m_Corners. Threshold and contrast must be set
// beforehand, and the foreground and background counts are not updated.
void YMatrixCode::DigitizeFromCorners(YROIBW8* image) {
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  if (W == 0 || H == 0) return;
  Shared& w = Work();
  GridFor(W, H, false);  // a failed average leaves the modules not yet reached
  const float c[4][2] = {{m_Corners[0].x, m_Corners[0].y},
                         {m_Corners[1].x, m_Corners[1].y},
                         {m_Corners[2].x, m_Corners[2].y},
                         {m_Corners[3].x, m_Corners[3].y}};
  const float diag = std::hypot(c[2][0] - c[0][0], c[2][1] - c[0][1]);
  // The window side is about 0.7 of the module pitch, which keeps the average away from
  // neighbouring modules. For 10 x 10 modules with corners 90 pixels apart, 127.3 * 0.7071 / 14.14
  // + 0.5 = 6.86, so K = 6.
  int K = static_cast<int>(diag * 0.70710677f / std::hypot(static_cast<float>(W), static_cast<float>(H)) + 0.5f);
  if (K < 1) K = 1;
  YROIBW8 window;
  window.Attach(image);
  for (int i = 0; i < H; ++i) {
    for (int j = 0; j < W; ++j) {
      int x, y;
      CentreOf(c, W, H, j, i, x, y);
      window.SetPlacement(x - K / 2, y - K / 2, K, K);
      // Cleared for each module so that the check below sees only this average's error.
      YOk();
      float mean = 0;
      ImgPixelAverage(&window, mean);
      // ReadContent is skipped here, so no codewords are taken from a partly sampled grid.
      if (YFailure()) {
        window.Detach();
        YTraceError("YMatrixCode::DigitizeFromCorners");
        return;
      }
      w.grid[i * W + j] = ModuleValue(static_cast<unsigned>(mean), m_un32ReadingThreshold, m_eContrast);
    }
  }
  window.Detach();
  ReadContent("YMatrixCode::DigitizeFromCorners");
}

// Decodes what ReadContent left in the shared w.codewords, so this symbol must have been digitized
// first.
void YMatrixCode::DecodeSymbol(char* text, unsigned size) {
  if (text != nullptr && size > 0) text[0] = 0;
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || SizeOf(m_eSymbolSize) == nullptr) {
    YSetError(10008);
    return;
  }
  Shared& w = Work();
  const int W = static_cast<int>(m_un32SymbolWidth);
  if (W % 2 == 1) {
    // Only modules inside the one-module border carry the stream: W = 9 gives 49 bits.
    const int N = (W - 2) * (W - 2);
    int family = MXC_ECC_UNKNOWN, steps = 0;
    const int r = DecodeEcc000(w.codewords, w.reencoded, N, text, size, family, steps);
    m_eEccFamily = static_cast<MXC_ECC_FAMILY>(family);
    if (r < 0) {
      m_f32UnusedErrorCorrection = 0;
      m_un32NumErrors = 0;
      // Decoding may have written characters before it failed, for instance on the CRC.
      if (text != nullptr && size > 0) text[0] = 0;
      YSetError(r == -4 ? 10014 : r == -3 ? 10013 : r == -2 ? 10009 : 10011);
      return;
    }
    unsigned errors = 0;
    EnsureGrid();
    // The errors are the modules that differ from the re-encoded stream.
    if (r > 0) errors = static_cast<unsigned>(Ecc000Bits(w.reencoded, (W * W + 7) / 8, w.grid, W, 1));
    m_un32NumErrors = errors;
    // Catching steps == 0 here also keeps the division below from dividing by zero.
    if (family == MXC_ECC_000 || steps == 0) {
      m_f32UnusedErrorCorrection = 1.0f;
    } else {
      const float e = static_cast<float>(errors), S = static_cast<float>(steps);
      // With 3 errors in 60 steps, ECC 140 gives 1 - 6 / 180 = 0.97 and the other coded families 1
      // - 6 / 60 = 0.9.
      m_f32UnusedErrorCorrection = family == MXC_ECC_140 ? 1 - 2 * e / (3 * S) : 1 - 2 * e / S;
    }
    return;
  }
  const int status = DecodeEcc200(w.codewords, w.dataCodewords, text, size);
  // Unlike the odd sizes, the text is kept on an error: a bad pad reports 107 with the message
  // still in place.
  if (status != 0) YSetError(status);
}
