// Checks of forms shown on the screen: the tests that open every form of the
// programs use them on the real widgets.
#include <algorithm>
#include <cstdio>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
// Gives a form such as: Kind 12 "text", with texts of more than 40 bytes cut and marked by dots.
std::string DescribeControl(const ui::Control& c) {
  std::string text = c.Text();
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return std::string(ui::KindName(c.GetKind())) + " " + std::to_string(c.Id()) +
         (text.empty() ? "" : " \"" + text + "\"");
}
std::string DescribeRect(const wxRect& r) {
  // Four ints of at most 11 characters, five signs and the terminator make 50, so 64 is enough.
  char b[64];
  std::snprintf(b, sizeof b, "(%d,%d %dx%d)", r.x, r.y, r.width, r.height);
  return b;
}
// Each run of other characters becomes one underscore, with none at either end before the cut:
// "Save As..." gives "Save_As". Bytes outside ASCII count as other characters.
std::string FileNamePart(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (keep) out += ch;
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.substr(0, 40);
}
}  // namespace

// Returns one message per problem, and an empty list when there is none. Hidden widgets and those
// without area are left out of both the size checks and the pair checks.
std::vector<std::string> CheckFormLayout(FormPanel& panel) {
  std::vector<std::string> problems;
  ui::Form& form = panel.Model();
  const std::string where = "form " + std::to_string(form.TemplateId()) + " \"" + form.Caption() + "\": ";
  struct Shown {
    const ui::Control* c;
    wxRect r;
  };
  std::vector<Shown> shown;
  const wxSize area = panel.GetClientSize();
  const wxSize base = DialogBaseUnits(&panel);
  const bool templated = form.Template().rect.cx > 0 || form.Template().rect.cy > 0;
  for (const auto& c : form.Controls()) {
    wxWindow* w = panel.Widget(*c);
    if (!w || !w->IsShown()) continue;
    const wxRect r = w->GetRect();
    if (r.width <= 0 || r.height <= 0) continue;
    shown.push_back({c.get(), r});
    // What the widget needs for the rectangle its template gives it.
    const RECT t = ui::DialogToPixels(c->Rect(), base.x, base.y);
    // The need is worked out from the template's rectangle in pixels, then compared with the
    // widget's real size. Without a template size, or with an empty width, the real size serves
    // for both.
    const wxSize given = templated && t.right > t.left ? wxSize(t.right - t.left, t.bottom - t.top) : r.GetSize();
    const wxSize least = LeastSize(*c, w, given);
    if (least.x > r.width || least.y > r.height)
      problems.push_back(where + DescribeControl(*c) + " is " + DescribeRect(r) + ", needs " + std::to_string(least.x) +
                         "x" + std::to_string(least.y));
    // GetRight and GetBottom are the last pixels inside: a widget at 0 with width 100 ends at 99
    // and just fits an area of 100.
    if (r.x < 0 || r.y < 0 || r.GetRight() >= area.x || r.GetBottom() >= area.y)
      problems.push_back(where + DescribeControl(*c) + " " + DescribeRect(r) + " is not inside the form's " +
                         std::to_string(area.x) + "x" + std::to_string(area.y));
  }
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Shown& a = shown[i];
      const Shown& b = shown[j];
      if (!a.r.Intersects(b.r)) continue;
      // Only a group box that holds the other rectangle completely may share its space; a control
      // that crosses the border counts as an overlap.
      const bool framed = (a.c->GetKind() == ui::Kind::Group && a.r.Contains(b.r)) ||
                          (b.c->GetKind() == ui::Kind::Group && b.r.Contains(a.r));
      // Inside a group box, but on its title.
      const Shown& box = a.c->GetKind() == ui::Kind::Group ? a : b;
      const Shown& inner = &box == &a ? b : a;
      // The title is taken as one character height: with the box at y 10 and a height of 16, a
      // control at y 20 lies above 26 and is reported. A box without text has no title to cover.
      if (framed && !box.c->Text().empty() && inner.r.y < box.r.y + panel.GetCharHeight())
        problems.push_back(where + DescribeControl(*inner.c) + " " + DescribeRect(inner.r) + " covers the title of " +
                           DescribeControl(*box.c) + " " + DescribeRect(box.r));
      if (!framed)
        problems.push_back(where + DescribeControl(*a.c) + " " + DescribeRect(a.r) + " overlaps " +
                           DescribeControl(*b.c) + " " + DescribeRect(b.r));
    }
  return problems;
}

