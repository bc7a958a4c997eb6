/*
 * Shows a ScriptPane as a scrolling text view with caret and selection. The pane owns the text;
 * the view keeps m_LineStarts, the position where each line begins, and uses it to turn positions
 * into lines and pixels and back. A change of the pane arrives in Changed, which moves caret and
 * anchor, rebuilds the line table and marks rows as dirty, and OnDraw later paints that band.
 * Mouse and keys are turned into positions that go through MoveCaret to SetSel, then scroll into
 * view.
 */
#include "shell/YAccScriptView.h"

#include <algorithm>

#include "Clipboard.h"
#include "UiCommands.h"
#include "UiForm.h"
#include "shell/CommandIds.h"

namespace lumarix::frontend {
namespace {

constexpr int kMargin = 2;
constexpr unsigned kBeepExclamation = 0x30;
constexpr COLORREF kPaper = 0xFFFFFF, kHighlight = 0xD77800, kHighlightText = 0xFFFFFF, kCaretColour = 0x000000;
// The desktop's fixed-pitch face at its normal size: what the recorded
// default font shows as.
constexpr const char* kDesktopMonospace = "monospace";
constexpr int kDesktopMonospacePoints = 10;
constexpr int kWheelLines = 3;
constexpr int kDelete = 127;  // the character the Delete key sends

void FillBox(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // Rectangle leaves out its right and bottom edges, and with the null pen one pixel more, so one
  // is added to each to fill r exactly.
  Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
  // The old objects go back first, because a brush must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as letters, so a double click does not break a word at an accented or
  // multi-byte character.
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_';
}

}  // namespace

YAccScriptView::YAccScriptView(ScriptPane& pane) : m_Pane(pane) {
  SetFont(PaneFont{});
  // The pane may already hold text when the view is made, so its lines are found here before the
  // listener takes over.
  RebuildLinesFrom(0);
  m_Pane.SetListener([this](const ScriptPane::Change& c) { Changed(c); });
  SetViewCursor(ui::kCursorIBeam);
}

// The listener captures this and must be gone before the view is. The pane is held by reference,
// so it has to outlive the view.
YAccScriptView::~YAccScriptView() { m_Pane.SetListener({}); }

// ---- lines and scrolling ---------------------------------------------------------------

std::size_t YAccScriptView::LineOf(std::size_t position) const {
  auto it = std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), position);
  return static_cast<std::size_t>(it - m_LineStarts.begin()) - 1;
}

std::size_t YAccScriptView::LineEnd(std::size_t line) const {
  // One before the next line's start is the line break itself; the last line has no break and ends
  // with the text.
  return line + 1 < m_LineStarts.size() ? m_LineStarts[line + 1] - 1 : m_Pane.Length();
}

void YAccScriptView::RebuildLinesFrom(std::size_t position) {
  // Text before position is unaltered, so the starts up to its line still hold and only later ones
  // are searched for. Appending "\nef" to "ab\ncd" keeps 0 and 3, finds the break at 5 and adds 6.
  const std::size_t line = LineOf(std::min(position, m_Pane.Length()));
  m_LineStarts.resize(line + 1);
  const std::string& text = m_Pane.Text();
  for (std::size_t p = text.find('\n', m_LineStarts[line]); p != std::string::npos; p = text.find('\n', p + 1)) {
    m_LineStarts.push_back(p + 1);
  }
}

// Counts whole rows only: a height of 100 with lines of 16 gives 98 / 16 = 6. The minimum of 1
// keeps paging and scrolling working in a view that has no height yet.
int YAccScriptView::VisibleLines() const { return std::max(1, (Height() - kMargin) / LineHeight()); }

void YAccScriptView::UpdateScroll() {
  ui::ScrollInfo info;
  info.min = 0;
  info.max = static_cast<int>(m_LineStarts.size()) - 1;
  info.page = VisibleLines();
  info.pos = static_cast<int>(m_First);
  info.visible = static_cast<int>(m_LineStarts.size()) > info.page;
  SetScrollInfo(ui::kSbVert, info);
}

std::size_t YAccScriptView::LastFirstLine() const {
  const auto visible = static_cast<std::size_t>(VisibleLines());
  // With 30 lines and 10 visible this is 20. The comparison comes first because the unsigned
  // difference would wrap for a text shorter than the view.
  return m_LineStarts.size() > visible ? m_LineStarts.size() - visible : 0;
}

