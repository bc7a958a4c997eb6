/*
 * Keeps the main frame's child windows in step with the open documents by tagging each window with
 * the address of its document or 3D view. Sync walks the document list to make, retitle, show and
 * hide windows, while the closing hook and a 3D view's onDestroyed empty a window the moment its
 * content goes. An emptied window stays in the frame, hidden under the closed tag, until the next
 * Sync removes it. The constructor installs the drop and closing hooks, which hold a pointer to
 * this object, and the destructor takes them back.
 */
#include "docs/DocumentWindows.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "docs/ImageFrame.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgRender3DView.h"
#include "docs/YAccImgView.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "docs/YAccVectorView.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// The tag of a window whose document has gone (removed at the next Sync).
char g_closedWindowTag;

// What a document's window is tagged with: the document as its own kind.
const void* DocumentTag(const YAccDocument& doc) {
  // Casts to the concrete class before the pointer becomes untyped, because a base and a derived
  // pointer to one object may differ. ActiveImageView compares a YAccImgDoc pointer with the tag,
  // so both sides must have the same form.
  switch (doc.GetKind()) {
    case YAccDocument::Kind::Image: return static_cast<const YAccImgDoc*>(&doc);
    case YAccDocument::Kind::Vector: return static_cast<const YAccVectorDoc*>(&doc);
    case YAccDocument::Kind::Kernel: return static_cast<const YAccKrnlDoc*>(&doc);
    case YAccDocument::Kind::CodedImage: return static_cast<const YAccCImgDoc*>(&doc);
    // A null tag means that no window is managed here: Find rejects it and Sync does not call
    // Show.
    case YAccDocument::Kind::BgaModel: break;
  }
  return nullptr;
}

// A window placed where its view's geometry wants it, inside the client area.
void PlaceChild(ui::MainFrame& frame, ui::ChildFrame& child, RECT wanted) {
  // An empty rectangle leaves the window where the frame put it. Otherwise the size is capped and
  // the corner stays: left 100 and right 900 in a client 640 wide give right 740.
  if (wanted.right <= wanted.left || wanted.bottom <= wanted.top) return;
  const SIZE client = frame.ClientSize();
  wanted.right = std::min<std::int32_t>(wanted.right, wanted.left + client.cx);
  wanted.bottom = std::min<std::int32_t>(wanted.bottom, wanted.top + client.cy);
  child.SetRect(wanted);
}

}  // namespace

DocumentWindows::DocumentWindows(YAccApp& app, ui::MainFrame& frame) : m_App(app), m_Frame(frame) {
  // Files dropped on the main window open as the framework's open-file hook does.
  m_Frame.onDropFiles = [this](const std::vector<std::string>& paths) {
    // A cancelled or failed open returns null and the loop goes on with the next path; one Sync
    // afterwards makes the windows.
    for (const std::string& path : paths) m_App.OpenDocumentFile(path);
    Sync();
  };
  // The zoom spin steps the active image view: up zooms in, down zooms out.
  if (ui::ToolBar* bar = m_Frame.FindToolBar(kCmdMainToolbar); bar && bar->Strip().Has(kZoomSpin)) {
    bar->Strip().On(kZoomSpin, ui::Notice::DeltaPos, [this](ui::Event& e) {
      YAccImgView* view = ActiveImageView();
      if (!view) return;
      if (e.delta == 1) view->ZoomInStep();
      else view->ZoomOutStep();
      // Sets the spin back to the view's own zoom index, so the two cannot drift apart when the
      // view refuses a step.
      ShowZoom();
    });
  }
  // An image document can have two windows, so the 3D one is looked up and detached too, while the
  // document still exists to be asked for it.
  m_App.hooks.onDocumentClosing = [this](YAccDocument& doc) {
    if (doc.GetKind() == YAccDocument::Kind::Image)
      if (YAccImgRender3DView* v = static_cast<YAccImgDoc&>(doc).ThreeDView()) Detach(v);
    Detach(DocumentTag(doc));
  };
}

DocumentWindows::~DocumentWindows() {
  m_App.hooks.onDocumentClosing = nullptr;
  m_Frame.onDropFiles = nullptr;
  for (ui::ChildFrame* c : m_Frame.Children()) {
    // Already emptied by Detach.
    if (c->tag == &g_closedWindowTag) continue;
    for (const auto& d : m_App.Documents()) {
      if (d->GetKind() == YAccDocument::Kind::Image)
        if (YAccImgRender3DView* v = static_cast<YAccImgDoc&>(*d).ThreeDView(); v && c->tag == v) {
          // The callback holds a pointer to this object, and the view may outlive it.
          v->onDestroyed = nullptr;
          Detach(v);
        }
      // After the 3D branch the tag is the closed one, so this test fails. Two null tags do match,
      // but Detach then finds nothing.
      if (c->tag == DocumentTag(*d)) Detach(c->tag);
    }
  }
}