std::vector<std::string> TourForm(FormDialog& dialog, const std::string& dir, const std::string& name) {
  std::vector<std::string> problems;
  if (!dialog.IsShown()) dialog.Show();
  dialog.Raise();
  // The checks read the real rectangles of the widgets, so the dialog should be on the screen
  // before they run.
  PumpUntil([&] { return dialog.IsShownOnScreen(); }, 2000);
  Pump(20);
  const std::string base =
      name.empty() ? std::to_string(dialog.Model().TemplateId()) + "-" + FileNamePart(dialog.Model().Caption()) : name;
  auto onScreen = [&](const std::string& shot) {
    // A fixed screen size is used, so the result does not depend on the display the tests run on.
    const wxRect screen(0, 0, 1280, 1024);
    const wxRect r = dialog.GetScreenRect();
    if (!screen.Contains(r))
      problems.push_back("form " + std::to_string(dialog.Model().TemplateId()) + " \"" + dialog.Model().Caption() +
                         "\" (" + shot + ") lies at " + DescribeRect(r) + ", not inside a 1280x1024 screen");
    if (!dir.empty()) SaveScreenshot(&dialog, dir + "/" + shot + ".png");
  };
  // A form and, one after the other, the pages of its tab controls.
  std::function<void(FormPanel&, const std::string&, bool)> visit = [&](FormPanel& panel, const std::string& shot,
                                                                        bool shoot) {
    for (std::string& p : CheckFormLayout(panel)) problems.push_back(std::move(p));
    bool tabs = false;
    for (const auto& c : panel.Model().Controls()) {
      if (c->GetKind() != ui::Kind::Tab || !c->IsVisible()) continue;
      tabs = true;
      for (int i = 0; i < c->PageCount(); ++i) {
        // Pages are selected in turn and events pumped, so the panel of a page can be there before
        // it is looked up.
        SimulateSelect(panel, c->Id(), i);
        Pump(10);
        if (!panel.PagePanel(c->Id(), i)) {
          // Called for its effect only; the panel is looked up again after the pump.
          c->PageForm(i);  // the page shown first, never selected
          Pump(10);
        }
        // Names grow with the nesting: page 1, "Fonts & Colours", of shot "120-Options" becomes
        // "120-Options-p1-Fonts_Colours".
        if (FormPanel* page = panel.PagePanel(c->Id(), i))
          visit(*page, shot + "-p" + std::to_string(i) + "-" + FileNamePart(c->PageTitle(i)), true);
      }
      // Back to the first page, so shots of the form's next tab control show this one in its
      // starting state.
      if (c->PageCount() > 0) SimulateSelect(panel, c->Id(), 0);
    }
    // A shot takes in the whole dialog, so a form with a visible tab control leaves the shots to
    // its pages.
    if (shoot && !tabs) onScreen(shot);
  };
  visit(*dialog.Panel(), base, true);
  Pump(10);
  return problems;
}

namespace {
class TourHost final : public ui::Host {
 public:
  ui::Host* inner = nullptr;
  std::function<void(ui::Form&)> each;
  std::vector<ui::Form*> running;

  int RunModal(ui::Form& form) override {
    running.push_back(&form);
    const std::size_t depth = running.size();
    // The inner RunModal blocks until the form ends, so the work is queued beforehand and runs
    // within the modal loop.
    wxTheApp->CallAfter([this, &form, depth] {
      // Still the innermost modal form, and shown?
      if (running.size() != depth || running.back() != &form || form.Ended()) return;
      if (each) each(form);
      // The callback may have ended the form. Modal forms it opened and closed have been popped
      // again, so the depth matches.
      if (running.size() != depth || form.Ended()) return;
      // A form whose caption starts with "New " is first accepted by Enter; if it is still open
      // after that, it is cancelled, so the modal loop can return.
      if (form.Caption().rfind("New ", 0) == 0) form.UserPressEnter();
      if (!form.Ended()) form.EndDialog(ui::kIdCancel);
    });
    const int result = inner->RunModal(form);
    running.pop_back();
    return result;
  }
  void Created(ui::Form& f) override { inner->Created(f); }
  void Destroyed(ui::Form& f) override { inner->Destroyed(f); }
  void Shown(ui::Form& f, bool show) override { inner->Shown(f, show); }
};
TourHost& Tour() {
  // A single host that lives as long as the program, so the pointer held by queued calls stays
  // valid after the tour is switched off.
  static TourHost host;
  return host;
}
}  // namespace

void TourModalForms(std::function<void(ui::Form&)> each) {
  TourHost& t = Tour();
  if (each) {
    // On a second call the tour is already the host; taking it as its own inner host would make
    // RunModal call itself without end.
    if (&ui::GetHost() != &t) t.inner = &ui::GetHost();
    t.each = std::move(each);
    ui::SetHost(&t);
  } else if (t.inner) {
    // An empty function ends the tour and puts the earlier host back; if no tour was ever started,
    // nothing happens.
    ui::SetHost(t.inner);
    t.each = nullptr;
  }
}

}  // namespace lumarix::uiwx