void YAccScriptView::InvalidateRows(int top, int bottom) {
  // Two bands merge into one that spans both, so 10 to 20 and 50 to 60 become 10 to 60. An empty
  // band is replaced instead, as its zeros would stretch the result up to the top.
  if (m_DirtyBottom > m_DirtyTop) {
    m_DirtyTop = std::min(m_DirtyTop, top);
    m_DirtyBottom = std::max(m_DirtyBottom, bottom);
  } else {
    m_DirtyTop = top;
    m_DirtyBottom = bottom;
  }
  InvalidateRect(RECT{0, top, Width(), bottom});
}

void YAccScriptView::InvalidateLines(std::size_t first, std::size_t last) {
  if (first > last) std::swap(first, last);
  // This is the row after the last whole one, so a line that shows only in part at the bottom is
  // repainted too.
  const std::size_t end = m_First + static_cast<std::size_t>(VisibleLines());
  if (last < m_First || first > end) return;
  first = std::max(first, m_First);
  last = std::min(last, end);
  const int top = kMargin + static_cast<int>(first - m_First) * LineHeight();
  const int bottom = kMargin + static_cast<int>(last - m_First + 1) * LineHeight();
  InvalidateRows(std::max(0, top - kMargin), std::min(bottom, std::max(Height(), 1)));
}

void YAccScriptView::ScrollTo(std::size_t line) {
  // Callers may pass a line past the end; it is pulled back so that the last page stays full.
  line = std::min(line, LastFirstLine());
  if (line == m_First) return;
  m_First = line;
  UpdateScroll();
  InvalidateRows(0, std::max(Height(), 1));
}

void YAccScriptView::Changed(const ScriptPane::Change& c) {
  // The user's caret and selection stay on the same characters.
  auto follow = [&c](std::size_t p) {
    if (p <= c.position) return p;  // text put in at the caret goes after it
    // A position inside the removed text falls back to the cut, and one behind it shifts by the
    // difference. With 3 removed and 5 inserted at 10, position 12 becomes 10 and 20 becomes 22.
    if (p < c.position + c.removed) return c.position;
    return p - c.removed + c.inserted;
  };
  m_Anchor = follow(m_Anchor);
  m_Caret = follow(m_Caret);
  // This and firstChanged must be worked out before RebuildLinesFrom, while m_LineStarts still
  // describes the old text: the question is whether the end was in view before the change.
  const bool followEnd = m_First >= LastFirstLine();
  const std::size_t firstChanged = LineOf(std::min(c.position, m_Pane.Length()));
  RebuildLinesFrom(c.position);
  if (followEnd && LastFirstLine() != m_First) {
    m_First = LastFirstLine();
    UpdateScroll();
    InvalidateRows(0, std::max(Height(), 1));
    return;
  }
  UpdateScroll();
  // Only the rows from the first changed line down need painting; an
  // insertion in the middle moves every row below it.
  if (firstChanged < m_First + static_cast<std::size_t>(VisibleLines())) {
    const int top = kMargin + static_cast<int>(firstChanged > m_First ? firstChanged - m_First : 0) * LineHeight();
    const bool append = c.position + c.inserted >= m_Pane.Length() && c.removed == 0;
    const int bottom =
        append ? top + static_cast<int>(LineOf(m_Pane.Length()) - firstChanged + 1) * LineHeight() : Height();
    InvalidateRows(top, std::min(bottom, Height()));
  }
}

void YAccScriptView::OnSize(int, int) {
  // A view that showed the end keeps showing it at its new height.
  m_First = std::min(m_First, LastFirstLine());
  UpdateScroll();
  InvalidateRows(0, std::max(Height(), 1));
}

void YAccScriptView::OnScroll(int bar, int, int pos) {
  if (bar == ui::kSbVert && pos >= 0) ScrollTo(static_cast<std::size_t>(pos));
}

// ---- font -------------------------------------------------------------------------------

void YAccScriptView::SetFont(const PaneFont& font) {
  FontRequest request{font.face, font.points, font.weight, font.italic != 0};
  if (font == PaneFont{}) request = FontRequest{kDesktopMonospace, kDesktopMonospacePoints, 400, false};
  if (request == m_FontShown) return;
  m_FontShown = request;
  m_Font.Load(request);
  // A smaller font fits more lines, which can leave m_First beyond the last full page.
  m_First = std::min(m_First, LastFirstLine());
  UpdateScroll();
  InvalidateRows(0, std::max(Height(), 1));
}

// ---- drawing ------------------------------------------------------------------------------

