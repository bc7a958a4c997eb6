/*
 * Shows an image document at one of nine zoom steps, with scroll bars, region outlines and region
 * editing by mouse. OnDraw chooses the picture (preview, thresholded or plain), and
 * DrawVisiblePart cuts out the part in sight and stores its origin as the pan. Region frames,
 * titles and hit tests use that pan, so they rely on the image having been drawn first. Zooming
 * refreshes the scroll ranges before it sets a position, since positions are clamped against them.
 * Mouse events go to the wheel scrolling first, then to the zoom tool if it is on, otherwise to
 * the tools' chain.
 */
#include "docs/YAccImgView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "docs/ChildGeometry.h"
#include "docs/ImageDialogs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgViewTools.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// This table and kZoomTexts are both indexed by the zoom index less kMinZoomIndex, so they must
// keep the same length and order.
constexpr float kZooms[] = {1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1, 2, 4, 8, 16};
constexpr const char* kZoomTexts[] = {"1:16", "1:8", "1:4", "1:2", "", "2:1", "4:1", "8:1", "16:1"};
// The application workspace around the image.
constexpr COLORREF kWorkspace = RGB(171, 171, 171);

struct PenSpec {
  int style, width;
  COLORREF colour;
};
// The rows follow the Pen enumerators, which index this table and m_Pens alike; moving a row
// changes the look of whatever draws with that pen.
constexpr PenSpec kPens[YAccImgView::kPenCount] = {
    {PS_SOLID, 2, RGB(0, 0, 0)},       {PS_SOLID, 1, RGB(255, 255, 0)}, {PS_SOLID, 1, RGB(255, 0, 255)},
    {PS_SOLID, 1, RGB(0, 255, 255)},   {PS_SOLID, 1, RGB(255, 0, 0)},   {PS_SOLID, 2, RGB(255, 0, 0)},
    {PS_SOLID, 1, RGB(0, 255, 0)},     {PS_SOLID, 2, RGB(0, 255, 0)},   {PS_SOLID, 1, RGB(0, 0, 255)},
    {PS_SOLID, 1, RGB(200, 200, 0)},   {PS_SOLID, 1, RGB(200, 0, 200)}, {PS_SOLID, 1, RGB(0, 200, 200)},
    {PS_SOLID, 1, RGB(200, 0, 0)},     {PS_SOLID, 1, RGB(0, 200, 0)},   {PS_SOLID, 1, RGB(0, 0, 200)},
    {PS_DOT, 1, RGB(255, 0, 0)},       {PS_DOT, 1, RGB(0, 0, 255)},     {PS_DOT, 1, RGB(0, 255, 0)},
    {PS_DOT, 1, RGB(200, 0, 200)},     {PS_DOT, 1, RGB(200, 200, 0)},   {PS_DASH, 1, RGB(255, 0, 0)},
    {PS_SOLID, 1, RGB(255, 255, 255)}, {PS_SOLID, 1, RGB(0, 0, 0)},     {PS_SOLID, 1, RGB(128, 128, 128)},
};
// The colours that successive region outlines run through. The length 12 is repeated in
// CyclePenColour and GetCyclePen and must change together with them.
constexpr YAccImgView::Pen kCycle[12] = {
    YAccImgView::kPenYellow, YAccImgView::kPenMagenta, YAccImgView::kPenCyan,      YAccImgView::kPenRed,
    YAccImgView::kPenGreen,  YAccImgView::kPenBlue,    YAccImgView::kPenOlive,     YAccImgView::kPenPurple,
    YAccImgView::kPenTeal,   YAccImgView::kPenDarkRed, YAccImgView::kPenDarkGreen, YAccImgView::kPenDarkBlue};