ui::ChildFrame* DocumentWindows::Find(const void* tag) const {
  if (!tag) return nullptr;
  for (ui::ChildFrame* c : m_Frame.Children())
    if (c->tag == tag) return c;
  return nullptr;
}

ui::ChildFrame* DocumentWindows::WindowOf(const YAccDocument& doc) const { return Find(DocumentTag(doc)); }

// Can be called twice for one tag: the first call replaces the tag, so the second finds no window.
void DocumentWindows::Detach(const void* tag) {
  ui::ChildFrame* c = Find(tag);
  if (!c) return;
  // The view goes with the document: the window lets go of it now and,
  // when it was the active one, hands the activation on while the document
  // can still hear it.
  c->SetPanes(1, 1, {});
  // A window holds either views or forms, and the tag does not tell which, so both kinds of pane
  // are emptied.
  c->SetFormPanes(1, 1, {});
  if (m_Frame.Active() == c) {
    // Ends as the last visible window in the frame's list, or null when no other is left.
    ui::ChildFrame* next = nullptr;
    for (ui::ChildFrame* other : m_Frame.Children())
      if (other != c && other->IsVisible() && other->tag != &g_closedWindowTag) next = other;
    m_Frame.Activate(next);
  }
  // The handler holds the bare view pointer, so it goes once the handover above has used it.
  c->onActivate = nullptr;
  // Giving up the address matters: a new document allocated at the same place would otherwise be
  // taken for the owner of this window.
  c->tag = &g_closedWindowTag;
  c->Show(false);
}

// Sync calls this for a document without a window. One whose view does not exist yet gets none,
// and the next Sync tries again.
void DocumentWindows::Show(YAccDocument& doc) {
  const void* tag = DocumentTag(doc);
  switch (doc.GetKind()) {
    case YAccDocument::Kind::Image: {
      auto& image = static_cast<YAccImgDoc&>(doc);
      if (image.FirstView()) ShowImageDocument(m_Frame, image);
      return;
    }
    case YAccDocument::Kind::Vector: {
      auto& vector = static_cast<YAccVectorDoc&>(doc);
      YAccVectorView* view = vector.View();
      if (!view) return;
      ui::ChildFrame& c = m_Frame.AddChild(doc.Title(), const_cast<void*>(tag));
      c.SetPanes(1, 1, {view});
      PlaceChild(m_Frame, c, view->Geometry().Frame());
      c.onActivate = [view](ui::ChildFrame&, bool active) { view->OnActivate(active); };
      c.onClose = [&doc](ui::ChildFrame& w) {
        w.SetPanes(1, 1, {});
        return doc.App().CloseDocument(doc);
      };
      // The handler was attached after AddChild, so an activation made while adding the window
      // would not have reached the view.
      view->OnActivate(true);
      return;
    }
    case YAccDocument::Kind::Kernel: {
      auto& kernel = static_cast<YAccKrnlDoc&>(doc);
      YAccKrnlView* view = kernel.View();
      if (!view) return;
      ui::ChildFrame& c = m_Frame.AddChild(doc.Title(), const_cast<void*>(tag));
      c.SetFormPanes(1, 1, {&view->Form()});
      const SIZE client = view->FrameClientSize();
      // The view gives a size and no position, so the window starts at the client's top left
      // corner.
      PlaceChild(m_Frame, c, RECT{0, 0, client.cx, client.cy});
      c.onActivate = [view](ui::ChildFrame&, bool active) {
        if (active) view->OnActivate();
      };
      c.onClose = [&doc](ui::ChildFrame& w) {
        w.SetFormPanes(1, 1, {});
        return doc.App().CloseDocument(doc);
      };
      view->OnPaint();
      return;
    }
    case YAccDocument::Kind::CodedImage: {
      auto& coded = static_cast<YAccCImgDoc&>(doc);
      YAccCImgView* view = coded.View();
      if (!view) return;
      ui::ChildFrame& c = m_Frame.AddChild(doc.Title(), const_cast<void*>(tag));
      c.SetFormPanes(1, 1, {&view->Form()});
      PlaceChild(m_Frame, c, view->Geometry().Frame());
      c.onActivate = [view](ui::ChildFrame&, bool active) {
        if (active) view->OnActivate();
      };
      // The object list belongs to its blob tool: closing it hides it.
      c.onClose = [view](ui::ChildFrame&) {
        view->ShowFrame(false);
        return false;
      };
      // The window is made even when the list is hidden; Sync then has nothing to do but switch
      // its visibility.
      c.Show(view->IsFrameShown());
      return;
    }
    case YAccDocument::Kind::BgaModel: return;  // the model document shows its own window
  }
}

