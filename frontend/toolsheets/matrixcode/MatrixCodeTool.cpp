// The matrix-code tool's frame, what its image pages share, and the
// AutoRead and Learn pages.
#include "toolsheets/matrixcode/MatrixCodeTool.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "MessageBox.h"
#include "YError.h"
#include "YTraceMode.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/matrixcode/MatrixCodePages.h"

namespace lumarix::frontend {
using opchoice::IsImageDocOpen;
using namespace mxcctl;
using namespace mxcpage;
using ui::Kind;

// Ties the label shown in the size lists to the library value and to the C++ and Visual Basic
// names written into recorded scripts. The list order on screen is the row order. Lookups go by
// value and not by position, so rows may be reordered, but a new row needs the bound of 51 raised.
const MatrixSymbolSize kMatrixSymbolSizes[51] = {
    {"9 cols x 9 rows", MXC_SIZE_9, "MXC_SIZE_9", "yMxcSize9"},
    {"10 cols x 10 rows", MXC_SIZE_10, "MXC_SIZE_10", "yMxcSize10"},
    {"11 cols x 11 rows", MXC_SIZE_11, "MXC_SIZE_11", "yMxcSize11"},
    {"12 cols x 12 rows", MXC_SIZE_12, "MXC_SIZE_12", "yMxcSize12"},
    {"13 cols x 13 rows", MXC_SIZE_13, "MXC_SIZE_13", "yMxcSize13"},
    {"14 cols x 14 rows", MXC_SIZE_14, "MXC_SIZE_14", "yMxcSize14"},
    {"15 cols x 15 rows", MXC_SIZE_15, "MXC_SIZE_15", "yMxcSize15"},
    {"16 cols x 16 rows", MXC_SIZE_16, "MXC_SIZE_16", "yMxcSize16"},
    {"16 cols x 36 rows", MXC_SIZE_16_36, "MXC_SIZE_16_36", "yMxcSize16_36"},
    {"16 cols x 48 rows", MXC_SIZE_16_48, "MXC_SIZE_16_48", "yMxcSize16_48"},
    {"17 cols x 17 rows", MXC_SIZE_17, "MXC_SIZE_17", "yMxcSize17"},
    {"18 cols x 8 row", MXC_SIZE_8_18, "MXC_SIZE_8_18", "yMxcSize8_18"},
    {"18 cols x 18 rows", MXC_SIZE_18, "MXC_SIZE_18", "yMxcSize18"},
    {"19 cols x 19 rows", MXC_SIZE_19, "MXC_SIZE_19", "yMxcSize19"},
    {"20 cols x 20 rows", MXC_SIZE_20, "MXC_SIZE_20", "yMxcSize20"},
    {"21 cols x 21 rows", MXC_SIZE_21, "MXC_SIZE_21", "yMxcSize21"},
    {"22 cols x 22 rows", MXC_SIZE_22, "MXC_SIZE_22", "yMxcSize22"},
    {"23 cols x 23 rows", MXC_SIZE_23, "MXC_SIZE_23", "yMxcSize23"},
    {"24 cols x 24 rows", MXC_SIZE_24, "MXC_SIZE_24", "yMxcSize24"},
    {"25 cols x 25 rows", MXC_SIZE_25, "MXC_SIZE_25", "yMxcSize25"},
    {"26 cols x 12 rows", MXC_SIZE_12_26, "MXC_SIZE_12_26", "yMxcSize12_26"},
    {"26 cols x 26 rows", MXC_SIZE_26, "MXC_SIZE_26", "yMxcSize26"},
    {"27 cols x 27 rows", MXC_SIZE_27, "MXC_SIZE_27", "yMxcSize27"},
    {"29 cols x 29 rows", MXC_SIZE_29, "MXC_SIZE_29", "yMxcSize29"},
    {"31 cols x 31 rows", MXC_SIZE_31, "MXC_SIZE_31", "yMxcSize31"},
    {"32 cols x 8 rows", MXC_SIZE_8_32, "MXC_SIZE_8_32", "yMxcSize8_32"},
    {"32 cols x 32 rows", MXC_SIZE_32, "MXC_SIZE_32", "yMxcSize32"},
    {"33 cols x 33 rows", MXC_SIZE_33, "MXC_SIZE_33", "yMxcSize33"},
    {"35 cols x 35 rows", MXC_SIZE_35, "MXC_SIZE_35", "yMxcSize35"},
    {"36 cols x 12 rows", MXC_SIZE_12_36, "MXC_SIZE_12_36", "yMxcSize12_36"},
    {"36 cols x 36 rows", MXC_SIZE_36, "MXC_SIZE_36", "yMxcSize36"},
    {"37 cols x 37 rows", MXC_SIZE_37, "MXC_SIZE_37", "yMxcSize37"},
    {"39 cols x 39 rows", MXC_SIZE_39, "MXC_SIZE_39", "yMxcSize39"},
    {"40 cols x 40 rows", MXC_SIZE_40, "MXC_SIZE_40", "yMxcSize40"},
    {"41 cols x 41 rows", MXC_SIZE_41, "MXC_SIZE_41", "yMxcSize41"},
    {"43 cols x 43 rows", MXC_SIZE_43, "MXC_SIZE_43", "yMxcSize43"},
    {"44 cols x 44 rows", MXC_SIZE_44, "MXC_SIZE_44", "yMxcSize44"},
    {"45 cols x 45 rows", MXC_SIZE_45, "MXC_SIZE_45", "yMxcSize45"},
    {"47 cols x 47 rows", MXC_SIZE_47, "MXC_SIZE_47", "yMxcSize47"},
    {"48 cols x 48 rows", MXC_SIZE_48, "MXC_SIZE_48", "yMxcSize48"},
    {"49 cols x 49 rows", MXC_SIZE_49, "MXC_SIZE_49", "yMxcSize49"},
    {"52 cols x 52 rows", MXC_SIZE_52, "MXC_SIZE_52", "yMxcSize52"},
    {"64 cols x 64 rows", MXC_SIZE_64, "MXC_SIZE_64", "yMxcSize64"},
    {"72 cols x 72 rows", MXC_SIZE_72, "MXC_SIZE_72", "yMxcSize72"},
    {"80 cols x 80 rows", MXC_SIZE_80, "MXC_SIZE_80", "yMxcSize80"},
    {"88 cols x 88 rows", MXC_SIZE_88, "MXC_SIZE_88", "yMxcSize88"},
    {"96 cols x 96 rows", MXC_SIZE_96, "MXC_SIZE_96", "yMxcSize96"},
    {"104 cols x 104 rows", MXC_SIZE_104, "MXC_SIZE_104", "yMxcSize104"},
    {"120 cols x 120 rows", MXC_SIZE_120, "MXC_SIZE_120", "yMxcSize120"},
    {"132 cols x 132 rows", MXC_SIZE_132, "MXC_SIZE_132", "yMxcSize132"},
    {"144 cols x 144 rows", MXC_SIZE_144, "MXC_SIZE_144", "yMxcSize144"},
};

// The item data of an entry is its size plus this offset, so that size 0
// ("9 cols x 9 rows") is told apart from an entry without data.
constexpr std::uintptr_t kSizeDataOffset = 1000;

// Clears the list first, so filling it twice leaves no duplicate entries. ListedSize undoes the
// encoding used here, and the two must change together.
void FillSymbolSizeList(ui::Control& list) {
  list.ClearItems();
  for (const MatrixSymbolSize& s : kMatrixSymbolSizes) {
    // The value passes through a signed type of pointer width before the offset is added, so a
    // negative enumerator would wrap and still come back intact when ListedSize subtracts the
    // offset.
    list.AddItem(s.label, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(s.value)) + kSizeDataOffset);
  }
}

