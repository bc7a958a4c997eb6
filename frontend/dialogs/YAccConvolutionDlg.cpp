/*
 * Runs a convolution from a source image into a destination of the same pixel type and records the
 * matching script lines. The kernel comes either from the fixed table or from an open kernel
 * document. m_Predefined says which of the two is in force, and the radio buttons, lists and New
 * button keep it up to date. SetKernelSizeControls must run after each change of mode or
 * selection, because it decides which size controls and whether View can be used. The half sizes
 * live in members, not in the edits, so blanking an edit loses nothing. Execute reads this state,
 * calls the library and records only after success.
 */
#include "dialogs/YAccConvolutionDlg.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "YImage.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccKrnlDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// The list item data carries the code, and Execute finds the entry again by it, so codes must stay
// unique. The smoothing kernels of fixed size share a library function with the free ones:
// Uniform5x5 is ImgConvolUniform with half width 2, which means 2 * 2 + 1 = 5 pixels a side.
constexpr std::array<PredefinedKernel, 27> kKernels = {{
    {"Uniform", 29, "ImgConvolUniform", -1, false},     {"Uniform3x3", 18, "ImgConvolUniform", 1, true},
    {"Uniform5x5", 20, "ImgConvolUniform", 2, true},    {"Uniform7x7", 23, "ImgConvolUniform", 3, true},
    {"Gaussian", 30, "ImgConvolGaussian", -1, false},   {"Gaussian3x3", 19, "ImgConvolGaussian", 1, true},
    {"Gaussian5x5", 21, "ImgConvolGaussian", 2, true},  {"Gaussian7x7", 22, "ImgConvolGaussian", 3, true},
    {"Lowpass1", 10, "ImgConvolLowpass1", 0, true},     {"Lowpass2", 11, "ImgConvolLowpass2", 0, true},
    {"Lowpass3", 12, "ImgConvolLowpass3", 0, true},     {"Highpass1", 13, "ImgConvolHighpass1", 0, true},
    {"Highpass2", 14, "ImgConvolHighpass2", 0, true},   {"Gradient", 26, "ImgConvolGradient", 0, false},
    {"GradientX", 27, "ImgConvolGradientX", 0, true},   {"GradientY", 28, "ImgConvolGradientY", 0, true},
    {"SobelX", 4, "ImgConvolSobelX", 0, true},          {"SobelY", 5, "ImgConvolSobelY", 0, true},
    {"Sobel", 15, "ImgConvolSobel", 0, false},          {"PrewittX", 6, "ImgConvolPrewittX", 0, true},
    {"PrewittY", 7, "ImgConvolPrewittY", 0, true},      {"Prewitt", 16, "ImgConvolPrewitt", 0, false},
    {"Roberts", 17, "ImgConvolRoberts", 0, false},      {"LaplacianX", 24, "ImgConvolLaplacianX", 0, true},
    {"LaplacianY", 25, "ImgConvolLaplacianY", 0, true}, {"Laplacian4", 8, "ImgConvolLaplacian4", 0, true},
    {"Laplacian8", 9, "ImgConvolLaplacian8", 0, true},
}};

