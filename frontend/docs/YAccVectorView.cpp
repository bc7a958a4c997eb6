/*
 * Shows a vector as a graph, a list or both, and handles scrolling, keys, menu commands and
 * printing. OnInitialUpdate binds the list to the document, sizes the frame, lays the parts out
 * and fills the first page. The list keeps only the texts of the rows near its first index:
 * scrolling moves that index and refills them, and drawing uses these stored texts. The two
 * toggles change the frame as a part comes or goes, share m_SavedFrame to restore it, and refuse
 * to hide the last part left.
 */
#include "docs/YAccVectorView.h"

#include <algorithm>
#include <cstdio>

#include "docs/YAccVectorDoc.h"
#include "shell/CommandIds.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// Relies on the order of VectorType: the five plain and histogram types come first, the paths and
// peaks after them.
bool HasGraph(int type) { return type >= 1 && type <= 5; }

std::string VectorFmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
std::string Int(long long v) { return std::to_string(v); }

}  // namespace

// ---- Data list ----

void YAccVectorDataList::Bind(YAccVectorDoc& doc) {
  // One row per type code. Unset titles are null and are skipped below, so type 8 gets Index, X
  // and Y.
  static const char* const kTitles[9][6] = {
      {"Value"},
      {"Value"},
      {"Value"},
      {"Count"},
      {"Red", "Green", "Blue"},
      {"X", "Y", "Gray Value"},
      {"X", "Y", "Red", "Green", "Blue"},
      {"X", "Y"},
      {"Start", "Length", "Amplitude", "Area", "Center"},
  };
  m_Doc = &doc;
  m_Type = doc.TypeCode();
  m_Columns = {{"Index", 40}};
  if (m_Type >= 1 && m_Type <= 9)
    for (const char* t : kTitles[m_Type - 1])
      if (t) m_Columns.push_back({t, 70});
  // Starts with the scroll bar's width, so FitColumns compares the list's width with columns and
  // bar together.
  m_TotalWidth = kVScrollWidth;
  for (const Column& c : m_Columns) m_TotalWidth += c.width;
  m_First = 0;
}

int YAccVectorDataList::ValueColumns() const { return static_cast<int>(m_Columns.size()) - 1; }

int YAccVectorDataList::RowHeight() { return platform::FontHeight() + 4; }
int YAccVectorDataList::HeaderHeight() { return platform::FontHeight() + 6; }

void YAccVectorDataList::Place(const RECT& r) { m_Rect = r; }

int YAccVectorDataList::CountPerPage() const {
  // Takes off the two border lines and the header. With a font height of 16 and a list 200 high,
  // (200 - 2 - 22) / 20 gives 8 whole rows; a list too small for one gives 0.
  const int inner = static_cast<int>(m_Rect.bottom - m_Rect.top) - 2 - HeaderHeight();
  return std::max(0, inner / RowHeight());
}

unsigned YAccVectorDataList::Limit() const {
  // The largest first index that still fills the page: 100 elements with 8 per page give 92. The
  // signed subtraction keeps 5 - 8 from wrapping round; it ends as 0.
  const long limit = static_cast<long>(m_Count) - CountPerPage();
  return limit > 0 ? static_cast<unsigned>(limit) : 0u;
}

