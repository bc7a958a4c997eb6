// Template editing: blobs taken as template objects, grouped into free
// characters, characters grouped into texts; selection by rectangles and
// deletion that gives the parts back.
#include <algorithm>
#include <climits>
#include <cmath>

#include "YOCV.h"
#include "core/Numeric.h"
#include "verifier/Selection.h"

using lumarix::ocv::Chosen;
using lumarix::ocv::Toggled;

namespace {

// Character boxes are kept relative to the template image: a rectangle in
// whole-image coordinates is moved by the template's origin first.
void ToTemplate(YROI<unsigned char>* templateImage, int& x, int& y) {
  if (!templateImage) return;
  x -= templateImage->GetTotalOrgX();
  y -= templateImage->GetTotalOrgY();
}

}  // namespace

// The pointer is remembered even when null, and the methods below that read blobs test it before
// use. Entries are appended, so a second call on the same image lists its blobs again. Each entry
// points at a list item inside the coded image, so that list must stay alive while the entries are
// used.
void YOCV::CreateTemplateObjects(YCodedImage* codedImage, Y_SELECTION_MODE mode) {
  m_pCodedImage = codedImage;
  if (!codedImage) return;
  for (YListItem* item = codedImage->GetFirstObjPtr(); item; item = codedImage->GetNextObjPtr(item)) {
    int selected = 0;
    codedImage->IsObjectSelected(item, selected);
    // The blob's own selection in the coded image decides here; the new entry starts selected
    // whatever that was.
    if (!Chosen(mode, selected ? 1 : 0)) continue;
    YOCVObject entry;
    entry.m_pObject = item;
    entry.m_bSelected = 1;
    const auto* data = static_cast<const YObjectData*>(item->data);
    // An item without data still becomes an entry, numbered -1.
    entry.m_n32ObjectNumber = data ? data->m_n32ObjNum : -1;
    m_Objects.AddElement(entry);
  }
}

// Toggles each chosen object with at least one run inside the rectangle. The runs are tested, not
// the bounding box, so a rectangle inside the hole of a ring-shaped blob leaves it alone.
void YOCV::SelectTemplateObjects(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode) {
  if (!m_pCodedImage) return;
  ToTemplate(m_pTemplateImage, orgX, orgY);
  for (unsigned i = 0; i < m_Objects.GetNumElements(); ++i) {
    YOCVObject& e = m_Objects.GetDataPtr()[i];
    if (!e.m_pObject || !Chosen(mode, e.m_bSelected)) continue;
    const int runs = m_pCodedImage->GetNumObjectRuns(e.m_pObject);
    YListItem* runItem = m_pCodedImage->GetObjFirstRunPtr(e.m_pObject);
    for (int r = 0; r < runs && runItem; ++r) {
      const YRunData* run = m_pCodedImage->GetRunDataPtr(runItem);
      if (!run) break;
      const int x = run->m_n32Start, y = run->m_n32Row, n = run->m_n32Length;
      // Both spans are half-open: a run at 14 of length 3 covers 14 to 16 and a rectangle at 10 of
      // width 5 covers 10 to 14, so they meet, while a run at 15 would not. The sums are 64-bit so
      // that coordinates near the int limits do not overflow.
      if (std::int64_t{orgX} < std::int64_t{x} + n && x < std::int64_t{orgX} + width && orgY < std::int64_t{y} + 1 &&
          y < std::int64_t{orgY} + height) {
        // One hit settles the object. Going on would toggle it again at the next run inside, and
        // two hits would cancel out.
        e.m_bSelected = Toggled(e.m_bSelected);
        break;
      }
      runItem = run->m_pNextRun;
    }
  }
}

// Closes the gaps in place and keeps the order: k never passes i, so no entry is overwritten
// before it is read. The blobs themselves stay in the coded image.
void YOCV::DeleteTemplateObjects(Y_SELECTION_MODE mode) {
  unsigned k = 0;
  for (unsigned i = 0; i < m_Objects.GetNumElements(); ++i) {
    const YOCVObject e = m_Objects.GetDataPtr()[i];
    if (!Chosen(mode, e.m_bSelected)) m_Objects.GetDataPtr()[k++] = e;
  }
  m_Objects.SetNumElements(k);
}

