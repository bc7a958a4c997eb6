// The checker's layout of regions on its source, drawing, hit-testing and
// dragging, and the list of sample files.
#include <algorithm>
#include <cstring>
#include <new>

#include "YOCV.h"
#include "core/Frame.h"

// Lays out six regions over one source image and lets a user drag them. The two tolerances tie the
// layout together: a search region is its pattern grown by them on each side, and the inset is the
// source shrunk by them. The inspection region hangs under the inset, so its coordinates count
// from the inset's corner. HitTest stores the region and handle it found, and the short Drag reads
// them, so a hit test comes first. The sample paths are heap copies owned by the checker.
YChecker::YChecker() = default;

YChecker::~YChecker() {
  EmptyPathNames();
  // The inspection region hangs below the inset: detach children first.
  m_InspectionRoi.Detach();
  for (YROI<unsigned char>* r : {&m_PatternRoi1, &m_PatternRoi2, &m_SearchRoi1, &m_SearchRoi2, &m_InsetRoi})
    r->Detach();
  YOk();
}

// A pattern at (10, 10) of 80 x 60 with tolerances 10 and 5 gives a search region at (0, 5) of 100
// x 70.
void YChecker::PlaceSearch(YROI<unsigned char>& search, YROI<unsigned char>& pattern) {
  const int tx = static_cast<int>(m_un32ToleranceX), ty = static_cast<int>(m_un32ToleranceY);
  search.SetPlacement(pattern.GetOrgX() - tx, pattern.GetOrgY() - ty, pattern.GetWidth() + 2 * tx,
                      pattern.GetHeight() + 2 * ty);
}

// Reads the source without a test, so callers check m_pSrcImage first.
void YChecker::PlaceInset() {
  const int tx = static_cast<int>(m_un32ToleranceX), ty = static_cast<int>(m_un32ToleranceY);
  m_InsetRoi.SetPlacement(tx, ty, m_pSrcImage->GetWidth() - 2 * tx, m_pSrcImage->GetHeight() - 2 * ty);
}

void YChecker::Attach(YROI<unsigned char>* src) {
  m_pSrcImage = src;
  if (!src) return;
  m_InspectionRoi.Detach();
  for (YROI<unsigned char>* r : {&m_PatternRoi1, &m_PatternRoi2, &m_SearchRoi1, &m_SearchRoi2, &m_InsetRoi}) {
    r->Detach();
    r->Attach(src);
  }
  m_InspectionRoi.Attach(&m_InsetRoi);
  const int tx = static_cast<int>(m_un32ToleranceX), ty = static_cast<int>(m_un32ToleranceY);
  const int W = src->GetWidth(), H = src->GetHeight();
  // Each pattern sits one tolerance in from its corner, so its search region ends flush with the
  // source. With W = 640 and tx = 10, pattern 2 spans 550 to 630 and its search region 540 to 640.
  m_PatternRoi1.SetPlacement(tx, ty, W / 8, H / 8);
  m_PatternRoi2.SetPlacement(W - tx - W / 8, H - ty - H / 8, W / 8, H / 8);
  PlaceSearch(m_SearchRoi1, m_PatternRoi1);
  PlaceSearch(m_SearchRoi2, m_PatternRoi2);
  PlaceInset();
  m_InspectionRoi.SetPlacement(0, 0, m_InsetRoi.GetWidth(), m_InsetRoi.GetHeight());
}

// Without a source the values are only stored; the next Attach lays the regions out from them.
void YChecker::SetTolerance(unsigned tx, unsigned ty) {
  m_un32ToleranceX = tx;
  m_un32ToleranceY = ty;
  if (!m_pSrcImage) return;
  PlaceSearch(m_SearchRoi1, m_PatternRoi1);
  PlaceSearch(m_SearchRoi2, m_PatternRoi2);
  PlaceInset();
}

void YChecker::Draw(HDC dc, OCV_DRAWING_MODES mode, int handles, float zoomX, float zoomY, float panX, float panY) {
  if (!m_pSrcImage) return;
  if (zoomY == 0.0f) zoomY = zoomX;
  // The second pattern and its search region count only when bit 2 or bit 4 is set; HitTest
  // applies the same test.
  const bool second = (m_un32DegreesOfFreedom & 6) != 0;
  auto frame = [&](YROI<unsigned char>& r, int h) { r.DrawFrame(dc, Y_FRAME_ON, h, zoomX, zoomY, panX, panY); };
  switch (mode) {
    case OCV_DRAW_PATTERNS:
      frame(m_PatternRoi1, handles);
      if (second) frame(m_PatternRoi2, handles);
      break;
    case OCV_DRAW_SEARCH_AREAS:
      frame(m_SearchRoi1, handles);
      if (second) frame(m_SearchRoi2, handles);
      break;
    case OCV_DRAW_POSITIONS:
      m_Matcher1.DrawPositions(dc, handles, zoomX, zoomY, panX, panY);
      if (second) m_Matcher2.DrawPositions(dc, handles, zoomX, zoomY, panX, panY);
      break;
    case OCV_DRAW_INSPECTION_AREA: frame(m_InspectionRoi, handles); break;
    case OCV_DRAW_INSET_AREA: frame(m_InsetRoi, 0); break;
    default: break;
  }
}

