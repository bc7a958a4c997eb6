/*
 * Shows the program's options and, on OK, applies them to the libraries, the stored settings and
 * the scripts. OnInitDialog fills the controls with m_Writing set, so the change handlers ignore
 * values written by code. Most choices wait for OnOK, but the overlay colour goes into the shared
 * options while it is edited and OnCancel puts it back. Script fonts are applied as soon as they
 * are chosen. Library calls are recorded only for a changed angle unit, MMX state or overlay
 * colour, or a touched JPEG quality.
 */
#include "dialogs/YAccOptionsDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ImgArith.h"
#include "Orva.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

// One angle unit in its three spellings: the combo item, the text stored in the settings and
// recorded in C++, and the Visual Basic constant.
struct AngleUnitChoice {
  const char* item;
  const char* setting;  // also the C++ enumerator
  const char* vb;
};
// The order has to follow Y_ANGLE_UNITS, because a combo index is cast to the enum and the enum
// value indexes this table.
constexpr AngleUnitChoice kUnits[] = {
    {"Revolutions (0 to 1 Rev)", "Y_ANGLE_UNIT_REVOLUTIONS", "yRevolutions"},
    {"Radians (0 to 2 Pi Rad)", "Y_ANGLE_UNIT_RADIANS", "yRadians"},
    {"Degrees (0 to 360 Deg)", "Y_ANGLE_UNIT_DEGREES", "yDegrees"},
    {"Grades (0 to 400 Grad)", "Y_ANGLE_UNIT_GRADES", "yGrades"},
};

// Ties a radio button to the text kept in the settings and to the number kept in
// options.traceOption.
struct WrapChoice {
  ui::CtrlId radio;
  const char* setting;
  int option;
};
constexpr WrapChoice kWraps[] = {{kOptWrapYTrace, "YTRACE", 1},
                                 {kOptWrapYTraceR, "YTRACER", 2},
                                 {kOptWrapYTraceRS, "YTRACERS", 3},
                                 {kOptWrapNone, "NONE", 4}};

ui::DialogTemplate OptionsTemplate() {
  using ui::Kind;
  return ui::DialogTemplate{
      kOptionsTemplate,
      "OrvaAccess Options",
      {0, 0, 300, 214},
      {
          {-1, Kind::Group, "General", {7, 7, 140, 98}},
          {-1, Kind::Static, "Angles units", {14, 20, 120, 8}},
          {kOptAngleUnit, Kind::Combo, "", {14, 30, 126, 60}, ui::kStyleDropDownList},
          {-1, Kind::Static, "JPEG Quality", {14, 50, 52, 8}},
          {kOptJpegEdit, Kind::Edit, "", {70, 48, 40, 12}},
          {kOptJpegSpin, Kind::Spin, "Spin1", {110, 48, 10, 12}, ui::kStyleVertical, kOptJpegEdit},
          {kOptMmx, Kind::Check, "Enable MMX optimization", {14, 68, 126, 10}},
          {kOptShowPath, Kind::Check, "Show Image Path", {14, 84, 126, 10}},
          {-1, Kind::Group, "Wrap statements with", {153, 7, 140, 46}},
          {kOptWrapYTrace, Kind::Radio, "YTrace", {160, 20, 60, 10}, ui::kStyleGroup},
          {kOptWrapYTraceR, Kind::Radio, "YTraceR", {225, 20, 60, 10}},
          {kOptWrapYTraceRS, Kind::Radio, "YTraceRS", {160, 36, 60, 10}},
          {kOptWrapNone, Kind::Radio, "None", {225, 36, 60, 10}},
          {-1, Kind::Group, "Overlay Color", {153, 57, 140, 48}},
          {-1, Kind::Static, "R", {160, 72, 8, 8}},
          {kOptRed, Kind::Edit, "", {169, 70, 26, 12}},
          {-1, Kind::Static, "G", {200, 72, 8, 8}},
          {kOptGreen, Kind::Edit, "", {209, 70, 26, 12}},
          {-1, Kind::Static, "B", {240, 72, 8, 8}},
          {kOptBlue, Kind::Edit, "", {249, 70, 26, 12}},
          {kOptSample, Kind::Static, "Sample", {160, 88, 70, 12}, ui::kStyleBorder},
          {kOptChoose, Kind::Button, "Choose", {236, 87, 50, 14}},
          {-1, Kind::Group, "Script", {7, 110, 286, 78}},
          {kOptCppFontButton, Kind::Button, "C++ Script Font", {14, 122, 70, 14}},
          {kOptCppFontText, Kind::Edit, "", {90, 123, 196, 12}, ui::kStyleReadOnly},
          {kOptVbFontButton, Kind::Button, "VB Script Font", {14, 140, 70, 14}},
          {kOptVbFontText, Kind::Edit, "", {90, 141, 196, 12}, ui::kStyleReadOnly},
          {kOptUnicode, Kind::Check, "Unicode", {14, 160, 120, 10}},
          {kOptAskSave, Kind::Check, "Ask for script saving when leaving OrvaAccess", {14, 174, 270, 10}},
          {ui::kIdOk, Kind::Button, "OK", {180, 194, 50, 14}, ui::kStyleDefault},
          {ui::kIdCancel, Kind::Button, "Cancel", {240, 194, 50, 14}},
      }};
}

