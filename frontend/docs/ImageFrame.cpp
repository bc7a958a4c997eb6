/*
 * Connects an image document to its window: the child frame's pane, title, activation and closing,
 * and the commands of its menus, along with printing and opening a start-up file.
 * ShowImageDocument builds the frame and hands its command table to BindImageCommands. The bound
 * lambdas hold the document by reference, so the document must outlive any command or activation
 * the frame delivers. OpenStartupImage goes through the same path once the file has loaded.
 */
#include "docs/ImageFrame.h"

#include <algorithm>

#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {
// Built on the first call and empty until SetImagePrintHandler fills it, so the print command
// tests it before calling.
ImagePrintHandler& PrintHandler() {
  static ImagePrintHandler handler;
  return handler;
}
}  // namespace

void SetImagePrintHandler(ImagePrintHandler handler) { PrintHandler() = std::move(handler); }

HDC RenderPrintedPage(YAccImgView& view, int dotsPerInch) {
  const YAccImgDoc& doc = view.GetDocument();
  // One image pixel covers 1/100 inch: at 300 dpi the scale is 3, so a 640 x 480 image gives a
  // 1920 x 1440 page.
  const double scale = static_cast<double>(dotsPerInch) * 0.01;
  const int w = static_cast<int>(doc.GetImageWidth() * scale), h = static_cast<int>(doc.GetImageHeight() * scale);
  // An empty image, a zero resolution or a side over 32767 gives null before a DC is made. At 600
  // dpi the scale is 6, so 5461 pixels (32766) still fit and 5462 (32772) do not.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  HDC page = platform::CreateRasterDC(w, h);
  if (!page) return nullptr;
  // On failure the page is deleted here; the caller owns a DC when the result is non-null.
  if (!view.PrintTo(page, dotsPerInch)) {
    DeleteDC(page);
    return nullptr;
  }
  return page;
}

void BindImageCommands(ui::CommandTable& t, YAccImgDoc& doc) {
  // Looked up when a command runs, not when it is bound, so each handler copes with a document
  // that has no view.
  auto view = [&doc]() -> YAccImgView* { return doc.FirstView(); };
  t.On(kCmdImageInfo, [&doc] { doc.OnImageInformation(); });
  t.On(kCmdNewRoi, [&doc] { doc.OnNewRoi(); });
  t.On(kCmdResize, [&doc] { doc.OnResize(); });
  t.On(kCmdCopy, [&doc] { doc.OnCopy(); });
  t.On(kCmdPaste, [&doc] { doc.OnPaste(); });
  t.On(kCmdPasteAsNewImage, [&doc] { doc.OnPasteAsNewImage(); });
  for (int id : {kCmdPaste, kCmdPasteAsNewImage}) t.OnUpdate(id, [&doc](ui::CmdUI& u) { u.Enable(doc.CanPaste()); });
  t.On(kCmdLoadNext, [&doc] { doc.LoadNextFile(); });
  t.On(kCmdLoadPrevious, [&doc] { doc.LoadPreviousFile(); });
  t.OnUpdate(kCmdLoadNext, [&doc](ui::CmdUI& u) { u.Enable(!doc.GetNextFileName().empty()); });
  t.OnUpdate(kCmdLoadPrevious, [&doc](ui::CmdUI& u) { u.Enable(!doc.GetPreviousFileName().empty()); });
  t.On(kCmdSaveImage, [&doc] { doc.OnFileSave(); });
  t.On(kCmdSaveImageAs, [&doc] { doc.OnFileSaveAs(); });
  t.On(kCmdRoiManagement, [view] {
    if (YAccImgView* v = view()) v->OnRoiManagement();
  });
  t.On(kCmdGrid, [view] {
    if (YAccImgView* v = view()) v->SetGrid(v->GetGrid() ? 0 : 1);
  });
  t.On(kCmdZoom, [view] {
    if (YAccImgView* v = view()) v->OnZoomTool();
  });
  t.On(kCmdShowFullPath, [view] {
    if (YAccImgView* v = view()) v->OnToggleShowFullPath();
  });
  t.On(kCmdPrint, [view] {
    if (YAccImgView* v = view(); v && PrintHandler()) PrintHandler()(*v);
  });
  t.On(kCmdClearImage, [view] {
    if (YAccImgView* v = view()) v->OnClearImage();
  });
  // The 3D views: the rendering stays open; the histogram's check mark
  // toggles it.
  t.On(kCmd3DRendering, [&doc] { doc.Open3DWindow(); });
  // Closes the 3D window when it is open with the histogram on; otherwise opens it and switches
  // the histogram on, also when a plain rendering was already showing.
  t.On(kCmd3DHistogram, [&doc, view] {
    YAccImgView* v = view();
    if (doc.ThreeDView() && v && v->Get3DHistogram()) {
      doc.Close3DWindow();
      return;
    }
    doc.Open3DWindow();
    if (v) v->Set3DHistogram(1);
  });
  t.OnUpdate(kCmd3DHistogram, [view](ui::CmdUI& u) {
    YAccImgView* v = view();
    u.SetCheck(v && v->Get3DHistogram());
  });
  // The character-verification display's context-menu entries go to the
  // tool's frame while the document shows it.
  auto ocv = [&doc]() -> OcvToolFrame* {
    ImageViewToolWindows* w = doc.App().links.viewTools;
    return w != nullptr && doc.GetOcvDisplay() ? w->ocv : nullptr;
  };
  // The id is captured by value because the handlers outlive the loop variable.
  for (int id : {kCmdOcvThresholdedView, kCmdOcvShowChars, kCmdOcvShowObjects, kCmdOcvShowTexts}) {
    t.On(id, [&doc, ocv, id] {
      if (OcvToolFrame* f = ocv()) {
        f->ViewCommand(id);
        doc.RefreshViews();
      }
    });
    t.OnUpdate(id, [ocv](ui::CmdUI& u) {
      if (OcvToolFrame* f = ocv()) {
        f->UpdateViewCommand(u);
      } else {
        u.Enable(false);
      }
    });
  }
}

