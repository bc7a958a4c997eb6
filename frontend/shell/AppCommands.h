// The command ids the application handles itself, their binding into a
// command table, the About dialog and the small timing operations every
// operation dialog runs around its library call.
#pragma once
#include <string>
#include <vector>

#include "Ui.h"
#include "shell/CommandIds.h"

namespace lumarix::frontend {

class YAccApp;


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
enum : int { kAboutTemplate = 100, kAboutIcon = 2030, kAboutTitle = 1711, kAboutNotice = 1710, kFirstAboutIcon = 396 };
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