// Turns a list position back into a library size. A position of -1, which is what a list without a
// selection reports, gives MXC_SIZE_UNKNOWN, so callers can pass Sel() unchecked. Item data 1000
// gives value 0, the first row of the table.
MXC_SYMBOL_SIZE mxcpage::ListedSize(const ui::Control& list, int index) {
  if (index < 0 || index >= list.ItemCount()) return MXC_SIZE_UNKNOWN;
  return static_cast<MXC_SYMBOL_SIZE>(static_cast<std::intptr_t>(list.ItemData(index) - kSizeDataOffset));
}

// Returns a pointer into the static table, so the caller owns nothing. Null means that no row has
// this value: the AutoRead page then records no size, and the Learn page records the unknown size
// instead.
const MatrixSymbolSize* mxcpage::FindSymbolSize(MXC_SYMBOL_SIZE size) {
  for (const MatrixSymbolSize& s : kMatrixSymbolSizes) {
    if (s.value == size) return &s;
  }
  return nullptr;
}

// Selects the entry whose decoded size matches. When nothing matches, found stays -1 and the
// selection is cleared, which is how an unknown size is shown.
void ShowSymbolSize(ui::Control& list, MXC_SYMBOL_SIZE size) {
  int found = -1;
  for (int i = 0; i < list.ItemCount(); ++i) {
    if (ListedSize(list, i) == size) found = i;
  }
  list.SetSel(found);
}

// One status shared by the whole program, handed out by reference so that callers assign to it
// directly. In this code it becomes 8 after a successful detection and 1 or 4 after a recognised
// failure. It starts at 1, and stepping to another file also sets it to 1, except on the Learn
// page.
int& MatrixCodeStatus() {
  static int status = 1;
  return status;
}

// Sorts a library error into the status to store, with 0 meaning that the code is not one expected
// here. One code depends on the kind of operation: 10010 gives 1 for a detection but 0 otherwise,
// and 10008 does the reverse.
int mxcpage::FailureStatus(Y_ERRORS code, bool detection) {
  if ((code >= 10001 && code <= 10006) || code == 10009 || code == 10011 || code == 10013 || code == 10014) return 4;
  if (code == 10012 || (code >= 10017 && code <= 10019)) return 1;
  if (code == (detection ? 10010 : 10008)) return 1;
  return 0;
}

// Grades 0 to 4 index the letters directly, so 0 gives "F" and 4 gives "A". A larger grade shows a
// message box and yields an empty string, which callers must be ready to display. The argument is
// unsigned, so a negative number arrives as a large one and takes that path too.
std::string ConvertGrade2AlphaNumeric(YAccApp& app, unsigned grade) {
  static const char* const kLetters[5] = {"F", "D", "C", "B", "A"};
  if (grade <= 4) return kLetters[grade];
  app.GetPrompts().Ask("ConvertGrade2AlphaNumeric", "Unexpected Value", platform::kMbOk);
  return {};
}

// Starts from the common tool page layout and adapts its source block to sit inside a group frame
// with two file buttons. The later steps find controls by id, text and position, so they depend on
// what ToolPageControls produces.
std::vector<ui::ControlTemplate> mxcpage::ImagePageControls(unsigned parts, const char* button) {
  std::vector<ui::ControlTemplate> c = ToolPageControls(kWithSource | parts, button, kPageHeight);
  c.push_back({0, Kind::Group, "Source Image", {4, 0, 148, 70}});
  c.push_back({kLoadPrevious, Kind::Button, "|<", {8, 50, 18, 14}});
  c.push_back({kLoadNext, Kind::Button, ">|", {27, 50, 18, 14}});
  // The group frames the block: its label goes.
  for (auto it = c.begin(); it != c.end(); ++it) {
    // The match is on the exact text, including its trailing space. Erasing invalidates the
    // iterator, so the loop must stop right after it.
    if (it->id == 0 && it->kind == Kind::Static && it->text == "Source image ") {
      c.erase(it);
      break;
    }
  }
  for (auto& t : c) {
    // Moves the upper source controls down 4 units to clear the group's caption: one at y 10 goes
    // to 14. Controls at y 50 or below stay in place, level with the file buttons.
    if (t.rect.y < 50 && (t.id == opctl::kSourceList || t.id == opctl::kSourceThumb || t.id == opctl::kSourceOpen ||
                          t.id == opctl::kSourceNew || t.id == opctl::kSourceNext || t.id == opctl::kSourcePrev)) {
      t.rect.y += 4;
    }
  }
  return c;
}

// The caller supplies the id of the text box, while the error counter has a fixed id. A page can
// therefore hold one such block.
void mxcpage::AddResultControls(std::vector<ui::ControlTemplate>& c, ui::CtrlId text) {
  c.push_back({0, Kind::Group, "Text", {4, 74, 148, 92}});
  c.push_back({text, Kind::Edit, "", {8, 86, 140, 60}, ui::kStyleMultiLine | ui::kStyleReadOnly});
  c.push_back({0, Kind::Static, "Errors Corrected", {8, 152, 70, 8}});
  c.push_back({kErrorsCorrected, Kind::Edit, "0", {100, 150, 48, 12}, ui::kStyleReadOnly | ui::kStyleRight});
}

// Filters single keystrokes: digits and backspace (8) pass, and a minus sign or point passes if
// the text has none yet. In "1.5" a second point is refused with a beep. The position of the sign
// is not checked, so the text still has to be parsed and range checked when it is used.
void mxcpage::FloatFieldFilter(ui::Control& edit) {
  edit.SetCharFilter([](ui::Control& c, char32_t ch) {
    if (ch == 8 || (ch >= '0' && ch <= '9')) return true;
    const std::string text = c.Text();
    if ((ch == '-' || ch == '.') && text.find(static_cast<char>(ch)) == std::string::npos) return true;
    ErrorBeep();
    return false;
  });
}

// Checks the button at position index and unchecks the rest. An index outside the list, such as
// -1, checks the hidden button none instead, so the group shows no visible choice. With {kFlipOff,
// kFlipOn} and index 1, kFlipOn gets 1 while kFlipOff and none get 0. The order of the list
// therefore gives the index its meaning.
void mxcpage::ShowChoice(ui::Form& page, std::initializer_list<ui::CtrlId> radios, ui::CtrlId none, int index) {
  int i = 0;
  bool any = false;
  for (ui::CtrlId id : radios) {
    page.Ctrl(id).SetCheck(i == index ? 1 : 0);
    any = any || i == index;
    ++i;
  }
  page.Ctrl(none).SetCheck(any ? 0 : 1);
}

// Takes the text of the library's current error, so it has to run before another library call
// replaces that error. The support flag only changes the ending of the message.
void mxcpage::InternalError(YAccApp& app, const char* caption, bool support) {
  std::string text = std::string("OrvaAccess Internal Error (") + YGetErrorText() + ")";
  text += support ? "\n Please Contact Support." : ".";
  app.GetPrompts().Ask(caption, text, platform::kMbOk);
}

