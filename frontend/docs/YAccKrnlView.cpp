/*
 * Shows a kernel in a form and writes the user's edits back to it. The constructor connects the
 * controls to their handlers, OnInitialUpdate creates the form, and the first OnPaint copies the
 * kernel into the controls. From then on edits live only in the controls: the handlers mirror
 * cells if asked and enable Apply, and OnApply moves the differing values into the kernel and
 * records one script call for each. m_Initialized separates the time before the first fill from
 * the time when notices count as changes.
 */
#include "docs/YAccKrnlView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YError.h"
#include "docs/YAccKrnlDoc.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// The position is the rectifier's value: RectifierNameOf indexes by it and OnPaint stores it as
// item data, so the order must follow the library's enumerators.
const RectifierName kRectifiers[] = {
    {"Do not rectify", "DO_NOT_RECTIFY", "yImgDoNotRectify"},
    {"Rectify keep negative", "RECTIFY_KEEP_NEGATIVE", "yImgRectifyKeepNegative"},
    {"Rectify keep positive", "RECTIFY_KEEP_POSITIVE", "yImgRectifyKeepPositive"},
    {"Rectify absolute", "RECTIFY_ABSOLUTE", "yImgRectifyAbsolute"},
};

// Lays out the form in dialog units. Controls with id -1 are fixed captions and frames that the
// code doesn't address later.
ui::DialogTemplate KernelForm() {
  ui::DialogTemplate t{kKrnlForm, "", {0, 0, 227, 215}, {}};
  t.child = true;
  auto& c = t.controls;
  c.push_back({-1, ui::Kind::Group, "Kernel data", {5, 8, 217, 122}});
  // Cells are 27 x 12 at steps of 30 and 15, which leaves a gap of 3 between them. Column 2, row 1
  // gets id 1009 and sits at 72, 36.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      c.push_back({KernelCellId(x, y), ui::Kind::Edit, "", {12 + 30 * x, 21 + 15 * y, 27, 12}, ui::kStyleBorder});
  c.push_back({-1, ui::Kind::Group, "", {5, 132, 217, 20}});
  c.push_back({-1, ui::Kind::Static, "Width", {12, 139, 30, 8}});
  c.push_back({kKrnlWidthLabel, ui::Kind::Static, "", {45, 139, 25, 8}});
  c.push_back({-1, ui::Kind::Static, "Height", {90, 139, 30, 8}});
  c.push_back({kKrnlHeightLabel, ui::Kind::Static, "", {123, 139, 25, 8}});
  c.push_back({-1, ui::Kind::Group, "", {5, 154, 217, 40}});
  c.push_back({-1, ui::Kind::Static, "Offset", {12, 163, 25, 8}});
  c.push_back({kKrnlOffset, ui::Kind::Edit, "", {40, 161, 30, 12}, ui::kStyleBorder});
  c.push_back({-1, ui::Kind::Static, "Gain", {80, 163, 20, 8}});
  c.push_back({kKrnlGain, ui::Kind::Edit, "", {102, 161, 35, 12}, ui::kStyleBorder});
  c.push_back({-1, ui::Kind::Static, "Outside value", {145, 163, 45, 8}});
  c.push_back({kKrnlOutside, ui::Kind::Edit, "", {192, 161, 27, 12}, ui::kStyleBorder});
  c.push_back({-1, ui::Kind::Static, "Rectifier", {12, 179, 30, 8}});
  c.push_back({kKrnlRectifier, ui::Kind::Combo, "", {45, 177, 95, 60}, ui::kStyleDropDownList});
  c.push_back({kKrnlSymmetric, ui::Kind::Check, "Symmetric", {150, 178, 60, 10}});
  c.push_back({kKrnlApply, ui::Kind::Button, "Apply", {170, 198, 50, 14}});
  return t;
}

// Digits, one minus sign and one decimal point.
bool FloatEditFilter(ui::Control& c, char32_t ch) {
  // Refused before the cast to char below, which could turn a wider character into an unrelated
  // one.
  if (ch > 127) return false;
  const std::string text = c.Text();
  long start = 0, end = 0;
  c.GetEditSel(&start, &end);
  // Tell FloatEditKey whether the text already has a point or a minus sign, so that a second one
  // can be turned down.
  int point = text.find('.') != std::string::npos, minus = text.find('-') != std::string::npos;
  return FloatEditKey(static_cast<char>(ch), text, start, point, minus) == KeyVerdict::Pass;
}

// "%f" / "%ld" reading: a number at the start of the text, blanks skipped.
bool KernelReadFloat(const std::string& text, float& value) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start when it finds no number, as for an empty text or a lone "-".
  // The caller's value then stays untouched; "1.5x" still reads as 1.5.
  if (end == text.c_str()) return false;
  value = static_cast<float>(v);
  return true;
}
// Reads in base 10 and stops at the first character that doesn't fit, so "12.7" gives 12. Without
// a number it returns false and leaves value alone.
bool ReadLong(const std::string& text, long& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  value = v;
  return true;
}

