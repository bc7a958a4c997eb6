// The Arithmetic and logic dialog: one of 31 image operations on one or two
// operands (each an image or ROI, grey or colour, or a constant) into a
// destination, checked against the table of permitted combinations before
// the library is called, and recorded in both scripts.
#pragma once
#include <string>

#include "dialogs/ArithmeticLogicTables.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

class YAccArithmeticLogicDlg : public YAccOperationDialog {
 public:
  enum : int {
    kIdImage0 = 1803,
    kIdConstant0 = 1486,
    kIdGray0 = 1482,
    kIdColor0 = 1483,
    kIdGrayEdit0 = 1342,
    kIdRed0 = 1343,
    kIdGreen0 = 1344,
    kIdBlue0 = 1333,
    kIdImage1 = 1804,
    kIdConstant1 = 1487,
    kIdGray1 = 1484,
    kIdColor1 = 1485,
    kIdGrayEdit1 = 1334,
    kIdRed1 = 1347,
    kIdGreen1 = 1348,
    kIdBlue1 = 1349,
    kIdThumb1 = 1287,
    kIdList1 = 1439,
    kIdOpen1 = 1291,
    kIdNew1 = 1290,
    kIdNext1 = 1289,
    kIdPrevious1 = 1288,
    kIdSame0 = 1345,
    kIdSame1 = 1346,
    kIdOperation = 1336,
    kIdInsert = 1337,
    kIdExecute = 1432,
  };

  explicit YAccArithmeticLogicDlg(YAccApp& app);

  // Source 0 and the destination are the base's choices; source 1 is this
  // dialog's own.
  void ChooseSource1(YAccImgDoc* doc, YGenericROI* image = nullptr);
  ImageChoice& Source1() { return m_Source1; }
  void UpdateImageLists() override;

  // Selects an operation by its text, as the user does in the list.
  bool SelectOperation(const std::string& text);
  void OnOperationChanged();
  // One constant edit: empty gives -1; out of range is corrected in the edit.
  int ReadConstant(int editId);
  // A click on a disabled image chooser of a source (the control under it).
  void OnLButtonDown(int controlId);
  // The type the destination's New proposes: 0 none, 1 BW8, 2 C24.
  int ProposedDestinationType() const;

  struct Permissions {
    bool image0 = true, constant0 = true, gray0 = true, color0 = true;
    bool image1 = true, constant1 = true, gray1 = true, color1 = true;
  };
  const Permissions& Allowed() const { return m_Allowed; }
  const arith::CombinationTable& Table() const { return m_Table; }

 protected:
  void OnInitDialog() override;
  void Execute() override;

 private:
  bool Ticked(int id) { return Ctrl(id).Check() != 0; }
  void Tick(int id, bool on) { Ctrl(id).SetCheck(on ? 1 : 0); }
  void EnableGroup(std::initializer_list<int> ids, bool on);
  void EnableImageGroup(int source, bool on);
  void EnableKindGroup(int source, bool colour, bool on);
  void EnableConstantGroup(int source, bool on);
  void EnableDestinationChoosers(bool on);
  void OnGray(int source);
  void OnColor(int source);
  void OnConstant(int source);
  void OnImage(int source);
  void OnConstantFocus(int source, bool colour);
  void OnSameAs(int source);
  void RunRadioHandlers();
  // Execute's steps. Each refusal shows its own message and gives false (or
  // -1 for the row).
  bool PrepareImages();
  int ChooseRow(int column);
  bool ReadConstants(arith::OperArgs& args);
  void RefreshAfterOperation();

  void OnSource1Button(int which);
  void FillSource1List();
  void SetSameFlag(int source, int value) { (source == 0 ? m_SameAsSource : m_SameAs1) = value; }

  ImageChoice m_Source1;
  int m_SameAs1 = 0;
  Permissions m_Allowed;
  arith::CombinationTable m_Table;
};

}  // namespace lumarix::frontend
