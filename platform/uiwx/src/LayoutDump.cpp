// Where the user finds things on the screen, for tests that drive the
// program with real input events: while $LUMARIX_UI_LAYOUT names a file, the
// screen rectangle of every control and view shown is written to it (a few
// times a second, replaced whole), with the main frame's tab titles, so a
// test clicks where a person would and reads what a person reads.
#include <wx/notebook.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

void WriteLayoutFile() {
  const char* path = std::getenv("LUMARIX_UI_LAYOUT");
  if (!path || !*path) return;
  std::string out;
  char line[160];
  for (FormPanel* p : LivePanels()) {
    if (!p->IsShownOnScreen()) continue;
    for (const auto& c : p->Model().Controls()) {
      wxWindow* w = p->Widget(c->Id());
      if (!w || !w->IsShownOnScreen()) continue;
      const wxRect r = w->GetScreenRect();
      std::snprintf(line, sizeof line, "control %d %d %d %d %d %d ", p->Model().TemplateId(), c->Id(), r.x, r.y,
                    r.width, r.height);
      std::string text = c->Text();
      for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
      out += line + text + "\n";
    }
  }
  for (RasterPanel* v : LiveRasterPanels()) {
    if (!v->IsShownOnScreen() || !v->HasView()) continue;
    const wxPoint origin = v->ClientToScreen(wxPoint(0, 0));
    const wxSize size = v->GetClientSize();
    std::snprintf(line, sizeof line, "view %d %d %d %d %d %d %d %d\n", origin.x, origin.y, size.x, size.y,
                  v->GetScrollRange(wxHORIZONTAL), v->GetScrollRange(wxVERTICAL), v->GetScrollPos(wxHORIZONTAL),
                  v->GetScrollPos(wxVERTICAL));
    out += line;
  }
  // The main frame's tabs: "tab INDEX SELECTED TITLE".
  for (wxWindow* top : wxTopLevelWindows) {
    auto* frame = dynamic_cast<MainFrameWindow*>(top);
    if (!frame || !frame->IsShown()) continue;
    wxNotebook* book = frame->Notebook();
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
      std::snprintf(line, sizeof line, "tab %zu %d ", i, book->GetSelection() == static_cast<int>(i) ? 1 : 0);
      out += line + U(book->GetPageText(i)) + "\n";
    }
    // Where each tab's label is on the screen: "tabrect INDEX X Y W H"
    // (found by hit-testing the strip along the notebook's top).
    const wxSize size = book->GetSize();
    const wxPoint origin = book->ClientToScreen(wxPoint(0, 0));
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
      int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
      for (int y = 0; y < std::min(size.y, 64); y += 2) {
        for (int x = 0; x < size.x; x += 4) {
          long flags = 0;
          if (book->HitTest(wxPoint(x, y), &flags) != static_cast<int>(i)) continue;
          if (x0 < 0 || x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y0 < 0) y0 = y;
          y1 = y;
        }
      }
      if (x0 < 0) continue;
      std::snprintf(line, sizeof line, "tabrect %zu %d %d %d %d\n", i, origin.x + x0, origin.y + y0, x1 - x0 + 1,
                    y1 - y0 + 1);
      out += line;
    }
  }
  const std::string tmp = std::string(path) + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path);
  }
}

}  // namespace lumarix::uiwx