// A predefined kernel's recorded calls, from its library name: without a
// size, with its half width, with both half sizes (a rectangle). The
// module's smoothing members take both half sizes (-1: the library's default
// height), where the C++ call may leave the height out.
struct KernelCalls {
  std::optional<RecordedFormats<Code, Code>> plain;
  std::optional<RecordedFormats<Code, Code, int>> sized;
  std::optional<RecordedFormats<Code, Code, int, int>> rectangle;
};
// The value of size decides which formats exist: 0 gives plain only, a positive size gives sized
// only, and -1 gives sized and rectangle. Execute dereferences these optionals by the same tests,
// so both places must change together.
KernelCalls MakeKernelCalls(const PredefinedKernel& k) {
  const std::string cpp = std::string(k.library) + "(&%s,&%s";
  // Skipping 9 characters drops "ImgConvol", so "ImgConvolSobelX" is recorded as
  // "OrvaMain1.SobelX". Every library name in the table must therefore start with that prefix.
  const std::string vb = std::string("OrvaMain1.") + (k.library + 9) + " %s.Object, %s.Object";
  KernelCalls calls;
  if (k.size == 0) calls.plain.emplace(cpp + ")", vb);
  if (k.size != 0) calls.sized.emplace(cpp + ", %d)", vb + ", %d, -1");
  if (k.size < 0) calls.rectangle.emplace(cpp + ", %d, %d)", vb + ", %d, %d");
  return calls;
}
// Made (and registered) when the program starts, one per entry of kKernels.
const std::vector<KernelCalls> kKernelCalls = [] {
  // Built in table order, since Execute uses an entry's position in kKernels as the index here.
  std::vector<KernelCalls> calls;
  for (const PredefinedKernel& k : kKernels) calls.push_back(MakeKernelCalls(k));
  return calls;
}();

// Gives a pointer into kKernels itself, not to a copy, so that Execute can subtract the start of
// the table to get the index. An unknown code, such as the -1 of an empty selection, gives null.
const PredefinedKernel* KernelOfCode(int code) {
  for (const auto& k : kKernels)
    if (k.code == code) return &k;
  return nullptr;
}

// The predefined call for one pixel type.
template <class Roi>
void CallPredefined(int code, Roi* s, Roi* d, unsigned halfWidth, unsigned halfHeight) {
  // The half sizes reach only the uniform and Gaussian calls; the other kernels ignore them. A new
  // table entry needs its case here too, or it falls to the default and nothing is computed.
  switch (code) {
    case 29:
    case 18:
    case 20:
    case 23: ImgConvolUniform(s, d, halfWidth, halfHeight); break;
    case 30:
    case 19:
    case 21:
    case 22: ImgConvolGaussian(s, d, halfWidth, halfHeight); break;
    case 10: ImgConvolLowpass1(s, d); break;
    case 11: ImgConvolLowpass2(s, d); break;
    case 12: ImgConvolLowpass3(s, d); break;
    case 13: ImgConvolHighpass1(s, d); break;
    case 14: ImgConvolHighpass2(s, d); break;
    case 26: ImgConvolGradient(s, d); break;
    case 27: ImgConvolGradientX(s, d); break;
    case 28: ImgConvolGradientY(s, d); break;
    case 4: ImgConvolSobelX(s, d); break;
    case 5: ImgConvolSobelY(s, d); break;
    case 15: ImgConvolSobel(s, d); break;
    case 6: ImgConvolPrewittX(s, d); break;
    case 7: ImgConvolPrewittY(s, d); break;
    case 16: ImgConvolPrewitt(s, d); break;
    case 17: ImgConvolRoberts(s, d); break;
    case 24: ImgConvolLaplacianX(s, d); break;
    case 25: ImgConvolLaplacianY(s, d); break;
    case 8: ImgConvolLaplacian4(s, d); break;
    case 9: ImgConvolLaplacian8(s, d); break;
    default: break;
  }
}

// Leading digits of a typed half size, 0 when there are none, kept in the
// up-down range.
int ReadHalfSize(const std::string& text) {
  // Capping at every digit keeps the product within a 32-bit long however many digits are typed.
  // "12a" gives 12, "-5" gives 0 because the sign already stops the loop, and "40000" gives 32767.
  long value = 0;
  for (char c : text) {
    // The cast matters because isdigit is undefined for negative char values, which accented
    // characters can produce.
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = std::min(value * 10 + (c - '0'), 32767L);
  }
  return static_cast<int>(value);
}