namespace {

// Lays out six buttons in two rows of three. Index 4 falls in column 1 of row 1, so it lands at x
// kRight + 60 and y + 26. The ids run on from kFamilyFirst in the order of the names, and
// ShowFamily relies on that to match the tool's family number.
void AddFamilyControls(std::vector<ui::ControlTemplate>& c, int y) {
  static const char* const kNames[6] = {"ECC 000", "ECC 050", "ECC 080", "ECC 100", "ECC 140", "ECC 200"};
  c.push_back({0, Kind::Group, "Family", {kRight, y, 166, 44}});
  for (int i = 0; i < 6; ++i) {
    c.push_back({kFamilyFirst + i,
                 Kind::Radio,
                 kNames[i],
                 {kRight + 6 + 54 * (i % 3), y + 12 + 14 * (i / 3), 50, 10},
                 i == 0 ? ui::kStyleGroup : 0u});
  }
  // This one-unit hidden button belongs to the same radio group. Checking it takes the mark off
  // the six visible ones when no family is known.
  c.push_back({kNoFamily, Kind::Radio, "", {kRight + 2, y + 2, 1, 1}, ui::kStyleHidden});
}

ui::DialogTemplate AutoReadTemplate() {
  ui::DialogTemplate t{502, "AutoRead", {0, 0, kPageWidth, kPageHeight}, {}};
  t.controls = ImagePageControls(kWithExecute, "Execute");
  AddResultControls(t.controls, kText);
  // The group style starts a new set of controls. It stands on the first radio button of each set
  // and on the Keep box that follows the set, so that the box is not part of the radio group.
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Logical Size", {kRight, 0, 166, 32}},
          {kSizeList, Kind::Combo, "", {kRight + 6, 12, 110, 120}, ui::kStyleDropDownList | ui::kStyleGroup},
          {kKeepSize, Kind::Check, "Keep", {kRight + 122, 13, 38, 10}},
          {0, Kind::Group, "Contrast", {kRight, 36, 166, 40}},
          {kBlackOnWhite, Kind::Radio, "Black on White", {kRight + 6, 48, 100, 10}, ui::kStyleGroup},
          {kWhiteOnBlack, Kind::Radio, "White on Black", {kRight + 6, 60, 100, 10}},
          {kNoContrast, Kind::Radio, "", {kRight + 2, 38, 1, 1}, ui::kStyleHidden},
          {kKeepContrast, Kind::Check, "Keep", {kRight + 122, 54, 38, 10}, ui::kStyleGroup},
          {0, Kind::Group, "Flip Image", {kRight, 80, 166, 28}},
          {kFlipOn, Kind::Radio, "On", {kRight + 6, 92, 40, 10}, ui::kStyleGroup},
          {kFlipOff, Kind::Radio, "Off", {kRight + 54, 92, 40, 10}},
          {kNoFlipping, Kind::Radio, "", {kRight + 2, 82, 1, 1}, ui::kStyleHidden},
          {kKeepFlipping, Kind::Check, "Keep", {kRight + 122, 92, 38, 10}, ui::kStyleGroup},
      });
  // The flip group ends at 80 + 28 = 108, so 112 leaves the same gap of 4 units as between the
  // groups above.
  AddFamilyControls(t.controls, 112);
  return t;
}

ui::DialogTemplate MxcLearnTemplate() {
  ui::DialogTemplate t{297, "Learn", {0, 0, kPageWidth, kPageHeight}, {}};
  t.controls = ImagePageControls(kWithInsertIntoScript, "Execute");
  AddResultControls(t.controls, kText);
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Size", {kRight, 0, 166, 50}},
          {0, Kind::Static, "Logical", {kRight + 6, 14, 40, 8}},
          {kSizeList, Kind::Combo, "", {kRight + 50, 12, 110, 120}, ui::kStyleDropDownList | ui::kStyleGroup},
          {0, Kind::Static, "Physical", {kRight + 6, 32, 40, 8}},
          {kCellWidth, Kind::Edit, "", {kRight + 50, 30, 34, 12}, ui::kStyleRight},
          {0, Kind::Static, "x", {kRight + 88, 32, 8, 8}},
          {kCellHeight, Kind::Edit, "", {kRight + 96, 30, 34, 12}, ui::kStyleRight},
          {0, Kind::Static, "Pixels", {kRight + 134, 32, 28, 8}},
          {0, Kind::Group, "Contrast", {kRight, 54, 166, 26}},
          {kBlackOnWhite, Kind::Radio, "Black on White", {kRight + 6, 66, 74, 10}, ui::kStyleGroup},
          {kWhiteOnBlack, Kind::Radio, "White on Black", {kRight + 84, 66, 74, 10}},
          {kNoContrast, Kind::Radio, "", {kRight + 2, 56, 1, 1}, ui::kStyleHidden},
      });
  AddFamilyControls(t.controls, 84);
  // The instruction text carries the group style to close the radio group of the family buttons
  // just before it.
  t.controls.insert(t.controls.end(),
                    {
                        {kInstructions,
                         Kind::Static,
                         "Click on the center of the four corner dots.  In the following order: NW, NE, SE and SW",
                         {kRight, 134, 166, 26},
                         ui::kStyleGroup},
                        {kReset, Kind::Button, "Reset", {kRight, 166, 50, 14}},
                        {kDetect, Kind::Button, "Execute", {8, kPageHeight - 20, 50, 14}},
                    });
  return t;
}

// Covers the buttons that can change the source. The source list is left out because it reports
// SelChanged and not Clicked, and OnNotice tests it separately.
bool IsSourceTrigger(ui::CtrlId id) {
  return id == opctl::kSourceOpen || id == opctl::kSourceNew || id == opctl::kSourceNext || id == opctl::kSourcePrev;
}

}  // namespace

// ---- image pages -----------------------------------------------------------------