void YAccScriptView::OnDraw(HDC dc) {
  RECT dirty{0, 0, Width(), Height()};
  if (m_DirtyBottom > m_DirtyTop) dirty = RECT{0, m_DirtyTop, Width(), m_DirtyBottom};
  // The band is used up by this paint; without the reset later paints would keep growing from it.
  m_DirtyTop = m_DirtyBottom = 0;
  FillBox(dc, dirty, kPaper);
  m_PaintedChars = 0;
  const int lh = LineHeight();
  for (std::size_t line = m_First; line < m_LineStarts.size(); ++line) {
    const int y = kMargin + static_cast<int>(line - m_First) * lh;
    if (y >= Height() || y >= dirty.bottom) break;
    if (y + lh <= dirty.top) continue;
    DrawLine(dc, line, y, dirty);
  }
}

void YAccScriptView::DrawLine(HDC dc, std::size_t line, int y, const RECT& dirty) {
  const int lh = LineHeight();
  const std::string& text = m_Pane.Text();
  const std::size_t start = m_LineStarts[line], end = LineEnd(line);
  const std::size_t selA = SelectionStart(), selB = SelectionEnd();
  // Keeps a row that lies only partly in the dirty band from drawing outside it, where OnDraw has
  // not cleared the paper.
  const RECT clip{dirty.left, std::max<int>(dirty.top, y), dirty.right, std::min<int>(dirty.bottom, y + lh)};
  int x = kMargin;
  // A selected line break shows as a short highlighted cell.
  if (selA <= end && end < selB && end < text.size()) {
    const int from = kMargin + m_Font.Width(std::string_view(text).substr(start, end - start));
    FillBox(dc, RECT{from, clip.top, from + m_Font.Advance(' '), clip.bottom}, kHighlight);
  }
  for (const ColourRun& r : m_Pane.RunsIn(start, end - start)) {
    // A run splits where the selection starts and ends.
    std::size_t p = r.start;
    const std::size_t runEnd = r.start + r.length;
    while (p < runEnd) {
      // For a run from 0 to 10 and a selection from 3 to 6 the pieces are 0 to 3, 3 to 6 and 6 to
      // 10. Each q lies beyond p, so the loop ends.
      const bool selected = p >= selA && p < selB;
      std::size_t q = runEnd;
      if (!selected && selA > p) q = std::min(q, selA);
      if (selected) q = std::min(q, selB);
      const std::string_view piece(text.data() + p, q - p);
      const int w = m_Font.Width(piece);
      if (x < clip.right && x + w > clip.left) {
        if (selected) FillBox(dc, RECT{x, clip.top, x + w, clip.bottom}, kHighlight);
        m_Font.Draw(dc, x, y, piece, selected ? kHighlightText : r.colour, clip);
        m_PaintedChars += piece.size();
      }
      // The place moves on for clipped pieces as well, since the pieces after them are positioned
      // from it.
      x += w;
      p = q;
    }
  }
  // The caret is painted with the text as a one-pixel column, so moving it means repainting both
  // the line it leaves and the line it reaches.
  if (m_Focused && selA == selB && LineOf(m_Caret) == line) {
    const int cx = kMargin + m_Font.Width(std::string_view(text).substr(start, m_Caret - start));
    FillBox(dc, RECT{cx, clip.top, cx + 1, clip.bottom}, kCaretColour);
  }
}

// ---- caret and selection ----------------------------------------------------------------------

std::size_t YAccScriptView::PositionAt(POINT pt) const {
  const int lh = LineHeight();
  // Points above the first row need their own case, because integer division would round a small
  // negative offset to row 0. Row -1 stands for the line above the view, which lets an upward drag
  // scroll.
  const int row = pt.y < kMargin ? -1 : (pt.y - kMargin) / lh;
  if (row < 0 && m_First == 0) return 0;
  std::size_t line = row < 0 ? m_First - 1 : m_First + static_cast<std::size_t>(row);
  if (line >= m_LineStarts.size()) return m_Pane.Length();
  const std::string& text = m_Pane.Text();
  int x = kMargin;
  for (std::size_t p = m_LineStarts[line], end = LineEnd(line); p < end; ++p) {
    const int advance = m_Font.Advance(static_cast<unsigned char>(text[p]));
    // The middle of a character decides which side is nearer: for one that starts at 2 and is 8
    // wide, x = 5 gives the position before it and x = 6 the one after.
    if (pt.x < x + advance / 2) return p;
    x += advance;
  }
  return LineEnd(line);
}

