/*
 * Runs one of seven box or disk morphology operations, or the 3x3 median, on a grey or colour
 * image and records the matching C++ and Visual Basic calls. The radio buttons' control ids double
 * as operation codes: they select the row of kOperations, the library call and the prepared call
 * texts. UpdateShapeControls decides which half sizes can be edited and remembers those it blanks.
 * Execute reads the controls again, calls the library and, only if that succeeds, marks the
 * destination modified and records the lines.
 */
#include "dialogs/YAccMorphologyDlg.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "YImage.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// One operation: the id of its radio button and the names of its two library functions, from which
// the recorded texts are built.
struct MorphoOperation {
  int id;
  const char* box;  // C++ name of the box form; the VB method drops "Img"
  const char* disk;
};
// The median is missing because it takes no structuring element; Execute treats it separately. A
// new operation also needs a case in CallBox and CallDisk and a radio button in the template.
constexpr MorphoOperation kOperations[] = {
    {1458, "ImgErodeBox", "ImgErodeDisk"},
    {1459, "ImgDilateBox", "ImgDilateDisk"},
    {1455, "ImgOpenBox", "ImgOpenDisk"},
    {1456, "ImgCloseBox", "ImgCloseDisk"},
    {1460, "ImgWhiteTopHatBox", "ImgWhiteTopHatDisk"},
    {1461, "ImgBlackTopHatBox", "ImgBlackTopHatDisk"},
    {1108, "ImgMorphoGradientBox", "ImgMorphoGradientDisk"},
};

// The recorded calls of one operation, from its name: the box with its two
// half sizes, the square box (the module's member takes the height too: -1,
// the same as the width; the colour C++ line is written without a space),
// the disk. The Visual Basic member is the C++ name without "Img".
using MorphoBoxCall = RecordedFormats<Code, Code, int, int>;
using MorphoSquareCall = RecordedFormats<Code, Code, int>;
struct MorphoCalls {
  MorphoBoxCall box;
  MorphoSquareCall square, colourSquare, disk;
};
// Skipping three characters drops "Img", so "ImgErodeBox" gives "OrvaMain1.ErodeBox %s.Object,
// %s.Object, %ld". The text ends after the width; the box forms append their height argument to
// it.
std::string VbMorphoMember(const char* name) {
  return std::string("OrvaMain1.") + (name + 3) + " %s.Object, %s.Object, %ld";
}
MorphoCalls MakeMorphoCalls(const MorphoOperation& o) {
  const std::string box = o.box, disk = o.disk;
  // These four values are in the order of the MorphoCalls members: box, square, colourSquare,
  // disk. Two of them differ only by a space, so a swap would still compile.
  return {MorphoBoxCall(box + "(&%s, &%s, %ld, %ld)", VbMorphoMember(o.box) + ", %ld"),
          MorphoSquareCall(box + "(&%s, &%s, %ld)", VbMorphoMember(o.box) + ", -1"),
          MorphoSquareCall(box + "(&%s,&%s, %ld)", VbMorphoMember(o.box) + ", -1"),
          MorphoSquareCall(disk + "(&%s, &%s, %ld)", VbMorphoMember(o.disk))};
}
// Made (and registered) when the program starts, one per operation of kOperations.
const std::vector<MorphoCalls> kMorphoCalls = [] {
  std::vector<MorphoCalls> calls;
  // Keeps the order of kOperations, because Execute uses one index for both tables.
  for (const MorphoOperation& o : kOperations) calls.push_back(MakeMorphoCalls(o));
  return calls;
}();

// One template serves grey and colour ROIs, with the library's overloads choosing the pixel type.
// An id without a case does nothing.
template <class Roi>
void CallBox(int id, Roi* s, Roi* d, unsigned w, unsigned h) {
  switch (id) {
    case 1458: ImgErodeBox(s, d, w, h); break;
    case 1459: ImgDilateBox(s, d, w, h); break;
    case 1455: ImgOpenBox(s, d, w, h); break;
    case 1456: ImgCloseBox(s, d, w, h); break;
    case 1460: ImgWhiteTopHatBox(s, d, w, h); break;
    case 1461: ImgBlackTopHatBox(s, d, w, h); break;
    case 1108: ImgMorphoGradientBox(s, d, w, h); break;
    default: break;
  }
}

