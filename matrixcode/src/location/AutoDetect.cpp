// Size, orientation and contrast of a symbol from four pointed corner
// modules: the border modules are averaged along the four sides and
// correlated with the finder pattern for each candidate.
#include <cmath>

#include "ImgStatistics.h"
#include "YMatrixCode.h"
#include "ecc/Symbols.h"
#include "model/Model.h"

using namespace lumarix::mxc;

// Samples the border modules once per candidate size, then scores each orientation and contrast on
// the same sums. The best candidate sets size, orientation, contrast, pitches and thresholds; with
// a text buffer the symbol is then digitized and decoded too.
struct MatrixCodeDetect {
  static void Run(YMatrixCode& m, YROIBW8* roi, MXC_SYMBOL_SIZE size, MXC_SYMBOL_ORIENTATION orientation,
                  MXC_SYMBOL_CONTRAST contrast, char* text, unsigned length) {
    // Emptied first, so every early return leaves an empty string.
    if (text != nullptr && length > 0) text[0] = 0;
    m.m_n32OrgX = roi != nullptr ? roi->GetTotalOrgX() : 0;
    m.m_n32OrgY = roi != nullptr ? roi->GetTotalOrgY() : 0;
    if (m.m_un32NumCorners < 4) {
      YSetError(10010);
      YTraceError("YMatrixCode::AutoDetect");
      return;
    }
    if (roi == nullptr) {
      YSetError(1400);
      YTraceError("YMatrixCode::AutoDetect");
      return;
    }
    // One child window is moved from sample to sample; each exit from here on detaches it first.
    YROIBW8 window;
    window.Attach(roi);
    const auto& C = m.m_Corners;
    float best = kSmallest, light = 0, dark = 0;
    bool scored = false;
    const int firstSize = size == MXC_SIZE_UNKNOWN ? 0 : size;
    const int lastSize = size == MXC_SIZE_UNKNOWN ? kNumSizes - 1 : size;
    // A given size outside the table ends the run without an error code.
    if (SizeOf(firstSize) == nullptr) {
      window.Detach();
      return;
    }
    for (int sz = firstSize; sz <= lastSize; ++sz) {
      const SizeInfo* info = SizeOf(sz);
      const int W = info->width, H = info->height;
      const float diag = std::hypot(C[2].x - C[0].x, C[2].y - C[0].y);
      // Diagonal over sqrt(W * W + H * H) is the module pitch; 0.707 of it gives a square of about
      // half the module's area, clear of the neighbours. A diagonal of 141.4 on 10 x 10 modules
      // has pitch 10 and t = 7.
      int t = static_cast<int>(std::floor(diag * 0.70710677f / std::sqrt(static_cast<float>(W * W + H * H)) + 0.5f));
      if (t < 1) t = 1;
      // Sums per side of even and odd samples, values and squares.
      double sumE[4] = {}, sumO[4] = {}, sqE[4] = {}, sqO[4] = {};
      const int from[4] = {0, 1, 2, 3}, to[4] = {1, 2, 3, 0};
      for (int side = 0; side < 4; ++side) {
        // A side stops one module short of its end corner, which is the first sample of the next
        // side. So each corner counts once, and the four sides give N samples.
        const int n = side % 2 == 0 ? W - 1 : H - 1;
        const auto& a = C[from[side]];
        const auto& b = C[to[side]];
        for (int u = 0; u < n; ++u) {
          const int x = static_cast<int>(std::floor(
              (static_cast<float>(n - u) * a.x + static_cast<float>(u) * b.x) / static_cast<float>(n) + 0.5f));
          const int y = static_cast<int>(std::floor(
              (static_cast<float>(n - u) * a.y + static_cast<float>(u) * b.y) / static_cast<float>(n) + 0.5f));
          // Centres the square on the module: t = 7 covers x - 3 to x + 3.
          window.SetPlacement(x - t / 2, y - t / 2, t, t);
          YOk();
          float v = 0;
          ImgPixelAverage(&window, v);
          if (YFailure()) {
            window.Detach();
            YTraceError("YMatrixCode::AutoDetect");
            return;
          }
          (u % 2 == 0 ? sumE : sumO)[side] += v;
          (u % 2 == 0 ? sqE : sqO)[side] += static_cast<double>(v) * v;
        }
      }
      // N border modules, of which the finder pattern has Nd in the foreground: two solid sides
      // and every other module of the other two. For 10 x 10 that is 27 of 36.
      const int N = 2 * (W + H) - 4, Nd = 3 * (W + H) / 2 - 3;
      double U = 0, V = 0;
      for (int s = 0; s < 4; ++s) U += sumE[s] + sumO[s], V += sqE[s] + sqO[s];
      // N times the standard deviation of the samples; tau is the same for the pattern taken as
      // ones and zeros. Rounding may push the difference slightly below zero, hence the max.
      const double sigma = std::sqrt(std::max(0.0, N * V - U * U));
      const double tau = std::sqrt(static_cast<double>(N) * Nd - static_cast<double>(Nd) * Nd);
      // Uniform samples have no correlation and would divide by zero.
      if (sigma <= 0 || tau <= 0) continue;
      const int o0 = orientation == MXC_ORIENTATION_UNKNOWN ? 0 : orientation;
      const int o1 = orientation == MXC_ORIENTATION_UNKNOWN ? 3 : orientation;
      for (int o = o0; o <= o1 && o >= 0 && o <= 3; ++o) {
        const int s1 = (o + 1) % 4;
        // The background modules of the two alternating sides. Along side o they are the odd
        // samples. With W even its end corner has an odd index and is background too, so the next
        // side starts with one and its even samples count; with W odd, its odd ones do.
        const double lightSum = sumO[o] + (W % 2 == 0 ? sumE[s1] : sumO[s1]);
        const double D = U - lightSum;
        // Correlation coefficient of brightness and foreground pattern, from -1 to 1. Negative
        // means the foreground is darker, so its sign decides the contrast. A perfect 10 x 10
        // symbol with ink 50 and paper 200 has U = 3150 and D = 1350, which gives -1.
        const float corr = static_cast<float>((N * D - U * Nd) / (sigma * tau));
        // The strict comparison keeps the earlier candidate on a tie. With an unknown contrast
        // both tests run.
        if (contrast != MXC_WHITE_ON_BLACK && -corr > best) {
          best = -corr;
          m.m_eOrientation = static_cast<MXC_SYMBOL_ORIENTATION>(o);
          m.m_eSymbolSize = static_cast<MXC_SYMBOL_SIZE>(sz);
          m.m_eContrast = MXC_BLACK_ON_WHITE;
          // Solves for the two levels that would give the samples' mean and spread. In the example
          // sigma / tau = 150, so light is (27 * 150 + 3150) / 36 = 200 and dark is 50.
          light = static_cast<float>((Nd * sigma / tau + U) / N);
          dark = light - static_cast<float>(sigma / tau);
          scored = true;
        }
        if (contrast != MXC_BLACK_ON_WHITE && corr > best) {
          best = corr;
          m.m_eOrientation = static_cast<MXC_SYMBOL_ORIENTATION>(o);
          m.m_eSymbolSize = static_cast<MXC_SYMBOL_SIZE>(sz);
          m.m_eContrast = MXC_WHITE_ON_BLACK;
          dark = static_cast<float>((U - Nd * sigma / tau) / N);  // low level
          light = dark + static_cast<float>(sigma / tau);         // high level
          scored = true;
        }
      }
    }
    window.Detach();
    // Tests the stored size, not `scored`: if no candidate won but a size was known before, the
    // run goes on with that one.
    if (m.m_eSymbolSize == MXC_SIZE_UNKNOWN) {
      // Nothing in the corners looks like a symbol: a reading asked for
      // has found none.
      if (text != nullptr) {
        YSetError(10012);
        YTraceError("YMatrixCode::AutoDetect");
      }
      return;
    }
    // Comes before the width and height are read, as the pitches depend on them.
    m.SetSymbolSize(m.m_eSymbolSize);
    const float W = static_cast<float>(m.m_un32SymbolWidth), H = static_cast<float>(m.m_un32SymbolHeight);
    const float d01 = std::hypot(C[3].x - C[0].x, C[3].y - C[0].y);
    const float d11 = std::hypot(C[2].x - C[3].x, C[2].y - C[3].y);
    // An odd orientation is a quarter turn, so the symbol's width runs along the side from corner
    // 0 to 3. Corner modules are W - 1 pitches apart: 90 pixels over 10 modules make a pitch of
    // 10.
    if (m.m_eOrientation % 2 == 1) {
      m.m_f32CellPitchX = d01 / (W - 1);
      m.m_f32CellPitchY = d11 / (H - 1);
    } else {
      m.m_f32CellPitchX = d11 / (W - 1);
      m.m_f32CellPitchY = d01 / (H - 1);
    }
    // Without a score on this image there are no measured levels: the
    // thresholds stay as they were.
    if (scored) {
      // Halfway between the levels: 200 and 50 give 125. The max keeps a negative value out of the
      // unsigned conversion.
      const unsigned level = static_cast<unsigned>(std::max(0.0f, (light + dark) / 2));
      m.m_un32LocationThreshold = m.m_un32ReadingThreshold = level;
    }
    // Even module counts belong to ECC 200; the older families have odd ones.
    if (m.m_un32SymbolWidth % 2 == 0) m.m_eEccFamily = MXC_ECC_200;
    if (text != nullptr) {
      YOk();
      // Decoding needs the modules read here, so a failure ends the run before it.
      m.DigitizeFromCorners(roi);
      if (YFailure()) {
        YTraceError("YMatrixCode::AutoDetect");
        return;
      }
      YOk();
      m.DecodeSymbol(text, length);
      if (YFailure()) YTraceError("YMatrixCode::AutoDetect");
    }
  }
};

