// What every multi-step analysis tool of the front-end shares (matching,
// finding, measuring): a modeless frame holding one tabbed sheet whose pages
// are operation pages (YAccOperationDialog: the image selector, "Insert
// operation into Script", the operation button and "Close"), the model's
// modified flag and the save question on close, the don't-care areas drawn
// in the image views, the result lists and the angle-unit titles.
//
// A tool derives its frame from YAccToolFrame and lists its pages in
// MakePages(); each page derives from YAccToolPage. The frame makes page 1
// and then page 0 at creation, so both exist from the start.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ui.h"
#include "YBaseImage.h"
#include "YTypes.h"
#include "dialogs/OperationDialog.h"
#include "docs/YAccImgViewTools.h"
#include "shell/ToolWindows.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

namespace toolctl {
// The tab control of every tool sheet; the blob and character-recognition
// sheets keep ids of their own (kBlobSheetTabs, kOcrSheetTabs).
constexpr ui::CtrlId kSheetTabs = 12320;
// Don't-care area modes: the radio buttons of a Don't Care Areas page, by
// mode 1 to 12 (index 0 unused).
constexpr ui::CtrlId kAreaModeRadios[13] = {0, 1010, 1011, 1012, 1013, 1486, 1015, 2144, 2145, 2269, 2270, 2272, 2273};
}  // namespace toolctl

// The title of an angle column or label in the library's current angle
// unit: "Angle (Rev)", "Angle (Rad)", "Angle (Deg)" or "Angle (Grad)".
std::string AngleUnitTitle();

// A recorded real number: the shortest text that reads back as the same
// float ("1.05", "-10", "0.7"), so a replayed script passes what the tool did.
std::string RoundTripText(float value);

// The folder part of a path, with its final separator ("" for none).
std::string FolderOfPath(const std::string& path);

// A number with a fixed count of decimals ("%.*f"), and a field read as
// "%f" reads it (false, `out` unchanged, for text that is not a number).
std::string FixedText(double value, int decimals);
bool ReadFloatField(const ui::Control& field, float& out);

// Page templates: the standard controls of a tool page (source selector,
// "Insert operation into Script", the operation button captioned `button`,
// "Close") in a page `pageHeight` units high; the twelve area-mode radio
// buttons of a Don't Care Areas page with their two groups; a results page
// holding one grid `grid` and "Close".
std::vector<ui::ControlTemplate> ToolPageControls(unsigned parts, const char* button, int pageHeight);
void AddAreaModeControls(std::vector<ui::ControlTemplate>& controls);
ui::DialogTemplate ResultPageTemplate(int templateId, ui::CtrlId grid, int pageWidth, int pageHeight);

// A tool's model file chosen for Load... (`save` false) or Save As...,
// starting in the folder the setting `folderSetting` names (else the
// suite's images folder); false when cancelled.
bool ChooseModelFile(YAccApp& app, bool save, const char* filter, const char* extension, const char* folderSetting,
                     std::string& path);

// The key filter of an unsigned field (digits only; other keys beep).
void SetUIntFilter(ui::Control& edit);

// A result list on a grid control: centred columns as wide as their title's
// text plus 15 pixels; the refill replaces every row.
void SetResultColumns(ui::Control& grid, const std::vector<std::string>& titles);
void FillResultRows(ui::Control& grid, std::vector<std::vector<std::string>> rows);

// Paints the areas with `value` into an image in image coordinates (the
// image views' own rule of what an area covers).
void PaintDontCareAreas(YImageBW8& image, const std::vector<DontCareArea>& areas, YBW8 value);
void PaintDontCareAreas(YImageC24& image, const std::vector<DontCareArea>& areas, YC24 value);

// A tool window shown as one tabbed sheet: the sheet's creation, the user's
// activation of it (a click into it, the keyboard), its close box, Show /
// Hide with the window's entry in the main frame's Window list (back on
// Show, gone on Hide, which every close runs) and the visibility are
// handled here once. Every sheet tool builds on it, the
// multi-step tools through YAccToolFrame.
class YAccSheetWindow : public YAccToolWindow {
 public:
  void Show() override;
  void Hide() override;
  // Shown, and not closed.
  bool IsVisible() const override;
  // The sheet's window (null before creation).
  ui::Form* SheetForm() const { return m_Sheet.get(); }

