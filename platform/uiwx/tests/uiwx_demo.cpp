// A small program on the adapter: a main frame with menus, a tool bar with
// controls, a dialog bar, a status bar, an image view and a two-pane script
// window, and a modeless dialog. With $LUMARIX_UI_COMMANDS it runs that
// command file (screenshots, edits, close) and exits 0 when every line worked.
#include <cstdio>

#include "UiWx.h"

namespace ui = lumarix::ui;
namespace uiwx = lumarix::uiwx;

namespace {

// A test card: grey ramp, a red frame and a blue diagonal.
struct CardView : ui::View {
  // Each call repaints the whole card from the current Width() and Height(), so the ramp, frame
  // and diagonal follow the view's size. The ramp goes first because the frame and diagonal are
  // drawn over it.
  void OnDraw(HDC dc) override {
    for (int x = 0; x < Width(); ++x) {
      // Maps column 0 to black and the last column to white. At a width of 511, x = 255 gives 255
      // * 255 / 510 = 127. The max keeps a view one pixel wide from dividing by zero.
      const unsigned g = static_cast<unsigned>(x * 255 / std::max(Width() - 1, 1));
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(g, g, g));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, x, 0, nullptr);
      // LineTo leaves out its end point, so the column covers rows 0 to Height() - 1.
      LineTo(dc, x, Height());
      // A pen must be out of the device context before DeleteObject can free it, hence the swap
      // back on every column.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    // Rectangle fills its inside with the current brush; without the null brush it would paint
    // over the ramp.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 10, Width() - 10, Height() - 10);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(dc, blue);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, Width() - 10, Height() - 10);
    // Selecting blue has already displaced red, so putting the first pen back releases both for
    // deletion.
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(blue);
  }
};

// Both script panes share this layout: a single read-only rich text control with id 100, the id
// that Write looks up.
ui::DialogTemplate PaneTemplate(int id) {
  return ui::DialogTemplate{id, "", {}, {{100, ui::Kind::RichText, "", {}, ui::kStyleReadOnly}}, "Sans", 8, true};
}

class DemoApp : public wxApp {
 public:
  bool OnInit() override {
    uiwx::InstallHandlers();
    uiwx::SetPromptsHeadless(true);
    frame_.SetTitle("Lumarix UI demo");
    frame_.SetRect({0, 0, 900, 640});
    ui::Menu& file = frame_.MenuBar().AppendPopup("&File");
    file.Append(4001, "&Options...");
    file.AppendSeparator();
    file.Append(57665, "E&xit");
    ui::Menu& view = frame_.MenuBar().AppendPopup("&View");
    view.Append(128, "&Main Toolbar");
    view.Append(59393, "&Status Bar");
    ui::Menu& window = frame_.MenuBar().AppendPopup("&Window");
    window.Append(57650, "&Cascade");
    window.Append(57651, "&Tile");
    // The bar's id is also the View menu's command id 128, and the handlers below pass it to
    // FindToolBar.
    ui::ToolBar& tb = frame_.AddToolBar(128, "Main ToolBar");
    tb.AddButton(57603, "Save the active image", "Save");
    tb.AddSeparator(12);
    tb.AddButton(32809, "Open an Image", "Open");
    tb.AddButton(32779, "Zoom in Image", "Zoom", -1, true);
    tb.AddControl({149, ui::Kind::Edit, "1:1", {}, ui::kStyleCenter | ui::kStyleReadOnly}, 45);
    tb.AddControl({150, ui::Kind::Spin, "", {}, 0}, 20);
    // Panes 113 and 114 start empty; the update handlers registered under the same ids supply
    // their text.
    frame_.Status().SetPanes({{0, "Ready"}, {0, "CAP", 40}, {0, "NUM", 40}, {113, "", 190}, {114, "", 70}});
    app_.On(57665, [this] { frame_.Close(); });
    app_.On(128, [this] { frame_.FindToolBar(128)->Show(!frame_.FindToolBar(128)->IsVisible()); });
    app_.OnUpdate(128, [this](ui::CmdUI& u) { u.SetCheck(frame_.FindToolBar(128)->IsVisible()); });
    app_.On(59393, [this] { frame_.Status().Show(!frame_.Status().IsVisible()); });
    app_.OnUpdate(59393, [this](ui::CmdUI& u) { u.SetCheck(frame_.Status().IsVisible()); });
    app_.On(57650, [] {});
    app_.On(57651, [] {});
    app_.On(57603, [] {});
    app_.On(32809, [] {});
    app_.On(32779, [] {});
    // Fixed strings stand in for the clock, so these two panes read the same on every run.
    app_.OnUpdate(113, [](ui::CmdUI& u) { u.SetText("Mon, 05 January 2026"); });
    app_.OnUpdate(114, [](ui::CmdUI& u) { u.SetText("09:00"); });
    // options_ is a member, so the dialog's form outlives this handler, which returns while the
    // dialog is still open.
    app_.On(4001, [this] {
      options_.Create();
      options_.ShowWindow(true);
    });
    frame_.appCommands = &app_;
    frame_.accelerators.entries = {{'O', ui::kModCtrl, 4001}, {ui::kVkF1, 0, 57650}};
    frame_.AddDialogBar(&timeBar_);
    timeBar_.Ctrl(2223).SetText("No Operation");
    timeBar_.Ctrl(2224).SetText("0");

    ui::ChildFrame& image = frame_.AddChild("YBW8Image1");
    image.SetPanes(1, 1, {&card_});
    ui::ChildFrame& script = frame_.AddChild("C++ Script");
    // Two rows in one column: decl_ is row 0, the one given the height of 150, and ops_ is row 1.
    script.SetFormPanes(2, 1, {&decl_, &ops_});
    script.SetRowHeight(0, 150);
    Write(decl_, {{"#include \"Orva.h\"\n", RGB(0, 0, 255)}, {"YROIBW8 A;\n", RGB(0, 0, 0)}});
    // The statement is split so that 128 gets its own colour; the last three parts join into one
    // line, ImgThreshold(&A, &B, 128);
    Write(ops_, {{"YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);\n", RGB(0, 0, 0)},
                 {"YSetJpegQuality(90);\n", RGB(0, 0, 0)},
                 {"ImgThreshold(&A, &B, ", RGB(0, 0, 0)},
                 {"128", RGB(255, 0, 255)},
                 {");\n", RGB(0, 0, 0)}});
    frame_.Activate(&image);
    options_.Ctrl(12).AddItem("ISH", 5);
    options_.Ctrl(12).AddItem("LAB", 7);
    options_.Ctrl(12).SetSel(0);

    // Menus, bars, child frames and pane texts are all set up in frame_ before the window is built
    // on it.
    window_ = new uiwx::MainFrameWindow(frame_);
    uiwx::ShowAndRunCommandFile(window_, ok_);
    return true;
  }
  // ok_ is read only after the event loop has ended. When it is false the exit code is 3, whatever
  // the loop returned; otherwise the loop's own code passes through.
  int OnRun() override {
    const int rc = wxApp::OnRun();
    return ok_ ? rc : 3;
  }