void YOCV::DrawTemplateObjects(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  if (!m_pCodedImage) return;
  for (unsigned i = 0; i < m_Objects.GetNumElements(); ++i) {
    const YOCVObject& e = m_Objects.GetDataPtr()[i];
    if (e.m_pObject && Chosen(mode, e.m_bSelected))
      m_pCodedImage->DrawObject(dc, e.m_pObject, zoomX, zoomY, panX, panY);
  }
}

// Turns the chosen objects into characters one at a time. The group mode ends with one character
// for the whole call, the overlap mode joins boxes that meet, and other modes give one character
// per object.
void YOCV::CreateTemplateChars(Y_SELECTION_MODE mode, OCV_CHAR_CREATION_MODES creationMode) {
  if (!m_pCodedImage) {
    // Without the blob container there is nothing to read the objects from.
    YSetError(1003);
    YTraceError("YOCV::CreateTemplateChars");
    return;
  }
  // The four limit features read in the loop are worked out here, so this has to come first.
  m_pCodedImage->AnalyseObjects(OBJ_LIMIT_CENTER_X, OBJ_LIMIT_CENTER_Y, OBJ_LIMIT_WIDTH, OBJ_LIMIT_HEIGHT,
                                OBJ_CONTOUR_X, OBJ_CONTOUR_Y);
  // Characters from earlier calls lie below this index; they are neither merged nor moved.
  const unsigned first = m_Chars.GetNumElements();
  unsigned k = 0;
  const unsigned count = m_Objects.GetNumElements();
  for (unsigned i = 0; i < count; ++i) {
    const YOCVObject e = m_Objects.GetDataPtr()[i];
    float cx = 0, cy = 0, w = 0, h = 0;
    // An object without features (or read from a file) stays a template object.
    const bool readable = e.m_pObject && Chosen(mode, e.m_bSelected) &&
                          m_pCodedImage->GetObjectFeature(OBJ_LIMIT_CENTER_X, e.m_pObject, cx) == 0 &&
                          m_pCodedImage->GetObjectFeature(OBJ_LIMIT_CENTER_Y, e.m_pObject, cy) == 0 &&
                          m_pCodedImage->GetObjectFeature(OBJ_LIMIT_WIDTH, e.m_pObject, w) == 0 &&
                          m_pCodedImage->GetObjectFeature(OBJ_LIMIT_HEIGHT, e.m_pObject, h) == 0;
    if (!readable) {
      m_Objects.GetDataPtr()[k++] = e;
      continue;
    }
    YOCVChar c;
    // Centre and size become edges: a centre of 10 and a width of 4 give 8 and 12.
    c.m_n32Left = lumarix::core::TruncToInt(cx - w / 2);
    c.m_n32Top = lumarix::core::TruncToInt(cy - h / 2);
    c.m_n32Right = lumarix::core::TruncToInt(cx + w / 2);
    c.m_n32Bottom = lumarix::core::TruncToInt(cy + h / 2);
    c.m_bSelected = 1;
    c.m_Objects.AddElement(e);
    const bool merging = creationMode == OCV_CREATE_CHAR_GROUP || creationMode == OCV_CREATE_CHAR_OVERLAP;
    for (unsigned j = first; merging && j < m_Chars.GetNumElements(); ++j) {
      YOCVChar& o = m_Chars.GetDataPtr()[j];
      if (o.m_Objects.GetNumElements() == 0) continue;
      // Touching edges count as meeting: 8 to 12 meets 12 to 15 but not 13 to 15. The box of c
      // grows with each merge, so later characters are compared with the union so far.
      const bool meet = o.m_n32Left <= c.m_n32Right && o.m_n32Right >= c.m_n32Left && o.m_n32Top <= c.m_n32Bottom &&
                        o.m_n32Bottom >= c.m_n32Top;
      if (creationMode == OCV_CREATE_CHAR_OVERLAP && !meet) continue;
      c.m_n32Left = std::min(c.m_n32Left, o.m_n32Left);
      c.m_n32Top = std::min(c.m_n32Top, o.m_n32Top);
      c.m_n32Right = std::max(c.m_n32Right, o.m_n32Right);
      c.m_n32Bottom = std::max(c.m_n32Bottom, o.m_n32Bottom);
      for (unsigned n = 0; n < o.m_Objects.GetNumElements(); ++n) c.m_Objects.AddElement(o.m_Objects.GetDataPtr()[n]);
      // An empty object list marks a character as absorbed, and the squeeze below drops it. The
      // objects must have been handed to c before this.
      o.m_Objects.SetMaxElements(0);
      o.m_Contour.SetMaxElements(0);
    }
    unsigned w2 = first;
    for (unsigned j = first; j < m_Chars.GetNumElements(); ++j) {
      if (m_Chars.GetDataPtr()[j].m_Objects.GetNumElements() == 0) continue;
      if (w2 != j) m_Chars.GetDataPtr()[w2] = m_Chars.GetDataPtr()[j];
      ++w2;
    }
    m_Chars.SetNumElements(w2);
    // The half sizes wait until merging is over, since each merge can widen the box. Edges 8 and
    // 15 give 3.5.
    c.m_f32HalfWidth = static_cast<float>(c.m_n32Right - c.m_n32Left) * 0.5f;
    c.m_f32HalfHeight = static_cast<float>(c.m_n32Bottom - c.m_n32Top) * 0.5f;
    c.m_bSelected = 1;
    // Appended only after the squeeze, because w2 does not count the new character and would cut
    // it off.
    m_Chars.AddElementByRef(c);
  }
  // Objects that went into a character leave this list, so an object is held in one place or the
  // other.
  m_Objects.SetNumElements(k);
}