// Red is the low byte, as in a COLORREF: (255, 128, 0) gives 255 + 128 * 256 = 33023. The
// components must already lie within 0 to 255, or they would spill into their neighbours.
int PackColour(int red, int green, int blue) { return red + green * 256 + blue * 65536; }

// A component typed by the user: kept to the byte's range (the value wraps
// nowhere, so -1 gives 0, not 255).
int ClampComponent(long long v) { return static_cast<int>(std::clamp(v, 0LL, 255LL)); }

}  // namespace

YAccOptionsDlg::YAccOptionsDlg(YAccApp& app) : ui::Form(OptionsTemplate()), m_App(app) {
  On(kOptJpegEdit, ui::Notice::Changed, [this](ui::Event&) { JpegEdited(); });
  On(kOptJpegSpin, ui::Notice::Changed, [this](ui::Event&) {
    if (m_Writing) return;
    // Writing the edit can raise its own Changed notice; the flag makes JpegEdited ignore it, and
    // it stops this handler in the opposite case.
    m_Writing = true;
    Ctrl(kOptJpegEdit).SetInt(Ctrl(kOptJpegSpin).Pos());
    m_Writing = false;
    if (m_Initialised) m_JpegChanged = 1;
  });
  On(kOptJpegSpin, ui::Notice::DeltaPos, [](ui::Event& e) { e.result = 1; });
  for (ui::CtrlId id : {kOptRed, kOptGreen, kOptBlue}) {
    On(id, ui::Notice::Changed, [this](ui::Event&) { ColourEdited(); });
  }
  On(kOptChoose, ui::Notice::Clicked, [this](ui::Event&) { ChooseColour(); });
  On(kOptCppFontButton, ui::Notice::Clicked, [this](ui::Event&) { ChooseScriptFont(false); });
  On(kOptVbFontButton, ui::Notice::Clicked, [this](ui::Event&) { ChooseScriptFont(true); });
}