template <class Roi>
void CallDisk(int id, Roi* s, Roi* d, unsigned w) {
  switch (id) {
    case 1458: ImgErodeDisk(s, d, w); break;
    case 1459: ImgDilateDisk(s, d, w); break;
    case 1455: ImgOpenDisk(s, d, w); break;
    case 1456: ImgCloseDisk(s, d, w); break;
    case 1460: ImgWhiteTopHatDisk(s, d, w); break;
    case 1461: ImgBlackTopHatDisk(s, d, w); break;
    case 1108: ImgMorphoGradientDisk(s, d, w); break;
    default: break;
  }
}

ui::DialogTemplate MorphologyTemplate() {
  ui::DialogTemplate t{181, "Morphology", {0, 0, 340, 190}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  r = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 6, 150, 184);
  // Previous and next file of the source's folder, under the image groups.
  r.push_back({2161, ui::Kind::Button, "", {6, 124, 20, 14}, ui::kStyleBitmap});
  r.push_back({2162, ui::Kind::Button, "", {27, 124, 20, 14}, ui::kStyleBitmap});
  r.push_back({0, ui::Kind::Group, "Operations", {164, 4, 170, 74}});
  // Names and ids are parallel arrays, so a change in one needs the same change in the other.
  const char* names[] = {"Erode",         "Dilate",        "Open",     "Close",
                         "White Top Hat", "Black Top Hat", "Gradient", "Median 3x3"};
  const int ids[] = {1458, 1459, 1455, 1456, 1460, 1461, 1108, 1457};
  // Fills two columns of four. Index 5, "Black Top Hat", lands in column 1 and row 1, at x = 170 +
  // 80 = 250 and y = 16 + 14 = 30. Only the first button carries the group style, which makes the
  // eight one radio group.
  for (int i = 0; i < 8; ++i)
    r.push_back({ids[i],
                 ui::Kind::Radio,
                 names[i],
                 {170 + (i / 4) * 80, 16 + (i % 4) * 14, 76, 10},
                 i == 0 ? ui::kStyleGroup : 0u});
  r.push_back({0, ui::Kind::Group, "", {164, 82, 170, 70}});
  r.push_back({1010, ui::Kind::Radio, "Square", {170, 92, 60, 10}, ui::kStyleGroup});
  r.push_back({1011, ui::Kind::Radio, "Rectangle", {170, 106, 60, 10}});
  r.push_back({1012, ui::Kind::Radio, "Circle", {170, 120, 60, 10}});
  ops::AddHalfSizeRows(r, {2175, 1462, 1463}, {2062, 1464, 1465}, 232, 100, 50, 20);
  return t;
}

}  // namespace

// Connects each operation and shape button to its handler with the id captured by value, so one
// method serves the whole group.
YAccMorphologyDlg::YAccMorphologyDlg(YAccApp& app)
    : SameTypeOperationDialog(app, MorphologyTemplate(), "Morphology", kAnyImage, kAnyImage) {
  for (int id : {1458, 1459, 1455, 1456, 1460, 1461, 1108, 1457})
    ops::OnUserClick(*this, id, [this, id] { OnOperation(id); });
  for (int id : {1010, 1011, 1012}) ops::OnUserClick(*this, id, [this, id] { OnShape(id); });
  ops::OnUserClick(*this, kIdNextFile, [this] {
    if (m_Source.doc) m_Source.doc->LoadNextFile();
    // The neighbouring files change with each load, so the buttons and their tips are worked out
    // again.
    UpdateFileButtons();
  });
  ops::OnUserClick(*this, kIdPreviousFile, [this] {
    if (m_Source.doc) m_Source.doc->LoadPreviousFile();
    UpdateFileButtons();
  });
  // Digits and backspace only (a refused key beeps).
  for (int id : {int(kIdHalfWidth), int(kIdHalfHeight)})
    Ctrl(id).SetCharFilter(
        [](ui::Control&, char32_t c) { return c < 128 && UIntEditKey(static_cast<char>(c)) == KeyVerdict::Pass; });
}

void YAccMorphologyDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kIdPreviousFile).SetImages(442, 446, 443);
  Ctrl(kIdNextFile).SetImages(438, 445, 444);
  m_SameAsSource = 0;
  // An operation and a shape are ticked before UpdateShapeControls runs, since it sets up the half
  // size fields from the ticked buttons.
  Ctrl(kIdDilate).SetCheck(1);
  Ctrl(kIdSquare).SetCheck(1);
  m_SquareElement = 1;
  for (int spin : {int(kIdHalfWidthSpin), int(kIdHalfHeightSpin)}) {
    Ctrl(spin).SetRange(0, kMaxHalfSize);
    Ctrl(spin).SetPos(1);
  }
  UpdateShapeControls();
  UpdateFileButtons();
}

void YAccMorphologyDlg::OnSourceChanged(YAccImgDoc*) { UpdateFileButtons(); }

// An empty name, or no source document, means there is no neighbour in that direction: the button
// is disabled and its tip shows no file name.
void YAccMorphologyDlg::UpdateFileButtons() {
  const std::string next = m_Source.doc ? m_Source.doc->GetNextFileName() : "";
  const std::string previous = m_Source.doc ? m_Source.doc->GetPreviousFileName() : "";
  Ctrl(kIdNextFile).Enable(!next.empty());
  Ctrl(kIdPreviousFile).Enable(!previous.empty());
  AddToolTip(kIdNextFile, next.empty() ? "Load Next File" : "Load Next File (" + next + ")");
  AddToolTip(kIdPreviousFile, previous.empty() ? "Load Previous File" : "Load Previous File (" + previous + ")");
}

// The three blocks run in this order and may overlap. With the median ticked, a shape block can
// first enable and refill fields that the median block then saves, blanks and disables, so the
// median block has to stay last. When another operation is chosen, the square ticked by the median
// block leads back through the first block, which enables the shapes and restores the width.
void YAccMorphologyDlg::UpdateShapeControls() {
  auto ticked = [this](int id) { return Ctrl(id).Check() != 0; };
  if (ticked(kIdSquare) || ticked(kIdCircle)) {
    Ctrl(kIdHalfWidthSpin).Enable(true);
    Ctrl(kIdHalfWidth).SetReadOnly(false);
    Ctrl(kIdHalfHeightSpin).Enable(false);
    Ctrl(kIdHalfHeight).SetReadOnly(true);
    for (int id : {1010, 1011, 1012}) Ctrl(id).Enable(true);
    Ctrl(kIdHalfHeightLabel).Enable(false);
    Ctrl(kIdHalfWidthLabel).Enable(true);
    // Saved only when there is text: a second call finds the field already blank, and would
    // otherwise store 0 over the remembered height. Going from a 3 by 5 rectangle to a square
    // saves 5 and blanks the height; going back to the rectangle writes 5 again.
    if (!Ctrl(kIdHalfHeight).Text().empty()) m_SavedHalfHeight = ReadHalf(kIdHalfHeight);
    Ctrl(kIdHalfHeight).SetText("");
    if (Ctrl(kIdHalfWidth).Text().empty()) {
      Ctrl(kIdHalfWidth).SetInt(m_SavedHalfWidth);
      Ctrl(kIdHalfWidthSpin).SetPos(m_SavedHalfWidth);
    }
  }
  if (ticked(kIdRectangle)) {
    for (int id : {int(kIdHalfWidthSpin), int(kIdHalfHeightSpin), 1010, 1011, 1012, int(kIdHalfWidthLabel),
                   int(kIdHalfHeightLabel)})
      Ctrl(id).Enable(true);
    Ctrl(kIdHalfWidth).SetReadOnly(false);
    Ctrl(kIdHalfHeight).SetReadOnly(false);
    if (Ctrl(kIdHalfHeight).Text().empty()) {
      Ctrl(kIdHalfHeight).SetInt(m_SavedHalfHeight);
      Ctrl(kIdHalfHeightSpin).SetPos(m_SavedHalfHeight);
    }
    if (Ctrl(kIdHalfWidth).Text().empty()) {
      Ctrl(kIdHalfWidth).SetInt(m_SavedHalfWidth);
      Ctrl(kIdHalfWidthSpin).SetPos(m_SavedHalfWidth);
    }
  }
  if (ticked(kIdMedian)) {
    // The median has a fixed element, so the shape is forced to square and the other two are
    // unticked, leaving a valid shape for the next operation.
    Ctrl(kIdSquare).SetCheck(1);
    m_SquareElement = 1;
    Ctrl(kIdSquare).Enable(false);
    for (int id : {1011, 1012}) {
      Ctrl(id).SetCheck(0);
      Ctrl(id).Enable(false);
    }
    for (int id : {int(kIdHalfWidthSpin), int(kIdHalfHeightSpin), int(kIdHalfWidthLabel), int(kIdHalfHeightLabel)})
      Ctrl(id).Enable(false);
    Ctrl(kIdHalfWidth).SetReadOnly(true);
    Ctrl(kIdHalfHeight).SetReadOnly(true);
    if (!Ctrl(kIdHalfHeight).Text().empty()) m_SavedHalfHeight = ReadHalf(kIdHalfHeight);
    if (!Ctrl(kIdHalfWidth).Text().empty()) m_SavedHalfWidth = ReadHalf(kIdHalfWidth);
    Ctrl(kIdHalfWidth).SetText("");
    Ctrl(kIdHalfHeight).SetText("");
  }
}