void YMatrixCode::AutoDetect(YROIBW8* roi, MXC_SYMBOL_SIZE size, MXC_SYMBOL_ORIENTATION orientation,
                             MXC_SYMBOL_CONTRAST contrast, char* text, unsigned length) {
  MatrixCodeDetect::Run(*this, roi, size, orientation, contrast, text, length);
}

void YMatrixCode::AutoDetect(YROIBW8* roi, MXC_SYMBOL_SIZE size, MXC_SYMBOL_ORIENTATION orientation,
                             MXC_SYMBOL_CONTRAST contrast, unsigned short* text, unsigned length) {
  // The narrow overload writes its bytes into the same buffer, where `length` characters take at
  // most half the room; they are widened in place afterwards.
  char* bytes = reinterpret_cast<char*>(text);
  AutoDetect(roi, size, orientation, contrast, bytes, length);
  if (YFailure()) {
    YTraceError("YMatrixCode::AutoDetect (Unicode)");
    return;
  }
  if (text == nullptr || length == 0) return;
  std::size_t n = 0;
  while (n + 1 < length && bytes[n] != 0) ++n;
  // Runs from the end, because text[i] covers bytes 2i and 2i + 1: going forward, text[0] would
  // overwrite the second character before it is read. The unsigned char keeps E9 as 00E9 instead
  // of extending its sign.
  for (std::size_t i = n; i-- > 0;) text[i] = static_cast<unsigned char>(bytes[i]);
  text[n] = 0;
}