// The visible part of an image: origin scroll / zoom, size client / zoom + 1,
// clipped to the image.
RECT VisiblePart(int imageW, int imageH, POINT scroll, SIZE client, float zoom) {
  RECT r;
  // The origin is held to the last column, so an image with pixels yields at least one column.
  // With scroll 100, client 321 and zoom 4, left is 25 and right is 25 + 80 + 1 = 106; the extra
  // column covers the one that is only partly in sight.
  r.left = std::clamp(static_cast<int>(static_cast<float>(scroll.x) / zoom), 0, std::max(imageW - 1, 0));
  r.top = std::clamp(static_cast<int>(static_cast<float>(scroll.y) / zoom), 0, std::max(imageH - 1, 0));
  r.right = std::min(imageW, r.left + static_cast<int>(static_cast<float>(client.cx) / zoom) + 1);
  r.bottom = std::min(imageH, r.top + static_cast<int>(static_cast<float>(client.cy) / zoom) + 1);
  return r;
}

}  // namespace

// The pens and brushes are created once and kept until the destructor deletes them. The view
// registers with the document and the application last, when its drawing objects and tools exist.
YAccImgView::YAccImgView(YAccImgDoc& doc) : m_Doc(&doc) {
  for (int i = 0; i < kPenCount; ++i) m_Pens[i] = CreatePen(kPens[i].style, kPens[i].width, kPens[i].colour);
  m_Brushes[0] = CreateSolidBrush(RGB(255, 0, 0));
  m_Brushes[1] = CreateSolidBrush(RGB(0, 0, 0));
  m_Brushes[2] = CreateHatchBrush(3, RGB(255, 0, 0));
  m_Tools = std::make_unique<YAccImgViewTools>(*this);
  doc.AddView(this);
  doc.App().openDocs.lastImageView = this;
}

YAccImgView::~YAccImgView() {
  // The dialog was built on this view and its document, so it goes first, while both are still
  // intact.
  m_RoiDlg.reset();
  for (HPEN p : m_Pens) DeleteObject(p);
  for (HBRUSH b : m_Brushes) DeleteObject(b);
  YAccApp& app = m_Doc->App();
  // Another document's view takes over as the last image view. The loop runs on after a hit, so
  // the last document in the list that has a view wins; with none the pointer stays null.
  if (app.openDocs.lastImageView == this) {
    app.openDocs.lastImageView = nullptr;
    for (YAccImgDoc* d : app.openDocs.images)
      if (d != m_Doc && d->FirstView()) app.openDocs.lastImageView = d->FirstView();
  }
  m_Doc->RemoveView(this);
}