ui::DialogTemplate ConvolutionTemplate() {
  ui::DialogTemplate t{180, "Convolution", {0, 0, 330, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  // This assignment replaces the whole control list, so it has to come before the additions below.
  r = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 6, 150, 194);
  r.push_back({0, ui::Kind::Group, "Kernel", {164, 4, 160, 150}});
  r.push_back({1439, ui::Kind::Radio, "Predefined kernels", {170, 16, 90, 10}, ui::kStyleGroup});
  r.push_back({1438, ui::Kind::Radio, "User defined kernels", {170, 50, 90, 10}});
  r.push_back({1349, ui::Kind::Combo, "", {170, 28, 100, 120}, ui::kStyleDropDownList});
  r.push_back({1974, ui::Kind::Button, "View", {276, 27, 40, 14}});
  r.push_back({1350, ui::Kind::Combo, "", {170, 62, 100, 120}, ui::kStyleDropDownList});
  r.push_back({1354, ui::Kind::Button, "New", {276, 61, 20, 14}, ui::kStyleBitmap});
  r.push_back({2041, ui::Kind::Radio, "Square", {170, 84, 50, 10}, ui::kStyleGroup});
  r.push_back({2042, ui::Kind::Radio, "Rectangle", {230, 84, 50, 10}});
  // Each triple is label, edit and up-down, first for the half width and then for the half height.
  // The numbers must match the kId values in the header, through which the handlers reach the
  // controls.
  ops::AddHalfSizeRows(r, {2064, 2038, 1463}, {2063, 2039, 1465}, 170, 100, 54, 18);
  return t;
}

}  // namespace

const std::array<PredefinedKernel, 27>& PredefinedKernels() { return kKernels; }

YAccConvolutionDlg::YAccConvolutionDlg(YAccApp& app)
    : SameTypeOperationDialog(app, ConvolutionTemplate(), "Convolution", kAnyImage, kAnyImage) {
  // What kernel documents answer for themselves.
  kernels.kernel = [](YAccKrnlDoc* doc) { return &doc->Kernel(); };
  kernels.name = [](YAccKrnlDoc* doc) { return doc->Name(); };
  kernels.symmetric = [](YAccKrnlDoc* doc) { return doc->symmetric != 0; };
  ops::OnUserClick(*this, kIdPredefinedRadio, [this] {
    // Execute, New and View go by this member rather than by the radio button, so whoever switches
    // the radios must set it as well.
    m_Predefined = true;
    SetKernelSizeControls();
  });
  ops::OnUserClick(*this, kIdUserRadio, [this] {
    m_Predefined = false;
    SetKernelSizeControls();
  });
  // Selections by the user (a list selected in code notifies nobody).
  On(kIdPredefinedList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User || Ctrl(kIdPredefinedList).Sel() < 0) return;
    // Picking a list entry also switches the mode, so both radios and m_Predefined are set by hand
    // here.
    Ctrl(kIdPredefinedRadio).SetCheck(1);
    Ctrl(kIdUserRadio).SetCheck(0);
    m_Predefined = true;
    SetKernelSizeControls();
  });
  On(kIdUserList, ui::Notice::SelChanged, [this](ui::Event& e) {
    const int sel = Ctrl(kIdUserList).Sel();
    if (e.origin != ui::Origin::User || sel < 0) return;
    Ctrl(kIdPredefinedRadio).SetCheck(0);
    Ctrl(kIdUserRadio).SetCheck(1);
    m_Predefined = false;
    // The item data is the document pointer stored by FillKernelLists. It must be taken before the
    // refill below, which clears the items and selects again by m_UserKernel.
    m_UserKernel = reinterpret_cast<YAccKrnlDoc*>(Ctrl(kIdUserList).ItemData(sel));
    FillKernelLists();
    SetKernelSizeControls();
  });
  // Refilling on opening the list picks up kernel documents opened, closed or renamed since the
  // last fill.
  On(kIdUserList, ui::Notice::DropDown, [this](ui::Event&) { FillKernelLists(); });
  ops::OnUserClick(*this, kIdSquare, [this] {
    Ctrl(kIdHalfWidthSpin).Enable(true);
    Ctrl(kIdHalfWidth).SetReadOnly(false);
    Ctrl(kIdHalfHeightSpin).Enable(false);
    Ctrl(kIdHalfHeight).SetReadOnly(true);
    Ctrl(kIdHalfHeightLabel).Enable(false);
    // Blank text is ignored by OnHalfSizeChanged, so m_HalfHeight survives and comes back when
    // Rectangle is clicked.
    Ctrl(kIdHalfHeight).SetText("");
  });
  ops::OnUserClick(*this, kIdRectangle, [this] {
    Ctrl(kIdHalfWidthSpin).Enable(true);
    Ctrl(kIdHalfHeightSpin).Enable(true);
    Ctrl(kIdHalfWidth).SetReadOnly(false);
    Ctrl(kIdHalfHeight).SetReadOnly(false);
    Ctrl(kIdHalfHeightLabel).Enable(true);
    // A copy is used because writing the edit can come back through OnHalfSizeChanged and assign
    // m_HalfHeight in between. ReadHalfSize stops at 32767, so the mask below leaves the value
    // unchanged.
    const int h = m_HalfHeight;
    Ctrl(kIdHalfHeight).SetInt(h);
    Ctrl(kIdHalfHeightSpin).SetPos(h & 0xFFFF);
  });
  On(kIdHalfWidth, ui::Notice::Changed, [this](ui::Event&) { OnHalfSizeChanged(kIdHalfWidth); });
  On(kIdHalfHeight, ui::Notice::Changed, [this](ui::Event&) { OnHalfSizeChanged(kIdHalfHeight); });
  ops::OnUserClick(*this, kIdNewKernel, [this] { OnNewKernel(); });
  ops::OnUserClick(*this, kIdView, [this] { OnViewKernel(); });
}

void YAccConvolutionDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kIdNewKernel).SetImages(161, 166, 170);
  m_SameAsSource = 0;
  Ctrl(kIdPredefinedRadio).SetCheck(1);
  m_Predefined = true;
  Ctrl(kIdSquare).SetCheck(1);
  Ctrl(kIdHalfWidthSpin).Enable(true);
  Ctrl(kIdHalfWidth).SetReadOnly(false);
  Ctrl(kIdHalfHeightSpin).Enable(false);
  Ctrl(kIdHalfHeight).SetReadOnly(true);
  Ctrl(kIdHalfHeightLabel).Enable(false);
  // The lists must be filled before "Uniform3x3" is looked up below, or the search finds nothing
  // to select.
  FillKernelLists();
  for (int spin : {int(kIdHalfWidthSpin), int(kIdHalfHeightSpin)}) {
    Ctrl(spin).SetRange(0, 32767);
    Ctrl(spin).SetPos(1);
  }
  Ctrl(kIdHalfWidth).SetText("");
  Ctrl(kIdHalfHeight).SetText("");
  Ctrl(kIdPredefinedList).SetSel(Ctrl(kIdPredefinedList).FindStringExact(-1, "Uniform3x3"));
  // Selecting in code raises no user notice, so the size controls have to be updated explicitly.
  // Uniform3x3 has a fixed size, so they start out disabled.
  SetKernelSizeControls();
  // Set last, so that the texts and up-down positions written above cannot reach the half size
  // members through OnHalfSizeChanged.
  m_Initialised = true;
}

void YAccConvolutionDlg::OnHalfSizeChanged(int id) {
  if (!m_Initialised) return;
  const std::string text = Ctrl(id).Text();
  // An empty edit keeps the last value. This lets the dialog blank the edits freely, and it also
  // means that Execute uses the previous half size when the user has erased the number.
  if (text.empty()) return;
  (id == kIdHalfWidth ? m_HalfWidth : m_HalfHeight) = ReadHalfSize(text);
}

