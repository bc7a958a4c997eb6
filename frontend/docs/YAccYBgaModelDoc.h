// The BGA model document and its view: a document of the BGA tool that
// stores nothing itself (the model reaches files through the tool's model
// commands) and a view that draws the tool's model to scale, the current
// array in red over the rest in blue, and toggles balls under a rubber band.
//
// The document holds a world of its own, under which the tool's model hangs
// while one of the model pages is active; the view fits that world to its
// client area at every paint so that the package with a 30 % margin fills
// the window at its aspect ratio.
#pragma once
#include <functional>
#include <memory>

#include "Ui.h"
#include "YShape.h"
#include "shell/Document.h"

class YBGA;

namespace lumarix::frontend {

class YAccYBgaModelDoc;

class YAccYBgaModelView : public ui::View {
 public:
  explicit YAccYBgaModelView(YAccYBgaModelDoc& doc) : m_Doc(doc) {}
  void OnDraw(HDC dc) override;
  // A left press starts the rubber band; its release toggles the balls.
  void OnMouse(const ui::MouseEvent& e) override;

  YAccYBgaModelDoc& Document() const { return m_Doc; }
  bool Tracking() const { return m_Tracking; }

 private:
  YAccYBgaModelDoc& m_Doc;
  bool m_Tracking = false;
  POINT m_Start{0, 0}, m_End{0, 0};
};

class YAccYBgaModelDoc : public YAccDocument {
 public:
  // `model` is the tool's; `onToggle(rect)` runs after a rubber band
  // (left, top, right, bottom as drawn) was released over the view.
  YAccYBgaModelDoc(YAccApp& app, YBGA& model);
  ~YAccYBgaModelDoc() override;

  YBGA& Model() const { return m_Model; }
  YWorldShape& World() { return m_World; }
  YAccYBgaModelView& View() { return *m_View; }

  // The model hung under the document's world, and back under the
  // library's default world (nothing when it already hangs there).
  void AttachModel();
  void DetachModel();
  // Scales the world to the view (a view of no area keeps the world).
  void FitView();
  void UpdateAllViews();

  // The child frame: shown by the model pages, hidden by the run pages;
  // the user cannot close it. It is a child of the application's document
  // frame whose one pane is the view (none headless: Window() is null).
  void ShowFrame(bool on);
  bool FrameShown() const { return m_FrameShown; }
  bool OnCloseFrame() { return false; }
  ui::ChildFrame* Window() const { return m_Window; }

  // The tool's rubber-band handler and the document's end (the tool lets go).
  std::function<void(const RECT&)> onToggle;
  std::function<void()> onDestroyed;

 private:
  YBGA& m_Model;
  YWorldShape m_World;
  std::unique_ptr<YAccYBgaModelView> m_View;
  bool m_FrameShown = true;
  ui::MainFrame* m_Host = nullptr;
  ui::ChildFrame* m_Window = nullptr;
};

}  // namespace lumarix::frontend