// The callers pass float values, whose longest "%.2f" or "%2.3f" text fits in the buffer; snprintf
// would cut anything longer.
std::string Printf(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

const RectifierName& RectifierNameOf(int value) {
  return kRectifiers[value >= 0 && value <= 3 ? value : RECTIFY_KEEP_POSITIVE];
}

void RecordRectifier(YAccApp& app, const std::string& name, int value) {
  const RectifierName& r = RectifierNameOf(value);
  app.Record(RecordedCall<"%s.SetRectifier(%s)", "%s.Rectifier = %s">(Code{name}, Enumerator{r.recorded, r.vb}));
}

YAccKrnlView::YAccKrnlView(YAccKrnlDoc& doc) : m_Doc(doc), m_Form(KernelForm()) {
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      // The handlers capture this, so the view must stay at one address for as long as its form
      // exists.
      m_Form[KernelCellId(x, y)].SetCharFilter(FloatEditFilter);
      m_Form.On(KernelCellId(x, y), ui::Notice::Changed, [this, x, y](ui::Event&) { OnCellChanged(x, y); });
    }
  // Offset and outside value get no filter here; what counts as a number in them is decided by
  // ReadLong on Apply.
  m_Form[kKrnlGain].SetCharFilter(FloatEditFilter);
  for (int id : {kKrnlOffset, kKrnlGain, kKrnlOutside})
    m_Form.On(id, ui::Notice::Changed, [this](ui::Event&) { MarkChanged(); });
  m_Form.On(kKrnlRectifier, ui::Notice::SelChanged, [this](ui::Event&) { MarkChanged(); });
  m_Form.On(kKrnlSymmetric, ui::Notice::Clicked, [this](ui::Event&) { OnSymmetric(); });
  m_Form.On(kKrnlApply, ui::Notice::Clicked, [this](ui::Event&) { OnApply(); });
}

void YAccKrnlView::OnInitialUpdate() {
  m_Form.Create();
  // The template is in dialog units, so it is converted to pixels before it becomes the size of
  // the form and of the frame's client area.
  const RECT r = ui::DialogToPixels(m_Form.Template().rect);
  m_FrameClient = {r.right - r.left, r.bottom - r.top};
  m_Form.SetWindowRect({0, 0, m_FrameClient.cx, m_FrameClient.cy});
}

void YAccKrnlView::OnActivate() { m_Doc.App().openDocs.lastKernelView = this; }

void YAccKrnlView::OnPaint() {
  YOk();
  // Later paints stop here; filling again would overwrite edits that haven't been applied.
  if (m_Initialized) return;
  m_Initialized = true;
  ui::Control& rect = m_Form[kKrnlRectifier];
  rect.ClearItems();
  for (int v = 0; v < 4; ++v) rect.AddItem(kRectifiers[v].item, static_cast<std::uintptr_t>(v));
  YKernel& k = m_Doc.Kernel();
  const int w = k.GetSizeX(), h = k.GetSizeY();
  // Mirroring across the diagonal pairs up all cells only in a square kernel.
  m_Form[kKrnlSymmetric].Enable(w == h);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      ui::Control& cell = m_Form[KernelCellId(x, y)];
      // In a kernel 5 wide and 3 high, column 4 of row 2 is editable, while column 2 of row 3 is
      // read-only.
      if (x < w && y < h) {
        float v = 0;
        k.GetKernelData(x, y, v);
        cell.SetText(Printf("%.2f", v));
        cell.SetReadOnly(false);
      } else {
        cell.SetReadOnly(true);
      }
    }
  m_Form[kKrnlWidthLabel].SetText(std::to_string(w));
  m_Form[kKrnlHeightLabel].SetText(std::to_string(h));
  m_Form[kKrnlGain].SetText(Printf("%2.3f", k.GetGain()));
  m_Form[kKrnlOffset].SetText(std::to_string(k.GetOffset()));
  m_Form[kKrnlOutside].SetText(std::to_string(k.GetOutsideValue()));
  // Selects by the stored value and not by position. Without a match nothing is selected here.
  for (int i = 0; i < rect.ItemCount(); ++i)
    if (static_cast<int>(rect.ItemData(i)) == k.GetRectifier()) rect.SetSel(i);
  // Must come last: m_Initialized is already set, so a notice raised by the filling above would
  // have marked the view as changed.
  m_Form[kKrnlApply].Enable(false);
  m_Changed = false;
}

void YAccKrnlView::MarkChanged() {
  if (!m_Initialized) return;
  m_Form[kKrnlApply].Enable(true);
  m_Changed = true;
}

