// Overlay drawing of template boxes, located boxes (turned and scaled by the
// transform found, crossed when defective) and search windows, and the
// device position of a point of a located box.
#include "YOCV.h"
#include "core/Numeric.h"
#include "verifier/Selection.h"

using lumarix::ocv::Chosen;

namespace {

// Box corners, located outlines and queried points share this one conversion, so a point asked for
// on a located box's corner gives the same pixel as the outline drawn there.
int Dev(float v) { return lumarix::core::TruncToInt(v); }

// Template box outline: the four corners in drawing order.
void Box(HDC dc, int left, int top, int right, int bottom, float zoomX, float zoomY, float panX, float panY) {
  // A zero zoomY means the same zoom as zoomX. It has to be replaced before the products below, or
  // every y would come out as 0 and the box would collapse into a line.
  if (zoomY == 0.0f) zoomY = zoomX;
  // The pan is added before the zoom, so it counts in image pixels, not device pixels. With left
  // 10, pan 0 and zoom 2, x0 is (10 + 0 + 1) * 2 = 22.
  const int x0 = Dev((left + panX + 1) * zoomX), y0 = Dev((top + panY + 1) * zoomY);
  const int x1 = Dev((right + panX + 1) * zoomX), y1 = Dev((bottom + panY + 1) * zoomY);
  // MoveToEx sets the pen position that the four LineTo calls continue from. GDI leaves out the
  // last pixel of a line, and each next side starts on that pixel, so the corners are still
  // filled. Colour and width come from the pen the caller has selected into dc.
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y0);
  LineTo(dc, x1, y1);
  LineTo(dc, x0, y1);
  LineTo(dc, x0, y0);
}

// The located-box transform in device coordinates.
struct Located {
  // A point (u, v) is an offset from the box centre in unzoomed pixels, with u along the width and
  // v along the height. The first three coefficients give the device x and the last three the
  // device y, and (tx, ty) is where the centre lands.
  float a, b, tx, c, d, ty;
  void Point(float u, float v, int& x, int& y) const {
    x = Dev(a * u + b * v + tx);
    y = Dev(c * u + d * v + ty);
  }
  // Each corner goes through Point on its own, so a turned or sheared box is drawn as a true
  // quadrilateral. hw and hh are half sizes, so the corners are the four sign combinations around
  // the centre.
  void Outline(HDC dc, float hw, float hh, bool defect) const {
    int x, y;
    Point(-hw, -hh, x, y);
    MoveToEx(dc, x, y, nullptr);
    Point(-hw, hh, x, y);
    LineTo(dc, x, y);
    Point(hw, hh, x, y);
    LineTo(dc, x, y);
    Point(hw, -hh, x, y);
    LineTo(dc, x, y);
    Point(-hw, -hh, x, y);
    LineTo(dc, x, y);
    // The outline has just closed at (-hw, -hh), and the pen still stands there, so a single line
    // to (hw, hh) draws the diagonal. Changing the corner order above would move this mark.
    if (defect) {
      Point(hw, hh, x, y);
      LineTo(dc, x, y);
    }
  }
};

// Builds the map from offsets around the text's centre to device pixels. The located scale, shear
// and skew give the coefficients around the model origin plus the text's sample centre. Pan and
// zoom are then folded in, so Point needs no further step.
Located TextTransform(const YOCV& m, const YOCVText& t, float zoomX, float zoomY, float panX, float panY) {
  if (zoomY == 0.0f) zoomY = zoomX;
  Located l;
  YOCV::TransformCoefficients(t.m_f32ScaleX, t.m_f32ScaleY, t.m_f32Shear, t.m_f32Skew,
                              m.m_f32OriginX + t.m_f32SampleCenterX, m.m_f32OriginY + t.m_f32SampleCenterY, l.a, l.b,
                              l.tx, l.c, l.d, l.ty);
  // The pan and one whole pixel are added before the zoom, and the last half after it, so that the
  // later cut to an integer rounds to nearest for positive values. With tx 20, pan 0 and zoom 2
  // this is 21 * 2 + 0.5 = 42.5, drawn at 42.
  l.tx = (l.tx + panX + 0.5f + 0.5f) * zoomX + 0.5f;
  l.ty = (l.ty + panY + 0.5f + 0.5f) * zoomY + 0.5f;
  // a and b feed x and c and d feed y, so each row takes the zoom of the axis it produces. This
  // keeps a turned box right when the two zooms differ.
  l.a *= zoomX;
  l.b *= zoomX;
  l.c *= zoomY;
  l.d *= zoomY;
  return l;
}

