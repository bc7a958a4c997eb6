// The dialogs of the image document and view: Image Information (size,
// type and memory of the image), Roi Management (the image and its regions
// as a tree, new and removed regions, the placement of the selected one,
// recorded in both scripts) and Image Resizing (a new size, optionally
// keeping the aspect ratio).
#pragma once
#include <string>

#include "Orva.h"
#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;
class YAccImgView;

// Image Information: modeless, hidden until shown; one per image document.
class YAccImageInfoDlg : public ui::Form {
 public:
  enum : ui::CtrlId { kWidth = 1097, kHeight = 1098, kBits = 1099, kSize = 1100, kType = 1101 };
  YAccImageInfoDlg();
  void SetImage(YGenericROI* image) { m_Image = image; }
  void Refresh();

 protected:
  void OnInitDialog() override { Refresh(); }
  void OnOK() override { ShowWindow(false); }
  void OnCancel() override { ShowWindow(false); }

 private:
  YGenericROI* m_Image = nullptr;
};

// Roi Management: modeless, made by the image view on first use. The tree
// is a list whose item data is the image or region; depth shows as indent.
class YAccRoiManagementDlg : public ui::Form {
 public:
  enum : ui::CtrlId {
    kTree = 1600,
    kOrgX = 1092,
    kOrgY = 1093,
    kWidth = 1094,
    kHeight = 1095,
    kSpinOrgX = 1601,
    kSpinHeight = 1602,
    kSpinOrgY = 1603,
    kSpinWidth = 1604,
    kNew = 1665,
    kRemove = 1666,
    kDrawRois = 1499
  };
  static constexpr int kNewRoiTemplate = 205;  // the New Roi name prompt

  YAccRoiManagementDlg(YAccImgView& view, YAccImgDoc& doc);

  // Rebuilds the list; the index of `select` (or -1). Selects the image.
  int FillTree(YGenericROI* select);
  void AddRoiToImage();
  void OnRoiDragged();
  // The dialog's becoming active (keyboard or click).
  void OnActivate();

  YGenericROI* CurrentObject() const { return m_Current; }
  int CurrentItem() const { return m_CurrentItem; }
  int DrawRoisState() const { return m_DrawRois; }
  int RoiCounter() const { return m_RoiCounter; }
  bool placementEdited = false;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { OnOK(); }

 private:
  std::string Label(YGenericROI* object) const;
  void EnablePlacement();
  void ShowPlacement(YGenericROI* object);
  void RecordPlacementIfEdited(YGenericROI* object);
  void OnSelect();
  void RelabelCurrent();
  void OnEdit(ui::CtrlId id);
  void OnNewRoi(bool underImage);
  void OnRemove();
  // The name prompt; empty when cancelled.
  std::string AskRoiName(const std::string& proposal);

  YAccImgView& m_View;
  YAccImgDoc& m_Doc;
  YGenericROI* m_Current = nullptr;
  int m_CurrentItem = -1;
  int m_RoiCounter = 0;
  int m_DrawRois = 0;
  bool m_Creating = false;
  bool m_SpinGuard = false;
  bool m_Relabelling = false;
};

// Image Resizing: modal; the new size on OK. Reads and writes the shell's
// Maintain Aspect Ratio state (app.options.keepAspectRatio).
class YAccImageResizeDlg : public ui::Form {
 public:
  enum : ui::CtrlId {
    kNewWidth = 1504,
    kNewHeight = 1505,
    kCurWidth = 1506,
    kCurHeight = 1507,
    kRatio = 1594,
    kSpinWidth = 1595,
    kSpinHeight = 1596,
    kKeepRatio = 1931
  };
  static constexpr int kTemplate = 222;

  YAccImageResizeDlg(YAccApp& app, int width, int height);
  int NewWidth() const { return m_NewWidth; }
  int NewHeight() const { return m_NewHeight; }
  float Ratio() const { return m_Ratio; }

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void OnWidth();
  void OnHeight();
  void OnRatio();
  void OnKeepRatio();
  void HeightFromWidth();
  void SetGuarded(ui::CtrlId spin, int value);

  YAccApp& m_App;
  int m_NewWidth, m_NewHeight;
  bool m_Guard = false;
  float m_Ratio = 1.0f;
};

}  // namespace lumarix::frontend