void YAccKrnlView::OnCellChanged(int x, int y) {
  (void)x, (void)y;
  // The cell with the focus, the one being typed in, is mirrored, not the cell that sent the
  // notice. Ids of other controls fall outside 0 to 48: the Symmetric box gives 975.
  const int focus = m_Form.Focus() - kKrnlFirstCell;
  if (m_Form[kKrnlSymmetric].Check() && focus >= 0 && focus < 49) {
    // Turns the id back into column and row: id 1009 gives 9, so column 2, row 1, and its text
    // goes to column 1, row 2, id 1015. Cells on the diagonal have no partner.
    const int fx = focus % 7, fy = focus / 7;
    if (fx != fy) {
      if (m_MirrorGuard) {
        // Setting the partner's text can call this handler again while the focus is unchanged. The
        // nested call finds 0, copies nothing and sets the guard back, which ends the recursion.
        m_MirrorGuard = 0;
        YKernel& k = m_Doc.Kernel();
        // The partner has column and row swapped, so it is checked against the kernel's size
        // before it is written.
        if (fy < k.GetSizeX() && fx < k.GetSizeY())
          m_Form[KernelCellId(fy, fx)].SetText(m_Form[KernelCellId(fx, fy)].Text());
        m_MirrorGuard = 1;  // also when the copy fired no notice
      } else {
        m_MirrorGuard = 1;
      }
    }
  }
  MarkChanged();
}

void YAccKrnlView::OnSymmetric() {
  m_Symmetric = m_Form[kKrnlSymmetric].Check();
  if (m_Symmetric) {
    YKernel& k = m_Doc.Kernel();
    const int n = std::min<int>(k.GetSizeX(), k.GetSizeY());
    // Copies the cells above the diagonal onto those below it: the text at column 2, row 0 goes to
    // column 0, row 2. Only the edits change; the kernel waits for Apply.
    for (int r = 0; r < n; ++r)
      for (int c = r + 1; c < n; ++c) m_Form[KernelCellId(r, c)].SetText(m_Form[KernelCellId(c, r)].Text());
  }
  MarkChanged();
}

void YAccKrnlView::OnApply() {
  YAccApp& app = m_Doc.App();
  YKernel& k = m_Doc.Kernel();
  const Code name{m_Doc.Name()};
  for (int y = 0; y < k.GetSizeY(); ++y)
    for (int x = 0; x < k.GetSizeX(); ++x) {
      float value = 0, current = 0;
      ui::Control& cell = m_Form[KernelCellId(x, y)];
      k.GetKernelData(x, y, current);
      // An unreadable cell is skipped and the kernel keeps its coefficient; an equal one is
      // skipped so that the script gets no needless call.
      if (!KernelReadFloat(cell.Text(), value) || value == current) continue;
      k.SetKernelData(x, y, value);
      // Shows the number as it was read, dropping any text behind it.
      cell.SetText(Printf("%.2f", value));
      app.Record(RecordedCall<"%s.SetKernelData(%d, %d, %2.3ff)", "%s.SetKernelData %d, %d, %2.3f#">(
          name, x, y, static_cast<double>(value)));
    }
  float gain = 0;
  if (KernelReadFloat(m_Form[kKrnlGain].Text(), gain) && gain != k.GetGain()) {
    k.SetGain(gain);
    m_Form[kKrnlGain].SetText(Printf("%2.3f", gain));
    app.Record(RecordedCall<"%s.SetGain(%2.3ff)", "%s.Gain = %2.3f#">(name, static_cast<double>(gain)));
  }
  long offset = 0;
  // Compared after conversion to unsigned, the same form in which the value is handed to the
  // kernel.
  if (ReadLong(m_Form[kKrnlOffset].Text(), offset) && static_cast<unsigned>(offset) != k.GetOffset()) {
    k.SetOffset(static_cast<unsigned>(offset));
    app.Record(RecordedCall<"%s.SetOffset(%ld)", "%s.Offset = %ld#">(name, offset));
  }
  long outside = 0;
  if (ReadLong(m_Form[kKrnlOutside].Text(), outside) && static_cast<unsigned>(outside) != k.GetOutsideValue()) {
    k.SetOutsideValue(static_cast<unsigned>(outside));
    app.Record(RecordedCall<"%s.SetOutsideValue(%ld)", "%s.OutsideValue = %ld#">(name, outside));
  }
  const ui::Control& rect = m_Form[kKrnlRectifier];
  if (rect.Sel() >= 0) {
    // Item data holds the rectifier's value, put there by OnPaint.
    const auto value = static_cast<short>(rect.ItemData(rect.Sel()));
    if (value != k.GetRectifier()) {
      k.SetRectifier(value);
      RecordRectifier(app, m_Doc.Name(), value);
    }
  }
  m_Symmetric = m_Form[kKrnlSymmetric].Check();
  // The document learns the box's state only here; ticking it without Apply leaves the document's
  // flag as it was.
  m_Doc.symmetric = m_Symmetric;
  // Cleared at the end because the SetText calls above can raise notices that enable Apply again.
  m_Form[kKrnlApply].Enable(false);
  m_Changed = false;
}

}  // namespace lumarix::frontend