// ---------------------------------------------------------------- drawing
void YAccImgView::OnDraw(HDC dc) {
  YAccImgDoc& doc = *m_Doc;
  YAccApp& app = doc.App();
  if (app.Closing()) return;
  // The library's error state is cleared here and again at the end, so an error raised while
  // drawing is not mistaken later for the failure of another operation.
  YSetError(0);
  m_Client = SIZE{Width() + 1, Height() + 1};
  int imageW = 0, imageH = 0;
  if (doc.IsGrey()) {
    YImageBW8* image = doc.GetImageBW8();
    // mode selects the lookup table in DrawGreyImage: 0 is plain grey, 1 the threshold display, 2
    // black and white. A preview takes precedence over the threshold display, and that over an OCR
    // tool's threshold.
    int mode = 0, value = 128;
    if (doc.GetPreviewBW8() && doc.GetPreviewImageBW8()) {
      image = doc.GetPreviewImageBW8();
    } else if (app.grayThresholdDisplay && doc.GetThresholdDisplay()) {
      mode = 1;
      value = app.thresholdPreview.previewThreshold;
    } else if (const int ocr = m_Tools->OcrSegmentationThreshold(); ocr >= 0) {
      mode = 2;  // an OCR tool's segmentation: the image binarised at its threshold
      value = ocr;
    }
    imageW = image->GetWidth();
    imageH = image->GetHeight();
    DrawGreyImage(image, dc, mode, value);
  } else {
    YImageC24* image = doc.GetImageC24();
    if (doc.GetPreviewC24() && doc.GetPreviewImageC24()) image = doc.GetPreviewImageC24();
    imageW = image->GetWidth();
    imageH = image->GetHeight();
    DrawColourImage(image, dc);
  }
  SetViewportOrgEx(dc, 0, 0, nullptr);
  // The workspace beyond the image's last column and row.
  const int shownW = static_cast<int>(std::ceil((static_cast<float>(imageW) + m_PanX) * m_Zoom));
  // The pan is minus the first drawn row, so the sum is the number of rows from there to the
  // image's end. An image 480 high drawn from row 100 at zoom 0.5 ends at (480 - 100) * 0.5 = 190.
  // Rounding up keeps the fill off a last row that covers only part of a pixel.
  const int shownH = static_cast<int>(std::ceil((static_cast<float>(imageH) + m_PanY) * m_Zoom));
  FillArea(dc, shownW, 0, Width(), Height(), kWorkspace);
  FillArea(dc, 0, shownH, std::min(shownW, Width()), Height(), kWorkspace);
  // The grid needs at least 8 screen pixels per image pixel. The zooms from there on are whole
  // numbers, so the integer step is exact, and the lines can start at 0 because the drawn part
  // starts on a whole image pixel.
  if (m_Grid && m_Zoom >= 8) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    const int step = static_cast<int>(m_Zoom);
    for (int x = 0; x <= std::min(shownW, Width()); x += step) {
      MoveToEx(dc, x, 0, nullptr);
      LineTo(dc, x, std::min(shownH, Height()));
    }
    for (int y = 0; y <= std::min(shownH, Height()); y += step) {
      MoveToEx(dc, 0, y, nullptr);
      LineTo(dc, std::min(shownW, Width()), y);
    }
    SelectObject(dc, old);
  }
  if (doc.GetRoiDisplay()) {
    int counter = 0;
    DrawRoiTree(doc.GetImage(), dc, counter);
  }
  if (doc.GetRoiHighlight()) DrawSelectedRoi(dc);
  m_Tools->Draw(dc);
  YSetError(0);
}

// Builds a table from the 256 grey levels to colours and lets the library apply it while drawing,
// so the image's own pixels stay as they are.
void YAccImgView::DrawGreyImage(YImageBW8* image, HDC dc, int mode, int value) {
  YC24Vector lut(256);
  for (int i = 0; i < 256; ++i) {
    const auto g = static_cast<unsigned char>(i);
    YC24 c(g, g, g);
    if (mode == 1) {
      // The threshold itself belongs to the upper side: at 128, level 127 takes the below style
      // and level 128 the above style.
      const int style = i < value ? m_Doc->GetBelowThresholdStyle() : m_Doc->GetAboveThresholdStyle();
      // Styles 1 and 4 tint towards blue and red and keep the level readable: level 100 becomes
      // (100, 100, 255) under style 1. A style without a case leaves the plain grey.
      switch (style) {
        case 0: c = YC24(255, 255, 255); break;
        case 1: c = YC24(g, g, 255); break;
        case 3: c = YC24(0, 0, 0); break;
        case 4: c = YC24(255, g, g); break;
        default: break;
      }
    } else if (mode == 2) {
      c = i < value ? YC24(0, 0, 0) : YC24(255, 255, 255);
    }
    lut.AddElement(c);
  }
  DrawVisiblePart(image, dc, [&](YROIBW8& roi) { YDrawImageInWindow(&roi, dc, &lut, m_Zoom, m_Zoom); });
}

void YAccImgView::DrawColourImage(YImageC24* image, HDC dc) {
  DrawVisiblePart(image, dc, [&](YROIC24& roi) { YDrawImageInWindow(&roi, dc, m_Zoom, m_Zoom); });
}