// With the result going back into the source, there is no destination to choose, so its controls
// are disabled.
void YAccMorphologyDlg::UpdateDestinationControls() {
  for (int id : {1440, 1296, 1295, 1294, 1293}) Ctrl(id).Enable(!m_SameAsSource);
}

void YAccMorphologyDlg::OnShape(int id) {
  UpdateShapeControls();
  // The flag is 1 for the circle too; it only says that one half size is enough. Code that must
  // tell disk from square looks at m_ShapeCode first.
  m_SquareElement = id == kIdRectangle ? 0 : 1;
}

// Operations other than the top-hats may work in place, so for them the same-as-source box is
// enabled again. Its tick is not restored after a top-hat has cleared it.
void YAccMorphologyDlg::OnOperation(int id) {
  UpdateShapeControls();
  if (id != kIdWhiteTopHat && id != kIdBlackTopHat) {
    Ctrl(kIdSameAsSource).Enable(true);
    UpdateDestinationControls();
    return;
  }
  Ctrl(kIdSameAsSource).SetCheck(0);
  Ctrl(kIdSameAsSource).Enable(false);
  m_SameAsSource = 0;
  UpdateDestinationControls();
  // A top-hat needs a destination other than its source: the next grey
  // image document, else the previous one.
  if (m_Destination.image && m_Destination.image == m_Source.image) {
    YAccImgDoc* other = opchoice::SelectNextImageDoc(App(), m_Destination.doc, kGreyImages, nullptr);
    if (!other) other = opchoice::SelectPreviousImageDoc(App(), m_Destination.doc, kGreyImages, nullptr);
    // If no other grey document is found, the destination stays as it is.
    if (other && other != m_Destination.doc) ChooseDestination(other);
  }
}

// A half size as typed (an up-down control reads its position from its
// buddy's text): digits only (the edit lets nothing else in), empty
// reads as 0, larger values are kept to the up-down range.
int YAccMorphologyDlg::ReadHalf(int editId) {
  long value = 0;
  for (char c : Ctrl(editId).Text()) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Clamping at each digit keeps the number from overflowing, however long the text is: "40000"
    // goes 4, 40, 400, 4000 and then 32767, and further digits leave it there.
    value = std::min(value * 10 + (c - '0'), static_cast<long>(kMaxHalfSize));
  }
  return static_cast<int>(value);
}