// The predefined list never changes and is filled once, which preserves its selection. The user
// list is rebuilt on each call, and m_UserKernel is selected again if its document is still open.
void YAccConvolutionDlg::FillKernelLists() {
  ui::Control& predefined = Ctrl(kIdPredefinedList);
  if (predefined.ItemCount() == 0)
    for (const auto& k : kKernels) predefined.AddItem(k.text, static_cast<std::uintptr_t>(k.code));
  ui::Control& user = Ctrl(kIdUserList);
  user.ClearItems();
  int selected = -1;
  for (YAccKrnlDoc* doc : App().openDocs.kernels) {
    const int index = user.AddItem(kernels.name ? kernels.name(doc) : "", reinterpret_cast<std::uintptr_t>(doc));
    if (doc == m_UserKernel) selected = index;
  }
  if (m_UserKernel && selected >= 0) user.SetSel(selected);
}

// Replaces the chosen kernel document once it is no longer open, falling back to the last one in
// the list or to null. The old pointer is only compared, never followed, since its document may
// already be destroyed.
void YAccConvolutionDlg::UpdateKernelList() {
  if (!m_UserKernel) return;
  const auto& docs = App().openDocs.kernels;
  if (std::find(docs.begin(), docs.end(), m_UserKernel) != docs.end()) return;
  m_UserKernel = docs.empty() ? nullptr : docs.back();
  FillKernelLists();
}

// Passing true enables View whatever the kernel, so SetKernelSizeControls is needed afterwards to
// turn it off again for entries such as Sobel.
void YAccConvolutionDlg::EnableUserKernelControls(bool enable) {
  for (int id : {int(kIdView), int(kIdPredefinedList), int(kIdUserList), int(kIdPredefinedRadio), int(kIdUserRadio),
                 int(kIdExecute), int(kIdNewKernel)})
    Ctrl(id).Enable(enable);
}

// Gives -1 when nothing is selected. No table entry has that code, so callers fall through to
// their branch without a kernel size.
int YAccConvolutionDlg::SelectedCode() {
  const ui::Control& list = Ctrl(kIdPredefinedList);
  return list.Sel() < 0 ? -1 : static_cast<int>(list.ItemData(list.Sel()));
}

void YAccConvolutionDlg::SetKernelSizeControls() {
  const int code = SelectedCode();
  // These six codes are the entries with view set to false in kKernels; the two lists must agree.
  const bool noView =
      m_Predefined && (code == 15 || code == 16 || code == 17 || code == 26 || code == 29 || code == 30);
  Ctrl(kIdView).Enable(!noView);
  // Only the free Uniform (29) and Gaussian (30) take typed sizes. Arriving here puts the choice
  // back to Square, even if Rectangle was ticked before, while the stored height is kept.
  if (m_Predefined && (code == 29 || code == 30)) {
    Ctrl(kIdHalfWidth).SetReadOnly(false);
    Ctrl(kIdHalfHeight).SetReadOnly(true);
    Ctrl(kIdHalfWidthSpin).Enable(true);
    Ctrl(kIdHalfHeightSpin).Enable(false);
    Ctrl(kIdSquare).Enable(true);
    Ctrl(kIdRectangle).Enable(true);
    Ctrl(kIdSquare).SetCheck(1);
    Ctrl(kIdRectangle).SetCheck(0);
    Ctrl(kIdHalfHeightLabel).Enable(false);
    Ctrl(kIdHalfWidthLabel).Enable(true);
    const int w = m_HalfWidth;
    Ctrl(kIdHalfWidth).SetInt(w);
    Ctrl(kIdHalfWidthSpin).SetPos(w & 0xFFFF);
    Ctrl(kIdHalfHeight).SetText("");
  } else {
    for (int id : {int(kIdHalfWidth), int(kIdHalfHeight)}) Ctrl(id).SetReadOnly(true);
    for (int id : {int(kIdHalfWidthSpin), int(kIdHalfHeightSpin), int(kIdSquare), int(kIdRectangle),
                   int(kIdHalfWidthLabel), int(kIdHalfHeightLabel)})
      Ctrl(id).Enable(false);
    // Only the display is cleared: a half width of 4 typed for Uniform is shown again after a
    // visit to SobelX.
    Ctrl(kIdHalfWidth).SetText("");
    Ctrl(kIdHalfHeight).SetText("");
  }
}