YAccMatrixImagePage::YAccMatrixImagePage(YAccApp& app, YAccMatrixFrame& frame, ui::DialogTemplate t)
    : YAccToolPage(app, std::move(t), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Gives the source as an 8-bit image, or null when there is no document, the document has been
// closed, or the image is of another type. The check for an open document must come first, because
// dynamic_cast reads the object it is given, and the remembered pointer may outlive its document.
YROIBW8* YAccMatrixImagePage::Image() const {
  if (m_Source.doc == nullptr || !IsImageDocOpen(m_App, m_Source.doc)) return nullptr;
  return dynamic_cast<YROIBW8*>(m_Source.image);
}

bool YAccMatrixImagePage::Usable(YAccImgDoc* doc) const { return doc != nullptr && IsImageDocOpen(m_App, doc); }

// Compares this page with the frame's five slots. The bound must follow the number of pages in
// MakePages. A page not yet placed in a slot gets false.
bool YAccMatrixImagePage::IsActivePage() const {
  for (int i = 0; i < 5; ++i) {
    if (m_Frame.Page(i) == this) return m_Frame.ActivePage() == i;
  }
  return false;
}

// Sets up what the image pages have in common; derived pages call it from their own InitPage. The
// dynamic_cast to a derived page works here because construction is over, whereas in the base
// constructor it would fail.
void YAccMatrixImagePage::InitPage() {
  const bool read = dynamic_cast<YAccMatrixReadPage*>(this) != nullptr;
  AddToolTip(kLoadNext, read ? "Load Next File" : "Get Next Opened Image");
  AddToolTip(kLoadPrevious, read ? "Load Previous File" : "Get Previous Opened Image");
  // Shared by both file buttons. A nonzero result from the document means that no new file was
  // loaded, and the step ends there. The status has already been set to 1 by then, so it stays 1
  // even if the loading fails.
  auto step = [this](bool next) {
    YAccImgDoc* doc = m_Source.doc;
    if (!Usable(doc)) return;
    if (dynamic_cast<YAccMatrixLearnPage*>(this) == nullptr) MatrixCodeStatus() = 1;
    if ((next ? doc->LoadNextFile() : doc->LoadPreviousFile()) != 0) return;
    // The reloaded image reaches every page through the modification notice.
    m_App.SetCurrentImageDoc(doc);
  };
  On(kLoadNext, ui::Notice::Clicked, [step](ui::Event&) { step(true); });
  On(kLoadPrevious, ui::Notice::Clicked, [step](ui::Event&) { step(false); });
  On(opctl::kSourceThumb, ui::Notice::Clicked, [this](ui::Event&) {
    if (Usable(m_Source.doc)) ActivateDocFrame(*m_Source.doc);
  });
  // Comes last so that, with an open document, the tips naming the actual files replace the
  // general ones set above.
  UpdateFileButtons();
}

// An empty name from the document means there is no file in that direction, and the button is
// disabled. Without a usable document both names are empty and both buttons go grey, while the
// tool tips keep their last text.
void YAccMatrixImagePage::UpdateFileButtons() {
  if (!Has(kLoadNext)) return;
  YAccImgDoc* doc = Usable(m_Source.doc) ? m_Source.doc : nullptr;
  const std::string next = doc ? doc->GetNextFileName() : "", prev = doc ? doc->GetPreviousFileName() : "";
  Ctrl(kLoadNext).Enable(!next.empty());
  Ctrl(kLoadPrevious).Enable(!prev.empty());
  if (doc) {
    AddToolTip(kLoadNext, next.empty() ? "Load Next File" : "Load Next File (" + next + ")");
    AddToolTip(kLoadPrevious, prev.empty() ? "Load Previous File" : "Load Previous File (" + prev + ")");
  }
}

// Remembers which control is about to change the source. OnSourceChanged picks this up, so the
// notice has to arrive here before the change is carried out.
void YAccMatrixImagePage::OnNotice(ui::Event& e) {
  if ((e.notice == ui::Notice::Clicked && IsSourceTrigger(e.id)) ||
      (e.notice == ui::Notice::SelChanged && e.id == opctl::kSourceList)) {
    m_Trigger = e.id;
  }
}

// Reacts to a new source: moves the display flag from the old document to the new one, then lets
// the page respond through SelectionChanged. The former document may already be closed, hence the
// test before it is touched. If the document is the same as before, its flag is not switched off.
void YAccMatrixImagePage::OnSourceChanged(YAccImgDoc* former) {
  const ui::CtrlId trigger = m_Trigger;
  // Cleared at once, so that a later change not started by a control is reported with trigger 0.
  m_Trigger = 0;
  if (Usable(former) && former != m_Source.doc) former->SetMatrixCodeDisplay(0);
  if (Usable(m_Source.doc)) m_Source.doc->SetMatrixCodeDisplay(1);
  SelectionChanged(trigger, former != m_Source.doc);
  UpdateFileButtons();
}

// Adopts a source without calling SelectionChanged, so a page that receives one does not pass it
// on again. Before initialisation just the three values are stored, because there are no controls
// to update yet; OnSetActive draws them later.
void YAccMatrixImagePage::Take(YAccImgDoc* doc, int entry, YGenericROI* image) {
  m_Source.doc = doc;
  m_Source.entry = entry;
  m_Source.image = image;
  if (!Initialised()) return;
  DrawThumbnail(false);
  FillImageLists();
  UpdateFileButtons();
}

// Brings the page up to date when it is shown. The thumbnail and lists are redrawn, the document's
// display flag is set, the page's own action runs, and the views are refreshed after it so that
// they are painted with its results.
void YAccMatrixImagePage::OnSetActive() {
  m_Frame.pageMode = PageMode();
  if (Initialised()) {
    DrawThumbnail(false);
    FillImageLists();
  }
  if (Usable(m_Source.doc)) {
    m_Source.doc->SetMatrixCodeDisplay(1);
    ActivationAction();
    m_Source.doc->RefreshViews();
  }
  UpdateFileButtons();
}

void YAccMatrixImagePage::RedrawThumbnails(const YAccImgDoc* modified) {
  // The null test matters: without it, a page that has no document would match a null argument.
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  DrawThumbnail(false);
  // The frame passes the notice to three pages that may share one document. Running the action on
  // the active page alone avoids repeating the same reading.
  if (IsActivePage()) PageAction();
  UpdateFileButtons();
}

// RegionMoved runs before the page action, so the tool already has the image with its new
// placement when the action reads it.
void YAccMatrixImagePage::OnRoiPlacementChanged(const YAccImgDoc* moved) {
  if (m_Source.doc == nullptr || m_Source.doc != moved) return;
  RegionMoved();
  DrawThumbnail(false);
  if (IsActivePage()) PageAction();
}

void YAccMatrixImagePage::RegionMoved() { m_Frame.Tool().SetImage(Image()); }

// The tool's family number serves directly as a position from 0 to 5. A number outside that range
// selects the hidden button, which leaves the family blank.
void YAccMatrixImagePage::ShowFamily() {
  ShowChoice(*this,
             {kFamilyFirst, kFamilyFirst + 1, kFamilyFirst + 2, kFamilyFirst + 3, kFamilyFirst + 4, kFamilyFirst + 5},
             kNoFamily, m_Frame.Tool().GetEccFamily());
}

// Passes this page's source to another page, which takes it through SetSourceImage. Pages are made
// one after the other, so the target may still be null and is then skipped.
void YAccMatrixImagePage::HandTo(YAccMatrixImagePage* page) {
  if (page) page->SetSourceImage(m_Source.doc, m_Source.entry, m_Source.image);
}

// The old text is emptied before the colour changes, so a former result does not appear in the new
// colour. Callers must therefore write their text after this call. An unchanged colour returns
// early and leaves the text alone.
void YAccMatrixImagePage::SetResultColour(ui::CtrlId text, COLORREF colour) {
  if (colour == m_TextColour) return;
  Ctrl(text).SetText("");
  m_TextColour = colour;
  Ctrl(text).SetTextColour(colour);
}

// Turns a library error into status, colour and text. Codes below 1000 count as success and give
// 8, and the caller then has to write the decoded text itself. On failure the error text replaces
// the result. An unexpected code gives 0, shows a message box and leaves the shared status as it
// was.
int YAccMatrixImagePage::ShowDetectionOutcome(Y_ERRORS error, bool support) {
  if (error < 1000) {
    MatrixCodeStatus() = 8;
    SetResultColour(kText, RGB(0, 0, 0));
    return 8;
  }
  const int status = FailureStatus(error, true);
  if (status == 0) {
    InternalError(m_App, "YAccMatrixLearnPage::AutoDetect()", support);
  } else {
    MatrixCodeStatus() = status;
  }
  SetResultColour(kText, RGB(255, 0, 0));
  Ctrl(kText).SetText(YGetErrorText(error));
  return status;
}

// ---- AutoRead --------------------------------------------------------------------

YAccMatrixAutoReadPage::YAccMatrixAutoReadPage(YAccApp& app, YAccMatrixFrame& frame)
    : YAccMatrixImagePage(app, frame, AutoReadTemplate()) {}

void YAccMatrixAutoReadPage::InitPage() {
  YAccMatrixImagePage::InitPage();
  FillSymbolSizeList(Ctrl(kSizeList));
  Ctrl(kSizeList).SetSel(-1);
  // Nothing is shown until the first reading.
  ShowChoice(*this, {kBlackOnWhite, kWhiteOnBlack}, kNoContrast, -1);
  // Position 0 is off and 1 is on, the reverse of the order on screen. UpdateControls uses the
  // same order.
  ShowChoice(*this, {kFlipOff, kFlipOn}, kNoFlipping, -1);
  ShowFamily();
  AddToolTip(kSizeList, "Logical symbol size");
  for (ui::CtrlId id : {kKeepSize, kKeepContrast, kKeepFlipping})
    AddToolTip(id, "Keep current value for next reading.");
  AddToolTip(kBlackOnWhite, "Contrast indication: dark cells on a light background.");
  AddToolTip(kWhiteOnBlack, "Contrast indication: light cells on a dark background.");
  AddToolTip(kText, "Decoded symbol data");
  AddToolTip(kErrorsCorrected, "Number of errors that were detected and corrected while decoding th symbol.");
  AddToolTip(opctl::kExecute, "");
  // The handlers below keep a reference to this object after InitPage returns, so the frame's tool
  // must stay at the same address while the page lives.
  YMatrixCode& code = m_Frame.Tool();
  On(kSizeList, ui::Notice::SelChanged, [this, &code](ui::Event& e) {
    // Selections made by the program, such as those in UpdateControls, must not count as a choice
    // by the user.
    if (e.origin != ui::Origin::User) return;
    code.SetSymbolSize(ListedSize(Ctrl(kSizeList), Ctrl(kSizeList).Sel()));
    // Ticking Keep protects the choice; otherwise AutoReadSymbol would reset it to unknown before
    // the next reading. The chosen flag makes the next Execute record it.
    Ctrl(kKeepSize).SetCheck(1);
    m_SizeChosen = true;
    m_Frame.SetModified();
  });
  auto contrast = [this, &code](MXC_SYMBOL_CONTRAST c) {
    code.SetContrast(c);
    Ctrl(kKeepContrast).SetCheck(1);
    m_ContrastChosen = true;
  };
  ops::OnUserClick(*this, kBlackOnWhite, [contrast] { contrast(MXC_BLACK_ON_WHITE); });
  ops::OnUserClick(*this, kWhiteOnBlack, [contrast] { contrast(MXC_WHITE_ON_BLACK); });
  auto flip = [this, &code](MXC_SYMBOL_FLIPPING f) {
    code.SetFlipping(f);
    Ctrl(kKeepFlipping).SetCheck(1);
    m_FlippingChosen = true;
  };
  ops::OnUserClick(*this, kFlipOn, [flip] { flip(MXC_FLIPPED); });
  ops::OnUserClick(*this, kFlipOff, [flip] { flip(MXC_NOT_FLIPPED); });
  // Unticking a Keep box makes that description unknown again.
  const auto keep = [this](int id, std::function<void()> forget, bool& cleared, bool& chosen) {
    // The handler outlives this helper's call. It copies id and forget, while cleared and chosen
    // refer to members of the page and so stay valid.
    On(id, ui::Notice::Clicked, [this, id, forget, &cleared, &chosen](ui::Event& e) {
      // Ticking the box changes nothing at once; only removing the tick goes on. After choosing a
      // size and unticking Keep, chosen is false and cleared is true, so the next Execute records
      // an unknown size.
      if (e.origin != ui::Origin::User || Ctrl(id).Check()) return;
      forget();
      cleared = true;
      chosen = false;
    });
  };
  keep(
      kKeepSize, [&code] { code.SetSymbolSize(MXC_SIZE_UNKNOWN); }, m_SizeCleared, m_SizeChosen);
  keep(
      kKeepContrast, [&code] { code.SetContrast(MXC_CONTRAST_UNKNOWN); }, m_ContrastCleared, m_ContrastChosen);
  keep(
      kKeepFlipping, [&code] { code.SetFlipping(MXC_FLIPPING_UNKNOWN); }, m_FlippingCleared, m_FlippingChosen);
  // The family buttons only show what the last reading found.
  for (int i = 0; i < 6; ++i) ops::OnUserClick(*this, kFamilyFirst + i, [this] { UpdateControls(); });
}

// Shows what the tool holds now, whether set by the user or found by a reading. The contrast value
// serves directly as a list position, so dark on light must be 0 and light on dark 1, whereas the
// flipping is mapped explicitly.
void YAccMatrixAutoReadPage::UpdateControls() {
  if (!Initialised()) return;
  YMatrixCode& code = m_Frame.Tool();
  ShowSymbolSize(Ctrl(kSizeList), code.GetSymbolSize());
  const MXC_SYMBOL_FLIPPING flip = code.GetFlipping();
  ShowChoice(*this, {kFlipOff, kFlipOn}, kNoFlipping, flip == MXC_NOT_FLIPPED ? 0 : flip == MXC_FLIPPED ? 1 : -1);
  ShowChoice(*this, {kBlackOnWhite, kWhiteOnBlack}, kNoContrast, code.GetContrast());
  ShowFamily();
}

// Reads the symbol and lets the tool find whatever the user did not ask to keep. Each property
// without a Keep tick is set to unknown first, which discards what the previous reading found; a
// ticked one goes into the reading as it stands. Nothing happens without a usable 8-bit image.
void YAccMatrixAutoReadPage::AutoReadSymbol() {
  YROIBW8* image = Image();
  if (image == nullptr || !Initialised()) return;
  YMatrixCode& code = m_Frame.Tool();
  if (!Ctrl(kKeepSize).Check()) {
    code.SetSymbolSize(MXC_SIZE_UNKNOWN);
    Ctrl(kSizeList).SetSel(-1);
  }
  if (!Ctrl(kKeepContrast).Check()) {
    ShowChoice(*this, {kBlackOnWhite, kWhiteOnBlack}, kNoContrast, -1);
    code.SetContrast(MXC_CONTRAST_UNKNOWN);
  }
  if (!Ctrl(kKeepFlipping).Check()) {
    code.SetFlipping(MXC_FLIPPING_UNKNOWN);
    ShowChoice(*this, {kFlipOff, kFlipOn}, kNoFlipping, -1);
  }
  // The buffer is filled with zeros and one byte less than its size is passed on, so the last byte
  // remains as a terminator.
  char text[1024] = {};
  StartTiming();
  code.AutoReadSymbol(image, text, 1023);
  StopTiming("YMatrixCode AutoReadSymbol");
  // This may empty the text box when the colour changes, so the decoded text is written after it.
  const int status = ShowDetectionOutcome(YGetError(), false);
  if (status == 8) {
    Ctrl(kText).SetText(text);
    m_Frame.cornerCount = 4;
  } else if (status != 0) {
    // Status 4 still counts as having four corners and status 1 as having none. Status 0 skips
    // this branch and keeps the former count.
    m_Frame.cornerCount = status == 4 ? 4 : 0;
  }
  Ctrl(kErrorsCorrected).SetInt(code.GetNumErrors());
  // No further check is needed here: Image() returned an image, which requires an open document.
  m_Source.doc->RefreshViews();
  m_Frame.SetModified();
  UpdateControls();
}

// Reads first and then records the settings followed by the call, so that a replayed script sets
// up the tool before it reads. The flags are reset as their settings are recorded, which keeps a
// later Execute from repeating them.
void YAccMatrixAutoReadPage::Execute() {
  if (!CheckSource()) return;
  AutoReadSymbol();
  // No "Insert" box on this page: the reading is always recorded, with the
  // settings it depends on.
  const Code name{m_Frame.variableName};
  YMatrixCode& code = m_Frame.Tool();
  // Cleared settings are recorded before chosen ones. If the user unticked Keep and then chose a
  // new value, both flags are set, and the script must end with the chosen value.
  if (m_ContrastCleared) {
    m_App.Record(RecordedCall<"%s.SetContrast(MXC_CONTRAST_UNKNOWN)", "%s.Contrast= yMxcContrastUnknown">(name));
    m_ContrastCleared = false;
  }
  if (m_SizeCleared) {
    m_App.Record(RecordedCall<"%s.SetSymbolSize(MXC_SIZE_UNKNOWN)", "%s.SymbolSize= yMxcSizeUnknown">(name));
    m_SizeCleared = false;
  }
  if (m_FlippingCleared) {
    m_App.Record(RecordedCall<"%s.SetFlipping(MXC_FLIPPING_UNKNOWN)", "%s.SymbolFlipping= yMxcFlippingUnknown">(name));
    m_FlippingCleared = false;
  }
  // Values chosen on the page and kept: the script sets them as the tool did
  // before its reading (the reading itself may have changed them since).
  if (m_SizeChosen) {
    if (const MatrixSymbolSize* s = FindSymbolSize(ListedSize(Ctrl(kSizeList), Ctrl(kSizeList).Sel()))) {
      m_App.Record(RecordedCall<"%s.SetSymbolSize(%s)", "%s.SymbolSize= %s">(name, Enumerator{s->cppName, s->vbName}));
    }
    // Reset even if the size was not found in the table. The contrast and flipping flags below
    // behave differently: if their value is unknown after the reading, they stay set for a later
    // Execute.
    m_SizeChosen = false;
  }
  if (m_ContrastChosen && code.GetContrast() != MXC_CONTRAST_UNKNOWN) {
    const bool white = code.GetContrast() == MXC_WHITE_ON_BLACK;
    m_App.Record(RecordedCall<"%s.SetContrast(%s)", "%s.Contrast= %s">(
        name, white ? Enumerator{"MXC_WHITE_ON_BLACK", "yMxcWhiteOnBlack"}
                    : Enumerator{"MXC_BLACK_ON_WHITE", "yMxcBlackOnWhite"}));
    m_ContrastChosen = false;
  }
  if (m_FlippingChosen && code.GetFlipping() != MXC_FLIPPING_UNKNOWN) {
    m_App.Record(RecordedCall<"%s.SetFlipping(%s)", "%s.SymbolFlipping= %s">(
        name, code.GetFlipping() == MXC_FLIPPED ? Enumerator{"MXC_FLIPPED", "yMxcFlipped"}
                                                : Enumerator{"MXC_NOT_FLIPPED", "yMxcNotFlipped"}));
    m_FlippingChosen = false;
  }
  // The calls recorded below write into this variable, so its declaration has to be requested
  // first.
  m_App.Declare(CppDecl::MatrixCodeText, VbDecl::MatrixCodeText);
  if (m_App.options.unicodeScript) {
    // In a Unicode build a character takes two bytes, so two are held back for the terminator,
    // where the other form holds back one.
    m_App.Record(RecordedCall<"%s.AutoReadSymbol(&%s, szMatrixCodeText, sizeof(szMatrixCodeText) - 2)",
                              "%s.AutoReadSymbol %s.Object, szMatrixCodeText(1023)">(name, Code{SourceName()}));
  } else {
    m_App.Record(RecordedCall<"%s.AutoReadSymbol(&%s, szMatrixCodeText, sizeof(szMatrixCodeText) - 1)",
                              "%s.AutoReadSymbol %s.Object, szMatrixCodeText(1023)">(name, Code{SourceName()}));
  }
  m_App.SetWorkspaceModified(1);
}


void YAccMatrixAutoReadPage::SelectionChanged(ui::CtrlId trigger, bool changed) {
  (void)changed;
  // The Learn page resets the corners when it takes a source. Handing over must therefore come
  // before the reading at the end, whose corners would otherwise be wiped out.
  HandTo(m_Frame.LearnPage());
  HandTo(m_Frame.ReadPage());
  m_Frame.Tool().SetImage(Image());
  // Opening a file or stepping with the source buttons starts a reading. Picking from the list,
  // creating a new image, or a change with trigger 0 does not.
  if (trigger == opctl::kSourceOpen || trigger == opctl::kSourceNext || trigger == opctl::kSourcePrev) AutoReadSymbol();
}

// Receives a source from another page. It neither reads nor hands the source on, which keeps the
// pages from calling each other in a circle.
void YAccMatrixAutoReadPage::SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) {
  Take(doc, entry, image);
  m_Frame.Tool().SetImage(Image());
  if (Usable(doc)) ActivateDocFrame(*doc);
}

