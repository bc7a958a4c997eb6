// The training assistant: a floating menu window ("Training Assistant")
// with one tab per topic listing its lessons, and a text window of the same
// title that shows a lesson page by page. It runs no operation and records
// nothing; it is only shown and hidden, from start-up to exit.
#pragma once
#include <memory>
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;

enum : int {
  kAssistDlgTemplate = 132,
  kAssistSheetTemplate = 273,  // the menu window
  kAssistText = 1007,
  kAssistMenuLabel = 1010,
  kAssistCloseLabel = 1009,
  kAssistClose = 1001,
  kAssistPrevious = 1003,
  kAssistNext = 1002,
  kAssistMenu = 1004,
  kAssistPageBand = 1008,
  kAssistSeparator = 1848,
  kAssistTabs = 12320,
};
// Light yellow of every assistant window and rich edit.
constexpr COLORREF kAssistYellow = 0xCFFFFF;
// Bitmaps of the bullets and arrows.
enum : int {
  kBmpBullet = 258,
  kBmpBulletDown = 259,
  kBmpNext = 260,
  kBmpNextDown = 261,
  kBmpPrevious = 262,
  kBmpPreviousDown = 263,
  kBmpBlank = 264,
};

// The bullets and texts of lines 1 to 7 of a topic's page.
constexpr ui::CtrlId kAssistBullets[7] = {1002, 1003, 1004, 1005, 1012, 1014, 1016};
constexpr ui::CtrlId kAssistTitles[7] = {1006, 1007, 1010, 1011, 1013, 1015, 1017};

class YAccAssistFrame;

class YAccAssistDlg : public ui::Form {
 public:
  YAccAssistDlg(YAccApp& app, YAccAssistFrame& frame);

  void SetContent(int item, int page, std::string caption);
  void ShowNextPage();
  void ShowPreviousPage();
  int CurrentItem() const { return m_Item; }
  int CurrentPage() const { return m_Page; }
  const std::string& StoredCaption() const { return m_Caption; }
  const std::string& Tip(ui::CtrlId id) const;

 protected:
  void OnInitDialog() override;

 private:
  void ShowPage(int page);

  YAccApp& m_App;
  YAccAssistFrame& m_Frame;
  int m_Initialised = 0;
  int m_Item = -1, m_Page = -1;
  std::string m_Caption;
};

class YAccAssistPage : public ui::Form {
 public:
  YAccAssistPage(YAccAssistFrame& frame, int templateId, int topic, int firstItem, int itemCount);
  // Lesson bullet of line k (1 to 7).
  void OpenItem(int k);
  int Topic() const { return m_Topic; }
  int FirstItem() const { return m_First; }
  int ItemCount() const { return m_Count; }

 protected:
  void OnInitDialog() override;

 private:
  YAccAssistFrame& m_Frame;
  int m_Topic, m_First, m_Count;
};

// The menu window: a sheet of eleven topic pages.
class YAccAssistFrame : public ui::Form {
 public:
  explicit YAccAssistFrame(YAccApp& app);
  ~YAccAssistFrame() override;

  // Makes the window, its pages and the hidden text window.
  bool CreateAssistant();
  void Show(bool show) { ShowWindow(show); }
  bool IsVisible() const { return IsShown(); }
  // The page's close bullet and the window's close box: hidden, and
  // "ShowAssistant" becomes "NO".
  void CloseMenu();
  // Help > Assistant: shows or hides the menu and stores the choice.
  void ToggleFromHelp();
  // Ends both windows (the main window is going); the model stays.
  void DestroyWindows();

  YAccAssistDlg& TextWindow() { return *m_Text; }
  // The page of a topic (0 to 10), made when first asked for.
  YAccAssistPage& Page(int topic);
  int TabOfTopic(int topic) const;
  YAccApp& App() { return m_App; }

 protected:
  void OnCancel() override { CloseMenu(); }

 private:
  YAccApp& m_App;
  std::unique_ptr<YAccAssistDlg> m_Text;
};

// Start-up: the assistant goes into the application's assistant slot and
// is shown when "ShowAssistant" is exactly "YES" (a missing value is stored
// as "YES"). Without it (its windows could not be made) the slot stays
// empty and the application's pointer null.
void InstallTrainingAssistant(YAccApp& app);

}  // namespace lumarix::frontend