// The flags frame the whole filling: m_Writing keeps the handlers quiet, and m_Initialised is set
// at the end. Without them, merely opening the dialog could count as an edit of the JPEG quality
// or write a half-filled colour into the options.
void YAccOptionsDlg::OnInitDialog() {
  m_Writing = true;
  ui::Control& units = Ctrl(kOptAngleUnit);
  units.ClearItems();
  for (const AngleUnitChoice& u : kUnits) units.AddItem(u.item);
  units.SetSel(static_cast<int>(YGetAngleUnit()));

  Ctrl(kOptAskSave).SetCheck(m_App.SettingOr("AskForSaveScript", "YES") == "YES");
  const std::string wrap = m_App.SettingOr("YTraceRSEnclosure", "NONE");
  for (const WrapChoice& w : kWraps) {
    // A stored text that matches no entry leaves all four buttons unticked, and OnOK then keeps
    // the setting as it was.
    if (wrap == w.setting) Ctrl(w.radio).SetCheck(1);
  }

  Ctrl(kOptMmx).SetCheck(YGetMMX() != 0);
  // OnOK skips the MMX step while this box is disabled, so the two have to agree.
  Ctrl(kOptMmx).Enable(m_App.options.mmx != 0);

  // A missing setting gives 90; text without a leading number reads as 0, and 250 is cut to 100.
  const long quality = std::clamp(std::strtol(m_App.SettingOr("JPGRatio", "90").c_str(), nullptr, 10), 0L, 100L);
  Ctrl(kOptJpegSpin).SetRange(0, 100);
  Ctrl(kOptJpegSpin).SetPos(static_cast<int>(quality));
  Ctrl(kOptJpegEdit).SetInt(quality);

  Ctrl(kOptShowPath).SetCheck(m_App.options.showImagePath != 0);
  Ctrl(kOptCppFontText)
      .SetText(m_App.SettingOr("Font", "Courier New") + " " + m_App.SettingOr("FontSize", "8") + " ppt");
  Ctrl(kOptVbFontText)
      .SetText(m_App.SettingOr("FontVB", "Courier New") + " " + m_App.SettingOr("FontSizeVB", "8") + " ppt");
  Ctrl(kOptUnicode).SetCheck(m_App.SettingOr("YUnicodeScript", "NO") == "YES");

  const int colour = m_App.options.overlayColour;
  // Undoes PackColour: 33023 gives 33023 & 255 = 255 for red, then 128 for green and 0 for blue.
  Ctrl(kOptRed).SetInt(colour & 255);
  Ctrl(kOptGreen).SetInt((colour >> 8) & 255);
  Ctrl(kOptBlue).SetInt((colour >> 16) & 255);
  ShowColour(colour);
  // Kept for two uses: OnCancel restores it, and OnOK compares against it to see whether the
  // colour really changed.
  m_ColourAtOpen = colour;
  m_Writing = false;
  m_Initialised = 1;
}

void YAccOptionsDlg::JpegEdited() {
  if (!m_Initialised || m_Writing) return;
  ui::Control& edit = Ctrl(kOptJpegEdit);
  bool ok = false;
  const long long typed = edit.GetInt(&ok);
  // Text that is not a number counts as 0. So "150" is rewritten as 100 and an emptied field
  // becomes 0, while a valid entry is left untouched.
  const long long clamped = std::clamp(ok ? typed : 0LL, 0LL, 100LL);
  m_Writing = true;
  if (!ok || clamped != typed) edit.SetInt(clamped);
  // OnOK takes the quality from the spin control, not from the edit, so the spin must follow each
  // edit.
  Ctrl(kOptJpegSpin).SetPos(static_cast<int>(clamped));
  m_Writing = false;
  m_JpegChanged = 1;
}

// Reads red, green and blue in that order and stops at the first that is not an integer, so after
// a false result the outputs may be partly filled and must not be used. With report set, the user
// gets a message and the focus moves to that field.
bool YAccOptionsDlg::ReadColour(int& red, int& green, int& blue, bool report) {
  int* out[] = {&red, &green, &blue};
  const ui::CtrlId ids[] = {kOptRed, kOptGreen, kOptBlue};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const long long v = Ctrl(ids[i]).GetInt(&ok);
    if (!ok) {
      if (report) {
        m_App.GetPrompts().Ask("OrvaAccess Options", "Please enter an integer.",
                               platform::kMbOk | platform::kMbIconExclamation);
        SetFocus(ids[i]);
      }
      return false;
    }
    *out[i] = ClampComponent(v);
  }
  return true;
}

