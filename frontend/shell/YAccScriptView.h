// One pane of a script window shown as a view: the pane's coloured lines
// drawn with the pane's font into the view's raster. The user can scroll,
// move a caret, select (mouse drag, Shift with the arrows, a double click
// selects a word) and copy, but not type; only the script documents write.
// An appended line repaints only its own rows. The right button opens the
// pane's menu (Copy, Change Font, Clear); dropped files are handed on.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "UiFrame.h"
#include "shell/ScriptDocument.h"
#include "shell/ScriptFont.h"
#include "shell/ScriptPane.h"

namespace lumarix::frontend {

class YAccScriptView : public ui::View {
 public:
  explicit YAccScriptView(ScriptPane& pane);
  ~YAccScriptView() override;

  void OnDraw(HDC dc) override;
  void OnSize(int width, int height) override;
  void OnMouse(const ui::MouseEvent& e) override;
  bool OnKey(const ui::KeyEvent& e) override;
  void OnScroll(int bar, int code, int pos) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  bool AcceptsFiles() const override { return true; }
  void OnDropFiles(const std::vector<std::string>& paths) override;

  // The script's font. The untouched default (a face the desktop lacks, at
  // a size that reads small on it) shows as the desktop's monospace face at
  // its normal size.
  void SetFont(const PaneFont& font);
  const FontRequest& FontShown() const { return m_FontShown; }
  const ScriptFont& Font() const { return m_Font; }

  // Caret and selection, as character positions of the pane.
  std::size_t Caret() const { return m_Caret; }
  std::size_t SelectionStart() const { return std::min(m_Anchor, m_Caret); }
  std::size_t SelectionEnd() const { return std::max(m_Anchor, m_Caret); }
  void SetSel(std::size_t anchor, std::size_t caret);
  std::string SelectedText() const;
  // Copies the selection to the clipboard as text; false when nothing is selected.
  bool Copy();
  // The position nearest to a point of the view, and a position's point.
  std::size_t PositionAt(POINT pt) const;
  POINT PointOf(std::size_t position) const;

  std::size_t LineCount() const { return m_LineStarts.size(); }
  std::size_t FirstVisibleLine() const { return m_First; }
  int VisibleLines() const;
  void ScrollTo(std::size_t line);
  // Characters drawn by the last paint (tests and the bench see how much a
  // change repainted).
  std::size_t LastPaintedChars() const { return m_PaintedChars; }

  // Set by the window: a command chosen in the pane's menu, the pane taking
  // the focus, files dropped on it.
  std::function<void(int command)> onCommand;
  std::function<void()> onFocus;
  std::function<void(const std::vector<std::string>& paths)> onDropFiles;

 private:
  void Changed(const ScriptPane::Change& c);
  void RebuildLinesFrom(std::size_t position);
  void UpdateScroll();
  std::size_t LineOf(std::size_t position) const;
  std::size_t LineEnd(std::size_t line) const;  // the position of its line break (or the text's end)
  std::size_t LastFirstLine() const;            // the first visible line when the end shows
  int LineHeight() const { return m_Font.LineHeight(); }
  void InvalidateRows(int top, int bottom);  // what this view itself knows needs painting
  void InvalidateLines(std::size_t first, std::size_t last);
  void MoveCaret(std::size_t caret, bool extend);
  void EnsureVisible(std::size_t position);
  bool MoveByKey(int key, bool ctrl, bool shift);
  void SelectWordAt(std::size_t position);
  void ShowMenu(POINT pt);
  void DrawLine(HDC dc, std::size_t line, int y, const RECT& dirty);

  ScriptPane& m_Pane;
  ScriptFont m_Font;
  FontRequest m_FontShown;
  std::vector<std::size_t> m_LineStarts{0};
  std::size_t m_First = 0;
  std::size_t m_PaintedChars = 0;
  std::size_t m_Anchor = 0, m_Caret = 0;
  bool m_Focused = false, m_Dragging = false;
  // The rows a change of the text needs repainted (top, bottom in pixels);
  // empty when only a full paint was asked for (exposure, resize, scroll).
  int m_DirtyTop = 0, m_DirtyBottom = 0;
};

}  // namespace lumarix::frontend