POINT YAccScriptView::PointOf(std::size_t position) const {
  position = std::min(position, m_Pane.Length());
  const std::size_t line = LineOf(position);
  const std::size_t start = m_LineStarts[line];
  const int x = kMargin + m_Font.Width(std::string_view(m_Pane.Text()).substr(start, position - start));
  // Signed arithmetic, as a line scrolled off the top has a negative row.
  const long row = static_cast<long>(line) - static_cast<long>(m_First);
  return POINT{x, static_cast<std::int32_t>(kMargin + row * LineHeight())};
}

void YAccScriptView::SetSel(std::size_t anchor, std::size_t caret) {
  anchor = std::min(anchor, m_Pane.Length());
  caret = std::min(caret, m_Pane.Length());
  if (anchor == m_Anchor && caret == m_Caret) return;
  // The old lines are noted before the members change: the old highlight or caret has to be wiped
  // as well as the new one drawn, so the span from the lowest to the highest of the four is
  // invalidated.
  const std::size_t before[] = {LineOf(m_Anchor), LineOf(m_Caret)};
  m_Anchor = anchor;
  m_Caret = caret;
  const std::size_t after[] = {LineOf(m_Anchor), LineOf(m_Caret)};
  InvalidateLines(std::min({before[0], before[1], after[0], after[1]}),
                  std::max({before[0], before[1], after[0], after[1]}));
}

void YAccScriptView::MoveCaret(std::size_t caret, bool extend) {
  // Without extend the anchor goes along with the caret, which leaves an empty selection.
  SetSel(extend ? m_Anchor : caret, caret);
  EnsureVisible(m_Caret);
}

void YAccScriptView::EnsureVisible(std::size_t position) {
  const std::size_t line = LineOf(std::min(position, m_Pane.Length()));
  const auto visible = static_cast<std::size_t>(VisibleLines());
  if (line < m_First) {
    ScrollTo(line);
  } else if (line >= m_First + visible) {
    ScrollTo(line + 1 - visible);
  }
}

std::string YAccScriptView::SelectedText() const {
  return m_Pane.Text().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

bool YAccScriptView::Copy() {
  const std::string text = SelectedText();
  // Tested before the clipboard is emptied, so copying nothing leaves its contents alone. A
  // clipboard that does not open also gives false.
  if (text.empty() || !clipboard::OpenClipboard(this)) return false;
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_TEXT, std::vector<std::uint8_t>(text.begin(), text.end()));
  clipboard::CloseClipboard();
  return true;
}

void YAccScriptView::SelectWordAt(std::size_t position) {
  const std::string& text = m_Pane.Text();
  // Grows both ways from the gap at position: in "foo bar" position 5 selects 4 to 7, and position
  // 3, just behind a word, selects 0 to 3.
  std::size_t a = std::min(position, text.size()), b = a;
  while (a > 0 && IsWordChar(text[a - 1])) --a;
  while (b < text.size() && IsWordChar(text[b])) ++b;
  if (a == b && b < text.size() && text[b] != '\n') ++b;  // a lone sign
  SetSel(a, b);
}

// ---- the user ---------------------------------------------------------------------------------

void YAccScriptView::OnSetFocus() {
  m_Focused = true;
  if (onFocus) onFocus();
  InvalidateLines(LineOf(m_Caret), LineOf(m_Caret));
}

void YAccScriptView::OnKillFocus() {
  m_Focused = false;
  InvalidateLines(LineOf(m_Caret), LineOf(m_Caret));
}

void YAccScriptView::OnMouse(const ui::MouseEvent& e) {
  switch (e.type) {
    case ui::MouseEvent::LeftDown:
      // The test keeps onFocus from being called again on every click.
      if (!m_Focused) OnSetFocus();
      MoveCaret(PositionAt(e.pt), (e.keys & ui::kMkShift) != 0);
      m_Dragging = true;
      // Capture keeps moves and the release coming here while the pointer is outside the view;
      // LeftUp gives it back.
      SetCapture(true);
      break;
    case ui::MouseEvent::Move:
      // Dragging past the top or bottom edge scrolls as the selection grows.
      if (m_Dragging && (e.keys & ui::kMkLButton)) MoveCaret(PositionAt(e.pt), true);
      break;
    case ui::MouseEvent::LeftUp:
      if (m_Dragging) MoveCaret(PositionAt(e.pt), true);
      m_Dragging = false;
      SetCapture(false);
      break;
    case ui::MouseEvent::LeftDouble: SelectWordAt(PositionAt(e.pt)); break;
    case ui::MouseEvent::RightDown:
      if (!m_Focused) OnSetFocus();
      break;
    case ui::MouseEvent::RightUp: ShowMenu(e.pt); break;
    case ui::MouseEvent::Wheel: {
      // One wheel notch is 120 and positive when turned away from the user, so 120 gives -3, three
      // lines up.
      const int lines = -e.wheel / 120 * kWheelLines;
      // Adding a negative count as unsigned wraps round to the intended smaller line; where it
      // would pass zero, 0 is used, as with m_First 2 and -3 lines. ScrollTo limits the other end.
      ScrollTo(lines < 0 && static_cast<std::size_t>(-lines) > m_First ? 0 : m_First + static_cast<std::size_t>(lines));
      break;
    }
    default: break;
  }
}

