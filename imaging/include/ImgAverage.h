// Temporal noise filters over sequences of grey frames of one size: the
// moving average over a fixed period (a 16-bit running sum, one add and one
// subtract per pixel whatever the period) and the first-order recursive
// average driven by a difference table.
#pragma once
#include <cstdint>

#include "YBaseImage.h"
#include "YPlotVectors.h"
#include "YROI.h"

// Mean of each new frame and the frames before it, over `period` frames.
// Without internal storage the caller passes each frame to Average(src,
// dst); with it, the caller fills the frame GetSrcImage lends and calls
// Average(dst). The first frame after SetSize or Reset stands for the
// missing history. Periods from 1 to 257 (at least 2 without internal
// storage) are accepted; others are refused with 1011 and leave the object
// unconfigured. Traces "YMovingAverage::SetSize", "YMovingAverage::Average",
// "YMovingAverage::GetSrcImage".
class YMovingAverage {
 public:
  YMovingAverage();
  YMovingAverage(unsigned int un32Period, int n32Width, int n32Height, int bInternal);
  virtual ~YMovingAverage();
  YMovingAverage(const YMovingAverage&) = delete;
  YMovingAverage& operator=(const YMovingAverage&) = delete;

  void SetSize(unsigned int un32Period, int n32Width, int n32Height, int bInternal);
  void GetSize(unsigned int& un32Period, int& n32Width, int& n32Height, int& bInternal);
  // Restarts the averaging as if no frame had been given.
  void Reset();
  // The stored frame the next Average(pDst) takes as the current frame; null
  // when unconfigured (no error) or without internal storage (1003).
  YImageBW8* GetSrcImage();
  // Without internal storage: pSrc averaged with the preceding frames.
  // 1003 with internal storage or unconfigured, 1400, 1403. A failure
  // changes nothing.
  void Average(YROIBW8* pSrc, YROIBW8* pDst);
  // With internal storage: the lent frame averaged with the preceding ones.
  void Average(YROIBW8* pDst);

 protected:
  std::uint32_t m_un32Period = 0;
  std::uint32_t m_un32Shift = 0;
  std::int32_t m_n32Index = 0;
  std::int32_t m_n32NumFrames = 0;
  std::int32_t m_bInternal = 0;
  YImageBW8** m_ppFrames = nullptr;
  YImageBW16 m_SumImage;

 private:
  void FreeFrames();
  int Slot(std::int32_t index) const { return index < 0 ? index + m_n32NumFrames : index; }
  void Step(YROIBW8* current, YImageBW8* leaving, YImageBW8* keep, YROIBW8* dst);
};

// Fills the 8191-entry difference table of ImgRecursiveAverage: with
// f32Width 0 every difference is scaled by 2 / (R^2 + 1) (R = f32Reduction);
// otherwise differences within about f32Width grey levels are scaled so and
// larger ones followed. Trace "ImgSetRecursiveAverageLUT".
void ImgSetRecursiveAverageLUT(YBW16Vector* pLut, float f32Reduction, float f32Width);
// One step of the recursive average: the store (16 times the running
// average) moves towards 16 x source by the table's entry for the difference;
// the destination receives the store / 16. The code is not cleared on
// entry. 1400, 1403, 1613 (table not of 8191 entries); trace
// "ImgRecursiveAverage".
void ImgRecursiveAverage(YROIBW8* pSrc, YROIBW16* pStore, YROIBW8* pDst, YBW16Vector* pLut);
