// The command ids the application handles itself, their binding into a
// command table, the About dialog and the small timing operations every
// operation dialog runs around its library call.
#pragma once
#include <string>
#include <vector>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;

enum : int {
  kCmdNewImage = 32775, kCmdOpenImages = 32809, kCmdLoadImages = 32774, kCmdNewVector = 32777,
  kCmdNewKernel = 32803, kCmdNewColorLookup = 32933, kCmdNewObjectTool = 32853, kCmdNewPointMeasure = 32887,
  kCmdNewLineMeasure = 32908, kCmdNewCircleMeasure = 32941, kCmdNewOcrTool = 32903, kCmdNewMatchTool = 32923,
  kCmdNewFindTool = 33031, kCmdNewOcvTool = 32947, kCmdNewMatrixCodeTool = 32967, kCmdNewBgaTool = 32994,
  kCmdGrayThreshold = 32848, kCmdGetSetComponent = 32934, kCmdConvolution = 32847, kCmdOptions = 32964,
  kCmdAssistant = 32936, kCmdMailSupport = 32993, kCmdAppAbout = 57664, kCmdHelp = 32996,
  kCmdRecentFileFirst = 57616,  // + i for the i-th recent file, i from 0 to kMaxRecentFiles - 1
};
inline constexpr int kMaxRecentFiles = 4;

// The menu bar: the main menu, or with `imageWindow` the menu shown while an
// image window is active (its Images pop-up holds the document's commands).
void BuildApplicationMenu(ui::Menu& bar, bool imageWindow);
// Puts the recent files into the menu where its "Recent File" item stands:
// "&1 path" ... "&4 path", or the one "Recent File" item while the list is
// empty (its update handler disables it). Nothing changes when the menu
// already shows the list.
void ShowRecentFiles(ui::Menu& bar, const std::vector<std::string>& files);
// The accelerator table.
std::vector<ui::Accelerator> ApplicationAccelerators();

inline constexpr const char* kSupportAddress = "support@lumarix.example";
inline constexpr const char* kLegalNotice =
    "Lumarix and OrvaAccess are distributed under the terms of their licence. "
    "This program is provided as is, without warranty of any kind.";

// 2 (colour) when the file loads as a colour image, else 1 (grey); the
// library error is cleared.
int ImageTypeOfFile(const std::string& path);

// The library's stopwatch: StopTiming gives the microseconds since StartTiming.
void StartTiming();
int StopTiming();
// value when sign > 0, else -value.
double ApplySign(int sign, double value);

// "About OrvaAccess": the title, the legal notice and an animated icon
// (icons 396 to 413 once, then 397 to 413 in a loop, one each 100 ms).
enum : int { kAboutTemplate = 100, kAboutIcon = 2030, kAboutTitle = 1711, kAboutNotice = 1710,
             kFirstAboutIcon = 396 };
class YAccAboutDlg : public ui::Form {
 public:
  YAccAboutDlg();
  ~YAccAboutDlg() override;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Tick();
  int m_Frame = 0;
};

}  // namespace lumarix::frontend