void YAccMatrixAutoReadPage::UpdateImageLists() {
  // Kept for comparison only and not dereferenced, since the update may happen because this
  // document was closed.
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  UpdateFileButtons();
  // Without a document the tool gets a null image and AutoReadSymbol returns at once, so this
  // branch also serves to detach the tool from a closed image.
  if (m_Source.doc != before || m_Source.doc == nullptr) {
    m_Frame.Tool().SetImage(Image());
    AutoReadSymbol();
  }
}


// ---- Learn -----------------------------------------------------------------------

YAccMatrixLearnPage::YAccMatrixLearnPage(YAccApp& app, YAccMatrixFrame& frame)
    : YAccMatrixImagePage(app, frame, MxcLearnTemplate()) {}

bool YAccMatrixLearnPage::Records() const { return InsertIntoScript(); }

void YAccMatrixLearnPage::InitPage() {
  // Set before anything else because UpdateControls, called at the end, returns without effect on
  // a page that is not initialised.
  m_Initialised = true;
  YAccMatrixImagePage::InitPage();
  FillSymbolSizeList(Ctrl(kSizeList));
  FloatFieldFilter(Ctrl(kCellWidth));
  FloatFieldFilter(Ctrl(kCellHeight));
  AddToolTip(kSizeList, "Logical symbol size");
  AddToolTip(kCellWidth,
             "Physical cell size corresponding to the horizontal dstance between neighboring cell centers.");
  AddToolTip(kCellHeight, "Physical cell size corresponding to the vertical dstance between neighboring cell centers.");
  AddToolTip(kBlackOnWhite, "Contrast indication: dark cells on a light background.");
  AddToolTip(kWhiteOnBlack, "Contrast indication: light cells on a dark background.");
  static const char* const kFamilyTips[6] = {
      "ECC Family identification: ECC 000, no error recovery capability by convolutional coding.",
      "ECC Family identification: ECC 050, 2.8% error recovery capability by convolutional coding",
      "ECC Family identification: ECC 080, 5.5% error recovery capability by convolutional coding.",
      "ECC Family identification: ECC 100, 12.6% error recovery capability by convolutional coding;",
      "ECC Family identification: ECC 140, 25% error recovery capability by convolutional coding.",
      "ECC Family identification: ECC 200, 20% error recovery capability."};
  for (int i = 0; i < 6; ++i) AddToolTip(kFamilyFirst + i, kFamilyTips[i]);
  AddToolTip(kReset, "Reset the YmatrixCode learning process.");
  AddToolTip(kDetect, "Perform autodetection and insert operation source code into the script.");
  AddToolTip(kText, "Decoded symbol data");
  AddToolTip(kErrorsCorrected, "Number of errors that were detected and corrected while decoding th symbol.");
  YMatrixCode& code = m_Frame.Tool();
  On(kSizeList, ui::Notice::SelChanged, [this, &code](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    if (m_Updating) return;
    code.SetSymbolSize(ListedSize(Ctrl(kSizeList), Ctrl(kSizeList).Sel()));
    m_SizeChosen = true;
    UpdateControls();
    m_Frame.SetModified();
  });
  // m_Contrast: 0 dark on light, 1 light on dark.
  auto contrast = [this, &code](MXC_SYMBOL_CONTRAST c, int index) {
    code.SetContrast(c);
    m_Contrast = index;
    m_ContrastChosen = true;
    m_Frame.SetModified();
  };
  ops::OnUserClick(*this, kBlackOnWhite, [contrast] { contrast(MXC_BLACK_ON_WHITE, 0); });
  ops::OnUserClick(*this, kWhiteOnBlack, [contrast] { contrast(MXC_WHITE_ON_BLACK, 1); });
  for (int i = 0; i < 6; ++i) ops::OnUserClick(*this, kFamilyFirst + i, [this] { UpdateControls(); });
  for (ui::CtrlId id : {kCellWidth, kCellHeight}) {
    // Notes that the cell size was edited but does not read it, since the text may be incomplete
    // while typing. OnDetectButton reads and checks it. Changes written by UpdateControls are
    // ignored through m_Updating.
    On(id, ui::Notice::Changed, [this](ui::Event&) {
      if (m_Updating) return;
      m_PitchChanged = true;
      m_Frame.SetModified();
    });
  }
  On(kReset, ui::Notice::Clicked, [this](ui::Event&) {
    // The library's failures are shown while resetting; the trace mode the
    // user had is restored afterwards.
    const Y_TRACE_MODE before = YGetTraceMode();
    YSetTraceMode(Y_TRACE_DISPLAY_MESSAGE);
    ResetLearning();
    YSetTraceMode(before);
  });
  On(kDetect, ui::Notice::Clicked, [this](ui::Event&) { OnDetectButton(); });
  UpdateControls();
}