// Sizes, shape and operation are read from the controls at this moment. The order matters after
// the call: the library's error is checked before the destination is marked modified or any line
// is recorded.
void YAccMorphologyDlg::Execute() {
  if (!PrepareSourceAndDestination()) return;
  const arith::ImageType type = ops::TypeOf(m_Source.image);
  const int w = ReadHalf(kIdHalfWidth), h = ReadHalf(kIdHalfHeight);
  // The codes are 1 for disk, 2 for rectangle and 3 for square, which is also the result when
  // neither of the others is ticked.
  m_ShapeCode = Ctrl(kIdCircle).Check() ? 1 : Ctrl(kIdRectangle).Check() ? 2 : 3;
  const bool gray = type == arith::ImageType::Gray;
  // Only the pair matching the pixel type is non-null; the gray flag decides which pair is passed
  // on.
  YROIBW8 *gs = dynamic_cast<YROIBW8*>(m_Source.image), *gd = dynamic_cast<YROIBW8*>(m_Destination.image);
  YROIC24 *cs = dynamic_cast<YROIC24*>(m_Source.image), *cd = dynamic_cast<YROIC24*>(m_Destination.image);
  const Code src{opchoice::TitleOf(m_Source.image)}, dst{opchoice::TitleOf(m_Destination.image)};
  std::string name;
  RecordedLines lines;
  if (Ctrl(kIdMedian).Check()) {
    name = "ImgMedian";
    StartTiming();
    if (gray) ImgMedian(gs, gd);
    else ImgMedian(cs, cd, YGray24);
    StopTiming(name.c_str());
    // The colour form takes the value outside the image: the line names the
    // one the call uses, so that the recorded program builds.
    lines = gray ? RecordedCall<"ImgMedian(&%s, &%s)", "OrvaMain1.Median %s.Object, %s.Object">(src, dst)
                 : RecordedCall<"ImgMedian(&%s, &%s, YGray24)", "OrvaMain1.Median %s.Object, %s.Object">(src, dst);
  } else {
    // The table size stands for "nothing ticked", in which case the method returns before timing
    // or calling anything.
    std::size_t index = std::size(kOperations);
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
      if (Ctrl(kOperations[i].id).Check()) index = i;
    if (index == std::size(kOperations)) return;
    const MorphoOperation* op = &kOperations[index];
    const MorphoCalls& calls = kMorphoCalls[index];
    name = m_ShapeCode == 1 ? op->disk : op->box;
    const unsigned hw = static_cast<unsigned>(w);
    // For a square, the height is the unsigned form of -1, matching the -1 in the recorded Visual
    // Basic call, so the height field, blank at this point, is not used.
    const unsigned hh = m_SquareElement ? 0xFFFFFFFFu : static_cast<unsigned>(h);
    StartTiming();
    if (m_ShapeCode == 1) {
      if (gray) CallDisk(op->id, gs, gd, hw);
      else CallDisk(op->id, cs, cd, hw);
    } else {
      if (gray) CallBox(op->id, gs, gd, hw, hh);
      else CallBox(op->id, cs, cd, hw, hh);
    }
    StopTiming(name.c_str());
    // The disk is tested first because m_SquareElement is 1 for it as well. The four formats take
    // different arguments: only the rectangle passes h.
    lines = m_ShapeCode == 1   ? calls.disk(src, dst, w)
            : !m_SquareElement ? calls.box(src, dst, w, h)
            : gray             ? calls.square(src, dst, w)
                               : calls.colourSquare(src, dst, w);
  }
  if (LibraryFailed("Error while performing " + name + " !")) return;
  App().openDocs.currentImage = m_Destination.doc;
  m_Destination.doc->SetModified();
  Record(lines);
  RefreshDocument(m_Source.doc);
  DrawThumbnail(false);
  RefreshDestination();
}

}  // namespace lumarix::frontend
