#include "shell/YAccScriptView.h"

#include <algorithm>

#include "UiCommands.h"
#include "UiForm.h"

namespace lumarix::frontend {
namespace {

constexpr int kMargin = 2;
constexpr unsigned kBeepExclamation = 0x30;

int LineHeight() { return platform::FontHeight() + 1; }

}  // namespace

YAccScriptView::YAccScriptView(ScriptPane& pane) : m_Pane(pane) {
  RebuildLinesFrom(0);
  m_Pane.SetListener([this](const ScriptPane::Change& c) { Changed(c); });
}

YAccScriptView::~YAccScriptView() { m_Pane.SetListener({}); }

std::size_t YAccScriptView::LineOf(std::size_t position) const {
  auto it = std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), position);
  return static_cast<std::size_t>(it - m_LineStarts.begin()) - 1;
}

void YAccScriptView::RebuildLinesFrom(std::size_t position) {
  const std::size_t line = LineOf(std::min(position, m_Pane.Length()));
  m_LineStarts.resize(line + 1);
  const std::string& text = m_Pane.Text();
  for (std::size_t p = text.find('\n', m_LineStarts[line]); p != std::string::npos; p = text.find('\n', p + 1)) {
    m_LineStarts.push_back(p + 1);
  }
}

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
  return m_LineStarts.size() > visible ? m_LineStarts.size() - visible : 0;
}

void YAccScriptView::InvalidateRows(int top, int bottom) {
  if (m_DirtyBottom > m_DirtyTop) {
    m_DirtyTop = std::min(m_DirtyTop, top);
    m_DirtyBottom = std::max(m_DirtyBottom, bottom);
  } else {
    m_DirtyTop = top;
    m_DirtyBottom = bottom;
  }
  InvalidateRect(RECT{0, top, Width(), bottom});
}

void YAccScriptView::ScrollTo(std::size_t line) {
  line = std::min(line, LastFirstLine());
  if (line == m_First) return;
  m_First = line;
  UpdateScroll();
  InvalidateRows(0, std::max(Height(), 1));
}

void YAccScriptView::Changed(const ScriptPane::Change& c) {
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
    const int bottom = append ? top + static_cast<int>(LineOf(m_Pane.Length()) - firstChanged + 1) * LineHeight()
                              : Height();
    InvalidateRows(top, std::min(bottom, Height()));
  }
}

void YAccScriptView::OnSize(int, int) {
  // A view that showed the end keeps showing it at its new height.
  m_First = std::min(m_First, LastFirstLine());
  UpdateScroll();
  InvalidateRows(0, std::max(Height(), 1));
}

void YAccScriptView::OnDraw(HDC dc) {
  RECT dirty{0, 0, Width(), Height()};
  if (m_DirtyBottom > m_DirtyTop) dirty = RECT{0, m_DirtyTop, Width(), m_DirtyBottom};
  m_DirtyTop = m_DirtyBottom = 0;
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  HGDIOBJ oldBrush = SelectObject(dc, white);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, dirty.left, dirty.top, dirty.right + 1, dirty.bottom + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(white);
  SetBkMode(dc, TRANSPARENT);

  m_PaintedChars = 0;
  const int lh = LineHeight(), cw = platform::FontCharWidth();
  const std::string& text = m_Pane.Text();
  for (std::size_t line = m_First; line < m_LineStarts.size(); ++line) {
    const int y = kMargin + static_cast<int>(line - m_First) * lh;
    if (y >= Height() || y >= dirty.bottom) break;
    if (y + lh <= dirty.top) continue;
    const std::size_t start = m_LineStarts[line];
    const std::size_t end = line + 1 < m_LineStarts.size() ? m_LineStarts[line + 1] - 1 : text.size();
    for (const ColourRun& r : m_Pane.RunsIn(start, end - start)) {
      SetTextColor(dc, r.colour);
      const int x = kMargin + static_cast<int>(r.start - start) * cw;
      TextOutA(dc, x, y, text.data() + r.start, static_cast<int>(r.length));
      m_PaintedChars += r.length;
    }
  }
}

bool YAccScriptView::OnKey(const ui::KeyEvent& e) {
  if (e.type == ui::KeyEvent::Char) {
    ui::MessageBeep(kBeepExclamation);  // the panes take no typing
    return true;
  }
  if (e.type != ui::KeyEvent::Down) return true;
  const std::size_t page = static_cast<std::size_t>(VisibleLines());
  switch (e.key) {
    case ui::kVkPrior: ScrollTo(m_First > page ? m_First - page : 0); break;
    case ui::kVkNext: ScrollTo(m_First + page); break;
    case ui::kVkHome: ScrollTo(0); break;
    case ui::kVkEnd: ScrollTo(m_LineStarts.size()); break;
    case ui::kVkUp: ScrollTo(m_First > 0 ? m_First - 1 : 0); break;
    case ui::kVkDown: ScrollTo(m_First + 1); break;
    default: break;  // every other key is dropped
  }
  return true;
}

void YAccScriptView::OnScroll(int bar, int, int pos) {
  if (bar == ui::kSbVert && pos >= 0) ScrollTo(static_cast<std::size_t>(pos));
}

}  // namespace lumarix::frontend