// The list also shows sizes found by earlier detections. Those must not restrict the next one, so
// the selection counts only if the user made it.
MXC_SYMBOL_SIZE YAccMatrixLearnPage::SizeArgument() {
  if (!m_SizeChosen) return MXC_SIZE_UNKNOWN;
  ui::Control& list = Ctrl(kSizeList);
  return ListedSize(list, list.Sel());
}

// As with the size, gives unknown unless the user chose a contrast since the last reset. A
// negative m_Contrast means no choice either.
MXC_SYMBOL_CONTRAST YAccMatrixLearnPage::ContrastArgument() const {
  if (!m_ContrastChosen || m_Contrast < 0) return MXC_CONTRAST_UNKNOWN;
  return m_Contrast == 1 ? MXC_WHITE_ON_BLACK : MXC_BLACK_ON_WHITE;
}

void YAccMatrixLearnPage::UpdateControls() {
  if (!Initialised()) return;
  // Writing the fields raises change notices, and without this guard they would mark the cell size
  // as edited by the user. It is a plain flag and not a counter, so a nested call would end the
  // protection early.
  m_Updating = true;
  YMatrixCode& code = m_Frame.Tool();
  ShowChoice(*this, {kBlackOnWhite, kWhiteOnBlack}, kNoContrast, code.GetContrast());
  ShowFamily();
  float x = 0, y = 0;
  code.GetCellPitch(x, y);
  Ctrl(kCellWidth).SetText(RoundTripText(x));
  Ctrl(kCellHeight).SetText(RoundTripText(y));
  ShowSymbolSize(Ctrl(kSizeList), code.GetSymbolSize());
  m_Updating = false;
  // The quality page shows the same tool, so it follows here. It is null until that page has been
  // made.
  if (YAccMatrixQualityPage* q = m_Frame.QualityPage()) q->UpdateControls();
}