void YAccOptionsDlg::ColourEdited() {
  if (!m_Initialised || m_Writing) return;
  int red = 0, green = 0, blue = 0;
  // A component being typed that is not a number yet changes nothing.
  if (!ReadColour(red, green, blue, false)) return;
  // The shared option changes at once, before OK. A typed 300 counts as 255 here, although the
  // edit keeps showing 300.
  m_App.options.overlayColour = PackColour(red, green, blue);
  ShowColour(m_App.options.overlayColour);
}

void YAccOptionsDlg::ShowColour(int colour) {
  ui::Control& sample = Ctrl(kOptSample);
  // Text and background get the same colour, so the word "Sample" disappears and the control
  // becomes a plain patch.
  sample.SetTextColour(static_cast<COLORREF>(colour));
  sample.SetBackColour(static_cast<COLORREF>(colour));
}

void YAccOptionsDlg::ChooseColour() {
  COLORREF colour = static_cast<COLORREF>(m_App.options.overlayColour);
  if (!ui::ChooseColour(&colour, true)) return;
  m_App.options.overlayColour = static_cast<int>(colour & 0xFFFFFFu);
  ShowColour(m_App.options.overlayColour);
  // Each of the three writes could otherwise call ColourEdited with a mixed colour: going from
  // (10, 20, 30) to (200, 100, 50), the first write would store (200, 20, 30) in the options.
  m_Writing = true;
  Ctrl(kOptRed).SetInt(GetRValue(colour));
  Ctrl(kOptGreen).SetInt(GetGValue(colour));
  Ctrl(kOptBlue).SetInt(GetBValue(colour));
  m_Writing = false;
}

void YAccOptionsDlg::ChooseScriptFont(bool vb) {
  ScriptDocument& doc = m_App.Script(vb ? ScriptLanguage::VisualBasic : ScriptLanguage::Cpp);
  const PaneFont& current = doc.Font();
  ui::FontChoice font;
  font.face = current.face;
  // The font dialog counts in tenths of a point, so 8 points go in as 80. The way back divides
  // whole numbers, so 85 becomes 8.
  font.pointTenths = current.points * 10;
  font.weight = current.weight;
  font.italic = current.italic != 0;
  font.charSet = current.charset;
  if (!ui::ChooseFont(&font)) return;
  PaneFont chosen;
  chosen.face = font.face;
  chosen.points = font.pointTenths / 10;
  chosen.weight = font.weight;
  chosen.italic = font.italic ? 1 : 0;
  chosen.charset = font.charSet;
  // This takes effect straight away, and OnCancel does not undo it.
  doc.ChangeFont(chosen);  // both panes, then the five settings
  Ctrl(vb ? kOptVbFontText : kOptCppFontText).SetText(chosen.face + " " + std::to_string(chosen.points) + " ppt");
}