// A character takes its turn and scale from its text and only its position from itself. Its sample
// centre is an offset from the text's centre, so the translation is built anew from origin, text
// centre and character centre. With origin 100, text 20, character -5, pan 0 and zoom 1, tx is
// 116.5.
Located CharTransform(const YOCV& m, const YOCVText& t, const YOCVChar& ch, float zoomX, float zoomY, float panX,
                      float panY) {
  // TextTransform replaces a zero zoomY only in its own copy, so the replacement is repeated here
  // for the ty computed below.
  if (zoomY == 0.0f) zoomY = zoomX;
  Located l = TextTransform(m, t, zoomX, zoomY, panX, panY);
  l.tx = (panX + ch.m_f32SampleCenterX + t.m_f32SampleCenterX + m.m_f32OriginX + 0.5f + 0.5f) * zoomX + 0.5f;
  l.ty = (panY + ch.m_f32SampleCenterY + t.m_f32SampleCenterY + m.m_f32OriginY + 0.5f + 0.5f) * zoomY + 0.5f;
  return l;
}

}  // namespace

void YOCVChar::Draw(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  Box(dc, m_n32Left, m_n32Top, m_n32Right, m_n32Bottom, zoomX, zoomY, panX, panY);
}

void YOCVText::Draw(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  Box(dc, m_n32Left, m_n32Top, m_n32Right, m_n32Bottom, zoomX, zoomY, panX, panY);
}

void YOCV::DrawTemplateTexts(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  // The template image may itself be a window in a larger image. Its total origin is added to the
  // pan once, before the loop, so the boxes land at their place in that larger image.
  if (m_pTemplateImage) {
    panX += static_cast<float>(m_pTemplateImage->GetTotalOrgX());
    panY += static_cast<float>(m_pTemplateImage->GetTotalOrgY());
  }
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (Chosen(mode, t.m_bSelected)) t.Draw(dc, zoomX, zoomY, panX, panY);
  }
}

void YOCV::DrawTemplateTextsChars(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX,
                                  float zoomY, float panX, float panY) {
  if (m_pTemplateImage) {
    panX += static_cast<float>(m_pTemplateImage->GetTotalOrgX());
    panY += static_cast<float>(m_pTemplateImage->GetTotalOrgY());
  }
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    // A character is drawn only when both its text and the character itself match their modes, so
    // a text that is passed over hides all its characters.
    if (!Chosen(textMode, t.m_bSelected)) continue;
    for (unsigned j = 0; j < t.m_Chars.GetNumElements(); ++j) {
      YOCVChar& c = t.m_Chars.GetDataPtr()[j];
      if (Chosen(charMode, c.m_bSelected)) c.Draw(dc, zoomX, zoomY, panX, panY);
    }
  }
}

// Any diagnostic bit set on the text adds the diagonal, whichever check raised it.
void YOCV::DrawText(HDC dc, YOCVText& t, float zoomX, float zoomY, float panX, float panY) {
  TextTransform(*this, t, zoomX, zoomY, panX, panY)
      .Outline(dc, t.m_f32HalfWidth, t.m_f32HalfHeight, t.m_un32Diagnostics != 0);
}

void YOCV::DrawTexts(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (Chosen(mode, t.m_bSelected)) DrawText(dc, t, zoomX, zoomY, panX, panY);
  }
}

void YOCV::DrawTextChars(HDC dc, YOCVText& t, Y_SELECTION_MODE charMode, float zoomX, float zoomY, float panX,
                         float panY) {
  for (unsigned j = 0; j < t.m_Chars.GetNumElements(); ++j) {
    YOCVChar& c = t.m_Chars.GetDataPtr()[j];
    if (!Chosen(charMode, c.m_bSelected)) continue;
    CharTransform(*this, t, c, zoomX, zoomY, panX, panY)
        .Outline(dc, c.m_f32HalfWidth, c.m_f32HalfHeight, c.m_un32Diagnostics != 0);
  }
}