// Needs an existing 3D view. The tag is the view, not the document, which keeps this window apart
// from the image's own.
void DocumentWindows::Show3D(YAccImgDoc& doc) {
  YAccImgRender3DView* view = doc.ThreeDView();
  ui::ChildFrame& c = m_Frame.AddChild(view->Caption().empty() ? doc.Title() : view->Caption(), view);
  c.SetPanes(1, 1, {view});
  PlaceChild(m_Frame, c, view->Geometry().Frame());
  view->onDestroyed = [this, view] { Detach(view); };
  c.onClose = [&doc](ui::ChildFrame& w) {
    w.SetPanes(1, 1, {});
    doc.Close3DWindow();
    return true;
  };
}

// Null when the active window is not an image's main window; a 3D window does not count, since its
// tag is the view.
YAccImgView* DocumentWindows::ActiveImageView() const {
  ui::ChildFrame* active = m_Frame.Active();
  if (!active) return nullptr;
  for (YAccImgDoc* doc : m_App.openDocs.images)
    if (active->tag == static_cast<const void*>(doc)) return doc->FirstView();
  return nullptr;
}

void DocumentWindows::ShowZoom() {
  ui::ToolBar* bar = m_Frame.FindToolBar(kCmdMainToolbar);
  if (!bar || !bar->Strip().Has(kZoomEdit) || !bar->Strip().Has(kZoomSpin)) return;
  const YAccImgView* view = ActiveImageView();
  // Without an active image view the controls show index 0, which reads 1:1.
  const int index = view ? view->GetZoomIndex() : 0;
  const std::string text = index == 0 ? "1:1" : YAccImgView::ZoomText(index);
  ui::Control& edit = bar->Strip().Ctrl(kZoomEdit);
  if (edit.Text() != text) edit.SetText(text);
  ui::Control& spin = bar->Strip().Ctrl(kZoomSpin);
  if (spin.Pos() != index) spin.SetPos(index);
}

void DocumentWindows::Sync() {
  for (ui::ChildFrame* c : m_Frame.Children())
    if (c->tag == &g_closedWindowTag) m_Frame.RemoveChild(c);
  for (const auto& owned : m_App.Documents()) {
    YAccDocument& doc = *owned;
    ui::ChildFrame* c = Find(DocumentTag(doc));
    if (!c && DocumentTag(doc)) {
      Show(doc);
      // Show may have made no window, so the result is looked up again and can still be null.
      c = Find(DocumentTag(doc));
    }
    if (c && c->Title() != doc.Title() && !doc.Title().empty()) c->SetTitle(doc.Title());
    if (c && doc.GetKind() == YAccDocument::Kind::CodedImage) {
      YAccCImgView* view = static_cast<YAccCImgDoc&>(doc).View();
      const bool shown = view && view->IsFrameShown();
      if (c->IsVisible() != shown) {
        c->Show(shown);
        // Runs on the change from hidden to shown, so repeated Syncs do not pull the activation
        // back to the list.
        if (shown) m_Frame.Activate(c);
      }
    }
    if (doc.GetKind() == YAccDocument::Kind::Image) {
      auto& image = static_cast<YAccImgDoc&>(doc);
      if (YAccImgRender3DView* v = image.ThreeDView()) {
        ui::ChildFrame* w = Find(v);
        if (!w) Show3D(image);
        else if (!v->Caption().empty() && w->Title() != v->Caption()) w->SetTitle(v->Caption());
      }
    }
  }
  ShowZoom();
}

// Vector and 3D windows have command tables of their own; other windows give an empty list. The
// pointers lead into the views, so they must not be kept after the document or view closes.
std::vector<const ui::CommandTable*> DocumentWindows::ViewCommands(ui::ChildFrame* child) const {
  std::vector<const ui::CommandTable*> out;
  if (!child || !child->tag || child->tag == &g_closedWindowTag) return out;
  for (const auto& d : m_App.Documents()) {
    if (d->GetKind() == YAccDocument::Kind::Vector && child->tag == DocumentTag(*d)) {
      if (YAccVectorView* v = static_cast<YAccVectorDoc&>(*d).View()) out.push_back(&v->commands);
    } else if (d->GetKind() == YAccDocument::Kind::Image) {
      YAccImgRender3DView* v = static_cast<YAccImgDoc&>(*d).ThreeDView();
      if (v && child->tag == v) out.push_back(&v->commands);
    }
  }
  return out;
}

void RegisterDocumentWindows(YAccApp& app) {
  app.toolFactories.documentWindows = [](YAccApp& a, ui::MainFrame& frame) -> std::unique_ptr<DocumentWindowSet> {
    return std::make_unique<DocumentWindows>(a, frame);
  };
}

}  // namespace lumarix::frontend
