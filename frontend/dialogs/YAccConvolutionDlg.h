// The Convolution dialog: a source image or ROI convolved into a destination
// of the same pixel type, with one of 27 predefined kernels or with the
// kernel of a user kernel document, recorded in both scripts.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationDialog.h"
#include "shell/Document.h"

class YKernel;

namespace lumarix::frontend {

class YAccKrnlDoc;

// One entry of the predefined kernel list.
struct PredefinedKernel {
  const char* text;
  int code;
  const char* library;  // "ImgConvolUniform"
  int size;             // half size passed by the call: -1 from the edits, 0 none
  bool view;            // View enabled for the entry
};
const std::array<PredefinedKernel, 27>& PredefinedKernels();

// What the dialog asks of kernel documents and of the application's kernel
// commands. The dialog answers the first three from the kernel document;
// the others are left to the application's kernel commands (empty: nothing
// happens).
struct KernelDocAccess {
  std::function<YKernel*(YAccKrnlDoc*)> kernel;
  std::function<std::string(YAccKrnlDoc*)> name;
  std::function<bool(YAccKrnlDoc*)> symmetric;
  std::function<bool(YAccKrnlDoc*)> viewing;  // a predefined kernel's viewing document
  // Opens a viewing document of a predefined kernel (text and code).
  std::function<void(const std::string&, int)> viewPredefined;
  std::function<void(YAccKrnlDoc*)> showDocument;  // restores its first view's frame
  std::function<void(YAccKrnlDoc*)> closeDocument;
  // The New Kernel command, preset with the chosen kernel's code and size
  // (or the user kernel to copy); the document made, or null when cancelled.
  std::function<YAccKrnlDoc*(const NewDocumentSpec&)> newKernel;
};

class YAccConvolutionDlg : public SameTypeOperationDialog {
 public:
  enum : int {
    kIdPredefinedRadio = 1439,
    kIdPredefinedList = 1349,
    kIdUserRadio = 1438,
    kIdUserList = 1350,
    kIdNewKernel = 1354,
    kIdView = 1974,
    kIdHalfWidthLabel = 2064,
    kIdHalfWidth = 2038,
    kIdHalfWidthSpin = 1463,
    kIdHalfHeightLabel = 2063,
    kIdHalfHeight = 2039,
    kIdHalfHeightSpin = 1465,
    kIdSquare = 2041,
    kIdRectangle = 2042,
    kIdSameAsSource = 1345,
    kIdInsert = 1337,
    kIdExecute = 1432,
  };

  explicit YAccConvolutionDlg(YAccApp& app);

  KernelDocAccess kernels;

  void FillKernelLists();
  void UpdateKernelList() override;
  void EnableUserKernelControls(bool enable);
  void SetKernelSizeControls();
  void OnNewKernel();
  void OnViewKernel();

  int HalfWidth() const { return m_HalfWidth; }
  int HalfHeight() const { return m_HalfHeight; }
  bool PredefinedMode() const { return m_Predefined; }
  YAccKrnlDoc* UserKernelDoc() const { return m_UserKernel; }

 protected:
  void OnInitDialog() override;
  void OnCloseDialog() override;
  void Execute() override;

 private:
  int SelectedCode();
  void OnHalfSizeChanged(int id);

  bool m_Predefined = true;
  YAccKrnlDoc* m_UserKernel = nullptr;
  int m_HalfWidth = 1, m_HalfHeight = 1;
  bool m_Initialised = false;
};

}  // namespace lumarix::frontend