 protected:
  // The sheet from `t` (the window caption becomes t.caption); the caller
  // adds its pages to the tab control, then finishes the sheet.
  ui::Form& BeginSheet(ui::DialogTemplate t);
  // Creates the sheet and ties its activation to OnSheetActivated; false
  // (and no sheet) when it cannot be created.
  bool FinishSheet();
  // The user activated the sheet's window (`byMouse`: by a click into it).
  virtual void OnSheetActivated(bool byMouse) { Activate(); }
  // The close box of the sheet's window (and Escape in it): the tool
  // closes as by its pages' "Close".
  virtual void OnSheetClose() { Hide(); }

  std::unique_ptr<ui::Form> m_Sheet;
  bool m_Closed = false;  // set once by the tool's close
};

// A page of a tool sheet: an operation page whose notifications come from
// its frame, with the "initialised" flag set at the end of OnInitDialog.
class YAccToolPage : public YAccOperationDialog {
 public:
  YAccToolPage(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter);
  bool Initialised() const { return m_Initialised; }
  void MarkNotInitialised() { m_Initialised = false; }

 protected:
  // Pages without an operation button do nothing on Execute.
  void Execute() override {}
  void OnInitDialog() override;
  // Set up the page's own controls (after the standard ones).
  virtual void InitPage() {}

  bool m_Initialised = false;
};

class YAccToolFrame : public YAccSheetWindow {
 public:
  struct PageSpec {
    std::string title;
    std::function<std::unique_ptr<YAccToolPage>()> make;
  };

  YAccToolFrame(YAccApp& app, int sheetTemplate, int pageWidth, int pageHeight);
  ~YAccToolFrame() override;
  YAccToolFrame(const YAccToolFrame&) = delete;
  YAccToolFrame& operator=(const YAccToolFrame&) = delete;

  // Makes the sheet with MakePages() and activates page 1 then page 0;
  // false (nothing made) when the sheet cannot be created.
  bool CreateToolWindow(const std::string& caption) override;
  void Show() override;
  // Activation (not minimised): the tool's display modes back on, the frame
  // made the application's active tool frame.
  void Activate() override;

  YAccApp& App() const { return m_App; }
  ui::Form* Sheet() const { return m_Sheet.get(); }
  // A page once made (null before), and showing a page (which makes it).
  YAccToolPage* Page(int index) const;
  template <class P>
  P* PageAs(int index) const {
    return dynamic_cast<P*>(Page(index));
  }
  bool ShowPage(int index);
  int ActivePage() const;

  // The frame's close box and every page's "Close": the window-list entry
  // removed; unless the application is ending without saving, the save
  // question (when modified and visible; Yes saves, Cancel keeps the frame
  // open and returns false), then the frame hidden and OnClosed run.
  bool Close();
  void OnSheetClose() override { Close(); }

  // The model's modified flag (decides whether closing asks to save).
  int modified = 0;
  void SetModified();

  // Don't-care areas (image coordinates) and the mode of the next one.
  std::vector<DontCareArea> dontCareAreas;
  int areaMode = 1;
  // "all": the list emptied; else the last area removed, and with none the
  // warning "No more don't care area on image". The views of AreaDocument()
  // are refreshed.
  void RemoveDontCareAreas(bool all);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateAngleUnitLabels() override;

 protected:
  virtual std::vector<PageSpec> MakePages() = 0;
  // Whether creation makes page 1 before page 0 (false: each page is made
  // when first shown, page 0 at once).
  virtual bool PreparesSecondPage() const { return true; }
  // The save question ("Save the YMatch model ?"); empty: never asks.
  virtual std::string SaveQuestion() const { return {}; }
  // Yes to the save question.
  virtual void SaveModel() {}
  // The save question's caption, and Yes to it with its outcome: false
  // (the save failed and was reported) keeps the frame open.
  virtual std::string SaveCaption() const { return "Deleting YMatch Tool"; }
  virtual bool SaveModelOk() {
    SaveModel();
    return true;
  }
  // After the frame was hidden by a close: the tool's displays off.
  virtual void OnClosed() {}
  // After an activation: the tool's displays on.
  virtual void OnActivated() {}
  // The document whose views show the don't-care areas (the learning
  // page's source), null for none.
  virtual YAccImgDoc* AreaDocument() { return nullptr; }

  YAccApp& m_App;

 private:
  int m_SheetTemplate;
  int m_PageWidth, m_PageHeight;
};

}  // namespace lumarix::frontend