// The values must follow the order of the titles in Bind, since Draw matches them by position. The
// index isn't checked here; FillPage stays below the element count.
std::vector<std::string> YAccVectorDataList::RowOf(unsigned i) const {
  YAccVectorDoc& d = *m_Doc;
  std::vector<std::string> row{Int(i)};
  switch (m_Type) {
    case kVectorBW8: row.push_back(Int(d.bw8[i])); break;
    case kVectorBW16: row.push_back(Int(d.bw16[i])); break;
    case kVectorBW32: row.push_back(Int(d.bw32[i])); break;
    case kVectorHistogram: row.push_back(Int(d.histogram[i])); break;
    case kVectorC24: {
      const YC24 c = d.c24[i];
      row.insert(row.end(), {Int(c.C0()), Int(c.C1()), Int(c.C2())});
      break;
    }
    case kVectorBW8Path: {
      const YBW8Path& p = d.bw8Path[i];
      row.insert(row.end(), {Int(p.x), Int(p.y), Int(p.value)});
      break;
    }
    case kVectorC24Path: {
      const YC24Path& p = d.c24Path[i];
      row.insert(row.end(), {Int(p.x), Int(p.y), Int(p.colour.C0()), Int(p.colour.C1()), Int(p.colour.C2())});
      break;
    }
    case kVectorPath: {
      const YPath& p = d.path[i];
      row.insert(row.end(), {Int(p.x), Int(p.y)});
      break;
    }
    case kVectorPeaks: {
      const YPeak& p = d.peaks[i];
      row.insert(row.end(), {Int(p.Start), Int(p.Length), Int(p.Amplitude), Int(p.Area), VectorFmt("%3.2f", p.Center)});
      break;
    }
    default: break;
  }
  return row;
}

void YAccVectorDataList::FillPage() {
  // Makes OnSize leave the list alone if it is called during a fill.
  m_Filling = true;
  m_Rows.clear();
  m_Count = m_Doc ? m_Doc->ElementCount() : 0;
  // An empty vector clears rows and scroll state and stops here, before m_Count - 1 is worked out.
  if (m_Count == 0) {
    m_Scroll = {};
    m_Filling = false;
    return;
  }
  // The vector may have shrunk since the last fill, so the old first index is brought back into
  // range.
  m_First = std::min(m_First, Limit());
  // Two rows more than fit whole, so that a row cut off by the lower edge also has its text.
  const unsigned rows = static_cast<unsigned>(CountPerPage()) + 2;
  for (unsigned i = m_First; i < m_Count && i - m_First < rows; ++i) m_Rows.push_back(RowOf(i));
  m_Scroll.min = 0;
  // The range ends at the last index and not at the count: 100 elements give 0 to 99.
  m_Scroll.max = static_cast<int>(m_Count) - 1;
  m_Scroll.pos = static_cast<int>(m_First);
  m_Scroll.page = CountPerPage();
  m_Scroll.visible = true;
  m_Filling = false;
}

void YAccVectorDataList::MoveTo(long index) {
  // Callers may pass an index out of range; it is clamped here before it becomes unsigned.
  m_First = static_cast<unsigned>(std::clamp<long>(index, 0, static_cast<long>(Limit())));
  FillPage();
}

void YAccVectorDataList::OnVScroll(int code, int pos) {
  // Kept as signed values so that stepping back from a small index can't wrap round.
  const long i = m_First, page = CountPerPage(), limit = Limit();
  switch (code) {
    case kSbLineUp:
      if (i > 0) MoveTo(i - 1);
      break;
    case kSbLineDown:
      if (i < limit) MoveTo(i + 1);
      break;
    // From row 5 with 8 per page this goes to 0, not to -3.
    case kSbPageUp: MoveTo(i > page ? i - page : 0); break;
    case kSbPageDown:
      // The last step may be shorter than a page: from 90 with a limit of 92 it goes to 92.
      if (i < limit) MoveTo(std::min(i + page, limit));
      break;
    case kSbThumbPosition:
    case kSbThumbTrack: MoveTo(std::min<long>(pos, limit)); break;
    default: break;
  }
}

void YAccVectorDataList::OnKeyDown(int key) {
  switch (key) {
    // The scroll codes are reused so that keys and scroll bar obey the same limits; the position
    // matters only for the thumb codes.
    case kVkPrior: OnVScroll(kSbPageUp, 0); break;
    case kVkNext: OnVScroll(kSbPageDown, 0); break;
    case kVkHome: MoveTo(0); break;
    case kVkEnd: MoveTo(static_cast<long>(Limit())); break;
    case kVkUp: OnVScroll(kSbLineUp, 0); break;
    case kVkDown: OnVScroll(kSbLineDown, 0); break;
    default: break;
  }
}