// After the Execute button the internal error message has the short ending; after a detection
// started otherwise it asks the user to contact support.
void YAccMatrixLearnPage::ShowDetection(bool executed) {
  ShowDetectionOutcome(YGetError(), !executed);
  Ctrl(kErrorsCorrected).SetInt(m_Frame.Tool().GetNumErrors());
}

// Detects with the user's choices, if there are any, and records nothing in the script. The frame
// uses it for repeated detections; OnDetectButton is the variant that records.
void YAccMatrixLearnPage::DetectSymbol() {
  YROIBW8* image = Image();
  if (!Initialised() || image == nullptr) return;
  YMatrixCode& code = m_Frame.Tool();
  char text[1024] = {};
  YOk();
  code.AutoDetect(image, SizeArgument(), MXC_ORIENTATION_UNKNOWN, ContrastArgument(), text, 1024);
  ShowDetection(false);
  // Both tests are needed. An unexpected error leaves the shared status as it was, possibly still
  // 8 from an earlier success, and the error code then keeps the buffer from replacing the error
  // text.
  if (MatrixCodeStatus() == 8 && YGetError() < 1000) Ctrl(kText).SetText(text);
  UpdateControls();
  m_Source.doc->RefreshViews();
  m_Frame.SetModified();
}

// Forgets the corners and the user's choices, so the next detection gets unknown size and
// contrast. The frame's count and the tool's corners are reset together to stay in step. A cell
// size typed but not yet applied is lost, because UpdateControls writes the tool's values back.
void YAccMatrixLearnPage::ResetLearning() {
  if (!Initialised()) return;
  m_Frame.cornerCount = 0;
  m_Frame.Tool().ResetCorners();
  if (Usable(m_Source.doc)) m_Source.doc->RefreshViews();
  m_ContrastChosen = m_SizeChosen = m_PitchChanged = false;
  Ctrl(kText).SetText("");
  Ctrl(kErrorsCorrected).SetInt(0);
  UpdateControls();
  m_Frame.SetModified();
}

// Applies an edited cell size, detects if four corners are set, and records the same steps if the
// page inserts into the script. With fewer corners nothing is detected, and just the chosen
// settings are recorded.
void YAccMatrixLearnPage::OnDetectButton() {
  if (!Initialised()) return;
  if (!CheckSource()) return;
  YMatrixCode& code = m_Frame.Tool();
  const bool record = Records();
  const Code name{m_Frame.variableName};
  if (m_PitchChanged) {
    float w = 0, h = 0;
    const bool wOk = ReadFloatField(Ctrl(kCellWidth), w), hOk = ReadFloatField(Ctrl(kCellHeight), h);
    const char* caption = "Error while performing YMatrixCode AutoDetect !";
    // Both limits are allowed: 1 and 64 pass, 0.5 is refused. Returning here leaves m_PitchChanged
    // set, so the next click checks the fields again, and nothing has been applied or recorded
    // yet.
    if (!wOk || w < 1 || w > 64) {
      ErrorBox(caption, "The cell width must be a value in range [1...64].");
      return;
    }
    if (!hOk || h < 1 || h > 64) {
      ErrorBox(caption, "The cell height must be a value in range [1...64].");
      return;
    }
    code.SetCellPitch(w, h);
    m_PitchChanged = false;
    if (record)
      m_App.Record(RecordedCall<"%s.SetCellPitch(%3.2f, %3.2f)", "%s.SetCellPitch %3.2f, %3.2f">(
          name, static_cast<double>(w), static_cast<double>(h)));
  }
  // Both arguments are fetched once, so the detection and the recorded call get the same values.
  // UpdateControls at the end may change the list selection they come from.
  const MXC_SYMBOL_SIZE size = SizeArgument();
  const MXC_SYMBOL_CONTRAST contrast = ContrastArgument();
  YOk();
  const bool four = m_Frame.cornerCount >= 4;
  if (four) {
    char text[1024] = {};
    StartTiming();
    code.AutoDetect(Image(), size, MXC_ORIENTATION_UNKNOWN, contrast, text, 1023);
    StopTiming("YMatrixCode AutoDetect");
    ShowDetection(true);
    if (YGetError() < 1000) Ctrl(kText).SetText(text);
  }
  if (record) {
    m_App.Declare(ScriptVariable::MatrixCodeText,
                  ScriptLanguage::VisualBasic);  // the Visual Basic member returns the text
    // Without a chosen size, or with one missing from the table, s is null and the script names
    // the unknown size.
    const MatrixSymbolSize* s = m_SizeChosen ? FindSymbolSize(size) : nullptr;
    const Enumerator sizeName =
        s ? Enumerator{s->cppName, s->vbName} : Enumerator{"MXC_SIZE_UNKNOWN", "yMxcSizeUnknown"};
    const Enumerator contrastName =
        contrast == MXC_BLACK_ON_WHITE   ? Enumerator{"MXC_BLACK_ON_WHITE", "yMxcBlackOnWhite"}
        : contrast == MXC_WHITE_ON_BLACK ? Enumerator{"MXC_WHITE_ON_BLACK", "yMxcWhiteOnBlack"}
                                         : Enumerator{"MXC_CONTRAST_UNKNOWN", "yMxcContrastUnknown"};
    if (!four) {
      if (m_ContrastChosen) m_App.Record(RecordedCall<"%s.SetContrast(%s)", "%s.Contrast= %s">(name, contrastName));
      // If just the contrast was chosen, this also records a size, and it is the unknown one. If
      // neither was chosen, nothing is recorded.
      if (m_ContrastChosen || m_SizeChosen) {
        m_App.Record(RecordedCall<"%s.SetSymbolSize(%s)", "%s.SymbolSize= %s">(name, sizeName));
      }
    } else {
      m_App.Record(RecordedCall<"%s.AutoDetect(&%s, %s, MXC_ORIENTATION_UNKNOWN, %s)",
                                "%s.AutoDetect %s.Object, %s, yMxcUnknown, %s, szMatrixCodeText(1023)">(
          name, Code{SourceName()}, sizeName, contrastName));
    }
  }
  UpdateControls();
  m_Source.doc->RefreshViews();
  m_Frame.SetModified();
}