// Lays a temporary region over the visible part of the image and passes it to draw, so the library
// only handles what is in sight. An empty image returns early and leaves the previous pan in
// place.
template <class T, class Draw>
void YAccImgView::DrawVisiblePart(YImage<T>* image, HDC dc, Draw draw) {
  if (!image || image->Void()) return;
  const RECT part = VisiblePart(image->GetWidth(), image->GetHeight(), m_Scroll, m_Client, m_Zoom);
  YROI<T> roi(image, part.left, part.top, part.right - part.left, part.bottom - part.top);
  // The pan is in image pixels, before zooming: a part starting at column 25 gives -25. An image
  // column c then lies at device position (c + pan) * zoom, the rule that frames, titles and the
  // workspace fill share.
  m_PanX = -static_cast<float>(roi.GetOrgX());
  m_PanY = -static_cast<float>(roi.GetOrgY());
  SetViewportOrgEx(dc, 0, 0, nullptr);
  draw(roi);
}

bool YAccImgView::PrintTo(HDC dc, int dotsPerInch) {
  YSetError(0);
  // Prints 100 image pixels to the inch whatever the printer: 300 dots per inch give a zoom of 3,
  // 600 give 6.
  const float zoom = static_cast<float>(dotsPerInch) * 0.01f;
  SetViewportOrgEx(dc, 0, 0, nullptr);
  if (m_Doc->IsGrey()) YDrawImageInWindow(m_Doc->GetImageBW8(), dc, zoom, zoom);
  else YDrawImageInWindow(static_cast<YROIC24*>(m_Doc->GetImageC24()), dc, zoom, zoom);
  // Only codes from 1000 up count as a failure here; a lower one still returns true.
  if (YGetError() >= 1000) {
    m_Doc->App().GetPrompts().Ask("Error while printing Image", YGetErrorText(),
                                  platform::kMbOk | platform::kMbIconError);
    YSetError(0);
    return false;
  }
  return true;
}

// In C++ the remainder of a negative number is negative, so 12 is added and the remainder taken
// again: -1 gives 11. GetCyclePen uses the same mapping, which keeps a title in the colour of its
// frame.
COLORREF YAccImgView::CyclePenColour(int i) { return kPens[kCycle[((i % 12) + 12) % 12]].colour; }

HPEN YAccImgView::GetCyclePen(int i) const { return m_Pens[kCycle[((i % 12) + 12) % 12]]; }

// Walks the tree depth first: a region, its subregions, then its next sibling. The counter is
// shared through the recursion, so regions drawn one after the other differ in colour until the
// cycle repeats after twelve. It is raised before use, so the first region gets the cycle's second
// pen, magenta.
void YAccImgView::DrawRoiTree(YGenericROI* parent, HDC dc, int& counter) {
  if (!parent) return;
  for (YGenericROI* r = parent->GetFirstSubROI(); r; r = r->GetNextSiblingROI()) {
    ++counter;
    HGDIOBJ oldPen = SelectObject(dc, GetCyclePen(counter));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    r->DrawFrame(dc, Y_FRAME_ON, 0, m_Zoom, m_Zoom, m_PanX, m_PanY);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (const char* title = r->GetTitle()) {
      SetTextColor(dc, CyclePenColour(counter));
      const int oldMode = SetBkMode(dc, TRANSPARENT);
      // Scaled like the frame: a region at column 60 with pan -25 and zoom 4 has its title at 140.
      // The text starts 15 device pixels above the region's top edge, whatever the zoom.
      const int x = static_cast<int>((static_cast<float>(r->GetTotalOrgX()) + m_PanX) * m_Zoom);
      const int y = static_cast<int>((static_cast<float>(r->GetTotalOrgY()) + m_PanY) * m_Zoom) - 15;
      TextOutA(dc, x, y, title, static_cast<int>(std::strlen(title)));
      SetBkMode(dc, oldMode);
    }
    DrawRoiTree(r, dc, counter);
  }
}

