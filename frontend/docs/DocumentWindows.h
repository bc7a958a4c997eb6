// The windows of the documents: every open image, vector, kernel and
// coded-image document, and every image's 3D rendering, gets a child window
// of the main frame as soon as it exists, whichever path made it (a menu, a
// dialog's "New" destination, an operation's result, a tool). The windows
// follow their documents' titles, activate their views and go when their
// documents close.
#pragma once
#include <vector>

#include "Ui.h"
#include "shell/ShellWindows.h"

namespace lumarix::frontend {

class YAccApp;
class YAccDocument;

class DocumentWindows final : public DocumentWindowSet {
 public:
  DocumentWindows(YAccApp& app, ui::MainFrame& frame);
  ~DocumentWindows() override;
  DocumentWindows(const DocumentWindows&) = delete;
  DocumentWindows& operator=(const DocumentWindows&) = delete;

  // A window for each document that has none, titles and visibility
  // followed, the windows of closed documents removed.
  void Sync() override;
  std::vector<const ui::CommandTable*> ViewCommands(ui::ChildFrame* child) const override;
  ui::ChildFrame* WindowOf(const YAccDocument& doc) const override;
  YAccImgView* ActiveImageView() const override;

 private:
  void Show(YAccDocument& doc);
  void Show3D(class YAccImgDoc& doc);
  // A document or 3D view going: its window lets go of the view at once and
  // is removed at the next Sync.
  void Detach(const void* tag);
  ui::ChildFrame* Find(const void* tag) const;
  // The main tool bar's zoom edit and spin show the active image view's zoom.
  void ShowZoom();

  YAccApp& m_App;
  ui::MainFrame& m_Frame;
};

// Makes the application's shell windows show its documents
// (YAccApp::toolFactories.documentWindows).
void RegisterDocumentWindows(YAccApp& app);

}  // namespace lumarix::frontend