void YAccScriptView::ShowMenu(POINT pt) {
  ui::Menu menu;
  menu.Append(kCmdCopy, "&Copy");
  menu.AppendSeparator();
  menu.Append(kCmdChangeFont, "Change &Font");
  menu.Append(kCmdClearScript, "C&lear");
  menu.Enable(kCmdCopy, SelectionStart() != SelectionEnd());
  const int command = ui::TrackPopupMenu(menu, *this, pt);
  // 0 means that the menu was closed without a choice.
  if (command != 0 && onCommand) onCommand(command);
}

bool YAccScriptView::MoveByKey(int key, bool ctrl, bool shift) {
  const std::size_t line = LineOf(m_Caret);
  const std::size_t page = static_cast<std::size_t>(VisibleLines());
  // Up and down keep the caret's horizontal place.
  auto toLine = [this](std::size_t target) {
    const POINT at = PointOf(m_Caret);
    const long row = static_cast<long>(target) - static_cast<long>(m_First);
    // Aims at the middle of the target row, so PositionAt cannot land on a neighbouring one.
    return PositionAt(POINT{at.x, static_cast<std::int32_t>(kMargin + row * LineHeight() + LineHeight() / 2)});
  };
  const bool selection = SelectionStart() != SelectionEnd();
  std::size_t to = m_Caret;
  switch (key) {
    // Left and Right without Shift first collapse a selection to its start or end instead of
    // moving by a character.
    case ui::kVkLeft: to = selection && !shift ? SelectionStart() : (m_Caret > 0 ? m_Caret - 1 : 0); break;
    case ui::kVkRight: to = selection && !shift ? SelectionEnd() : std::min(m_Caret + 1, m_Pane.Length()); break;
    case ui::kVkUp: to = line > 0 ? toLine(line - 1) : 0; break;
    case ui::kVkDown: to = line + 1 < m_LineStarts.size() ? toLine(line + 1) : m_Pane.Length(); break;
    case ui::kVkHome: to = ctrl ? 0 : m_LineStarts[line]; break;
    case ui::kVkEnd: to = ctrl ? m_Pane.Length() : LineEnd(line); break;
    case ui::kVkPrior: {
      const std::size_t target = line > page ? line - page : 0;
      ScrollTo(m_First > page ? m_First - page : 0);
      to = line == 0 ? 0 : toLine(target);
      break;
    }
    case ui::kVkNext: {
      // On the last line the target cannot move further, and the caret goes to the end of the text
      // instead.
      const std::size_t target = std::min(line + page, m_LineStarts.size() - 1);
      ScrollTo(m_First + page);
      to = target == line ? m_Pane.Length() : toLine(target);
      break;
    }
    default: return false;
  }
  MoveCaret(to, shift);
  return true;
}

bool YAccScriptView::OnKey(const ui::KeyEvent& e) {
  if (e.type == ui::KeyEvent::Char) {
    // Alt with a key is a menu's access key, not typing.
    if (e.mods & ui::kModAlt) return false;
    // The panes take no typing; the Delete key's character is dropped silently.
    if (e.key != kDelete) ui::MessageBeep(kBeepExclamation);
    return true;
  }
  if (e.type != ui::KeyEvent::Down) return false;
  const bool ctrl = (e.mods & ui::kModCtrl) != 0, shift = (e.mods & ui::kModShift) != 0;
  // Relies on the key codes from Page Up to Down being consecutive, with End, Home and the other
  // arrows between them.
  if (e.key >= ui::kVkPrior && e.key <= ui::kVkDown && (e.mods & ui::kModAlt) == 0)
    return MoveByKey(e.key, ctrl, shift);
  // Delete removes nothing and says nothing. Other keys go on: to the
  // accelerators (copy, save, cut's beep, help) or, as characters, to the
  // refusal above.
  return e.key == ui::kVkDelete && e.mods == 0;
}

void YAccScriptView::OnDropFiles(const std::vector<std::string>& paths) {
  if (onDropFiles) onDropFiles(paths);
}

}  // namespace lumarix::frontend