// The corners belong to the former image, so they are dropped whatever caused the change. The two
// other image pages then take over the new source without handing it back.
void YAccMatrixLearnPage::SelectionChanged(ui::CtrlId trigger, bool changed) {
  (void)trigger;
  (void)changed;
  m_Frame.Tool().SetImage(Image());
  ResetLearning();
  HandTo(m_Frame.AutoReadPage());
  HandTo(m_Frame.ReadPage());
}

// Takes a source from another page and starts learning afresh. Since this clears the corner count,
// a page that reads after handing over must do so after this call.
void YAccMatrixLearnPage::SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) {
  Take(doc, entry, image);
  m_Frame.Tool().SetImage(Image());
  if (Usable(doc)) ActivateDocFrame(*doc);
  ResetLearning();
}

void YAccMatrixLearnPage::UpdateImageLists() {
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  UpdateFileButtons();
  if (m_Source.doc != before || m_Source.doc == nullptr) {
    m_Frame.Tool().SetImage(Image());
    // A page in the background only gives the tool its image. The shown page also drops the old
    // corners and choices before it detects on the new document.
    if (IsActivePage()) {
      ResetLearning();
      DetectSymbol();
    }
  }
}


// ---- frame -----------------------------------------------------------------------

// The sheet's form is numbered after the menu command, as the other tool sheets' are.
YAccMatrixFrame::YAccMatrixFrame(YAccApp& app) : YAccToolFrame(app, 32967, kPageWidth, kPageHeight) {}

// The order fixes the page numbers, from 0 for AutoRead to 4 for Advanced. CreateToolWindow and
// IsActivePage both count on five pages. The factories capture this frame, so they must not be
// called after it is gone.
std::vector<YAccToolFrame::PageSpec> YAccMatrixFrame::MakePages() {
  return {
      {"AutoRead", [this] { return std::make_unique<YAccMatrixAutoReadPage>(m_App, *this); }},
      {"Learn", [this] { return std::make_unique<YAccMatrixLearnPage>(m_App, *this); }},
      {"Read", [this] { return std::make_unique<YAccMatrixReadPage>(m_App, *this); }},
      {"Print Quality", [this] { return std::make_unique<YAccMatrixQualityPage>(m_App, *this); }},
      {"Advanced", [this] { return std::make_unique<YAccMatrixAdvancedPage>(m_App, *this); }},
  };
}

bool YAccMatrixFrame::CreateToolWindow(const std::string& caption) {
  if (!YAccToolFrame::CreateToolWindow(caption)) return false;
  m_Code.ResetCorners();
  // Every page made, AutoRead shown.
  for (int i = 4; i >= 0; --i) ShowPage(i);
  // Set after the pages have been shown once, so that an activation arriving during creation is
  // ignored by OnActivated.
  m_Created = true;
  return true;
}

// Supplies the declaration for both script languages. The Visual Basic text starts with an
// apostrophe, which makes it a comment line there.
void YAccMatrixFrame::RecordDeclaration() {
  m_App.Declare(CppInclude::MatrixCode,
                frontend::RecordedText<"YMatrixCode %s;  // YMatrixCode class instance",
                                       "'%s (YMatrixCode) YMatrixCode object instance">(frontend::Code{variableName}));
}

// The AutoRead page comes last because its reading sets the corner count, which the Learn page's
// reset would otherwise clear. While the application is closing, the pages are left alone.
void YAccMatrixFrame::UpdateImageLists() {
  if (m_App.Closing()) return;
  if (auto* p = LearnPage()) p->UpdateImageLists();
  if (auto* p = ReadPage()) p->UpdateImageLists();
  if (auto* p = AutoReadPage()) p->UpdateImageLists();
}

// Goes to the three pages that have a source image. Each compares the document with its own and
// ignores the notice if they differ.
void YAccMatrixFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  if (auto* p = AutoReadPage()) p->RedrawThumbnails(modified);
  if (auto* p = LearnPage()) p->RedrawThumbnails(modified);
  if (auto* p = ReadPage()) p->RedrawThumbnails(modified);
}

void YAccMatrixFrame::OnRoiPlacementChanged(const YAccImgDoc* moved) {
  if (auto* p = AutoReadPage()) p->OnRoiPlacementChanged(moved);
  if (auto* p = LearnPage()) p->OnRoiPlacementChanged(moved);
  if (auto* p = ReadPage()) p->OnRoiPlacementChanged(moved);
}

void YAccMatrixFrame::UpdateAngleUnitLabels() {
  if (auto* p = ReadPage()) p->UpdateAngleUnitLabel();
}

// Recording follows the Learn page's setting for the whole tool, and is off while that page does
// not exist.
bool YAccMatrixFrame::RecordsScripts() {
  YAccMatrixLearnPage* p = LearnPage();
  return p && p->Records();
}

std::string YAccMatrixFrame::ImageName() {
  YAccMatrixLearnPage* p = LearnPage();
  return p ? p->ImageName() : std::string();
}

void YAccMatrixFrame::DetectAgain() {
  // A click beside the four corners moves none and adds none: the count
  // stays at four.
  if (cornerCount > 4) cornerCount = 4;
  if (YAccMatrixLearnPage* p = LearnPage()) p->DetectSymbol();
}

// Sets the page mode before reading, as OnSetActive does. It is set even if the Read page has no
// open document and the reading is skipped.
void YAccMatrixFrame::ReadOnModelPage() {
  pageMode = 4;
  YAccMatrixReadPage* read = ReadPage();
  if (read && read->Source().doc && IsImageDocOpen(m_App, read->Source().doc)) {
    read->Source().doc->SetMatrixCodeDisplay(1);
    read->ReadSymbol();
  }
}

void YAccMatrixFrame::SaveModel() {
  if (YAccMatrixReadPage* p = ReadPage()) p->SaveModelAs();
}

// Switches the display off in documents that are still open. The casts give both pages their
// common base type, which the braced list needs. If both pages share a document, the second call
// just repeats the first.
void YAccMatrixFrame::OnClosed() {
  for (YAccMatrixImagePage* p :
       {static_cast<YAccMatrixImagePage*>(LearnPage()), static_cast<YAccMatrixImagePage*>(ReadPage())}) {
    if (p && p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) p->Source().doc->SetMatrixCodeDisplay(0);
  }
}

void YAccMatrixFrame::OnActivated() {
  // The shown page runs its activation again (reading anew).
  if (!m_Created) return;
  if (YAccToolPage* p = Page(ActivePage())) p->OnSetActive();
}

// Puts a factory into the slot for this tool. Each call of it makes a new frame, whose ownership
// passes to the caller, and the string argument is not used.
void RegisterMatrixCodeTool(YAccApp& app) {
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::MatrixCode)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccMatrixFrame>(a);
  };
}

}  // namespace lumarix::frontend