void YAccVectorDataList::OnSize() {
  if (!m_Filling) FillPage();
}

void YAccVectorDataList::OnSetFocus() { FillPage(); }

void YAccVectorDataList::FitColumns() {
  if (m_Rect.right - m_Rect.left >= m_TotalWidth) {
    // Widths are reset once when the list becomes wide enough, and again only after it has been
    // too narrow in between.
    if (!m_Fitted) {
      for (std::size_t c = 0; c < m_Columns.size(); ++c) m_Columns[c].width = c == 0 ? 40 : 70;
      m_Fitted = true;
    }
  } else {
    m_Fitted = false;
  }
  // A taller list shows rows that have no text yet, so the page is filled again.
  if (CountPerPage() > m_RowsPerPage) {
    FillPage();
    m_RowsPerPage = CountPerPage();
  }
}

void YAccVectorDataList::RenameColumn(int index, const std::string& title) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Columns.size()) return;
  // Replaces the whole column entry, so the width goes back to 70 as well.
  m_Columns[static_cast<std::size_t>(index)] = {title, 70};
}

void YAccVectorDataList::Draw(HDC dc) const {
  if (!m_Visible) return;
  const RECT& r = m_Rect;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  HBRUSH face = CreateSolidBrush(kButtonFace);
  // The return value is dropped on purpose of the restore below: oldBrush already holds the brush
  // the context came with.
  SelectObject(dc, face);
  const int top = r.top + 1;
  int x = r.left + 1;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (std::size_t c = 0; c < m_Columns.size(); ++c) {
    // A column is cut at the right border, and once no width is left the remaining ones are not
    // drawn.
    const int right = std::min<int>(x + m_Columns[c].width, r.right - 1);
    if (right <= x) break;
    // One pixel wider than the column, so that neighbouring header boxes share a line.
    Rectangle(dc, x, top, right + 1, top + HeaderHeight());
    RECT cell{x, top, right, top + HeaderHeight()};
    DrawTextA(dc, m_Columns[c].title.c_str(), -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    int y = top + HeaderHeight();
    // Walks the stored rows for one column at a time and stops at the lower border, where the last
    // row may be cut.
    for (const auto& row : m_Rows) {
      if (y >= r.bottom - 1) break;
      RECT text{x, y, right, std::min<int>(y + RowHeight(), r.bottom - 1)};
      if (c < row.size()) DrawTextA(dc, row[c].c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      y += RowHeight();
    }
    x = right;
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  // The brush may be deleted only after the old one is selected back, since GDI doesn't delete an
  // object that is in use by a context.
  DeleteObject(face);
}

// ---- View ----

YAccVectorView::YAccVectorView(YAccVectorDoc& doc)
    : m_Doc(doc),
      m_FacePen(CreatePen(PS_SOLID, 1, kButtonFace)),
      m_RedPen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0))),
      m_GreenPen(CreatePen(PS_SOLID, 1, RGB(0, 255, 0))),
      m_BluePen(CreatePen(PS_SOLID, 1, RGB(0, 0, 255))),
      m_FaceBrush(CreateSolidBrush(kButtonFace)) {
  ui::Menu& popup = m_Menu.AppendPopup("Vector");
  popup.Append(kCmdViewGraph, "View &Graph");
  popup.Append(kCmdViewData, "View &Data");
  commands.On(kCmdViewGraph, [this] { ToggleGraph(); });
  commands.On(kCmdViewData, [this] { ToggleData(); });
  // Keeps the menu in step with the view: the graph entry is enabled only for types that have one,
  // and the check mark follows the shown state.
  commands.OnUpdate(kCmdViewGraph, [this](ui::CmdUI& u) {
    u.Enable(HasGraph(m_Doc.TypeCode()));
    u.SetCheck(m_GraphShown ? 1 : 0);
  });
  commands.OnUpdate(kCmdViewData, [this](ui::CmdUI& u) {
    u.Enable(true);
    u.SetCheck(m_DataShown ? 1 : 0);
  });
  for (int id : {kCmdPrint, kCmdPrintDirect, kCmdPrintPreview})
    commands.On(id, [this, id] {
      // Printing is left to whoever set onPrint; without it the three commands do nothing.
      if (onPrint) onPrint(*this, id);
    });
}