ui::ChildFrame& ShowImageDocument(ui::MainFrame& frame, YAccImgDoc& doc) {
  YAccImgView* view = doc.FirstView();
  ui::ChildFrame& child = frame.AddChild(doc.Title(), &doc);
  if (view) {
    child.SetPanes(1, 1, {view});
    view->SizeFrameToImage(doc.GetImageWidth(), doc.GetImageHeight());
    const SIZE wanted = view->WantedFrameSize();
    const SIZE client = frame.ClientSize();
    // Limits the frame to the main window's client area: a wanted 1200 x 600 in a 1000 x 700
    // client becomes 1000 x 600.
    child.SetRect(RECT{0, 0, std::min<int>(wanted.cx, client.cx), std::min<int>(wanted.cy, client.cy)});
  }
  BindImageCommands(child.commands, doc);
  child.onActivate = [&doc](ui::ChildFrame& c, bool active) {
    if (YAccImgView* v = doc.FirstView()) v->OnActivate(active);
    c.SetTitle(doc.Title());
  };
  child.onClose = [&doc](ui::ChildFrame& c) {
    // The pane releases the view before the document closes. After a successful close the document
    // is not touched again; after a refused one its view goes back into the pane.
    c.SetPanes(1, 1, {});
    if (doc.App().CloseDocument(doc)) return true;
    if (YAccImgView* v = doc.FirstView()) c.SetPanes(1, 1, {v});
    return false;
  };
  return child;
}

YAccImgDoc* OpenStartupImage(YAccApp& app, ui::MainFrame& frame, const std::string& path) {
  int& counter = app.names.counters[kCountImages];
  // The file's kind decides the document's: a colour file is never offered
  // to a grey image first (which would report "Gray level image expected").
  const int type = ImageTypeOfFile(path) == YAccImgDoc::kColour ? YAccImgDoc::kColour : YAccImgDoc::kGrey;
  // Grey and colour images share one counter: at 2, the next name is YBW8Image3 or YC24Image3.
  const std::string name = (type == YAccImgDoc::kGrey ? "YBW8Image" : "YC24Image") + std::to_string(counter + 1);
  YAccImgDoc* doc = OpenImageDocument(app, path, NewDocumentSpec{name, 0, 0, type});
  if (!doc) return nullptr;
  // Number and name are taken after a successful load, so a failed one leaves both free.
  ++counter;
  app.names.used.push_back(name);
  ShowImageDocument(frame, *doc);
  return doc;
}

}  // namespace lumarix::frontend
