// One pane of a script window shown as a view: the pane's coloured lines
// drawn with the built-in fixed font into the view's raster. The user can
// scroll but not type; only the script documents write. An appended line
// repaints only its own rows.
#pragma once
#include <cstddef>
#include <vector>

#include "UiFrame.h"
#include "shell/ScriptPane.h"

namespace lumarix::frontend {

class YAccScriptView : public ui::View {
 public:
  explicit YAccScriptView(ScriptPane& pane);
  ~YAccScriptView() override;

  void OnDraw(HDC dc) override;
  void OnSize(int width, int height) override;
  bool OnKey(const ui::KeyEvent& e) override;
  void OnScroll(int bar, int code, int pos) override;

  std::size_t LineCount() const { return m_LineStarts.size(); }
  std::size_t FirstVisibleLine() const { return m_First; }
  int VisibleLines() const;
  void ScrollTo(std::size_t line);
  // Characters drawn by the last paint (tests and the bench see how much a
  // change repainted).
  std::size_t LastPaintedChars() const { return m_PaintedChars; }

 private:
  void Changed(const ScriptPane::Change& c);
  void RebuildLinesFrom(std::size_t position);
  void UpdateScroll();
  std::size_t LineOf(std::size_t position) const;
  std::size_t LastFirstLine() const;  // the first visible line when the end shows
  void InvalidateRows(int top, int bottom);  // what this view itself knows needs painting

  ScriptPane& m_Pane;
  std::vector<std::size_t> m_LineStarts{0};
  std::size_t m_First = 0;
  std::size_t m_PaintedChars = 0;
  // The rows a change of the text needs repainted (top, bottom in pixels);
  // empty when only a full paint was asked for (exposure, resize, scroll).
  int m_DirtyTop = 0, m_DirtyBottom = 0;
};

}  // namespace lumarix::frontend