YAccVectorView::~YAccVectorView() {
  // The view created these pens and brushes and has to free them. The casts give the list one
  // common type.
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(m_FacePen), static_cast<HGDIOBJ>(m_RedPen), static_cast<HGDIOBJ>(m_GreenPen),
                    static_cast<HGDIOBJ>(m_BluePen), static_cast<HGDIOBJ>(m_FaceBrush)})
    DeleteObject(o);
}

void YAccVectorView::OnActivate(bool active) {
  // Losing activation doesn't clear the pointer, so it goes on naming the last active view until
  // another takes over or the document is destroyed.
  if (active) m_Doc.App().openDocs.lastVectorView = this;
}

void YAccVectorView::Layout() {
  const int w = Width(), h = Height(), lw = ListWidth();
  // Beside a graph the list is a strip at the right edge, 5 pixels from the border: in a window
  // 500 wide a list of 200 runs from 295 to 495. Alone it starts at the left and gets narrower if
  // the window is.
  if (m_GraphShown) m_List.Place({w - lw - 5, 5, w - 5, h - 5});
  else m_List.Place({5, 5, w < lw + 10 ? w - 5 : lw + 5, h - 5});
  m_List.FitColumns();
}

void YAccVectorView::OnInitialUpdate() {
  // Comes first, because the layout below works with the columns it sets up.
  m_List.Bind(m_Doc);
  m_GraphShown = HasGraph(m_Doc.TypeCode());
  const RECT f = m_Geometry.Frame();
  if (m_GraphShown) m_Geometry.SetFrame(*this, {f.left, f.top, f.left + 500, f.top + 300});
  else m_Geometry.SetFrame(*this, {f.left, f.top, f.left + ListWidth() + kVScrollWidth + 10, f.top + 200});
  Layout();
  m_List.Show(m_DataShown);
  // Needs the rectangle set by Layout, from which the number of rows is worked out.
  m_List.FillPage();
  m_Initialized = true;
  Invalidate();
}

void YAccVectorView::OnSize(int width, int height) {
  (void)width, (void)height;
  Layout();
  m_List.OnSize();
}

void YAccVectorView::ToggleGraph() {
  if (!HasGraph(m_Doc.TypeCode())) return;
  // With the list hidden the graph is the only part left, so it stays.
  if (!m_DataShown && m_GraphShown) return;
  m_GraphShown = !m_GraphShown;
  RECT f = m_Geometry.Frame();
  const int extra = ListWidth() + kVScrollWidth + 10;
  if (!m_GraphShown) {
    m_SavedFrame = f;
    // The right edge stays where it is. With a frame from 100 to 600 and an extra of 200 the
    // list's frame runs from 400 to 600; one that would start left of 0 is moved to 0.
    f.left = f.right - extra;
    if (f.left < 0) f.left = 0, f.right = extra;
  } else {
    // Reverses the step above: 400 + 200 - 500 gives 100 again, with the right edge unmoved.
    f.left = f.left + extra - (m_SavedFrame.right - m_SavedFrame.left);
    f.bottom = f.top + (m_SavedFrame.bottom - m_SavedFrame.top);
  }
  m_Geometry.SetFrame(*this, f);
  Layout();
  Invalidate();
}

