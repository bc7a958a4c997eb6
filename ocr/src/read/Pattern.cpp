// Resampling a character rectangle into a pattern grid and the distances
// between grids.
#include <cmath>
#include <cstdint>
#include <vector>

#include "YOCR.h"
#include "core/Frame.h"

// Shrinks a character rectangle to the pattern grid by averaging, and measures how far apart two
// grids are. Resampling first turns grey levels into cell values according to the text colour,
// then gives every source pixel to exactly one cell. The distance works on the resulting cells,
// and can also penalise a difference in the original proportions, which resampling records as the
// actual size. Learning and matching both use this path, so their grids are comparable when
// colour, threshold and size agree.
short YOCRPattern::Resample(YROI<unsigned char>* roi, int x, int y, int w, int h, OCRColor color, unsigned threshold) {
  const unsigned PW = m_un32Width, PH = m_un32Height;
  Y_ERRORS code = 0;
  // The order matters: the last test calls the region, so a null one has to be caught first. The
  // sums are 64-bit because x + w could overflow an int.
  if (!roi || !roi->GetImagePtr(0, 0)) code = 1400;
  else if (w < static_cast<int>(PW) || h < static_cast<int>(PH) || !m_pBitmap || PW == 0 || PH == 0) code = 7004;
  else if (x < 0 || y < 0 || static_cast<long long>(x) + w > roi->GetWidth() ||
           static_cast<long long>(y) + h > roi->GetHeight())
    code = 1007;
  if (code) {
    YSetError(code);
    return YShortCode(code);
  }
  m_n32ActualWidth = w;
  m_n32ActualHeight = h;

  // The value each grey level adds to its cell.
  std::uint32_t value[256];
  // For the two binary colours the threshold level itself counts as text, and the text becomes 255
  // whichever side is dark.
  for (unsigned g = 0; g < 256; ++g) {
    switch (color) {
      case OCR_BLACK_ON_WHITE: value[g] = g <= threshold ? 255 : 0; break;
      case OCR_WHITE_ON_BLACK: value[g] = g >= threshold ? 255 : 0; break;
      default: value[g] = g; break;  // grey colours, and any unknown colour
    }
  }
  std::vector<std::uint32_t> column(static_cast<std::size_t>(w));
  // Computes k * PW / w, rounded down, without multiplying. For 12 pixels on 5 cells the columns
  // are 0 0 0 1 1 2 2 2 3 3 4 4. As w is at least PW, no cell is skipped.
  for (unsigned k = 0, cell = 0, acc = 0; k < static_cast<unsigned>(w); ++k) {
    column[k] = cell;
    acc += PW;
    while (acc >= static_cast<unsigned>(w)) {
      acc -= static_cast<unsigned>(w);
      ++cell;
    }
  }
  std::vector<std::uint32_t> sum(m_un32Size, 0), count(m_un32Size, 0);
  unsigned row = 0, rowAcc = 0;
  for (int j = 0; j < h; ++j) {
    const unsigned char* p = roi->GetImagePtr(x, y + j);
    std::uint32_t* s = sum.data() + static_cast<std::size_t>(row) * PW;
    std::uint32_t* n = count.data() + static_cast<std::size_t>(row) * PW;
    for (int k = 0; k < w; ++k) {
      s[column[k]] += value[p[k]];
      ++n[column[k]];
    }
    // Rows advance by the same scheme as columns.
    rowAcc += PH;
    while (rowAcc >= static_cast<unsigned>(h)) {
      rowAcc -= static_cast<unsigned>(h);
      ++row;
    }
  }
  // Each cell is the mean of its pixels: 4 text pixels out of 6 give 1020 / 6 = 170.
  for (unsigned i = 0; i < m_un32Size; ++i) m_pBitmap[i] = static_cast<unsigned char>(count[i] ? sum[i] / count[i] : 0);
  YSetError(0);
  return 0;
}

// Both grids must have the same size, since the cell count is taken from this pattern alone.
// Smaller is closer.
float YOCRPattern::Distance(YOCRPattern* sample, int compareAspectRatio, OCR_MATCHING_MODES mode) {
  const unsigned N = m_un32Size;
  const unsigned char* p = m_pBitmap;
  const unsigned char* s = sample->m_pBitmap;
  float d = 0.0f;
  // 64-bit sums: large grids cannot overflow them.
  switch (mode) {
    case OCR_MATCH_STANDARD: {
      std::uint64_t sq = 0;
      for (unsigned i = 0; i < N; ++i) {
        const int diff = int{p[i]} - int{s[i]};
        sq += static_cast<std::uint64_t>(diff * diff);
      }
      // The root is divided by N, not by its root, so the largest value depends on the grid: 45
      // cells that all differ by 255 give about 0.149.
      d = static_cast<float>(std::sqrt(static_cast<double>(sq)) / (255.0 * N));
      break;
    }
    case OCR_MATCH_NORMALIZED: {
      std::uint64_t a = 0, b = 0, c = 0;
      for (unsigned i = 0; i < N; ++i) {
        a += unsigned{p[i]} * p[i];
        b += unsigned{s[i]} * s[i];
        c += unsigned{p[i]} * s[i];
      }
      // Identical grids give 0 and grids with no common text give 1. Two blank grids would divide
      // by zero and count as 1.
      d = a + b == 0 ? 1.0f : static_cast<float>(1.0 - 2.0 * static_cast<double>(c) / static_cast<double>(a + b));
      break;
    }
    case OCR_MATCH_RMS: {
      std::int64_t sp = 0, ss = 0, spp = 0, sss = 0, sps = 0;
      for (unsigned i = 0; i < N; ++i) {
        sp += p[i];
        ss += s[i];
        spp += int{p[i]} * p[i];
        sss += int{s[i]} * s[i];
        sps += int{p[i]} * s[i];
      }
      const double n = N;
      const double vp = n * static_cast<double>(spp) - static_cast<double>(sp) * static_cast<double>(sp);
      const double vs = n * static_cast<double>(sss) - static_cast<double>(ss) * static_cast<double>(ss);
      const double cps = n * static_cast<double>(sps) - static_cast<double>(sp) * static_cast<double>(ss);
      // One minus the correlation: 0 for a match, up to 2 for an inverted grid. A uniform grid has
      // no variance, so the result is set to 1.
      d = vp * vs > 0 ? static_cast<float>(1.0 - cps / std::sqrt(vp * vs)) : 1.0f;
      break;
    }
    default: d = 0.0f; break;
  }
  // Patterns without an actual size skip the correction. The ratio works the same in both
  // directions: a 10 x 20 pattern against a 20 x 20 sample gives 2, the reverse gives 0.5, and
  // both double the distance. A distance of 0 stays 0.
  if (compareAspectRatio && m_n32ActualWidth != 0 && sample->m_n32ActualHeight != 0) {
    const float r = static_cast<float>(m_n32ActualHeight) * static_cast<float>(sample->m_n32ActualWidth) /
                    (static_cast<float>(sample->m_n32ActualHeight) * static_cast<float>(m_n32ActualWidth));
    if (r > 1.0f) d *= r;
    else if (r != 0.0f) d /= r;
  }
  return d;
}
