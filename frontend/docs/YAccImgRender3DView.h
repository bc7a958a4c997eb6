// The second view of an image document: a grey image as a relief (grey level
// as height) or a colour image's colour distribution in three dimensions,
// rendered by the base library into the document's work image and turned by
// dragging. Drawn through our device context into the view's raster.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Ui.h"
#include "docs/ChildGeometry.h"

class YGenericROI;

namespace lumarix::frontend {

class YAccImgDoc;
class YAccImgRender3DView;
std::unique_ptr<YAccImgRender3DView> Open3DView(YAccImgDoc& doc);

class YAccImgRender3DView : public ui::View {
 public:
  explicit YAccImgRender3DView(YAccImgDoc& doc);
  // Tells the document its 3D view is closed and, unless the application
  // is closing, clears the image view's "3D Histogram" check mark.
  ~YAccImgRender3DView() override;

  // The frame fitted around the canvas, then the first rendering.
  void OnInitialUpdate();
  // A new rendering into the work image, then a redraw. Nothing once the
  // document's image view is gone or without source pixels.
  void Render();
  using ui::View::Render;  // the raster drawing: Render(force)
  // The visible part of the canvas, scrolled as the scroll bars say; the
  // rest of the client area in the workspace colour.
  void OnDraw(HDC dc) override;
  void OnSize(int width, int height) override;
  void OnScroll(int bar, int code, int pos) override;
  // Dragging turns; the wheel scrolls (Shift: sideways); the right button
  // opens the context menu.
  void OnMouse(const ui::MouseEvent& e) override;
  bool OnKey(const ui::KeyEvent& e) override;  // Shift+F10 opens the menu
  // The context-menu message: (-1, -1) when it comes from the keyboard.
  // Grey documents: the sampling menu with its check mark; the chosen
  // command runs.
  void OnContextMenu(POINT at);

  float Tilt() const { return m_Tilt; }
  float Turn() const { return m_Turn; }
  float Scale() const { return m_Scale; }
  int Sampling() const { return m_Sampling; }
  int SamplingChoice() const { return m_SamplingChoice; }
  // The angles the library received last (in its current angle unit).
  float LastTiltSent() const { return m_SentTilt; }
  float LastTurnSent() const { return m_SentTurn; }
  int Renderings() const { return m_Renderings; }
  // The frame's caption, set at each drawing.
  const std::string& Caption() const { return m_Caption; }
  SIZE ScrollSize() const { return m_ScrollSize; }
  // The canvas pixel at the client area's top-left corner.
  POINT ScrollPosition() const { return m_ScrollPos; }
  ChildGeometry& Geometry() { return m_Geometry; }
  std::optional<POINT> ContextMenuAt() const { return m_ContextAt; }
  ui::Menu& ContextMenu() { return m_Menu; }
  ui::CommandTable commands;
  // Told first when the view is destroyed (its window lets go of it).
  std::function<void()> onDestroyed;

 private:
  friend std::unique_ptr<YAccImgRender3DView> Open3DView(YAccImgDoc& doc);
  bool IsGrey() const;
  bool ImageViewGone() const;
  // The work image of the document's type, and its size (512 x 512 without one).
  YGenericROI* Canvas() const;
  SIZE CanvasSize() const;
  // The scroll bars: the canvas's size against the client area.
  void UpdateScrollSizes();
  void ScrollTo(int x, int y);

  YAccImgDoc& m_Doc;
  ui::Menu m_Menu;
  float m_Tilt = 0, m_Turn = 0;
  POINT m_Last{0, 0};
  float m_Scale = 1.0f;
  int m_Sampling = 4;
  int m_SamplingChoice = 2;
  float m_SentTilt = 0, m_SentTurn = 0;
  int m_Renderings = 0;
  int m_Listener = 0;
  std::string m_Caption;
  SIZE m_ScrollSize{512, 512};
  POINT m_ScrollPos{0, 0};
  ChildGeometry m_Geometry;
  std::optional<POINT> m_ContextAt;
};

// Opens the 3D view of an image document (its "&3D Rendering" command for a
// grey document, the image view's "3D &Histogram" for a colour one): the
// work image is sized (the image's size, 444 x 444 for colour), the
// document marks its 3D view open and re-renders it at every refresh of its
// views. The caller owns the view and destroys it, before the document, to
// close it.
std::unique_ptr<YAccImgRender3DView> Open3DView(YAccImgDoc& doc);

}  // namespace lumarix::frontend