void YAccConvolutionDlg::OnNewKernel() {
  NewDocumentSpec pending;
  if (m_Predefined) {
    const int code = SelectedCode();
    pending.kernelCode = code;
    // Codes 1 to 19 are preset as 3x3, 20 and 21 as 5x5, 22 and 23 as 7x7. Other codes leave the
    // size as NewDocumentSpec sets it.
    if (code >= 1 && code <= 19) pending.kernelWidth = pending.kernelHeight = 3;
    else if (code == 20 || code == 21) pending.kernelWidth = pending.kernelHeight = 5;
    else if (code == 22 || code == 23) pending.kernelWidth = pending.kernelHeight = 7;
  } else {
    pending.copyFrom = m_UserKernel;
    if (m_UserKernel && kernels.kernel) {
      if (YKernel* k = kernels.kernel(m_UserKernel)) {
        pending.kernelWidth = k->GetSizeX();
        pending.kernelHeight = k->GetSizeY();
      }
      pending.kernelCode = 0;
    }
  }
  YAccKrnlDoc* made = kernels.newKernel ? kernels.newKernel(pending) : nullptr;
  // Without a new document, the mode and the chosen kernel stay as they were.
  if (!made) return;
  // Must precede FillKernelLists, which selects the entry that matches m_UserKernel.
  m_UserKernel = made;
  m_Predefined = false;
  Ctrl(kIdPredefinedRadio).SetCheck(0);
  Ctrl(kIdUserRadio).SetCheck(1);
  FillKernelLists();
  SetKernelSizeControls();
}

void YAccConvolutionDlg::OnViewKernel() {
  if (m_Predefined) {
    const ui::Control& list = Ctrl(kIdPredefinedList);
    if (list.Sel() < 0) return;
    const std::string text = list.ItemText(list.Sel());
    const int code = SelectedCode();
    // The kernel choice and Execute are switched off before the viewing document opens. Showing a
    // user kernel, in the other branch, leaves them enabled.
    EnableUserKernelControls(false);
    if (kernels.viewPredefined) kernels.viewPredefined(text, code);
  } else if (m_UserKernel && kernels.showDocument) {
    kernels.showDocument(m_UserKernel);
  }
}