void YOCV::DrawTextsChars(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX, float zoomY,
                          float panX, float panY) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (Chosen(textMode, t.m_bSelected)) DrawTextChars(dc, t, charMode, zoomX, zoomY, panX, panY);
  }
}

// The window's own origin goes in with the pan. Unlike the box outlines, a zero zoomY is handed on
// unchanged, so its meaning here is up to DrawFrame.
void YOCV::DrawTextRoi(HDC dc, YOCVText& t, float zoomX, float zoomY, float panX, float panY) {
  t.m_Roi.DrawFrame(dc, Y_FRAME_OUTSIDE, 0, zoomX, zoomY, panX + static_cast<float>(t.m_Roi.GetOrgX()),
                    panY + static_cast<float>(t.m_Roi.GetOrgY()));
}

void YOCV::DrawTextCharRoi(HDC dc, YOCVText&, YOCVChar& ch, float zoomX, float zoomY, float panX, float panY) {
  ch.m_Roi.DrawFrame(dc, Y_FRAME_OUTSIDE, 0, zoomX, zoomY, panX + static_cast<float>(ch.m_Roi.GetOrgX()),
                     panY + static_cast<float>(ch.m_Roi.GetOrgY()));
}

void YOCV::DrawTextsRois(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (Chosen(mode, t.m_bSelected)) DrawTextRoi(dc, t, zoomX, zoomY, panX, panY);
  }
}

void YOCV::DrawTextsCharsRois(HDC dc, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode, float zoomX, float zoomY,
                              float panX, float panY) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (!Chosen(textMode, t.m_bSelected)) continue;
    for (unsigned j = 0; j < t.m_Chars.GetNumElements(); ++j) {
      YOCVChar& c = t.m_Chars.GetDataPtr()[j];
      if (Chosen(charMode, c.m_bSelected)) DrawTextCharRoi(dc, t, c, zoomX, zoomY, panX, panY);
    }
  }
}

void YOCV::GetTextPoint(unsigned int textIndex, int& x, int& y, float reducedX, float reducedY, float zoomX,
                        float zoomY, float panX, float panY) {
  // An error left pending by an earlier call also ends the query.
  if (textIndex >= m_Texts.GetNumElements()) {
    // A bad index only raises the error here, and the check below then does the return. On that
    // path x and y are not written, so a caller must look at the error code before using them.
    YSetError(1011);
    YTraceError("YVector::operator[]");
  }
  if (YGetError() != 0) {
    YTraceError("YOCV::GetTextPoint");
    return;
  }
  // reducedX and reducedY are fractions of the half sizes: 0 is the centre, -1 and 1 are opposite
  // edges. With half width 8, a reducedX of 0.5 means 4 pixels from the centre along the box's own
  // axis, before the transform.
  const YOCVText& t = m_Texts.GetDataPtr()[textIndex];
  TextTransform(*this, t, zoomX, zoomY, panX, panY)
      .Point(reducedX * t.m_f32HalfWidth, reducedY * t.m_f32HalfHeight, x, y);
}

void YOCV::GetTextCharPoint(unsigned int textIndex, unsigned int charIndex, int& x, int& y, float reducedX,
                            float reducedY, float zoomX, float zoomY, float panX, float panY) {
  // The text index is tested first, and the short circuit keeps the character count from being
  // read through an index that is out of range.
  if (textIndex >= m_Texts.GetNumElements() || charIndex >= m_Texts.GetDataPtr()[textIndex].m_Chars.GetNumElements()) {
    YSetError(1011);
    YTraceError("YVector::operator[]");
  }
  if (YGetError() != 0) {
    YTraceError("YOCV::GetTextCharPoint");
    return;
  }
  const YOCVText& t = m_Texts.GetDataPtr()[textIndex];
  const YOCVChar& c = t.m_Chars.GetDataPtr()[charIndex];
  CharTransform(*this, t, c, zoomX, zoomY, panX, panY)
      .Point(reducedX * c.m_f32HalfWidth, reducedY * c.m_f32HalfHeight, x, y);
}