void YOCV::SelectTemplateChars(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode) {
  ToTemplate(m_pTemplateImage, orgX, orgY);
  for (unsigned i = 0; i < m_Chars.GetNumElements(); ++i) {
    YOCVChar& c = m_Chars.GetDataPtr()[i];
    if (!Chosen(mode, c.m_bSelected)) continue;
    // Unlike a run, a box includes its right and bottom edges, while the rectangle stays
    // half-open. A box from 10 to 20 is hit by a rectangle starting at 20, but not by one at 5
    // with width 5, which ends before 10.
    if (orgX <= c.m_n32Right && c.m_n32Left < std::int64_t{orgX} + width && orgY <= c.m_n32Bottom &&
        c.m_n32Top < std::int64_t{orgY} + height)
      c.m_bSelected = Toggled(c.m_bSelected);
  }
}

// Dissolves the chosen characters and closes the gaps in place. Their objects return to the
// template objects as selected, ready to be grouped anew by CreateTemplateChars in another mode.
void YOCV::DeleteTemplateChars(Y_SELECTION_MODE mode) {
  unsigned k = 0;
  for (unsigned i = 0; i < m_Chars.GetNumElements(); ++i) {
    YOCVChar& c = m_Chars.GetDataPtr()[i];
    if (!Chosen(mode, c.m_bSelected)) {
      if (k != i) m_Chars.GetDataPtr()[k] = c;
      ++k;
      continue;
    }
    for (unsigned n = 0; n < c.m_Objects.GetNumElements(); ++n) {
      YOCVObject e = c.m_Objects.GetDataPtr()[n];
      e.m_bSelected = 1;
      m_Objects.AddElement(e);
    }
    c.m_Objects.SetMaxElements(0);
    c.m_Contour.SetMaxElements(0);
  }
  m_Chars.SetNumElements(k);
}

void YOCV::DrawTemplateChars(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  // The boxes are relative to the template image, so drawing adds the origin that selection
  // subtracts.
  if (m_pTemplateImage) {
    panX += static_cast<float>(m_pTemplateImage->GetTotalOrgX());
    panY += static_cast<float>(m_pTemplateImage->GetTotalOrgY());
  }
  for (unsigned i = 0; i < m_Chars.GetNumElements(); ++i) {
    YOCVChar& c = m_Chars.GetDataPtr()[i];
    if (Chosen(mode, c.m_bSelected)) c.Draw(dc, zoomX, zoomY, panX, panY);
  }
}

// Gathers all chosen characters into one text, whatever their distance, and takes them off the
// free list. Boxes 10 to 20 and 25 to 40 give a text from 10 to 40 with half width 15.
void YOCV::CreateTemplateTexts(Y_SELECTION_MODE mode) {
  YOCVText text;
  text.m_bSelected = 1;
  // The box starts inside out, so the first character sets all four edges.
  text.m_n32Left = text.m_n32Top = INT_MAX;
  text.m_n32Right = text.m_n32Bottom = INT_MIN;
  unsigned k = 0;
  for (unsigned i = 0; i < m_Chars.GetNumElements(); ++i) {
    YOCVChar& c = m_Chars.GetDataPtr()[i];
    if (!Chosen(mode, c.m_bSelected)) {
      if (k != i) m_Chars.GetDataPtr()[k] = c;
      ++k;
      continue;
    }
    text.m_n32Left = std::min(text.m_n32Left, c.m_n32Left);
    text.m_n32Top = std::min(text.m_n32Top, c.m_n32Top);
    text.m_n32Right = std::max(text.m_n32Right, c.m_n32Right);
    text.m_n32Bottom = std::max(text.m_n32Bottom, c.m_n32Bottom);
    text.m_Chars.AddElementByRef(c);
  }
  m_Chars.SetNumElements(k);
  // With no character chosen the box is still inside out; subtracting its edges would overflow,
  // and an empty text would be added.
  if (text.m_Chars.GetNumElements() == 0) return;
  text.m_f32HalfWidth = static_cast<float>(text.m_n32Right - text.m_n32Left) * 0.5f;
  text.m_f32HalfHeight = static_cast<float>(text.m_n32Bottom - text.m_n32Top) * 0.5f;
  m_Texts.AddElementByRef(text);
}

