// The Options dialog: the libraries' angle unit, JPEG quality, MMX use and
// overlay colour (applied and recorded in both scripts on OK), and the
// front-end's script options (save question at exit, statement wrapping,
// Unicode buffers, the two script fonts, full paths in image titles).
#pragma once
#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;

enum : int {
  kOptionsTemplate = 291,
  kOptAngleUnit = 1919,
  kOptJpegEdit = 1722,
  kOptJpegSpin = 1724,
  kOptMmx = 1948,
  kOptShowPath = 2171,
  kOptWrapYTrace = 1010,
  kOptWrapYTraceR = 1011,
  kOptWrapYTraceRS = 1012,
  kOptWrapNone = 1013,
  kOptCppFontButton = 2176,
  kOptCppFontText = 1594,
  kOptVbFontButton = 2177,
  kOptVbFontText = 1595,
  kOptUnicode = 2188,
  kOptAskSave = 1937,
  kOptRed = 2232,
  kOptGreen = 2233,
  kOptBlue = 2234,
  kOptSample = 2231,
  kOptChoose = 2226,
};

class YAccOptionsDlg : public ui::Form {
 public:
  explicit YAccOptionsDlg(YAccApp& app);

  // The overlay colour the dialog found when it opened.
  int ColourAtOpen() const { return m_ColourAtOpen; }

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void JpegEdited();
  void ColourEdited();
  void ChooseColour();
  void ChooseScriptFont(bool vb);
  void ShowColour(int colour);
  // The three colour components; false (after telling the user) when one
  // is not an integer.
  bool ReadColour(int& red, int& green, int& blue, bool report);

  YAccApp& m_App;
  int m_Initialised = 0;
  int m_JpegChanged = 0;
  int m_ColourAtOpen = 0;
  bool m_Writing = false;  // the dialog itself is filling an edit
};

// Makes the Options dialog the one Tools > Options runs (app.hooks.runOptionsDialog).
void RegisterOptionsDialog(YAccApp& app);

}  // namespace lumarix::frontend