void YAccImgView::DrawSelectedRoi(HDC dc) {
  if (!m_RoiDlg) return;
  YGenericROI* current = m_RoiDlg->CurrentObject();
  // With no region selected, for instance when the current object is the image itself, the whole
  // tree is outlined; a selected region is outlined alone, in cyan.
  if (!current || !current->IsAnROI()) {
    int counter = 0;
    DrawRoiTree(m_Doc->GetImage(), dc, counter);
    return;
  }
  HGDIOBJ oldPen = SelectObject(dc, m_Pens[kPenCyan]);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  current->DrawFrame(dc, Y_FRAME_ON, 1, m_Zoom, m_Zoom, m_PanX, m_PanY);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// ---------------------------------------------------------------- zoom and scroll
const char* YAccImgView::ZoomText(int index) {
  return kZoomTexts[std::clamp(index, kMinZoomIndex, kMaxZoomIndex) - kMinZoomIndex];
}

// An index beyond either end stays at the outermost zoom. This sets only the factors and the
// status text; scroll ranges and redraw are left to the caller, as StepZoom does.
void YAccImgView::SetZoomIndex(int index) {
  const int old = m_ZoomIndex;
  m_ZoomIndex = std::clamp(index, kMinZoomIndex, kMaxZoomIndex);
  m_Zoom = kZooms[m_ZoomIndex - kMinZoomIndex];
  m_HalfZoom = m_Zoom * 0.5f;
  YAccApp& app = m_Doc->App();
  app.SetStatusText(ZoomText(m_ZoomIndex));
  (void)old;
}

// The point at is measured in the zoomed image, with the scroll position already added. Without a
// point the scroll position is kept and merely clamped to the new range.
void YAccImgView::StepZoom(int delta, const POINT* at) {
  const float oldZoom = m_Zoom;
  SetZoomIndex(m_ZoomIndex + delta);
  if (at) {
    auto place = [&](int v, int client) {
      // Brings the image pixel under the point to the middle of the client area. From zoom 2 to 4
      // with v = 301 and a client width of 402, the pixel is 150 and p = 600 - 201 = 399; rounding
      // down to a multiple of the zoom gives 396, the edge of a whole image pixel.
      int p = static_cast<int>(m_Zoom * std::trunc(static_cast<float>(v) / oldZoom)) - client / 2;
      p = std::max(p, 0);
      if (m_Zoom > 1) p -= p % static_cast<int>(m_Zoom);
      return p;
    };
    m_Scroll = POINT{place(at->x, Width()), place(at->y, Height())};
  }
  // The ranges must match the new zoom before ScrollTo, which clamps against them.
  UpdateScrollSizes();
  ScrollTo(m_Scroll.x, m_Scroll.y);
  Invalidate();
  SizeFrameToImage(m_Doc->GetImageWidth(), m_Doc->GetImageHeight());
}

void YAccImgView::ZoomInStep() { StepZoom(+1, nullptr); }
void YAccImgView::ZoomOutStep() { StepZoom(-1, nullptr); }
void YAccImgView::ZoomInAt(int x, int y) {
  const POINT p{x, y};
  StepZoom(+1, &p);
}
void YAccImgView::ZoomOutAt(int x, int y) {
  const POINT p{x, y};
  StepZoom(-1, &p);
}

// The result is not limited to the image, so a point on the workspace gives coordinates beyond its
// last column or row. With x = 50, scroll 100 and zoom 4 the column is 37.
POINT YAccImgView::ClientToImage(int x, int y) const {
  return POINT{static_cast<int>(static_cast<float>(x + m_Scroll.x) / m_Zoom),
               static_cast<int>(static_cast<float>(y + m_Scroll.y) / m_Zoom)};
}

void YAccImgView::ScrollTo(int x, int y) {
  const ui::ScrollInfo& h = GetScrollInfo(ui::kSbHorz);
  const ui::ScrollInfo& v = GetScrollInfo(ui::kSbVert);
  // The last position that still fills the page: with max 1999 and page 500 it is 1500. When the
  // page is larger than the image the difference is negative and the position becomes 0.
  m_Scroll.x = std::clamp(x, 0, std::max(0, h.max - h.page + 1));
  m_Scroll.y = std::clamp(y, 0, std::max(0, v.max - v.page + 1));
  SetScrollPos(ui::kSbHorz, m_Scroll.x);
  SetScrollPos(ui::kSbVert, m_Scroll.y);
  Invalidate();
}

// Takes the preview's size while a preview is shown. The conditions mirror those in OnDraw and
// must stay in step with them, or the ranges would belong to another picture than the one drawn.
void YAccImgView::UpdateScrollSizes() {
  int w = m_Doc->GetImageWidth(), h = m_Doc->GetImageHeight();
  if (m_Doc->IsGrey() && m_Doc->GetPreviewBW8() && m_Doc->GetPreviewImageBW8()) {
    w = m_Doc->GetPreviewImageBW8()->GetWidth();
    h = m_Doc->GetPreviewImageBW8()->GetHeight();
  } else if (!m_Doc->IsGrey() && m_Doc->GetPreviewC24() && m_Doc->GetPreviewImageC24()) {
    w = m_Doc->GetPreviewImageC24()->GetWidth();
    h = m_Doc->GetPreviewImageC24()->GetHeight();
  }
  const int totalW = static_cast<int>(static_cast<float>(w) * m_Zoom);
  const int totalH = static_cast<int>(static_cast<float>(h) * m_Zoom);
  SetScrollInfo(ui::kSbHorz, ui::ScrollInfo{0, std::max(totalW - 1, 0), Width(), m_Scroll.x, totalW > Width()});
  SetScrollInfo(ui::kSbVert, ui::ScrollInfo{0, std::max(totalH - 1, 0), Height(), m_Scroll.y, totalH > Height()});
}

// Only notes the desired size in m_WantedFrame, after refreshing the scroll ranges; the frame
// itself is not resized here.
void YAccImgView::SizeFrameToImage(int width, int height) {
  UpdateScrollSizes();
  m_WantedFrame = SIZE{static_cast<int>(static_cast<float>(width) * m_Zoom) + 5,
                       static_cast<int>(static_cast<float>(height) * m_Zoom) + 5};
}

void YAccImgView::OnSize(int, int) { UpdateScrollSizes(); }

void YAccImgView::OnScroll(int bar, int code, int pos) {
  (void)code;
  // Drawing starts at a whole image pixel, so when magnified the position is rounded down to one:
  // at zoom 4, 103 becomes 100.
  if (m_Zoom > 1) pos -= pos % static_cast<int>(m_Zoom);
  if (bar == ui::kSbHorz) ScrollTo(pos, m_Scroll.y);
  else ScrollTo(m_Scroll.x, pos);
}

namespace {
// Hit test and drag of a grey or colour region, in device coordinates.
int HitRoi(YGenericROI* roi, POINT p, float zoom, float panX, float panY) {
  // The hit test is made on the grey or colour type, so the cast finds out which one this is. A
  // region of neither type reports no handle.
  if (auto* g = dynamic_cast<YROIBW8*>(roi)) return g->HitTest(p.x, p.y, zoom, zoom, panX, panY);
  if (auto* c = dynamic_cast<YROIC24*>(roi)) return c->HitTest(p.x, p.y, zoom, zoom, panX, panY);
  return Y_HANDLE_NONE;
}
void DragRoi(YGenericROI* roi, int handle, POINT p, float zoom, float panX, float panY) {
  const auto h = static_cast<Y_HANDLES>(handle);
  if (auto* g = dynamic_cast<YROIBW8*>(roi)) g->Drag(h, p.x, p.y, zoom, zoom, panX, panY);
  if (auto* c = dynamic_cast<YROIC24*>(roi)) c->Drag(h, p.x, p.y, zoom, zoom, panX, panY);
}
int CursorOfHandle(int handle) {
  // Opposite handles share a cursor because they move along the same axis.
  switch (handle) {
    case Y_HANDLE_INSIDE: return 9;
    case Y_HANDLE_NORTH:
    case Y_HANDLE_SOUTH: return 4;
    case Y_HANDLE_EAST:
    case Y_HANDLE_WEST: return 5;
    case Y_HANDLE_NORTH_WEST:
    case Y_HANDLE_SOUTH_EAST: return 6;
    case Y_HANDLE_SOUTH_WEST:
    case Y_HANDLE_NORTH_EAST: return 7;
    default: return 3;
  }
}
}  // namespace

// Returns whether region editing has taken the event. While a region is being edited, moves and
// left clicks are taken even when they miss it.
bool YAccImgView::OnRoiMouse(const ui::MouseEvent& e) {
  YAccImgDoc& doc = *m_Doc;
  if (!doc.GetRoiEditMode() || !m_RoiDlg) return false;
  YGenericROI* roi = m_RoiDlg->CurrentObject();
  if (!roi || !roi->IsAnROI()) return false;
  switch (e.type) {
    case ui::MouseEvent::Move:
      if (m_RoiDragging) {
        // The drag goes on with the handle stored at the press, even if the pointer has left it.
        // The error state is cleared afterwards, and the dialog is told so that it can follow the
        // new placement.
        DragRoi(roi, m_RoiHandle, e.pt, m_Zoom, m_PanX, m_PanY);
        YSetError(0);
        m_RoiDlg->OnRoiDragged();
        return true;
      } else {
        const int handle = HitRoi(roi, e.pt, m_Zoom, m_PanX, m_PanY);
        if (handle == Y_HANDLE_NONE) return true;
        SetCursorMode(CursorOfHandle(handle));
        return true;
      }
    case ui::MouseEvent::LeftDown: {
      const int handle = HitRoi(roi, e.pt, m_Zoom, m_PanX, m_PanY);
      if (handle != Y_HANDLE_NONE) {
        m_RoiHandle = handle;
        m_RoiDragging = true;
        return true;
      }
      if (doc.GetNewRoiPending()) {
        // A click beside the region ends its editing; a dragged placement
        // is recorded now, once.
        doc.SetNewRoiPending(0);
        doc.SetRoiEditMode(0);
        doc.SetRoiDisplay(m_RoiDlg->DrawRoisState());
        m_RoiDragging = false;
        if (m_RoiDlg->placementEdited) {
          RecordPlacement(doc.App(), *roi);
          m_RoiDlg->placementEdited = false;
        }
      }
      return true;
    }
    case ui::MouseEvent::LeftUp: m_RoiDragging = false; return true;
    default: return false;
  }
}

void YAccImgView::OnMouse(const ui::MouseEvent& e) {
  if (e.type == ui::MouseEvent::Wheel) {
    // The wheel scrolls as a scroll view's does: three lines (a tenth of
    // the page each) per notch, at most a page; Shift scrolls sideways.
    const int bar = (e.keys & ui::kMkShift) ? ui::kSbHorz : ui::kSbVert;
    const int step = WheelScrollStep(GetScrollInfo(bar), e.wheel);
    if (step == 0) return;
    OnScroll(bar, step < 0 ? 0 : 1, (bar == ui::kSbHorz ? m_Scroll.x : m_Scroll.y) + step);
    return;
  }
  if (!m_ZoomTool) {
    // The tools' chain, with the region editing at its place in it.
    m_Tools->OnMouse(e, [this](const ui::MouseEvent& ev) { return OnRoiMouse(ev); });
    return;
  }
  // StepZoom expects a point in the zoomed image, hence the added scroll position. Clicks on the
  // workspace beyond the image do nothing.
  const POINT p{e.pt.x + m_Scroll.x, e.pt.y + m_Scroll.y};
  const bool inside = p.x < static_cast<int>(static_cast<float>(m_Doc->GetImageWidth()) * m_Zoom) &&
                      p.y < static_cast<int>(static_cast<float>(m_Doc->GetImageHeight()) * m_Zoom);
  if (!inside) return;
  if (e.type == ui::MouseEvent::LeftDown) ZoomInAt(p.x, p.y);
  if (e.type == ui::MouseEvent::RightDown) ZoomOutAt(p.x, p.y);
}

// Losing activation changes nothing, so the application keeps this view and document as its
// current ones until another image view is activated.
void YAccImgView::OnActivate(bool active) {
  if (!active) return;
  YAccApp& app = m_Doc->App();
  app.openDocs.lastImageView = this;
  app.openDocs.currentImage = m_Doc;
  app.SetStatusText(m_ZoomIndex == 0 ? "1:1" : ZoomText(m_ZoomIndex));
  if (m_ZoomTool) SetCursorMode(2);
}

// ---------------------------------------------------------------- tools
void YAccImgView::SetCursorMode(int mode) { m_CursorMode = mode; }

void YAccImgView::SetZoomTool(int on) {
  m_ZoomTool = on;
  SetCursorMode(on ? 2 : 0);
}

// The zoom tool is a mode of the whole application: the new state is worked out once from this
// view and given to the views of all open image documents, so they agree afterwards even if they
// differed before.
void YAccImgView::OnZoomTool() {
  const int on = m_ZoomTool ? 0 : 1;
  for (YAccImgDoc* d : m_Doc->App().openDocs.images)
    for (YAccImgView* v : d->Views()) v->SetZoomTool(on);
}

void YAccImgView::SetGrid(int on) {
  m_Grid = on;
  Invalidate();
}

// Does not switch the preview itself; it fits the scroll ranges and the desired frame to the
// preview image, or to the document's image when the preview is off or absent.
void YAccImgView::ShowGreyPreview(int on) {
  if (on && m_Doc->GetPreviewImageBW8())
    SizeFrameToImage(m_Doc->GetPreviewImageBW8()->GetWidth(), m_Doc->GetPreviewImageBW8()->GetHeight());
  else SizeFrameToImage(m_Doc->GetImageWidth(), m_Doc->GetImageHeight());
}

void YAccImgView::ShowColourPreview(int on) {
  if (on && m_Doc->GetPreviewImageC24())
    SizeFrameToImage(m_Doc->GetPreviewImageC24()->GetWidth(), m_Doc->GetPreviewImageC24()->GetHeight());
  else SizeFrameToImage(m_Doc->GetImageWidth(), m_Doc->GetImageHeight());
}

void YAccImgView::OnToggleShowFullPath() {
  m_Doc->SetShowFullPath(m_Doc->GetShowFullPath() ? 0 : 1);
  m_Doc->UpdateTitle();
}

void YAccImgView::OnClearImage() { m_Doc->ClearImage(); }

// The dialog is created on first use and then kept until the view is destroyed. Before that
// m_RoiDlg is null, which the drawing and mouse code test for.
YAccRoiManagementDlg& YAccImgView::EnsureRoiManagementDlg() {
  if (!m_RoiDlg) {
    m_RoiDlg = std::make_unique<YAccRoiManagementDlg>(*this, *m_Doc);
    m_RoiDlg->Create();
  }
  return *m_RoiDlg;
}

void YAccImgView::OnRoiManagement() {
  YAccRoiManagementDlg& dlg = EnsureRoiManagementDlg();
  // The dialog outlives its first showing, so the tree is filled anew each time to match the
  // document's present regions.
  dlg.FillTree(nullptr);
  dlg.ShowWindow(true);
  dlg.OnActivate();
}

}  // namespace lumarix::frontend