int YChecker::HitTest(int x, int y) {
  if (!m_pSrcImage) return 0;
  // Each try overwrites m_eHitHandle, so after a hit it belongs to the region found and after a
  // full miss it is Y_HANDLE_NONE.
  auto hit = [&](YROI<unsigned char>& r) {
    m_eHitHandle = r.HitTest(x, y, m_f32ZoomX, m_f32ZoomY, m_f32PanX, m_f32PanY);
    return m_eHitHandle != Y_HANDLE_NONE;
  };
  const bool second = (m_un32DegreesOfFreedom & 6) != 0;
  ROI_HIT found = ROI_HIT_NONE;
  // The pattern is tried before its search region, which encloses it and would otherwise take the
  // hit.
  if (hit(m_PatternRoi1)) found = ROI_HIT_PATTERN_1;
  else if (hit(m_SearchRoi1)) found = ROI_HIT_SEARCH_1;
  else if (second && hit(m_PatternRoi2)) found = ROI_HIT_PATTERN_2;
  else if (second && hit(m_SearchRoi2)) found = ROI_HIT_SEARCH_2;
  else if (hit(m_InspectionRoi)) {
    // The interior of the inspection region counts as a miss; only its edges and corners can be
    // grabbed.
    if (m_eHitHandle == Y_HANDLE_INSIDE) m_eHitHandle = Y_HANDLE_NONE;
    else found = ROI_HIT_INSPECTION;
  }
  m_eHitRoi = found;
  return found != ROI_HIT_NONE ? 1 : 0;
}

void YChecker::Drag(int x, int y) { Drag(x, y, m_eHitRoi, m_eHitHandle); }

void YChecker::Drag(int x, int y, ROI_HIT roi, Y_HANDLES handle) {
  if (!m_pSrcImage) return;
  auto drag = [&](YROI<unsigned char>& r) { r.Drag(handle, x, y, m_f32ZoomX, m_f32ZoomY, m_f32PanX, m_f32PanY); };
  // Turns a dragged search edge into a new tolerance, then lays out both search regions again, so
  // the opposite edge and the other region follow. A handle that is no edge or corner changes no
  // tolerance, and the region returns to its place.
  auto followSearch = [&](YROI<unsigned char>& S, YROI<unsigned char>& P) {
    drag(S);
    const bool north = handle == Y_HANDLE_NORTH || handle == Y_HANDLE_NORTH_WEST || handle == Y_HANDLE_NORTH_EAST;
    const bool south = handle == Y_HANDLE_SOUTH || handle == Y_HANDLE_SOUTH_WEST || handle == Y_HANDLE_SOUTH_EAST;
    const bool east = handle == Y_HANDLE_EAST || handle == Y_HANDLE_NORTH_EAST || handle == Y_HANDLE_SOUTH_EAST;
    const bool west = handle == Y_HANDLE_WEST || handle == Y_HANDLE_NORTH_WEST || handle == Y_HANDLE_SOUTH_WEST;
    // A pattern top at 50 and a search top dragged to 38 give 12. The floor at 0 keeps an edge
    // dragged inside the pattern from wrapping to a huge unsigned value.
    if (north) m_un32ToleranceY = static_cast<unsigned>(std::max(0, P.GetOrgY() - S.GetOrgY()));
    if (south)
      m_un32ToleranceY =
          static_cast<unsigned>(std::max(0, (S.GetOrgY() + S.GetHeight()) - (P.GetOrgY() + P.GetHeight())));
    if (east)
      m_un32ToleranceX =
          static_cast<unsigned>(std::max(0, (S.GetOrgX() + S.GetWidth()) - (P.GetOrgX() + P.GetWidth())));
    if (west) m_un32ToleranceX = static_cast<unsigned>(std::max(0, P.GetOrgX() - S.GetOrgX()));
    PlaceSearch(m_SearchRoi1, m_PatternRoi1);
    PlaceSearch(m_SearchRoi2, m_PatternRoi2);
    PlaceInset();
    // The inspection region is spread over the whole new inset, dropping any size set by an
    // earlier drag.
    m_InspectionRoi.SetPlacement(0, 0, m_InsetRoi.GetWidth(), m_InsetRoi.GetHeight());
  };
  switch (roi) {
    case ROI_HIT_PATTERN_1:
      drag(m_PatternRoi1);
      PlaceSearch(m_SearchRoi1, m_PatternRoi1);
      break;
    case ROI_HIT_PATTERN_2:
      drag(m_PatternRoi2);
      PlaceSearch(m_SearchRoi2, m_PatternRoi2);
      break;
    case ROI_HIT_SEARCH_1: followSearch(m_SearchRoi1, m_PatternRoi1); break;
    case ROI_HIT_SEARCH_2: followSearch(m_SearchRoi2, m_PatternRoi2); break;
    case ROI_HIT_INSPECTION: drag(m_InspectionRoi); break;
    default: break;
  }
}

void YChecker::EmptyPathNames() {
  // The array holds bare pointers, so the strings are freed before it is emptied.
  for (unsigned i = 0; i < m_PathNames.GetNumElements(); ++i) delete[] m_PathNames[i];
  m_PathNames.Empty();
}

void YChecker::AddPathName(const char* path) {
  if (!path) return;
  const std::size_t n = std::strlen(path) + 1;
  char* copy = new (std::nothrow) char[n];
  if (!copy) {
    lumarix::core::Fail(1303, "YChecker::ResetPathNames");
    return;
  }
  std::memcpy(copy, path, n);
  const unsigned before = m_PathNames.GetNumElements();
  m_PathNames.AddElement(copy);
  // An unchanged count means the array did not take the pointer, so the copy is freed here or it
  // would leak.
  if (m_PathNames.GetNumElements() == before) delete[] copy;
}
