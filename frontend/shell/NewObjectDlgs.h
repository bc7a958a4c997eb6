// The small modal dialogs that name an object before the front-end creates
// it: a tool object, a measurement probe, a new empty image, an image whose
// size comes from elsewhere (a file, the clipboard, the grab link), a ROI, a
// user-defined kernel and a vector. Each proposes a default name from the
// application's counters, refuses an empty, ill-formed or used name and, on
// success, adds the name to the application's names in use. The caller reads
// the result fields after an OK and creates the object.
#pragma once
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;

// Template and control ids.
enum : int {
  kNewClassTemplate = 242,
  kNewMeasureTemplate = 201,
  kNewYImageTemplate = 176,
  kNewImageTemplate = 186,
  kNewRoiTemplate = 203,
  kNewKernelTemplate = 161,
  kNewVectorTemplate = 177,
  kNewClassName = 1588,
  kNewClassCancel = 1708,
  kNewYImageWidth = 1504,
  kNewYImageHeight = 1505,
  kNewYImageGray = 1482,
  kNewYImageColor = 1483,
  kNewImageName = 1244,
  kNewRoiName = 1605,
  kNewKernelName = 1405,
  kNewKernelWidth = 1594,
  kNewKernelHeight = 1595,
  kNewKernelNameLabel = 1973,
  kNewVectorName = 1279,
};

// The largest side "New YImage" passes on; larger or smaller typed sizes
// are brought into 1 .. this.
inline constexpr int kMaxNewImageSide = 16384;

// The shared messages (warning icon, caption "Error").
inline constexpr const char* kNameEmptyText = "You must enter a variable name before closing !";
inline constexpr const char* kNameInUseText =
    "An object already uses this variable name ! \n Please enter another name !";
inline constexpr const char* kNameInvalidText =
    "This variable name cannot be used in a script ! \n Please enter a name made of letters, digits and _ "
    "that does not begin with a digit !";

// A name typed for a new object: the message for a refused one, empty
// when it may be used.
std::string RefusedNameText(const YAccApp& app, const std::string& name);

// Base of the name dialogs: the name edit, its proposal and the check on OK.
class YAccNameDlg : public ui::Form {
 public:
  std::string name;  // the accepted name (after OK)

 protected:
  YAccNameDlg(YAccApp& app, ui::DialogTemplate t, int nameEdit);
  // Runs the name check on the edit: a refused name shows its message and
  // puts the proposal back; true when the text was taken into `name`.
  bool CheckName();
  void Propose(std::string proposal);
  // Appends the accepted name to the names in use and ends with OK.
  void Accept();
  void Warn(const std::string& text) const;

  YAccApp& m_App;
  int m_NameEdit;
  std::string m_Proposal;
};

// "New Class": the name of a new tool object, "%s%d" of prefix and number.
// Escape runs OK's handling; only the "Cancel" button cancels.
class YAccNewClassDlg : public YAccNameDlg {
 public:
  YAccNewClassDlg(YAccApp& app, std::string caption, std::string prefix, int number);

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  std::string m_CaptionText;
};

// "New Measure": kind 0 point, 1 line, 2 circle (another kind proposes nothing).
class YAccNewMeasureDlg : public YAccNameDlg {
 public:
  explicit YAccNewMeasureDlg(YAccApp& app, int kind = 0);
  int kind;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
};

// "New YImage": name, size and type of a new empty image.
class YAccNewYImageDlg : public YAccNameDlg {
 public:
  explicit YAccNewYImageDlg(YAccApp& app);
  int width = 512, height = 512;
  int type = 1;  // 2 colour; any other value proposes grey

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void ProposeForType(int t);
};

// "New Image": the name of an image whose size and type come from
// elsewhere; proposes a colour name when `imageType` is 2.
class YAccNewImageDlg : public YAccNameDlg {
 public:
  explicit YAccNewImageDlg(YAccApp& app, int imageType = 1);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  int m_ImageType;
};

// "New Roi": "%sRoi%d" of the image's name and the count of ROIs made
// through the ROI management dialog, this one included.
class YAccNewRoiDlg : public YAccNameDlg {
 public:
  YAccNewRoiDlg(YAccApp& app, std::string imageName, int number);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  std::string m_ImageName;
  int m_Number;
};

// "New User Defined Kernel": name and size (1 .. 7 each). Refusals keep the
// texts as typed.
class YAccNewKernelDlg : public YAccNameDlg {
 public:
  explicit YAccNewKernelDlg(YAccApp& app);
  unsigned width = 3, height = 3;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
};

// "New Vector": name and type code 1 .. 9; `requiredType`, when set (1 ..
// 9), is the only type offered.
class YAccNewVectorDlg : public YAccNameDlg {
 public:
  explicit YAccNewVectorDlg(YAccApp& app, int requiredType = 0);
  int typeCode = 1;

  struct VectorType {
    int radio;
    const char* text;
    int code;
    const char* prefix;
  };
  static const VectorType kTypes[9];

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void Choose(const VectorType& t);
  int m_RequiredType;
};

}  // namespace lumarix::frontend