void YAccConvolutionDlg::Execute() {
  if (!PrepareSourceAndDestination()) return;
  const arith::ImageType type = ops::TypeOf(m_Source.image);
  const bool selected = m_Predefined ? Ctrl(kIdPredefinedList).Sel() >= 0 : Ctrl(kIdUserList).Sel() >= 0;
  if (!selected) {
    ErrorBox("Error while initializing operation !", "You must select a kernel for convolution !!!");
    return;
  }
  const Code src{opchoice::TitleOf(m_Source.image)}, dst{opchoice::TitleOf(m_Destination.image)};
  const bool gray = type == arith::ImageType::Gray;
  RecordedLines lines;
  if (m_Predefined) {
    const PredefinedKernel* k = KernelOfCode(SelectedCode());
    if (!k) return;
    // All bits set is -1 as unsigned, the library's default height, and it stays so unless
    // Rectangle is ticked for a free size. Gaussian5x5 passes 2 and the default; Uniform as a
    // rectangle of 4 and 2 passes both numbers.
    unsigned halfWidth = 0, halfHeight = 0xFFFFFFFFu;
    const bool rectangle = k->size < 0 && Ctrl(kIdRectangle).Check();
    if (k->size > 0) halfWidth = static_cast<unsigned>(k->size);
    if (k->size < 0) halfWidth = static_cast<unsigned>(m_HalfWidth);
    if (rectangle) halfHeight = static_cast<unsigned>(m_HalfHeight);
    StartTiming();
    if (gray)
      CallPredefined(k->code, dynamic_cast<YROIBW8*>(m_Source.image), dynamic_cast<YROIBW8*>(m_Destination.image),
                     halfWidth, halfHeight);
    else
      CallPredefined(k->code, dynamic_cast<YROIC24*>(m_Source.image), dynamic_cast<YROIC24*>(m_Destination.image),
                     halfWidth, halfHeight);
    StopTiming(k->library);
    // k points into kKernels, so the difference is its index, which is also the index of its
    // recorded formats.
    const KernelCalls& calls = kKernelCalls[static_cast<std::size_t>(k - kKernels.data())];
    const int w = k->size > 0 ? k->size : m_HalfWidth;
    lines = rectangle      ? (*calls.rectangle)(src, dst, w, m_HalfHeight)
            : k->size != 0 ? (*calls.sized)(src, dst, w)
                           : (*calls.plain)(src, dst);
    // The lines are already built, but leaving here keeps a failed call out of the scripts.
    if (LibraryFailed("Error while performing convolution !")) return;
    App().openDocs.currentImage = m_Destination.doc;
    m_Destination.doc->SetModified();
  } else {
    // The selection was checked above, so the index is valid. The document comes from the list
    // item itself, not from m_UserKernel.
    YAccKrnlDoc* doc = reinterpret_cast<YAccKrnlDoc*>(Ctrl(kIdUserList).ItemData(Ctrl(kIdUserList).Sel()));
    YKernel* kernel = doc && kernels.kernel ? kernels.kernel(doc) : nullptr;
    const bool symmetric = doc && kernels.symmetric && kernels.symmetric(doc);
    const char* library = symmetric ? "ImgConvolSymmetricKernel" : "ImgConvolKernel";
    StartTiming();
    if (symmetric) {
      if (gray)
        ImgConvolSymmetricKernel(dynamic_cast<YROIBW8*>(m_Source.image), dynamic_cast<YROIBW8*>(m_Destination.image),
                                 kernel);
      else
        ImgConvolSymmetricKernel(dynamic_cast<YROIC24*>(m_Source.image), dynamic_cast<YROIC24*>(m_Destination.image),
                                 kernel);
    } else {
      if (gray)
        ImgConvolKernel(dynamic_cast<YROIBW8*>(m_Source.image), dynamic_cast<YROIBW8*>(m_Destination.image), kernel);
      else ImgConvolKernel(dynamic_cast<YROIC24*>(m_Source.image), dynamic_cast<YROIC24*>(m_Destination.image), kernel);
    }
    if (LibraryFailed("Error while performing convolution !")) return;
    StopTiming(library);
    const Code kernelName{kernels.name ? kernels.name(doc) : ""};
    lines = symmetric
                ? RecordedCall<"ImgConvolSymmetricKernel(&%s,&%s,&%s)",
                               "OrvaMain1.ConvolSymmetric %s.Object, %s.Object, %s.Object">(src, dst, kernelName)
                : RecordedCall<"ImgConvolKernel(&%s,&%s,&%s)", "OrvaMain1.Convolution %s.Object, %s.Object, %s.Object">(
                      src, dst, kernelName);
  }
  Record(lines);
  RefreshDestination();
}

void YAccConvolutionDlg::OnCloseDialog() {
  if (!m_Predefined || !kernels.viewing || !kernels.closeDocument) return;
  // Iterates over a copy, because closing a document can change openDocs.kernels during the loop.
  const std::vector<YAccKrnlDoc*> docs = App().openDocs.kernels;
  for (YAccKrnlDoc* doc : docs)
    if (kernels.viewing(doc)) kernels.closeDocument(doc);
}

}  // namespace lumarix::frontend