 private:
  // Appends the parts in order, each in its own colour. The caret moves to the end first, so the
  // format applies to the insertion point and ReplaceSel inserts there instead of overwriting; a
  // second call on the same pane adds to its text.
  static void Write(ui::Form& pane, std::vector<std::pair<const char*, COLORREF>> parts) {
    ui::RichText& t = pane.Ctrl(100).Rich();
    for (auto& [text, colour] : parts) {
      ui::CharFormat f;
      f.colour = colour;
      t.SetCaretToEnd();
      // The mask limits the change to the colour, so the other fields of f, left at their
      // defaults, are not applied.
      t.SetSelectionCharFormat(f, ui::kCfmColour);
      t.ReplaceSel(text);
    }
  }

  ui::MainFrame frame_;
  ui::CommandTable app_;
  CardView card_;
  ui::Form decl_{PaneTemplate(901)}, ops_{PaneTemplate(902)};
  // Controls 2223 and 2224 are the fields OnInit fills. The row must fit the template's width of
  // 330: the last label ends at 280 + 45 = 325.
  ui::Form timeBar_{
      ui::DialogTemplate{136,
                         "Execution Time ToolBar",
                         {0, 0, 330, 14},
                         {{2220, ui::Kind::Static, "Oper.", {2, 3, 22, 8}},
                          {2223, ui::Kind::Edit, "", {26, 1, 140, 12}, ui::kStyleReadOnly},
                          {2221, ui::Kind::Static, "Execution time", {172, 3, 52, 8}},
                          {2224, ui::Kind::Edit, "", {226, 1, 50, 12}, ui::kStyleReadOnly | ui::kStyleRight},
                          {2225, ui::Kind::Static, "microsec.", {280, 3, 45, 8}}},
                         "Sans",
                         8,
                         true}};
  // The combo's height of 60 takes in its dropped-down list, as is usual in dialog templates,
  // which is why it reaches past the group's lower edge at 5 + 75 = 80.
  ui::Form options_{ui::DialogTemplate{300,
                                       "Options",
                                       {0, 0, 200, 110},
                                       {{20, ui::Kind::Group, "Display", {5, 5, 190, 75}},
                                        {10, ui::Kind::Static, "Overlay colour:", {12, 18, 60, 10}},
                                        {11, ui::Kind::Edit, "255", {75, 16, 50, 12}},
                                        {13, ui::Kind::Check, "Show image path", {12, 34, 100, 10}},
                                        {12, ui::Kind::Combo, "", {12, 50, 80, 60}, ui::kStyleDropDownList},
                                        {14, ui::Kind::Slider, "", {100, 50, 90, 14}},
                                        {ui::kIdOk, ui::Kind::Button, "OK", {90, 88, 50, 14}, ui::kStyleDefault},
                                        {ui::kIdCancel, ui::Kind::Button, "Cancel", {145, 88, 50, 14}}}}};
  uiwx::MainFrameWindow* window_ = nullptr;
  bool ok_ = true;
};

}  // namespace

// Stays outside the unnamed namespace because the macro defines the program's entry point; DemoApp
// is still visible here, in the same translation unit.
wxIMPLEMENT_APP(DemoApp);
