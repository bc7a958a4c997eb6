// Segmentation: blobs of the thresholded region become character boxes in
// reading order; the skew of the text lines and the upright image.
#include <cmath>
#include <cstring>

#include "ImgGeometry.h"
#include "YOCR.h"
#include "core/Frame.h"

using lumarix::core::Fail;
using lumarix::core::OpFrame;

namespace {

// Adding a half before the truncating cast rounds non-negative values to the nearest integer,
// halves upwards: 9.5 gives 10.
int Nearest(float v) { return static_cast<int>(v + 0.5f); }

}  // namespace

// Codes the region into blobs and measures them. FindAllChars and Deskew work on the m_CodedImage
// filled here, so this has to run before them.
short YOCR::BuildObjects(YROI<unsigned char>* roi) {
  OpFrame op("YOCR::BuildObjects");
  if (!op.HasMemory(roi)) return YShortCode(YGetError());
  m_n32RoiTotalOrgX = roi->GetTotalOrgX();
  m_n32RoiTotalOrgY = roi->GetTotalOrgY();
  m_CodedImage.SetThreshold(m_un32Threshold);
  if (!op.Passed()) return YShortCode(YGetError());
  // The ink side of the threshold gets class 1 and the background class 0, so light text on dark
  // and dark text on light are coded alike.
  const bool lightInk = m_eTextColor == OCR_WHITE_ON_BLACK || m_eTextColor == OCR_LIGHT_ON_DARK;
  m_CodedImage.SetWhiteClass(lightInk ? 1 : 0);
  m_CodedImage.SetBlackClass(lightInk ? 0 : 1);
  if (short e = ObjBuildObjects(roi, &m_CodedImage)) return YShortCode(op.Return(e));
  // An image without blobs has nothing to measure: no characters, no error.
  if (m_CodedImage.GetNumObjects() == 0) return 0;
  // FindAllChars reads back these five features, so the two lists have to stay in step.
  if (short e = ObjAnalyseObjects(&m_CodedImage, OBJ_LIMIT_CENTER_X, OBJ_LIMIT_CENTER_Y, OBJ_LIMIT_WIDTH,
                                  OBJ_LIMIT_HEIGHT, OBJ_AREA))
    return YShortCode(op.Return(e));
  return 0;
}