void YAccVectorView::ToggleData() {
  // The counterpart of the check in ToggleGraph. As only one part can be hidden at a time, one
  // saved frame serves both.
  if (m_DataShown && !m_GraphShown) return;
  m_DataShown = !m_DataShown;
  Layout();
  RECT f = m_Geometry.Frame();
  if (m_DataShown) {
    m_Geometry.SetFrame(*this, {f.left, f.top, f.left + (m_SavedFrame.right - m_SavedFrame.left),
                                f.top + (m_SavedFrame.bottom - m_SavedFrame.top)});
    // Laid out again because the frame has just changed size; the fill after it depends on the new
    // height.
    Layout();
    m_List.FillPage();
    m_List.Show(true);
  } else {
    m_SavedFrame = f;
    m_List.Show(false);
    // The list's share is taken from the right, so the graph keeps its left edge.
    f.right -= kVScrollWidth + ListWidth() + 10;
    m_Geometry.SetFrame(*this, f);
  }
  Invalidate();
}

// Takes the size as arguments so that window and printer go through the same code.
void YAccVectorView::Draw(HDC dc, int w, int h) {
  const int lw = ListWidth();
  if (m_GraphShown) {
    // The graph gives up the list's width and its two margins of 5 only while the list is shown.
    const int gw = m_DataShown ? w - (lw + 10) : w;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, 0, 0, gw, h);
    // The plain vectors draw with the selected pen, whereas the colour vector is handed one pen
    // per channel.
    SelectObject(dc, m_RedPen);
    const auto fw = static_cast<float>(gw), fh = static_cast<float>(h);
    switch (m_Doc.TypeCode()) {
      case kVectorBW8: m_Doc.bw8.Draw(dc, fw, fh, 0, 0); break;
      case kVectorBW16: m_Doc.bw16.Draw(dc, fw, fh, 0, 0); break;
      case kVectorBW32: m_Doc.bw32.Draw(dc, fw, fh, 0, 0); break;
      case kVectorHistogram: m_Doc.histogram.Draw(dc, fw, fh, 0, 0); break;
      case kVectorC24: m_Doc.c24.Draw(dc, fw, fh, 0, 0, m_RedPen, m_GreenPen, m_BluePen); break;
      default: break;
    }
    // The context must let go of the view's red pen before the view deletes it.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }
  if (m_FirstPaint) {
    Layout();
    m_FirstPaint = false;
  }
  if (m_Initialized && m_DataShown) {
    HGDIOBJ oldBrush = SelectObject(dc, m_FaceBrush);
    HGDIOBJ oldPen = SelectObject(dc, m_FacePen);
    // Paints the background around the list: just its strip beside a graph, otherwise the whole
    // area.
    if (m_GraphShown) Rectangle(dc, w - lw - 10, 0, w, h);
    else Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    m_List.Draw(dc);
  }
}

void YAccVectorView::OnDraw(HDC dc) { Draw(dc, Width(), Height()); }

void YAccVectorView::Print(HDC dc, int width, int height) { Draw(dc, width, height); }

bool YAccVectorView::OnKey(const ui::KeyEvent& e) {
  if (e.type != ui::KeyEvent::Down || !m_DataShown) return false;
  const unsigned first = m_List.FirstIndex();
  m_List.OnKeyDown(e.key);
  // Redraws only if the key moved the page. Each key press counts as handled while the list is
  // shown, even one the list ignores.
  if (m_List.FirstIndex() != first) Invalidate();
  return true;
}

void YAccVectorView::OnScroll(int bar, int code, int pos) {
  if (bar != ui::kSbVert || !m_DataShown) return;
  m_List.OnVScroll(code, pos);
  Invalidate();
}

void YAccVectorView::OnMouse(const ui::MouseEvent& e) {
  if (e.type == ui::MouseEvent::RightUp) OnContextMenu(e.pt);
}

void YAccVectorView::OnContextMenu(POINT at) {
  // Windows passes -1, -1 when the menu is called up from the keyboard; a point near the corner
  // stands in for the mouse position.
  if (at.x == -1 && at.y == -1) at = {5, 5};
  m_ContextAt = at;
}

}  // namespace lumarix::frontend