void YAccOptionsDlg::OnOK() {
  // Everything is read and checked before anything is applied, so a bad
  // colour text leaves the libraries, the settings and the scripts as they
  // were and a second OK records nothing twice.
  int red = 0, green = 0, blue = 0;
  if (!ReadColour(red, green, blue, true)) return;

  // 1. Angle unit.
  const int sel = Ctrl(kOptAngleUnit).Sel();
  // With nothing selected, the current unit is used, so the comparison below finds no change and
  // the step is skipped.
  const Y_ANGLE_UNITS unit = sel >= 0 && sel < 4 ? static_cast<Y_ANGLE_UNITS>(sel) : YGetAngleUnit();
  if (unit != YGetAngleUnit()) {
    YSetAngleUnit(unit);
    const AngleUnitChoice& u = kUnits[static_cast<int>(unit)];
    m_App.Record(RecordedCall<"YSetAngleUnit(%s)", "OrvaMain1.AngleUnit = %s">(Enumerator{u.setting, u.vb}));
    m_App.UpdateAngleUnitLabels();
    // The stored name comes from the unit the library reports after the call, not from the
    // selection.
    m_App.SetSetting("AngleUnit", kUnits[static_cast<int>(YGetAngleUnit())].setting);
  }

  // 2-4. Script options.
  m_App.SetSetting("AskForSaveScript", Ctrl(kOptAskSave).Check() ? "YES" : "NO");
  for (const WrapChoice& w : kWraps) {
    if (Ctrl(w.radio).Check()) {
      m_App.SetSetting("YTraceRSEnclosure", w.setting);
      m_App.options.traceOption = w.option;
      break;
    }
  }
  const bool unicode = Ctrl(kOptUnicode).Check() != 0;
  m_App.SetSetting("YUnicodeScript", unicode ? "YES" : "NO");
  m_App.options.unicodeScript = unicode ? 1 : 0;

  // 5. MMX, when the processor has it.
  if (Ctrl(kOptMmx).IsEnabled()) {
    const int wanted = Ctrl(kOptMmx).Check() ? 1 : 0;
    // Both sides are reduced to 0 or 1 before comparing, since YGetMMX may report other non-zero
    // values.
    if (wanted != (YGetMMX() != 0 ? 1 : 0)) {
      YSetMMX(wanted);
      // The state is read back after the call, so the recorded line tells what the library now
      // uses, even if it did not take the wanted value.
      const bool now = YGetMMX() != 0;
      m_App.Record(RecordedCall<"YSetMMX(%s)", "OrvaMain1.MMX = %s">(
          Enumerator{now ? "TRUE" : "FALSE", now ? "True" : "False"}));
    }
  }

  // 6. JPEG quality, when the edit was touched.
  if (m_JpegChanged) {
    // The flag tells only that the field was touched, so typing the old value again still stores
    // and records it.
    const int q = Ctrl(kOptJpegSpin).Pos();
    const std::string text = std::to_string(q);
    m_App.SetSetting("JPGRatio", text);
    m_App.Record(RecordedCall<"YSetJpegQuality(%s)", "OrvaMain1.JpegQuality= %s">(Code{text}));
    YSetJpegQuality(static_cast<unsigned>(q));
  }

  // 7. Titles with or without the full path.
  m_App.options.showImagePath = Ctrl(kOptShowPath).Check() ? 1 : 0;

  // 8. Overlay colour.
  m_App.options.overlayColour = PackColour(red, green, blue);
  // The setting is written on each OK, but the library call and its recorded line follow only if
  // the colour differs from the one at opening. A colour changed and then changed back records
  // nothing.
  m_App.SetSetting("Overlay", std::to_string(m_App.options.overlayColour));
  if (m_App.options.overlayColour != m_ColourAtOpen) {
    ImgSetOverlayColor(
        YC24(static_cast<unsigned char>(red), static_cast<unsigned char>(green), static_cast<unsigned char>(blue)));
    m_App.Record(
        RecordedCall<"ImgSetOverlayColor(YC24(%i,%i,%i))", "OrvaMain1.SetOverlayColor %i, %i, %i">(red, green, blue));
  }
  EndDialog(ui::kIdOk);
}

void YAccOptionsDlg::OnCancel() {
  // The edits and the colour chooser have been writing to this option directly, so it has to be
  // put back here.
  m_App.options.overlayColour = m_ColourAtOpen;
  EndDialog(ui::kIdCancel);
}

// Installs the function that runs the dialog through a hook, so the caller needs no knowledge of
// the dialog class. Each run builds a fresh dialog and returns true only when it was closed with
// OK.
void RegisterOptionsDialog(YAccApp& app) {
  app.hooks.runOptionsDialog = [](YAccApp& a) {
    YAccOptionsDlg dlg(a);
    return dlg.DoModal() == ui::kIdOk;
  };
}

}  // namespace lumarix::frontend