// Uses the same edge rules as the character boxes. The flag of the text changes, those of its
// characters do not.
void YOCV::SelectTemplateTexts(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode) {
  ToTemplate(m_pTemplateImage, orgX, orgY);
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (!Chosen(mode, t.m_bSelected)) continue;
    if (orgX <= t.m_n32Right && t.m_n32Left < std::int64_t{orgX} + width && orgY <= t.m_n32Bottom &&
        t.m_n32Top < std::int64_t{orgY} + height)
      t.m_bSelected = Toggled(t.m_bSelected);
  }
}

namespace {

// The float form of the box test: centre 50 and half width 10 reach from 40 to 60, so a rectangle
// at 60 meets the box, but one at 30 with width 10 does not.
bool BoxMeets(float cx, float cy, float hw, float hh, int orgX, int orgY, int width, int height) {
  return cx + hw >= static_cast<float>(orgX) && static_cast<float>(orgX + width) > cx - hw &&
         cy + hh >= static_cast<float>(orgY) && static_cast<float>(orgY + height) > cy - hh;
}

}  // namespace

void YOCV::SelectSampleTexts(int orgX, int orgY, int width, int height, Y_SELECTION_MODE mode) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (!Chosen(mode, t.m_bSelected)) continue;
    // Sample positions are offsets from the origin members, so the rectangle is not shifted by the
    // template image. Origin 100 and centre 20 give 120.5.
    const float cx = m_f32OriginX + t.m_f32SampleCenterX + 0.5f, cy = m_f32OriginY + t.m_f32SampleCenterY + 0.5f;
    if (BoxMeets(cx, cy, t.m_f32HalfWidth, t.m_f32HalfHeight, orgX, orgY, width, height))
      t.m_bSelected = Toggled(t.m_bSelected);
  }
}

// The text flags only filter which texts are searched; the flags that change are those of the
// characters.
void YOCV::SelectSampleTextsChars(int orgX, int orgY, int width, int height, Y_SELECTION_MODE textMode,
                                  Y_SELECTION_MODE charMode) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (!Chosen(textMode, t.m_bSelected)) continue;
    for (unsigned j = 0; j < t.m_Chars.GetNumElements(); ++j) {
      YOCVChar& c = t.m_Chars.GetDataPtr()[j];
      if (!Chosen(charMode, c.m_bSelected)) continue;
      // A character's sample centre is relative to its text's, so three offsets add up.
      const float cx = m_f32OriginX + t.m_f32SampleCenterX + c.m_f32SampleCenterX + 0.5f;
      const float cy = m_f32OriginY + t.m_f32SampleCenterY + c.m_f32SampleCenterY + 0.5f;
      if (BoxMeets(cx, cy, c.m_f32HalfWidth, c.m_f32HalfHeight, orgX, orgY, width, height))
        c.m_bSelected = Toggled(c.m_bSelected);
    }
  }
}

// The reverse of CreateTemplateTexts: the characters return to the free list as selected, still
// holding their objects and boxes.
void YOCV::DeleteTemplateTexts(Y_SELECTION_MODE mode) {
  unsigned k = 0;
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    if (!Chosen(mode, t.m_bSelected)) {
      if (k != i) m_Texts.GetDataPtr()[k] = t;
      ++k;
      continue;
    }
    for (unsigned j = 0; j < t.m_Chars.GetNumElements(); ++j) {
      YOCVChar& c = t.m_Chars.GetDataPtr()[j];
      c.m_bSelected = 1;
      m_Chars.AddElementByRef(c);
    }
    t.m_Chars.SetMaxElements(0);
  }
  m_Texts.SetNumElements(k);
}