// Turns the measured blobs into boxes, then reworks the box array in place: sort by left edge,
// merge fragments, drop small boxes, order by lines. The region argument is not used; the
// coordinates come from the blobs of the coded image.
short YOCR::FindAllChars(YROI<unsigned char>*) {
  OpFrame op("YOCR::FindAllChars");
  m_n32NumChars = 0;
  YGenericROI* src = m_CodedImage.GetSourceImage();
  // Nothing was segmented yet: no boxes.
  if (!src) return 0;
  // Cutting needs a positive width and pieces that do not overlap backwards.
  if (m_n32MaxCharWidth <= 0 || m_f32RelativeSpacing <= -1.0f) return YShortCode(op.Return(1007));

  if (m_bRemoveBorder && m_CodedImage.GetNumObjects() > 0) {
    if (short e = ObjSelectObjectsUsingPosition(&m_CodedImage, src->GetOrgX(), src->GetOrgY(), src->GetWidth(),
                                                src->GetHeight(), OBJ_REMOVE_BORDER))
      return YShortCode(op.Return(e));
  }

  const int selected = m_CodedImage.GetNumSelectedObjects();
  const float s = m_f32RelativeSpacing;
  YListItem* item = m_CodedImage.GetFirstObjPtr();
  for (int k = 0; k < selected && item; ++k, item = m_CodedImage.GetNextObjPtr(item)) {
    float cx = 0, cy = 0, w = 0, h = 0;
    int area = 0;
    m_CodedImage.GetObjectFeature(OBJ_LIMIT_CENTER_X, item, cx);
    m_CodedImage.GetObjectFeature(OBJ_LIMIT_CENTER_Y, item, cy);
    m_CodedImage.GetObjectFeature(OBJ_LIMIT_WIDTH, item, w);
    m_CodedImage.GetObjectFeature(OBJ_LIMIT_HEIGHT, item, h);
    m_CodedImage.GetObjectFeature(OBJ_AREA, item, area);
    // Clears any error status left by the feature reads, so that it does not surface as an error
    // of this call.
    YOk();
    // The area has to exceed the limit: with a noise area of 20, a blob of 20 pixels is dropped.
    if (!(area > m_n32NoiseArea)) continue;
    // A blob that is too wide survives only if it may be cut; one that is too tall is dropped
    // whatever that flag says.
    if (!(w <= static_cast<float>(m_n32MaxCharWidth) || m_bCutLargeChars)) continue;
    if (!(h <= static_cast<float>(m_n32MaxCharHeight))) continue;
    const int left = Nearest(cx - 0.5f * w);
    const int top = Nearest(cy - 0.5f * h);
    const int bottom = Nearest(cy + 0.5f * h);
    // n pieces of width c with gaps of s * c fill w = c * (n * (1 + s) - s), and n is the smallest
    // count that keeps c within the maximum. For w = 100, a maximum of 48 and s = 0.5, n is
    // ceil(1.72) = 2, c is 40 and step 60: pieces 0-40 and 60-100.
    const int n = static_cast<int>(std::ceil((w / static_cast<float>(m_n32MaxCharWidth) + s) / (1.0f + s)));
    const float c = w / (static_cast<float>(n) * (1.0f + s) - s);
    const float step = (1.0f + s) * c;
    // The piece width and step are single precision; the edges are summed
    // in double, so that 55.555553 + 44.444443 stays below 100.
    for (int j = 0; j < n; ++j) {
      const double at = static_cast<double>(j) * static_cast<double>(step);
      if (AddChar(left + static_cast<int>(at), top, left + static_cast<int>(at + static_cast<double>(c)), bottom))
        return YShortCode(op.Return(1303));
    }
  }

  YOCRChar* b = m_pChars;
  int n = m_n32NumChars;
  // Stable insertion sort on the left edge.
  for (int i = 1; i < n; ++i) {
    const YOCRChar key = b[i];
    int j = i - 1;
    while (j >= 0 && b[j].m_n32OrgX > key.m_n32OrgX) {
      b[j + 1] = b[j];
      --j;
    }
    b[j + 1] = key;
  }

  // Each box absorbs later boxes as long as the union stays below the maximum size and the
  // horizontal gap below the character spacing. With a spacing of 8, boxes 10-18 and 30-38 stay
  // apart, their gap being 12.
  if (m_eSegmentationMode == OCR_REPASTE_OBJECTS) {
    for (int i = 0; i < n; ++i) {
      YOCRChar B = b[i];
      for (int j = i + 1; j < n;) {
        const YOCRChar& C = b[j];
        // The boxes are sorted by left edge, so once one starts too far to the right, the rest do
        // too.
        if (C.m_n32OrgX - B.m_n32OrgX >= m_n32MaxCharWidth) break;
        YOCRChar U = B;
        U.m_n32OrgX = std::min(B.m_n32OrgX, C.m_n32OrgX);
        U.m_n32OrgY = std::min(B.m_n32OrgY, C.m_n32OrgY);
        U.m_n32DstX = std::max(B.m_n32DstX, C.m_n32DstX);
        U.m_n32DstY = std::max(B.m_n32DstY, C.m_n32DstY);
        if (U.m_n32DstX - U.m_n32OrgX >= m_n32MaxCharWidth || U.m_n32DstY - U.m_n32OrgY >= m_n32MaxCharHeight ||
            C.m_n32OrgX - B.m_n32DstX >= m_n32CharSpacing) {
          ++j;
          continue;
        }
        B = U;
        // Closes the hole and leaves j in place, since the next box has moved into it. C refers
        // into this array, so its edges must be used before the move.
        std::memmove(b + j, b + j + 1, sizeof(YOCRChar) * (n - j - 1));
        --n;
      }
      b[i] = B;
    }
  }

  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const bool narrow = b[i].m_n32DstX - b[i].m_n32OrgX < m_n32MinCharWidth;
    const bool flat = b[i].m_n32DstY - b[i].m_n32OrgY < m_n32MinCharHeight;
    // With the flag set one small dimension is enough to drop a box, otherwise both must be small:
    // at minimums of 16 x 16, an 8 x 20 box goes only with the flag. Running after the merge gives
    // fragments the chance to join first.
    if (m_bRemoveNarrowOrFlat ? (narrow || flat) : (narrow && flat)) continue;
    b[kept++] = b[i];
  }
  n = kept;

  // Moves a box ahead of those that start below its bottom edge, which puts upper lines first.
  // Within a line the left-to-right order of the first sort remains, so that sort has to come
  // before this one.
  for (int i = 1; i < n; ++i) {
    const YOCRChar key = b[i];
    int j = i - 1;
    while (j >= 0 && key.m_n32DstY < b[j].m_n32OrgY) {
      b[j + 1] = b[j];
      --j;
    }
    b[j + 1] = key;
  }
  m_n32NumChars = n;
  return 0;
}

