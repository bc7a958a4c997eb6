// The measuring dialogs whose results go into a vector document: histogram
// (grey histogram vectors), contour (grey path vectors, start point clicked
// in the image view), profile (grey or colour vectors along a segment
// dragged in the image view) and projection (BW32 vectors of row or column
// sums). Each lists only the vector documents of the kinds it writes.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/OperationDialog.h"
#include "docs/YAccImgViewTools.h"

namespace lumarix::frontend {

class YAccVectorDoc;

namespace vecctl {
constexpr ui::CtrlId kVectorList = 1505, kNewVector = 1506;
}

// An operation dialog with a destination vector document of given kinds.
class VectorOperationDialog : public YAccOperationDialog {
 public:
  YAccVectorDoc* DestinationVector() const { return m_Vector; }
  // Takes a vector document as destination, as its list entry does.
  void ChooseVector(YAccVectorDoc* doc);
  // A vector document was closed: a vanished destination falls back to the
  // last open document of a kind this dialog writes (or none).
  void UpdateVectorList() override;
  // The names the destination list shows, in list order.
  std::vector<std::string> VectorListTexts();
  // The rows of the destination block at (x, y).
  static void AddVectorRows(std::vector<ui::ControlTemplate>& rows, int x, int y, int width);

 protected:
  VectorOperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                        std::initializer_list<int> kinds);
  bool Writes(int kind) const;
  void FillVectorCombo();
  // "You must select a destination vector !!!" when none is chosen.
  bool CheckVector();
  void OnInitDialog() override;
  void AddToolTips() override;
  // The kind the New Vector command is preset to.
  virtual int NewVectorKind() const { return m_Kinds.front(); }
  // After the destination changed (by list, button or fallback).
  virtual void OnVectorChanged() {}
  bool VectorOpen() const;

  YAccVectorDoc* m_Vector = nullptr;
  int m_VectorEntry = -1;

 private:
  void OnNewVector();
  std::vector<int> m_Kinds;
};

class YAccHistogramDlg : public VectorOperationDialog {
 public:
  explicit YAccHistogramDlg(YAccApp& app);

 protected:
  void Execute() override;
};

class YAccProjectionDlg : public VectorOperationDialog {
 public:
  enum : ui::CtrlId { kIdRow = 1482, kIdColumn = 1483 };
  explicit YAccProjectionDlg(YAccApp& app);

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnVectorChanged() override;
  void OnCloseDialog() override;
  void UpdateImageLists() override;

 private:
  void ProjectionDisplay(YAccImgDoc* doc, int on);
};

class YAccProfileDlg : public VectorOperationDialog, public ProfileToolDialog {
 public:
  enum : ui::CtrlId {
    kIdStartX = 1663,
    kIdStartY = 1595,
    kIdEndX = 1596,
    kIdEndY = 1597,
    kIdStartXSpin = 1664,
    kIdStartYSpin = 1665,
    kIdEndXSpin = 1666,
    kIdEndYSpin = 1667,
  };
  explicit YAccProfileDlg(YAccApp& app);
  ~YAccProfileDlg() override;

  // ProfileToolDialog: the image view reads and drags the ends (image
  // coordinates of the whole image).
  POINT StartPoint() override { return m_Start; }
  POINT EndPoint() override { return m_End; }
  void SetStartPoint(POINT image) override { MovePoint(m_Start, kIdStartX, kIdStartY, image); }
  void SetEndPoint(POINT image) override { MovePoint(m_End, kIdEndX, kIdEndY, image); }

  // The segment from a quarter to three quarters of the width, at half height.
  void ResetSegment();
  // The live profile (nothing without a source and a destination of its type).
  void UpdateProfile();

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnVectorChanged() override { UpdateProfile(); }
  int NewVectorKind() const override;
  void OnCloseDialog() override;
  void UpdateImageLists() override;

 private:
  void MovePoint(POINT& point, ui::CtrlId xEdit, ui::CtrlId yEdit, POINT image);
  void OnTyped(ui::CtrlId edit);
  void WritePoint(ui::CtrlId edit, int value, bool echo);
  // The library's coordinates of a point: relative to a ROI source's origin.
  POINT InSource(POINT image) const;
  // Runs the library call for the pairing; false when the types differ.
  bool Sample();

  POINT m_Start{0, 0}, m_End{0, 0};
  int m_EditEcho = 0;
};

class YAccContourDlg : public VectorOperationDialog, public ContourToolDialog {
 public:
  enum : ui::CtrlId {
    kIdFreeman = 1999,
    kIdStartX = 1493,
    kIdStartXSpin = 1494,
    kIdStartY = 1490,
    kIdStartYSpin = 1492,
    kIdClockwise = 1485,
    kIdAnticlockwise = 1486,
    kIdMode = 2216,
    kIdConnexity4 = 1482,
    kIdConnexity8 = 1483,
    kIdThreshold = 1496,
    kIdThresholdSpin = 1497,
    kIdAbove = 1491,
    kIdBelow = 1495,
  };
  explicit YAccContourDlg(YAccApp& app);
  ~YAccContourDlg() override;

  // ContourToolDialog: the clicked pixel (whole-image coordinates), then a
  // trace without timing or recording.
  bool HasDestination() override { return VectorOpen(); }
  void SetStartPoint(POINT image) override;
  void ExtractContour() override;
  YBW8PathVector* DestinationPath() override;
  POINT SourceOrigin() override;

  int ContourMode() const { return m_ContourMode; }
  int StartX() const { return m_StartX; }
  int StartY() const { return m_StartY; }
  int StartValue() const { return m_StartValue; }

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  // Activation puts the source back into contour mode.
  void OnActivated() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnCloseDialog() override;
  void UpdateImageLists() override;
  void OnVectorChanged() override;

 private:
  void UpdateContourMode();
  void OnTypedStart();
  void WriteStart(ui::CtrlId edit, const std::string& text);
  void RestoreLastValid();
  void Trace();
  bool ReadPixel(int x, int y, int& value);

  int m_Clockwise = 1, m_ContourMode = 2, m_ThresholdMode = 0, m_Connexity = 0, m_Freeman = 0;
  int m_StartX = 0, m_StartY = 0, m_StartValue = 0;
  std::string m_LastValidX = "0", m_LastValidY = "0", m_ThresholdText = "0";
  int m_Suppress = 0;
};

}  // namespace lumarix::frontend
