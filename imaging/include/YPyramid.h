// A stack of images, each level its predecessor halved in both directions
// by 2 x 2 averages: grey (BW8) or gradient (GRADIENT32, levels held as
// BW32 words of two signed 16-bit halves, horizontal low, vertical high).
// Levels of BW16, BW32 and C24 can be allocated and filled by the caller but
// are not built. The pyramid owns its levels; GetImage lends one until the
// next SetNumLevels or the pyramid's end.
#pragma once
#include <cstdint>

#include "YBaseImage.h"
#include "YROI.h"
#include "YTypes.h"

class YPyramid {
 public:
  YPyramid();
  ~YPyramid();
  YPyramid(const YPyramid&) = delete;
  YPyramid& operator=(const YPyramid&) = delete;

  // Replaces the levels by `un32NumLevels` empty images of the type's class
  // (BW8, BW16, BW32, C24, GRADIENT32; else 1419, trace
  // "YPyramid::SetNumLevels", pyramid unchanged). The same count and type
  // keep the levels as they are. Does not clear the code on success.
  void SetNumLevels(unsigned int un32NumLevels, Y_IMAGE_TYPES eLevelType);
  unsigned int GetNumLevels() const { return m_un32NumLevels; }
  Y_IMAGE_TYPES GetImageType() const { return m_eLevelType; }
  // The level, or null with 1011 (trace "YPyramid::GetImage").
  YGenericROI* GetImage(unsigned int un32Level);
  // Levels 1.. from level 0; every level is visited, the code left is the
  // last step's. Types other than grey and gradient: 1419.
  void Build();
  // Level 0 := a copy of pSrc, then Build(). Grey pyramids only (1024).
  void Build(YROIBW8* pSrc);

 protected:
  // One halving step: W x H = floor (bTruncate != 0) or ceil of half the
  // source; the destination is resized (1414 when it cannot take the size).
  static void Halve(YROIBW8* pSrc, YROIBW8* pDst, int bTruncate);
  static void Halve(YROIBW32* pSrc, YROIBW32* pDst, int bTruncate);

 private:
  Y_IMAGE_TYPES m_eLevelType;
  std::uint32_t m_un32NumLevels;
  YGenericROI** m_ppLevels;
  std::int32_t m_bTruncate;
};
