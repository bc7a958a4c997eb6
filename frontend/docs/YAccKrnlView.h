// The kernel document's form view (form 145): a 7 x 7 grid of coefficient
// edits (the kernel's cells editable, the others empty and read-only), gain,
// offset, outside value, rectifier, the Symmetric box and Apply.
#pragma once
#include <cstdint>
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;
class YAccKrnlDoc;

// The rectifier list's item text and the enumerator both scripts record.
struct RectifierName {
  const char* item;
  const char* recorded;
};
const RectifierName& RectifierNameOf(int value);  // 0..3; others read as "Rectify keep positive"
// Records "name.SetRectifier(ENUM)" and "name.Rectifier = ENUM".
void RecordRectifier(YAccApp& app, const std::string& name, int value);

// Control ids of the form.
enum : int {
  kKrnlForm = 145,
  kKrnlFirstCell = 1000,  // + 7 * row + column
  kKrnlOffset = 1660,
  kKrnlGain = 1661,
  kKrnlOutside = 1662,
  kKrnlWidthLabel = 1163,
  kKrnlHeightLabel = 1164,
  kKrnlRectifier = 1658,
  kKrnlApply = 1656,
  kKrnlSymmetric = 1975,
};
constexpr int KernelCellId(int x, int y) { return kKrnlFirstCell + 7 * y + x; }

class YAccKrnlView {
 public:
  explicit YAccKrnlView(YAccKrnlDoc& doc);
  YAccKrnlView(const YAccKrnlView&) = delete;
  YAccKrnlView& operator=(const YAccKrnlView&) = delete;

  ui::Form& Form() { return m_Form; }
  YAccKrnlDoc& Document() { return m_Doc; }

  // The framework's form update: the frame is fitted to the form.
  void OnInitialUpdate();
  // Every paint clears the library error code; the first one fills the form.
  void OnPaint();
  // The view became the active one: it is the application's kernel view.
  void OnActivate();
  // Apply (also reached by clicking the Apply button).
  void OnApply();

  bool IsInitialized() const { return m_Initialized; }
  bool IsChanged() const { return m_Changed; }
  int SymmetricState() const { return m_Symmetric; }
  // The frame's client size that fits the form (pixels).
  SIZE FrameClientSize() const { return m_FrameClient; }

 private:
  void OnCellChanged(int x, int y);
  void OnSymmetric();
  void MarkChanged();

  YAccKrnlDoc& m_Doc;
  ui::Form m_Form;
  int m_Symmetric = 0;
  bool m_Initialized = false;
  bool m_Changed = false;
  std::uint8_t m_MirrorGuard = 1;
  SIZE m_FrameClient{0, 0};
};

}  // namespace lumarix::frontend