// Fits one common direction to the box centres of all lines. A left edge smaller than the one
// before starts a new line, and centring each line on its own mean keeps the distance between
// lines out of the angle.
void YOCR::MeasureSkew() {
  if (m_n32NumChars < 2) {
    m_f32SkewAngle = 0.0f;
    return;
  }
  double sxx = 0, sxy = 0, syy = 0;
  int start = 0;
  while (start < m_n32NumChars) {
    int end = start + 1;
    while (end < m_n32NumChars && m_pChars[end].m_n32OrgX >= m_pChars[end - 1].m_n32OrgX) ++end;
    double mx = 0, my = 0;
    for (int i = start; i < end; ++i) {
      mx += (m_pChars[i].m_n32OrgX + m_pChars[i].m_n32DstX) / 2.0;
      my += (m_pChars[i].m_n32OrgY + m_pChars[i].m_n32DstY) / 2.0;
    }
    mx /= end - start;
    my /= end - start;
    for (int i = start; i < end; ++i) {
      const double x = (m_pChars[i].m_n32OrgX + m_pChars[i].m_n32DstX) / 2.0 - mx;
      const double y = (m_pChars[i].m_n32OrgY + m_pChars[i].m_n32DstY) / 2.0 - my;
      sxx += x * x;
      sxy += x * y;
      syy += y * y;
    }
    start = end;
  }
  // Angle of the main axis of the summed scatter, in radians. Centres (0,0) and (10,1) give sxx =
  // 50, sxy = 5, syy = 0.5 and an angle of 0.0997, the slope of 1 in 10.
  m_f32SkewAngle = static_cast<float>(0.5 * std::atan2(2.0 * sxy, sxx - syy));
}

// Needs the source image set by BuildObjects and the boxes of FindAllChars; with fewer than two
// boxes the angle is 0.
void YOCR::Deskew() {
  OpFrame op("YOCR::Deskew");
  auto* src = static_cast<YROI<unsigned char>*>(m_CodedImage.GetSourceImage());
  if (!src || src->GetType() != m_DeskewedImage.GetType()) {
    op.Fail(1400);
    return;
  }
  MeasureSkew();
  m_DeskewedImage.SetSize(src->GetWidth(), src->GetHeight());
  // The image operation turns anticlockwise as displayed (y down), so a
  // text descending to the right by a comes upright when turned by +a.
  const float a = GetSkewAngle();
  // Rotating out of the topmost image lets the corners fill with pixels from around the region, so
  // the centre is given in that image's coordinates.
  auto* top = static_cast<YROI<unsigned char>*>(src->GetTopParent());
  const float cx = static_cast<float>(src->GetTotalOrgX()) + 0.5f * static_cast<float>(src->GetWidth());
  const float cy = static_cast<float>(src->GetTotalOrgY()) + 0.5f * static_cast<float>(src->GetHeight());
  if (short e =
          ImgScaleRotate(top, cx, cy, 0.5f * static_cast<float>(m_DeskewedImage.GetWidth()),
                         0.5f * static_cast<float>(m_DeskewedImage.GetHeight()), 1.0f, 1.0f, a, &m_DeskewedImage, 4))
    op.Return(e);
}
