/*
 * Gives a YOCR object a tabbed tool sheet on which the user picks a grey image, learns characters
 * by clicking them, recognises text, and edits the font and the settings. The parameter pages
 * write straight to the frame's object and then call the source page's Segment, which finds the
 * characters again and resets the map from character to learnt pattern. The frame's seg and reco
 * states remember what was recorded or is still to be, so scripts get differences, ahead of the
 * learning or recognition that depends on them. Pages are made on demand, hence PageIfMade where a
 * page must not be created.
 */
#include "toolsheets/ocr/OcrTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ImgThreshold.h"
#include "Orva.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

using ui::Kind;
using namespace ocrctl;
using opchoice::IsImageDocOpen;

namespace {

constexpr int kOcrPageW = 262, kPageH = 170;

// Text beyond 1023 characters is cut by the buffer. The format arrives as a plain pointer, so
// callers must keep it in step with the arguments themselves.
std::string Fmt(const char* format, auto... args) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// A character inside a C character literal.
std::string CppCharLiteral(char c) {
  // The shared escaper works for string literals, where the double quote needs a backslash and the
  // apostrophe does not. Inside single quotes it is the other way round, so those two characters
  // are handled here: ' gives \' and \" goes back to a bare double quote.
  const std::string body = EscapeLiteral(std::string(1, c), ScriptLanguage::Cpp);
  if (c == '\'') return "\\'";
  if (body == "\\\"") return "\"";
  return body;
}

const char* TrueFalse(int v, ScriptLanguage l) {
  if (l == ScriptLanguage::Cpp) return v ? "TRUE" : "FALSE";
  return v ? "True" : "False";
}

// Items of "Chars Color": item -> colour.
constexpr OCRColor kColourOfItem[4] = {OCR_WHITE_ON_BLACK, OCR_BLACK_ON_WHITE, OCR_LIGHT_ON_DARK, OCR_DARK_ON_LIGHT};
// The way back from kColourOfItem; a colour that is not in the table selects the first item.
int ItemOfColour(OCRColor c) {
  for (int i = 0; i < 4; ++i)
    if (kColourOfItem[i] == c) return i;
  return 0;
}
// Both tables are indexed by the colour's numeric value, which is not the combo's item order in
// kColourOfItem, so a list selection must be converted before it comes here. Values outside 0 to 3
// take the nearest end.
const char* ColourName(int c, ScriptLanguage l) {
  static const char* const cpp[4] = {"OCR_BLACK_ON_WHITE", "OCR_WHITE_ON_BLACK", "OCR_DARK_ON_LIGHT",
                                     "OCR_LIGHT_ON_DARK"};
  static const char* const vb[4] = {"yOcrBlackOnWhite", "yOcrWhiteOnBlack", "yOcrDarkOnLight", "yOcrLightOnDark"};
  const int i = std::clamp(c, 0, 3);
  return l == ScriptLanguage::Cpp ? cpp[i] : vb[i];
}
// Items of "Matching Mode": item -> library mode (named, since the library
// numbers its modes in another order).
constexpr OCR_MATCHING_MODES kMatchOfItem[3] = {OCR_MATCH_RMS, OCR_MATCH_STANDARD, OCR_MATCH_NORMALIZED};
// Returns -1 for a mode the list does not offer. MatchName then falls back to the first name,
// while the combo on the parameters page is handed the -1 itself.
int ItemOfMatch(OCR_MATCHING_MODES m) {
  for (int i = 0; i < 3; ++i)
    if (kMatchOfItem[i] == m) return i;
  return -1;
}
const char* MatchName(OCR_MATCHING_MODES m, ScriptLanguage l) {
  const int i = std::max(ItemOfMatch(m), 0);
  static const char* const cpp[3] = {"OCR_MATCH_RMS", "OCR_MATCH_STANDARD", "OCR_MATCH_NORMALIZED"};
  static const char* const vb[3] = {"yMatchRms", "yMatchStandard", "yMatchNormalized"};
  return l == ScriptLanguage::Cpp ? cpp[i] : vb[i];
}

void OcrErrorBox(YAccApp& app, const std::string& caption, const std::string& text) {
  app.GetPrompts().Ask(caption, text, platform::kMbOk | platform::kMbIconError);
}

// Every page but the source page ends with the same Close button.
void AddClose(ui::DialogTemplate& t) {
  t.controls.push_back({kClose, Kind::Button, "Close", {kOcrPageW - 55, kPageH - 18, 50, 14}, ui::kStyleDefault});
}

// The source page's template: the standard source block and the switch.
ui::DialogTemplate SourceTemplate() {
  ui::DialogTemplate t{kSourceTemplate, "Source Image", {0, 0, kOcrPageW, kPageH}, {}};
  t.controls = StandardOperationControls(kWithSource | kWithInsertIntoScript, 5, 5, kOcrPageW - 10, kPageH - 2);
  return t;
}

}  // namespace

// Class -1 stands for all classes and 0 to 3 have names of their own. The others are numbered:
// class 7 gives OCR_CLASS_7 in C++ and yOcrClass7 in Visual Basic.
std::string OcrClassName(int cls, ScriptLanguage l) {
  const bool cpp = l == ScriptLanguage::Cpp;
  switch (cls) {
    case -1: return cpp ? "OCR_ALL_CLASSES" : "yOcrAllClasses";
    case 0: return cpp ? "OCR_DIGIT" : "yOcrDigit";
    case 1: return cpp ? "OCR_UPPERCASE" : "yOcrUppercase";
    case 2: return cpp ? "OCR_LOWERCASE" : "yOcrLowercase";
    case 3: return cpp ? "OCR_SPECIAL" : "yOcrSpecial";
    default: return Fmt(cpp ? "OCR_CLASS_%d" : "yOcrClass%d", cls);
  }
}

// Writes a class mask as a script expression. Mask 5 has bits 0 and 2 set and gives "OCR_DIGIT |
// OCR_LOWERCASE", or "yOcrDigit Or yOcrLowercase" in Visual Basic. Mask 0 gives an empty string,
// which is no valid right-hand side, so callers have to deal with 0 before assigning the result.
std::string OcrMaskExpression(std::uint32_t mask, ScriptLanguage l) {
  if (mask == OCR_ALL_CLASSES) return OcrClassName(-1, l);
  std::string out;
  for (int c = 0; c < 32; ++c) {
    if (!(mask & (1u << c))) continue;
    if (!out.empty()) out += l == ScriptLanguage::Cpp ? " | " : " Or ";
    out += OcrClassName(c, l);
  }
  return out;
}

// The mask must equal one bit exactly: 4 returns class 2, while 5 (two classes) and 0 (none)
// return -1.
int OcrSingleClass(std::uint32_t mask) {
  for (int c = 0; c < 32; ++c)
    if (mask == (1u << c)) return c;
  return -1;
}

// ---------------------------------------------------------------- Tool-tips

namespace {
// A tip is keyed by page template and control id together, because the pages share ids such as
// kClose and kExecute.
struct ToolTipRow {
  int form;
  ui::CtrlId id;
  const char* text;
};
constexpr ToolTipRow kToolTips[] = {
    {kLearnTemplate, kClose, "Close Window"},
    {kCharacterTemplate, kCharText, "Character"},
    {kCharacterTemplate, kCharClass, "Class of the Character"},
    {kCharacterTemplate, kCharWidth, "Width  of the Character"},
    {kCharacterTemplate, kCharHeight, "Height of the Character"},
    {kCharacterTemplate, ui::kIdCancel, "Cancel Character Learning"},
    {kRecoTemplate, kRecoText, "Recognised Characters"},
    {kRecoTemplate, kRecoGrid, "List of Recognised Characters"},
    {kRecoTemplate, kExecute, "Execute Operation"},
    {kRecoTemplate, kClose, "Close Window"},
    {kRecoParamTemplate, kCharList, "List of Characters"},
    {kRecoParamTemplate, kClassList, "List of Classes"},
    {kRecoParamTemplate, kAdd, "Add a Characters to the Characters List"},
    {kRecoParamTemplate, kRemove, "Remove a Character from the Characters List"},
    {kRecoParamTemplate, kSameClasses, "Same Class for all Characters"},
    {kRecoParamTemplate, kAspect, "Compare Aspect Ratio"},
    {kRecoParamTemplate, kClose, "Close Window"},
    {kFontTemplate, kFontFile, "Current Font File"},
    {kFontTemplate, kLoad, "Load an OCR Font File"},
    {kFontTemplate, kSaveAs, "Save Current Font File"},
    {kFontTemplate, kNew, "Reset Current Font"},
    {kFontTemplate, kPatternWidth, "Current Font Pattern Width"},
    {kFontTemplate, kPatternHeight, "Current Font Pattern Height"},
    {kFontTemplate, kClose, "Close Window"},
    // The spin buttons repeat the texts of their boxes.
    {kParamTemplate, kThreshold, "Threshold Value for Characters Detection"},
    {kParamTemplate, kThresholdSpin, "Threshold Value for Characters Detection"},
    {kParamTemplate, kCharsColor, "Characters Color"},
    {kParamTemplate, kMinWidth, "Characters Minimum Width"},
    {kParamTemplate, 1353, "Characters Minimum Width"},
    {kParamTemplate, kMaxWidth, "Characters Maximum Width"},
    {kParamTemplate, 1355, "Characters Maximum Width"},
    {kParamTemplate, kMinHeight, "Characters Minimum Height"},
    {kParamTemplate, 1357, "Characters Minimum Height"},
    {kParamTemplate, kMaxHeight, "Characters Maximum Height"},
    {kParamTemplate, 1359, "Characters Maximum Height"},
    {kParamTemplate, kSpacing, "Characters Spacing"},
    {kParamTemplate, 1361, "Characters Spacing"},
    {kParamTemplate, kNoiseArea, "Noise Area"},
    {kParamTemplate, 1363, "Noise Area"},
    {kParamTemplate, kCutLarge, "Cut Large Characters"},
    {kParamTemplate, kSegMode, "Segmentation Mode"},
    {kParamTemplate, kClose, "Close Window"},
};
}  // namespace

// The page picks its own rows out of the common table by template id, which is available here
// because the form is constructed first.
OcrPage::OcrPage(ui::DialogTemplate t) : ui::Form(std::move(t)) {
  for (const ToolTipRow& row : kToolTips)
    if (row.form == TemplateId()) m_ToolTips.emplace_back(row.id, row.text);
}

// The result is a reference, so a control without a tip gets a static empty string that outlives
// the call.
const std::string& OcrPage::ToolTip(ui::CtrlId id) const {
  static const std::string none;
  for (const auto& [at, text] : m_ToolTips)
    if (at == id) return text;
  return none;
}

// ---------------------------------------------------------------- Source page

YAccYOCRSrcImgPage::YAccYOCRSrcImgPage(YAccApp& app, YAccYOCRFrame& frame)
    : YAccOperationDialog(app, SourceTemplate(), "YOCR", kGreyImages, kGreyImages), m_Frame(frame) {
  Ctrl(kInsertOcr).SetText("Insert OCR operations into Script");
}

void YAccYOCRSrcImgPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  AddToolTip(kInsertOcr, "Insert Operation Source Code into Cpp Script");
}

// The test for an open document comes before the image pointer is touched, since the pointer is of
// no use once its document has gone. The cast then yields null for an image that is not 8-bit
// grey, so callers need to test one result only.
YROIBW8* YAccYOCRSrcImgPage::SourceImage() const {
  if (m_Source.doc == nullptr || !IsImageDocOpen(m_App, m_Source.doc)) return nullptr;
  return dynamic_cast<YROIBW8*>(m_Source.image);
}

void YAccYOCRSrcImgPage::ShowCharsOn(YAccImgDoc* doc) {
  if (doc != nullptr && IsImageDocOpen(m_App, doc)) doc->SetOcrCharsDisplay(1, m_Frame.Index());
}

// Finds the characters again with the object's present settings and resets everything derived from
// them. It is called after each change of source, threshold, font or parameter, and does nothing
// while the application closes or when there is no usable image.
void YAccYOCRSrcImgPage::Segment() {
  if (m_App.Closing()) return;
  YROIBW8* src = SourceImage();
  if (src == nullptr) return;
  YOCR& ocr = *m_Frame.Ocr();
  StartTiming();
  // The map follows the object's characters even when a step fails, so a
  // later click never indexes past it.
  short status = ocr.BuildObjects(src);
  if (status != 0) {
    // The character count can be different after a failed step too, so the map is resized to
    // whatever the object now reports, with no character linked to a pattern.
    m_Map.assign(static_cast<std::size_t>(std::max(ocr.GetNumChars(), 0)), -1);
    OcrErrorBox(m_App, "Error while performing BuildObjects OCR operation !",
                YGetErrorText(static_cast<Y_ERRORS>(status)));
    // Keeps OnSetActive of the segmentation page from running the same failing step at each visit.
    // Editing the threshold sets the flag again.
    m_Frame.seg.segmentationValid = 0;
    return;
  }
  // Works on the objects that BuildObjects has just made, so the two calls cannot be exchanged.
  status = ocr.FindAllChars(src);
  if (status != 0) {
    m_Map.assign(static_cast<std::size_t>(std::max(ocr.GetNumChars(), 0)), -1);
    OcrErrorBox(m_App, "Error while performing FindAllChars OCR operation !",
                YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  StopTiming("OCR BuildObjects - FindAllChars");
  // The next learnt character has to record BuildObjects and FindAllChars again, because a script
  // must segment in the same way before its hit test.
  m_Frame.segmentationRecorded = false;
  // -1 marks a character as not learnt. Character indices may mean other characters after a new
  // segmentation, so links made by earlier learning are dropped here.
  m_Map.assign(static_cast<std::size_t>(std::max(ocr.GetNumChars(), 0)), -1);
  ShowCharsOn(m_Source.doc);
}

// Prepares the tool for the current source: display off, character box centred, threshold computed
// for this image, then segmentation. The threshold has to be set before Segment, which uses it.
// Without a usable image the frame's currentDoc is null and nothing else happens.
void YAccYOCRSrcImgPage::ApplySource() {
  if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetOcrCharsDisplay(0, -1);
  m_Frame.currentDoc = SourceImage() ? m_Source.doc : nullptr;
  if (m_Frame.currentDoc == nullptr) return;
  m_Frame.CenterCharBox();
  ui::Form* params = m_Frame.PageIfMade(kParamPage);
  // PageIfMade leaves an unopened parameters page unmade. When the page exists AutoThreshold also
  // updates its field; otherwise the same computation goes to the object alone.
  if (params != nullptr) {
    m_Frame.AutoThreshold();
  } else {
    m_Frame.Ocr()->SetThreshold(static_cast<unsigned>(ComputeAutoThreshold(SourceImage(), IMG_MIN_RESIDUE_THRESHOLD)));
  }
  // The segmentation overlay belongs to the parameters page, so it is switched on only while that
  // page is the one in front.
  if (params != nullptr && params->IsShown() && m_Frame.Sheet().Ctrl(kOcrSheetTabs).ActivePage() == kParamPage)
    m_Source.doc->SetOcrSegmentationDisplay(1, m_Frame.Index());
  Segment();
}

void YAccYOCRSrcImgPage::RecordSegmentationParameters() { m_Frame.RecordSegmentation(); }

void YAccYOCRSrcImgPage::OnSourceChanged(YAccImgDoc* former) {
  // The former document may have been closed in the meantime, so it is checked before its overlay
  // is removed. When the document is unchanged, ApplySource clears the overlay itself.
  if (former != nullptr && former != m_Source.doc && IsImageDocOpen(m_App, former)) former->SetOcrCharsDisplay(0, -1);
  ApplySource();
}

void YAccYOCRSrcImgPage::UpdateImageLists() {
  // The base class may replace the source while it rebuilds the lists. Comparing with the document
  // held before avoids a new threshold and segmentation when some other image was opened or
  // closed.
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  if (m_Source.doc == nullptr) {
    m_Frame.currentDoc = nullptr;
    // A threshold picker still open would be working on an image that is no longer the source.
    if (auto* params = dynamic_cast<YAccYOCRParamPage*>(m_Frame.PageIfMade(kParamPage))) params->CancelPicker();
    return;
  }
  if (m_Source.doc != before) ApplySource();
}

void YAccYOCRSrcImgPage::RedrawThumbnails(const YAccImgDoc* modified) {
  // Only a change of the source's own pixels matters here. It can move the automatic threshold, so
  // the whole of ApplySource is repeated and not just the segmentation.
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  DrawThumbnail(false);
  ApplySource();
}

void YAccYOCRSrcImgPage::OnRoiPlacementChanged(const YAccImgDoc* /*moved*/) {
  if (m_Source.doc == nullptr) return;
  // Whichever placement moved, the source area may now cover other pixels, so threshold, character
  // box and characters are worked out afresh.
  DrawThumbnail(false);
  ApplySource();
}

// Returns the image view to plain character display by switching off the segmentation overlay and
// learn mode that other pages turn on. The recognition, recognition parameters and font pages use
// this same method when they come to the front.
void YAccYOCRSrcImgPage::OnSetActive() {
  YAccImgDoc* doc = m_Source.doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  if (doc->GetOcrSegmentationDisplay()) doc->SetOcrSegmentationDisplay(0, -1);
  if (doc->GetOcrLearnMode()) doc->SetOcrLearnMode(0, -1);
  ShowCharsOn(doc);
}

// ---------------------------------------------------------------- Frame

YAccYOCRFrame::YAccYOCRFrame(YAccApp& app, int index, const std::string& name) : m_App(app), m_Index(index) {
  variableName = name;
  // The settings a new object starts with count as already recorded, so a script receives just
  // what the user changes from there.
  TakeRecordedFromObject();
}

// Makes the object's present settings the baseline that RecordSegmentation compares with. It runs
// for a new object and again when a font has been created or loaded.
void YAccYOCRFrame::TakeRecordedFromObject() {
  const YOCR& o = m_Ocr;
  seg.textColor = o.GetTextColor();
  seg.minW = o.GetMinCharWidth();
  seg.maxW = o.GetMaxCharWidth();
  seg.minH = o.GetMinCharHeight();
  seg.maxH = o.GetMaxCharHeight();
  seg.spacing = o.GetCharSpacing();
  seg.noise = o.GetNoiseArea();
  seg.segMode = o.GetSegmentationMode();
  seg.cutLarge = o.GetCutLargeChars();
  seg.removeNarrow = o.GetRemoveNarrowOrFlat();
  seg.removeBorder = o.GetRemoveBorder();
  seg.relSpacing = o.GetRelativeSpacing();
  // The threshold is not copied like the others: from 0, any nonzero threshold in the object
  // counts as a difference and is recorded the next time.
  seg.threshold = 0;
}

YAccYOCRFrame::~YAccYOCRFrame() {
  if (m_Sheet) m_Sheet->Destroy();
  m_Sheet.reset();  // the pages go before the OCR object
}

// Sets up the sheet with one factory per tab; a page is built when it is first needed. The order
// of the AddPage calls has to agree with the page constants (kSourcePage, kLearnPage and so on),
// because Page and PageIfMade look pages up by index and their callers cast the result.
bool YAccYOCRFrame::CreateToolWindow(const std::string& caption) {
  ui::DialogTemplate t{kSourceTemplate * 100, caption, {0, 0, kOcrPageW + 8, kPageH + 20}, {}};
  t.controls.push_back({kOcrSheetTabs, Kind::Tab, "", {0, 0, kOcrPageW + 8, kPageH + 20}});
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(kOcrSheetTabs);
  tabs.AddPage("Source Image", [this]() -> std::unique_ptr<ui::Form> {
    auto page = std::make_unique<YAccYOCRSrcImgPage>(m_App, *this);
    page->SetCloseHandler([this] {
      if (currentDoc && IsImageDocOpen(m_App, currentDoc)) currentDoc->SetOcrCharsDisplay(0, -1);
      OnClose();
    });
    page->notifiedByOwner = true;
    return page;
  });
  // Captured by value in the factories below, because they can run long after this function has
  // returned.
  auto closeOn = [this](ui::Form& f) { f.On(kClose, ui::Notice::Clicked, [this](ui::Event&) { OnClose(); }); };
  tabs.AddPage("Learn", [this, closeOn]() -> std::unique_ptr<ui::Form> {
    auto p = std::make_unique<YAccYOCRLearnPage>(*this);
    closeOn(*p);
    return p;
  });
  tabs.AddPage("Recognition", [this, closeOn]() -> std::unique_ptr<ui::Form> {
    auto p = std::make_unique<YAccYOCRRecoPage>(*this);
    closeOn(*p);
    return p;
  });
  tabs.AddPage("Recognition Parameters", [this, closeOn]() -> std::unique_ptr<ui::Form> {
    auto p = std::make_unique<YAccYOCRRecoParamPage>(*this);
    closeOn(*p);
    return p;
  });
  tabs.AddPage("Load / Save / New Font", [this, closeOn]() -> std::unique_ptr<ui::Form> {
    auto p = std::make_unique<YAccYOCRLoadSaveFontPage>(*this);
    closeOn(*p);
    return p;
  });
  tabs.AddPage("Segmentation Parameters", [this, closeOn]() -> std::unique_ptr<ui::Form> {
    auto p = std::make_unique<YAccYOCRParamPage>(*this);
    closeOn(*p);
    return p;
  });
  // A sheet that cannot be finished is reported to the caller before any page is brought to the
  // front.
  if (!FinishSheet()) return false;
  tabs.SetActivePage(kSourcePage);
  return true;
}

// Makes the page if it does not exist yet; PageIfMade below returns null in that case. Both return
// null before the sheet is created.
ui::Form* YAccYOCRFrame::Page(int page) { return m_Sheet ? m_Sheet->Ctrl(kOcrSheetTabs).PageForm(page) : nullptr; }
ui::Form* YAccYOCRFrame::PageIfMade(int page) const {
  return m_Sheet ? m_Sheet->Ctrl(kOcrSheetTabs).PageIfMade(page) : nullptr;
}
void YAccYOCRFrame::ShowPage(int page) {
  if (m_Sheet) m_Sheet->Ctrl(kOcrSheetTabs).SetActivePage(page);
}
// Dereferences the page without a test, so the sheet must exist before this is called. The
// recording, learning and segmentation code all go through it.
YAccYOCRSrcImgPage& YAccYOCRFrame::Source() { return *static_cast<YAccYOCRSrcImgPage*>(Page(kSourcePage)); }

void YAccYOCRFrame::RecordDeclaration() {
  m_App.Declare(CppInclude::Ocr,
                RecordedText<"YOCR %s;  // YOCR class instance", "'%s (YOCR) YOCR object instance">(Code{Name()}));
}

// Script lines passed through here obey the source page's insert switch, so one setting governs
// the recording of the tool's calls.
void YAccYOCRFrame::Record(const RecordedLines& lines) { m_App.Record(lines, Source().Recording()); }

// The application's events reach the frame, and the source page alone reacts to them: it owns the
// image choice and restarts the segmentation where that is needed.
void YAccYOCRFrame::UpdateImageLists() { Source().UpdateImageLists(); }
void YAccYOCRFrame::RedrawThumbnails(const YAccImgDoc* modified) { Source().RedrawThumbnails(modified); }
void YAccYOCRFrame::OnRoiPlacementChanged(const YAccImgDoc* moved) { Source().OnRoiPlacementChanged(moved); }

// A mouse activation restores the tool's overlay on its document. The characters are shown first
// and the active page then has the last word, for instance by turning learn mode or the
// segmentation overlay on.
void YAccYOCRFrame::OnActivate(bool byMouse) {
  if (!byMouse || !m_Sheet) return;
  YAccImgDoc* doc = Source().Doc();
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  doc->SetOcrCharsDisplay(1, m_Index);
  if (ui::Form* active = Page(m_Sheet->Ctrl(kOcrSheetTabs).ActivePage())) active->OnSetActive();
}

void YAccYOCRFrame::OnClose() {
  // A second close request arriving while the first is being carried out must not destroy the
  // frame twice.
  if (m_Closed) return;
  m_Closed = true;
  YAccImgDoc* doc = Source().Doc();
  // The overlays are removed from a document that is still open, and not at all while the whole
  // application closes.
  if (doc != nullptr && !m_App.Closing() && IsImageDocOpen(m_App, doc)) {
    doc->SetOcrSegmentationDisplay(0, -1);
    doc->SetOcrCharsDisplay(0, -1);
    doc->SetOcrLearnMode(0, -1);
  }
  // The frame no longer exists after this call, so nothing may follow it here, and callers must
  // not touch the frame afterwards.
  m_App.DestroyOcrFrame(m_Index);  // hides (the window-list entry goes) and deletes this
}

void YAccYOCRFrame::LearnCharAt(int x, int y, float zoom, float panX, float panY) {
  if (auto* p = dynamic_cast<YAccYOCRLearnPage*>(PageIfMade(kLearnPage))) p->LearnCharAt(x, y, zoom, panX, panY);
}

// The box is kept in image coordinates and drawn by the document's views, which therefore need a
// refresh after it moves.
void YAccYOCRFrame::SetCharBox(POINT image) {
  YAccImgDoc* doc = Source().Doc();
  if (doc == nullptr) return;
  seg.charBox = image;
  doc->RefreshViews();
}

void YAccYOCRFrame::CenterCharBox() {
  YAccImgDoc* doc = Source().Doc();
  YROIBW8* src = Source().SourceImage();
  if (doc == nullptr || src == nullptr) return;
  // Half the size of the source area plus its total origin gives the centre in whole-image
  // coordinates: an area of 200 x 100 at (40, 30) puts the box at (140, 80).
  seg.charBox = {src->GetWidth() / 2 + src->GetTotalOrgX(), src->GetHeight() / 2 + src->GetTotalOrgY()};
  doc->RefreshViews();
}

// Sets the minimum-residue threshold on the object and shows it on the segmentation page. It does
// nothing while that page is not made, a case ApplySource covers itself. ShowThreshold writes
// silently, so callers run Segment afterwards.
void YAccYOCRFrame::AutoThreshold() {
  auto* page = dynamic_cast<YAccYOCRParamPage*>(PageIfMade(kParamPage));
  YROIBW8* src = Source().SourceImage();
  if (page == nullptr || src == nullptr) return;
  const unsigned t = ComputeAutoThreshold(src, IMG_MIN_RESIDUE_THRESHOLD);
  m_Ocr.SetThreshold(t);
  page->ShowThreshold(t);
}

void YAccYOCRFrame::RecordSegmentation() {
  // The flag is set when the segmentation page first opens; until then no segmentation setting is
  // recorded.
  if (!seg.initialised) return;
  YOCR& o = m_Ocr;
  const Code n{Name()};
  // A parameter is recorded when it differs from the one recorded last.
  auto changed = [](int& last, int now) {
    // Answering yes also stores the new value, so a difference is recorded once: a minimum width
    // going from 8 to 10 yields one line, and the next call yields none until it changes again.
    if (last == now) return false;
    last = now;
    return true;
  };
  auto trueFalse = [](int v) {
    return Enumerator{TrueFalse(v, ScriptLanguage::Cpp), TrueFalse(v, ScriptLanguage::VisualBasic)};
  };
  if (changed(seg.textColor, o.GetTextColor())) {
    Record(RecordedCall<"%s.SetTextColor(%s)", "%s.TextColor = %s">(
        n, Enumerator{ColourName(o.GetTextColor(), ScriptLanguage::Cpp),
                      ColourName(o.GetTextColor(), ScriptLanguage::VisualBasic)}));
  }
  if (changed(seg.minW, o.GetMinCharWidth()))
    Record(RecordedCall<"%s.SetMinCharWidth(%d)", "%s.MinCharWidth = %d">(n, seg.minW));
  if (changed(seg.maxW, o.GetMaxCharWidth()))
    Record(RecordedCall<"%s.SetMaxCharWidth(%d)", "%s.MaxCharWidth = %d">(n, seg.maxW));
  if (changed(seg.minH, o.GetMinCharHeight()))
    Record(RecordedCall<"%s.SetMinCharHeight(%d)", "%s.MinCharHeight = %d">(n, seg.minH));
  if (changed(seg.maxH, o.GetMaxCharHeight()))
    Record(RecordedCall<"%s.SetMaxCharHeight(%d)", "%s.MaxCharHeight = %d">(n, seg.maxH));
  if (changed(seg.spacing, o.GetCharSpacing()))
    Record(RecordedCall<"%s.SetCharSpacing(%d)", "%s.CharSpacing = %d">(n, seg.spacing));
  // A threshold is recorded as the value the object holds: the script then
  // segments exactly as the tool did.
  if (changed(seg.threshold, static_cast<int>(o.GetThreshold())))
    Record(RecordedCall<"%s.SetThreshold(%d)", "%s.Threshold = %d">(n, seg.threshold));
  if (changed(seg.noise, o.GetNoiseArea()))
    Record(RecordedCall<"%s.SetNoiseArea(%d)", "%s.NoiseArea = %d">(n, seg.noise));
  if (changed(seg.segMode, o.GetSegmentationMode())) {
    const bool repaste = o.GetSegmentationMode() == 1;
    // The type library's names.
    Record(RecordedCall<"%s.SetSegmentationMode(%s)", "%s.SegmentationMode = %s">(
        n, repaste ? Enumerator{"OCR_REPASTE_OBJECTS", "yOcrRepaseObjects"}
                   : Enumerator{"OCR_KEEP_OBJECTS", "yOcrKeepObjects"}));
  }
  if (changed(seg.cutLarge, o.GetCutLargeChars()))
    Record(RecordedCall<"%s.SetCutLargeChars(%s)", "%s.CutLargeCharacters = %s">(n, trueFalse(seg.cutLarge)));
  if (changed(seg.removeNarrow, o.GetRemoveNarrowOrFlat())) {
    Record(RecordedCall<"%s.SetRemoveNarrowOrFlat(%s)", "%s.RemoveNarrowOrFlat = %s">(n, trueFalse(seg.removeNarrow)));
  }
  if (changed(seg.removeBorder, o.GetRemoveBorder()))
    Record(RecordedCall<"%s.SetRemoveBorder(%s)", "%s.RemoveBorder = %s">(n, trueFalse(seg.removeBorder)));
  // Compared apart because this setting is a float and the lambda takes integers. The script
  // receives it with two decimals.
  if (seg.relSpacing != o.GetRelativeSpacing()) {
    seg.relSpacing = o.GetRelativeSpacing();
    Record(RecordedCall<"%s.SetRelativeSpacing(%.2f)", "%s.RelativeSpacing = %.2f">(n, seg.relSpacing));
  }
}

// Needed when the font has been replaced: the object's settings become the new baseline without
// being recorded one by one, the segmentation page shows them if it is made, and Segment clears
// the map, whose pattern indices belonged to the old font.
void YAccYOCRFrame::ReloadSegmentation() {
  TakeRecordedFromObject();
  if (auto* p = dynamic_cast<YAccYOCRParamPage*>(PageIfMade(kParamPage))) p->ShowFromObject();
  Source().Segment();
}

// Storing the loaded value as the baseline keeps it from being recorded as a user change. Ticking
// the box from here does not start a segmentation, since its handler accepts user clicks only.
void YAccYOCRFrame::ReloadRecognitionParams() {
  reco.aspect = m_Ocr.GetCompareAspectRatio();
  if (ui::Form* p = PageIfMade(kRecoParamPage)) p->Ctrl(kAspect).SetCheck(reco.aspect ? 1 : 0);
}

// Writes the script lines that must precede a recognition: the allowed classes first, then the
// object's settings that changed since the last recording. Execute calls it on each run, so the
// changed flags are cleared as they are used.
void YAccYOCRFrame::RecordRecognitionParams() {
  m_App.Declare(ScriptVariable::OcrRecoText);
  const bool on = Source().Recording();
  // The classes are set by assignments: C++ statements as given.
  auto classes = [&](std::uint32_t mask) {
    // These assignments go to RecordStatement directly and not through the frame's Record, so the
    // insert switch has to be tested here.
    if (on) {
      m_App.RecordStatement(RecordedText<"un32OCRRecoClasses = %s;", "lngOCRRecoClasses = %s">(Enumerator{
          OcrMaskExpression(mask, ScriptLanguage::Cpp), OcrMaskExpression(mask, ScriptLanguage::VisualBasic)}));
    }
  };
  // With the parameters page never opened, recognition runs on the initial state. The script gets
  // all classes each time, and the user cannot have changed anything below.
  if (!reco.initialised) {
    m_App.Declare(ScriptVariable::OcrRecoClasses);
    classes(OCR_ALL_CLASSES);
    return;
  }
  if (reco.sameClasses) {
    m_App.Declare(ScriptVariable::OcrRecoClasses);
    if (reco.allChanged) {
      reco.allChanged = 0;
      // An empty mask has no expression to assign, so nothing is written for it.
      if (reco.allMask != 0) classes(reco.allMask);
    }
  } else if (reco.perCharChanged) {
    m_App.Declare(ScriptVariable::OcrRecoClassArray, ScriptVariable::OcrRecoClasses);
    // Every entry is written, an empty one as 0, so no array element is left
    // holding a value from an earlier recognition.
    for (int i = 0; i < reco.count && on; ++i) {
      // The array index is the character's position in the text, as in the mask array that Execute
      // passes to Recognize.
      const std::uint32_t m = reco.masks[static_cast<std::size_t>(i)];
      const Enumerator mask =
          m ? Enumerator{OcrMaskExpression(m, ScriptLanguage::Cpp), OcrMaskExpression(m, ScriptLanguage::VisualBasic)}
            : Enumerator{"0", "0"};
      m_App.RecordStatement(RecordedText<"pun32OCRRecoClasses[%d] = %s;", "lngOCRRecoClasses(%d) = %s">(i, mask));
    }
    reco.perCharChanged = 0;
  }
  const Code n{Name()};
  // The tick box changes the object alone, so a difference from the stored value is what tells
  // that the user changed it. The other settings below use flags.
  if (m_Ocr.GetCompareAspectRatio() != reco.aspect) {
    reco.aspect = m_Ocr.GetCompareAspectRatio();
    if (ui::Form* p = PageIfMade(kRecoParamPage)) p->Ctrl(kAspect).SetCheck(reco.aspect ? 1 : 0);
    Record(RecordedCall<"%s.SetCompareAspectRatio(%s)", "%s.CompareAspectRatio = %s">(
        n,
        Enumerator{TrueFalse(reco.aspect, ScriptLanguage::Cpp), TrueFalse(reco.aspect, ScriptLanguage::VisualBasic)}));
  }
  // The flag says that the mode was touched; the value is read from the object now. Several
  // changes between two recognitions thus give one line holding the last one.
  if (reco.matchChanged) {
    reco.matchChanged = 0;
    Record(RecordedCall<"%s.SetMatchingMode(%s)", "%s.MatchingMode = %s">(
        n, Enumerator{MatchName(m_Ocr.GetMatchingMode(), ScriptLanguage::Cpp),
                      MatchName(m_Ocr.GetMatchingMode(), ScriptLanguage::VisualBasic)}));
  }
  if (reco.shiftChanged) {
    reco.shiftChanged = 0;
    const bool text = m_Ocr.GetShiftingMode() == OCR_SHIFT_TEXT;
    Record(RecordedCall<"%s.SetShiftingMode(%s)", "%s.ShiftingMode = %s">(
        n, text ? Enumerator{"OCR_SHIFT_TEXT", "yShiftText"} : Enumerator{"OCR_SHIFT_CHARS", "yShiftChars"}));
  }
  if (reco.shiftXChanged) {
    reco.shiftXChanged = 0;
    Record(RecordedCall<"%s.SetShiftXTolerance(%u)", "%s.ShiftToleranceX = %u">(n, m_Ocr.GetShiftXTolerance()));
  }
  if (reco.shiftYChanged) {
    reco.shiftYChanged = 0;
    Record(RecordedCall<"%s.SetShiftYTolerance(%u)", "%s.ShiftToleranceY = %u">(n, m_Ocr.GetShiftYTolerance()));
  }
}

// ---------------------------------------------------------------- Learn page

namespace {
ui::DialogTemplate OcrLearnTemplate() {
  ui::DialogTemplate t{kLearnTemplate, "Learn", {0, 0, kOcrPageW, kPageH}, {}};
  t.controls.push_back({1001,
                        Kind::Static,
                        "\n\n\n\n\nClick on the character \nyou want to learn.",
                        {10, 10, kOcrPageW - 20, 100},
                        ui::kStyleCenter});
  AddClose(t);
  return t;
}

ui::DialogTemplate CharacterTemplate() {
  ui::DialogTemplate t{kCharacterTemplate, "Character", {0, 0, 200, 90}, {}};
  t.controls = {
      {1001, Kind::Static, "Character", {7, 9, 50, 10}},
      {kCharText, Kind::Edit, "", {60, 7, 30, 13}},
      {1002, Kind::Static, "Class", {7, 27, 50, 10}},
      {kCharClass, Kind::Combo, "", {60, 25, 130, 120}, ui::kStyleDropDownList},
      {1003, Kind::Static, "Char. Width", {7, 47, 50, 10}},
      {kCharWidth, Kind::Edit, "", {60, 45, 40, 13}, ui::kStyleReadOnly},
      {1004, Kind::Static, "Char. Height", {105, 47, 45, 10}},
      {kCharHeight, Kind::Edit, "", {150, 45, 40, 13}, ui::kStyleReadOnly},
      {ui::kIdOk, Kind::Button, "OK", {40, 68, 50, 14}, ui::kStyleDefault},
      {ui::kIdCancel, Kind::Button, "Cancel", {110, 68, 50, 14}},
  };
  return t;
}

// The modal Character dialog: the typed character (at most one) and class.
class YAccOCRCharacterDlg : public OcrPage {
 public:
  YAccOCRCharacterDlg() : OcrPage(CharacterTemplate()) {}
  // The three kinds of field carry values both ways: the caller sets a proposal before DoModal and
  // reads character and class back after OK. A class of -1 means none is proposed.
  std::string character;
  int classIndex = -1;
  int width = 0, height = 0;

 protected:
  void OnInitDialog() override {
    // The item index is the class number, so the 32 items have to be added in class order.
    // LearnCharAt turns the selected index straight into a mask bit.
    Ctrl(kCharClass).AddItem("OCR_DIGIT (class 0)");
    Ctrl(kCharClass).AddItem("OCR_UPPERCASE (class 1)");
    Ctrl(kCharClass).AddItem("OCR_LOWERCASE(class 2)");
    Ctrl(kCharClass).AddItem("OCR_SPECIAL (class 3)");
    for (int c = 4; c < 32; ++c) Ctrl(kCharClass).AddItem(Fmt("OCR_CLASS_%d", c));
    Ctrl(kCharText).SetText(character);
    Ctrl(kCharClass).SetSel(classIndex);
    Ctrl(kCharWidth).SetText(std::to_string(width));
    Ctrl(kCharHeight).SetText(std::to_string(height));
  }
  void OnOK() override {
    const std::string text = Ctrl(kCharText).Text();
    // More than one character keeps the dialog open. An empty field is accepted here, and
    // LearnCharAt then learns nothing.
    if (text.size() > 1) {
      platform::ShowMessage("Character", "Please enter no more than 1 characters.",
                            platform::kMbOk | platform::kMbIconWarning);
      return;
    }
    character = text;
    classIndex = Ctrl(kCharClass).Sel();
    EndDialog(ui::kIdOk);
  }
};
}  // namespace

YAccYOCRLearnPage::YAccYOCRLearnPage(YAccYOCRFrame& frame) : OcrPage(OcrLearnTemplate()), m_Frame(frame) {}

// Learn mode makes clicks in the image view come back to this tool, identified by its index. The
// characters stay visible so that there is something to click on, and the segmentation overlay is
// removed.
void YAccYOCRLearnPage::OnSetActive() {
  YAccImgDoc* doc = m_Frame.Source().Doc();
  if (doc == nullptr || !IsImageDocOpen(m_Frame.App(), doc)) return;
  if (doc->GetOcrSegmentationDisplay()) doc->SetOcrSegmentationDisplay(0, -1);
  doc->SetOcrCharsDisplay(1, m_Frame.Index());
  doc->SetOcrLearnMode(1, m_Frame.Index());
}

// Handles a click in the image view: finds the character under it, asks for its code and class,
// then either learns a new pattern or corrects the one this character already has. The click is
// tested with the view's zoom and pan, and the same numbers go into the script.
void YAccYOCRLearnPage::LearnCharAt(int x, int y, float zoom, float panX, float panY) {
  YAccYOCRSrcImgPage& src = m_Frame.Source();
  YROIBW8* image = src.SourceImage();
  if (image == nullptr) return;
  YOCR& ocr = *m_Frame.Ocr();
  unsigned index = 0;
  if (!ocr.HitChars(x, y, index, zoom, zoom, panX, panY)) return;
  std::vector<std::int32_t>& map = src.CharacterMap();
  if (index >= map.size()) return;  // a character the last segmentation did not map
  YAccApp& app = m_Frame.App();
  app.Declare(ScriptVariable::OcrIndex);
  const Code n{m_Frame.Name()};
  // The recorded hit test needs the characters it hits: the parameters and
  // the segmentation they give come first, once per segmentation.
  src.RecordSegmentationParameters();
  if (!m_Frame.segmentationRecorded) {
    m_Frame.segmentationRecorded = true;
    const Code name{src.SourceScriptName()};
    m_Frame.Record(RecordedCall<"%s.BuildObjects(&%s)", "%s.BuildObjects %s.Object">(n, name));
    m_Frame.Record(RecordedCall<"%s.FindAllChars(&%s)", "%s.FindAllChars %s.Object">(n, name));
  }
  m_Frame.Record(RecordedCall<"%s.HitChars(%d, %d, un32Index, %.2ff, %.2ff, %.2ff, %.2ff)",
                              "%s.HitChars %d, %d, lngIndex, %.2f, %.2f, %.2f, %.2f">(n, x, y, zoom, zoom, panX, panY));
  // The pattern this character was learnt as since the last segmentation, or -1. It decides both
  // what the dialog proposes and whether a pattern is added or changed below.
  const int p = map[index];
  YAccOCRCharacterDlg dlg;
  if (p < 0) {
    // A new character is offered the class used last, which saves choosing it again when learning
    // a series of the same kind.
    dlg.classIndex = lastClass;
  } else {
    dlg.character = std::string(1, static_cast<char>(ocr.GetPatternCode(p)));
    // A pattern whose mask is not one class proposes none.
    dlg.classIndex = OcrSingleClass(ocr.GetPatternClass(p));
  }
  dlg.width = ocr.CharGetWidth(static_cast<int>(index));
  dlg.height = ocr.CharGetHeight(static_cast<int>(index));
  // Cancelling or leaving the field empty keeps the font as it is; the hit test has been recorded
  // by then.
  if (dlg.DoModal() != ui::kIdOk || dlg.character.empty()) return;
  // Without a chosen class nothing can be learnt.
  if (dlg.classIndex < 0 || dlg.classIndex > 31) return;
  const char ch = dlg.character[0];
  // The range test above keeps the shift within 32 bits. Class 2 gives mask 4.
  const std::uint32_t mask = 1u << dlg.classIndex;
  const std::string cppClass = OcrClassName(dlg.classIndex, ScriptLanguage::Cpp);
  if (p < 0) {
    // Clears any earlier library error, so that the YGetError below speaks of LearnPattern alone.
    YOk();
    ocr.LearnPattern(image, index, static_cast<signed char>(ch), mask);
    if (YGetError() != 0) {
      OcrErrorBox(app, "Error while performing OCR Learn operation !", YGetErrorText());
      YOk();
      return;
    }
    // The new pattern is the last one in the font. Linking it here makes a second click on the
    // same character correct this pattern and not add another.
    map[index] = ocr.GetNumPatterns() - 1;
    src.Doc()->RefreshViews();
    lastClass = dlg.classIndex;
    // Makes OnLoad ask before another font replaces what was learnt.
    m_Frame.fontWarning = 1;
    // The character inside a C character literal, and inside a Visual Basic string.
    const Enumerator text{CppCharLiteral(ch), EscapeLiteral(std::string(1, ch), ScriptLanguage::VisualBasic)};
    m_Frame.Record(RecordedCall<"%s.LearnPattern(&%s, un32Index,'%s', %s)",
                                "%s.LearnPattern %s.Object, lngIndex, Asc(\"%s\"), %s">(
        n, Code{src.SourceScriptName()}, text,
        Enumerator{cppClass, OcrClassName(dlg.classIndex, ScriptLanguage::VisualBasic)}));
  } else {
    // The pattern keeps its learnt shape; only its character code and class are replaced. These
    // two calls are recorded for C++ alone, the Visual Basic line being empty.
    ocr.SetPatternCode(p, static_cast<signed char>(ch));
    ocr.SetPatternClass(p, mask);
    src.Doc()->RefreshViews();
    m_Frame.fontWarning = 1;
    m_Frame.Record({RecordedCpp<"%s.SetPatternCode(%d,'%s')">(n, p, Code{CppCharLiteral(ch)}), {}});
    m_Frame.Record({RecordedCpp<"%s.SetPatternClass(%d, %s)">(n, p, Code{cppClass}), {}});
  }
}

// ---------------------------------------------------------------- Recognition page

namespace {
ui::DialogTemplate RecoTemplate() {
  ui::DialogTemplate t{kRecoTemplate, "Recognition", {0, 0, kOcrPageW, kPageH}, {}};
  t.controls = {
      {1001, Kind::Static, "Recognition results", {5, 5, 100, 10}},
      {kRecoText, Kind::Edit, "", {5, 16, kOcrPageW - 10, 18}, ui::kStyleReadOnly},
      {kRecoGrid, Kind::Grid, "", {5, 38, kOcrPageW - 10, kPageH - 62}},
      {kExecute, Kind::Button, "Execute", {5, kPageH - 18, 50, 14}},
  };
  AddClose(t);
  return t;
}
}  // namespace

YAccYOCRRecoPage::YAccYOCRRecoPage(YAccYOCRFrame& frame) : OcrPage(RecoTemplate()), m_Frame(frame) {
  On(kExecute, ui::Notice::Clicked, [this](ui::Event&) { Execute(); });
}

// Defines the nine columns that FillResults fills in the same order. The width follows the title
// at 7 units a letter plus 15: "Char 1" gets 57 and "Height" the same.
void YAccYOCRRecoPage::OnInitDialog() {
  ui::GridModel& g = Ctrl(kRecoGrid).Grid();
  g.columns.clear();
  for (const char* title : {"Char 1", "Err 1 ", "Char 2", "Err 2 ", "Confid", "Org X", "Org Y", "Width", "Height"})
    g.columns.push_back({title, static_cast<int>(std::string(title).size()) * 7 + 15});
  Ctrl(kRecoGrid).GridChanged();
}

void YAccYOCRRecoPage::OnSetActive() { m_Frame.Source().OnSetActive(); }

// Records the settings, recognises the text in the source image, shows the time taken, records the
// call and fills the results. After a library error the previous results stay on the page and no
// recognition line is recorded.
void YAccYOCRRecoPage::Execute() {
  YAccYOCRSrcImgPage& src = m_Frame.Source();
  src.RecordSegmentationParameters();
  m_Frame.RecordRecognitionParams();
  YROIBW8* image = src.SourceImage();
  if (image == nullptr) return;
  YOCR& ocr = *m_Frame.Ocr();
  YAccApp& app = m_Frame.App();
  const OcrRecognitionState& r = m_Frame.reco;
  // Two bytes longer than the 256 characters asked for below, and cleared, so the text read back
  // from it ends in a zero.
  char text[258] = {};
  YOk();
  YStartTiming();
  // One mask for the whole text, up to 256 characters, or one mask per position with the count
  // taken from the user's list.
  if (r.sameClasses) {
    ocr.Recognize(image, 256, r.allMask, text);
  } else {
    // The call gets a copy, so the masks edited on the parameters page stay as the user set them.
    std::array<std::uint32_t, OcrRecognitionState::kMaxEntries> masks = r.masks;
    ocr.Recognize(image, r.count, masks.data(), text);
  }
  if (YGetError() != 0) {
    OcrErrorBox(app, "Error while performing ReadText OCR operation !", YGetErrorText());
    YOk();
    return;
  }
  lastTimeUs = YStopTiming(1000000);
  app.MainFrame().ShowExecutionTime(r.sameClasses ? "OCR Recognize" : "OCR ReadText", lastTimeUs);
  // The lines are only built when they go into the scripts.
  if (src.Recording()) {
    // Unicode affects the size given in the C++ line only. With 10 entries a Unicode script has 20
    // there, while the Visual Basic line takes the fourth argument by position and keeps 10.
    const bool unicode = app.options.unicodeScript != 0;
    const Code n{m_Frame.Name()}, name{src.SourceScriptName()};
    if (r.sameClasses && unicode) {
      m_Frame.Record(RecordedCall<"%s.Recognize(&%s, NB_MAX_RECO_CHARS*2,un32OCRRecoClasses,szOCRRecoText)",
                                  "%s.RecognizeClass %s.Object, %d, lngOCRRecoClasses, strOCRRecoText">(n, name, 256));
    } else if (r.sameClasses) {
      m_Frame.Record(RecordedCall<"%s.Recognize(&%s, NB_MAX_RECO_CHARS,un32OCRRecoClasses,szOCRRecoText)",
                                  "%s.RecognizeClass %s.Object, %d, lngOCRRecoClasses, strOCRRecoText">(n, name, 256));
    } else {
      // The C++ buffer holds two bytes a character in a Unicode script.
      m_Frame.Record(RecordedCall<"%s.Recognize(&%s, %d,pun32OCRRecoClasses,szOCRRecoText)",
                                  "%1$s.RecognizeClass %2$s.Object, %4$d, lngOCRRecoClasses, strOCRRecoText">(
          n, name, unicode ? 2 * r.count : r.count, r.count));
    }
  }
  // The text is kept as a member because FillResults builds the rows from it, one per recognised
  // character.
  if (m_Text != text) m_Text = text;
  FillResults();
}

// Brings the text box and grid up to date while touching only what differs. Each row is compared
// with the values it was last built from, so a repeated recognition with the same outcome formats
// nothing and does not redraw the grid.
void YAccYOCRRecoPage::FillResults() {
  YOCR& ocr = *m_Frame.Ocr();
  ui::Control& box = Ctrl(kRecoText);
  if (box.Text() != m_Text) box.SetText(m_Text);
  ui::Control& grid = Ctrl(kRecoGrid);
  ui::GridModel& g = grid.Grid();
  // The shorter of the two lengths is used, so neither a text position nor a character index runs
  // past its end.
  const int n = std::min(static_cast<int>(m_Text.size()), ocr.GetNumChars());
  const auto rows = static_cast<std::size_t>(std::max(n, 0));
  // The cache holds what the grid shows only while the grid has its shape.
  bool changed = false;
  // If the grid's rows no longer match the cache in number, the cached values say nothing about
  // what is shown; both are emptied and rebuilt.
  if (g.cells.size() != m_Shown.size() || g.rowData.size() != m_Shown.size()) {
    g.cells.clear();
    g.rowData.clear();
    m_Shown.clear();
    changed = true;
  }
  // Has to be worked out before m_Shown is resized below, as does known: rows from known onwards
  // have just been added and hold no earlier values.
  changed = changed || rows != m_Shown.size();
  g.cells.resize(rows);
  g.rowData.resize(rows);
  const std::size_t known = std::min(rows, m_Shown.size());
  m_Shown.resize(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const int i = static_cast<int>(r);
    const ShownRow now{ocr.GetFirstCharCode(i),      ocr.GetSecondCharCode(i), ocr.GetFirstCharDistance(i),
                       ocr.GetSecondCharDistance(i), ocr.CharGetOrgX(i),       ocr.CharGetOrgY(i),
                       ocr.CharGetWidth(i),          ocr.CharGetHeight(i)};
    std::vector<std::string>& row = g.cells[r];
    // The test for nine cells keeps a row that was never filled from being taken as current merely
    // because its values match.
    if (r < known && row.size() == 9 && m_Shown[r] == now) continue;
    changed = true;
    m_Shown[r] = now;
    // A second distance of 0 gives no confidence to show.
    const std::string confid =
        now.d2 != 0.0f ? Fmt("%3.1f %%", static_cast<double>((1.0f - now.d1 / now.d2) * 100.0f)) : std::string("-");
    // The cells follow the column titles of OnInitDialog. With a first distance of 0.1 and a
    // second of 0.4 the confidence reads 75.0 %, as 1 - 0.1 / 0.4 is 0.75.
    row = {Fmt("%c", now.code1),
           Fmt("%1.3f", static_cast<double>(now.d1)),
           Fmt("%c", now.code2),
           Fmt("%1.3f", static_cast<double>(now.d2)),
           confid,
           Fmt("%d", now.x),
           Fmt("%d", now.y),
           Fmt("%d", now.w),
           Fmt("%d", now.h)};
    g.rowData[r] = static_cast<std::uintptr_t>(i);
  }
  // One notification covers all the changed rows.
  if (changed) grid.GridChanged();
}

// ---------------------------------------------------------------- Recognition parameters page

namespace {
ui::DialogTemplate RecoParamTemplate() {
  ui::DialogTemplate t{kRecoParamTemplate, "Recognition Parameters", {0, 0, kOcrPageW, kPageH}, {}};
  t.controls = {
      {1001, Kind::Static, "Characters", {5, 3, 80, 10}},
      {kCharList, Kind::List, "", {5, 13, 110, 70}},
      {1002, Kind::Static, "Classes", {125, 3, 80, 10}},
      {kClassList, Kind::List, "", {125, 13, 110, 70}, ui::kStyleCheckList},
      {kAdd, Kind::Button, "Add", {5, 86, 40, 14}, ui::kStyleDisabled},
      {kRemove, Kind::Button, "Remove", {50, 86, 40, 14}, ui::kStyleDisabled},
      {kSameClasses, Kind::Check, "Same classe(s) for all characters", {95, 88, 140, 10}},
      {1003, Kind::Static, "Matching Mode", {5, 106, 60, 10}},
      {kMatchMode, Kind::Combo, "", {65, 104, 60, 60}, ui::kStyleDropDownList},
      {1004, Kind::Static, "Shifting Mode", {130, 106, 50, 10}},
      {kShiftMode, Kind::Combo, "", {180, 104, 55, 60}, ui::kStyleDropDownList},
      {1005, Kind::Static, "Shift X Tolerance", {5, 124, 60, 10}},
      {kShiftX, Kind::Edit, "", {65, 122, 30, 13}},
      {1006, Kind::Static, "Shift Y Tolerance", {100, 124, 60, 10}},
      {kShiftY, Kind::Edit, "", {160, 122, 30, 13}},
      {kAspect, Kind::Check, "Compare aspect ratio", {5, 140, 100, 10}},
  };
  AddClose(t);
  return t;
}
}  // namespace

YAccYOCRRecoParamPage::YAccYOCRRecoParamPage(YAccYOCRFrame& frame) : OcrPage(RecoParamTemplate()), m_Frame(frame) {
  // Refers to the frame's own state, not to a local copy, so the handlers may keep the reference:
  // the frame outlives its pages.
  OcrRecognitionState& r = m_Frame.reco;
  On(kClassList, ui::Notice::Clicked, [this](ui::Event& e) { OnClassClicked(e.form->Ctrl(kClassList).Sel()); });
  On(kClassList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User && !m_Filling) OnClassClicked(Ctrl(kClassList).Sel());
  });
  On(kCharList, ui::Notice::SelChanged, [this, &r](ui::Event&) {
    // FillCharacterList empties the list and selects an entry again; without this test that would
    // be taken for a choice by the user and overwrite the selection.
    if (m_Filling) return;
    r.selected = Ctrl(kCharList).Sel();
    ShowClassChecks();
  });
  On(kSameClasses, ui::Notice::Clicked, [this, &r](ui::Event&) {
    // Switches between one class set for the whole text and a set per position. Adding and
    // removing entries makes sense in the second case alone, and both lists have to be shown anew
    // because they now describe other masks.
    r.sameClasses = Ctrl(kSameClasses).Check() ? 1 : 0;
    Ctrl(kAdd).Enable(!r.sameClasses);
    Ctrl(kRemove).Enable(!r.sameClasses);
    FillCharacterList();
    ShowClassChecks();
  });
  On(kAdd, ui::Notice::Clicked, [this, &r](ui::Event&) {
    // The mask array has a fixed size, so a full list ignores the button. A new entry starts with
    // no class and becomes the selected one, ready for ticking.
    if (r.count >= OcrRecognitionState::kMaxEntries) return;
    r.masks[static_cast<std::size_t>(r.count)] = 0;
    r.selected = r.count++;
    FillCharacterList();
    ShowClassChecks();
  });
  On(kRemove, ui::Notice::Clicked, [this, &r](ui::Event&) {
    if (r.count == 0) return;
    // Without a valid selection the first entry is removed.
    const int at = r.selected < 0 || r.selected >= r.count ? 0 : r.selected;
    // Closes the gap by moving the later masks down one place: {1, 2, 4} without entry 1 becomes
    // {1, 4}. Copying forwards is right here because the target lies before the source.
    std::copy(r.masks.begin() + at + 1, r.masks.begin() + r.count, r.masks.begin() + at);
    --r.count;
    // The first remaining entry is selected, or none. The positions after the removed one have
    // changed masks, so the script array must be written again.
    r.selected = r.count > 0 ? 0 : -1;
    r.perCharChanged = 1;
    FillCharacterList();
    ShowClassChecks();
  });
  On(kMatchMode, ui::Notice::SelChanged, [this, &r](ui::Event&) {
    const int i = Ctrl(kMatchMode).Sel();
    if (i < 0 || i > 2) return;
    // The list is not in the library's order, so the mode is looked up by item. The flag makes the
    // next recognition record it.
    m_Frame.Ocr()->SetMatchingMode(kMatchOfItem[i]);
    r.matchChanged = 1;
    m_Frame.Source().Segment();
  });
  On(kShiftMode, ui::Notice::SelChanged, [this, &r](ui::Event&) {
    const int i = Ctrl(kShiftMode).Sel();
    if (i < 0 || i > 1) return;
    // Here the item index is the library's value itself, unlike the matching mode. The two items
    // must therefore stay in the order of the library's shifting modes.
    m_Frame.Ocr()->SetShiftingMode(static_cast<OCR_SHIFTING_MODES>(i));
    r.shiftChanged = 1;
    m_Frame.Source().Segment();
  });
  // Registers the same handler for either tolerance box. The flag passed in must be a field of the
  // frame's state, because the handler keeps a reference to it after the constructor has ended. An
  // empty box is ignored, so clearing it to type a new number changes nothing.
  auto tolerance = [this](ui::CtrlId id, int& flag, bool x) {
    On(id, ui::Notice::Changed, [this, id, &flag, x](ui::Event&) {
      if (m_Filling || Ctrl(id).Text().empty()) return;
      const auto v = static_cast<unsigned>(GetEditInt(Ctrl(id).Text()));
      if (x) m_Frame.Ocr()->SetShiftXTolerance(v);
      else m_Frame.Ocr()->SetShiftYTolerance(v);
      flag = 1;
      m_Frame.Source().Segment();
    });
  };
  tolerance(kShiftX, r.shiftXChanged, true);
  tolerance(kShiftY, r.shiftYChanged, false);
  On(kAspect, ui::Notice::Clicked, [this](ui::Event& e) {
    // The frame also sets this box when it reloads or records the settings; those writes must not
    // go back to the object or segment again.
    if (e.origin != ui::Origin::User) return;
    m_Frame.Ocr()->SetCompareAspectRatio(Ctrl(kAspect).Check() ? 1 : 0);
    m_Frame.Source().Segment();
  });
}

void YAccYOCRRecoParamPage::OnInitDialog() {
  OcrRecognitionState& r = m_Frame.reco;
  YOCR& o = *m_Frame.Ocr();
  // Keeps the tolerance handlers quiet while their boxes receive the object's values, which would
  // otherwise count as changes and start a segmentation.
  m_Filling = true;
  // From now on RecordRecognitionParams looks at the state below and no longer records its fixed
  // all-classes line.
  r.initialised = 1;
  for (const char* s : {"Rms", "Standard", "Normalized"}) Ctrl(kMatchMode).AddItem(s);
  for (const char* s : {"Shift Chars", "Shift Text"}) Ctrl(kShiftMode).AddItem(s);
  Ctrl(kMatchMode).SetSel(ItemOfMatch(o.GetMatchingMode()));
  Ctrl(kShiftMode).SetSel(static_cast<int>(o.GetShiftingMode()));
  Ctrl(kShiftX).SetText(std::to_string(o.GetShiftXTolerance()));
  Ctrl(kShiftY).SetText(std::to_string(o.GetShiftYTolerance()));
  r.aspect = o.GetCompareAspectRatio();
  Ctrl(kClassList).AddItem("OCR_ALL_CLASSES");
  // Item 0 means all classes, which shifts class c to item c + 1. The 32 items thus hold classes 0
  // to 30.
  for (int c = 0; c < 31; ++c) Ctrl(kClassList).AddItem(OcrClassName(c, ScriptLanguage::Cpp));
  Ctrl(kSameClasses).SetCheck(1);
  r.sameClasses = 1;
  r.count = 0;
  r.selected = -1;
  r.allMask = OCR_ALL_CLASSES;
  r.allClassesState = 1;
  m_Filling = false;
  // The initial mask is shown as ticks and read back at once. Reading marks the classes as
  // changed, so the first recognition after opening the page records them.
  ShowClassChecks();
  ReadClassChecks();
  FillCharacterList();
  ShowClassChecks();
  // Matches the "same classes" mode the page starts in.
  Ctrl(kAdd).Enable(false);
  Ctrl(kRemove).Enable(false);
  Ctrl(kAspect).SetCheck(r.aspect ? 1 : 0);
}

void YAccYOCRRecoParamPage::OnSetActive() { m_Frame.Source().OnSetActive(); }

// Turns the ticks into a mask and stores it for the whole text or for the selected entry. A ticked
// item 0 outranks the rest; otherwise items 1 and 3 stand for classes 0 and 2 and give mask 5.
void YAccYOCRRecoParamPage::ReadClassChecks() {
  OcrRecognitionState& r = m_Frame.reco;
  ui::Control& list = Ctrl(kClassList);
  std::uint32_t mask = 0;
  bool any = false;
  if (list.ItemData(0)) {
    mask = OCR_ALL_CLASSES;
    any = true;
  } else {
    for (int c = 0; c < 31; ++c)
      if (list.ItemData(c + 1)) {
        mask |= 1u << c;
        any = true;
      }
  }
  if (r.sameClasses) {
    r.allMask = mask;
    // The changed flag is raised when at least one class is ticked, so an empty set is stored
    // without asking for a script line.
    if (any) r.allChanged = 1;
  } else if (r.selected >= 0 && r.selected < r.count) {
    r.masks[static_cast<std::size_t>(r.selected)] = mask;
    if (any) r.perCharChanged = 1;
  }
}

// The reverse of ReadClassChecks: shows the mask for the whole text or for the selected entry.
// With no entry selected the ticks are just cleared. allClassesState follows the mask, so that the
// next click is judged from the right starting point.
void YAccYOCRRecoParamPage::ShowClassChecks() {
  OcrRecognitionState& r = m_Frame.reco;
  ui::Control& list = Ctrl(kClassList);
  // A check-list's ticks are kept in the item data (1 ticked).
  for (int i = 0; i < 32; ++i) list.SetItemData(i, 0);
  std::uint32_t mask = 0;
  if (r.sameClasses) mask = r.allMask;
  else if (r.selected >= 0 && r.selected < r.count) mask = r.masks[static_cast<std::size_t>(r.selected)];
  else return;
  if (mask == OCR_ALL_CLASSES) {
    for (int i = 0; i < 32; ++i) list.SetItemData(i, 1);
    r.allClassesState = 1;
  } else {
    for (int c = 0; c < 31; ++c)
      if (mask & (1u << c)) list.SetItemData(c + 1, 1);
    r.allClassesState = 0;
  }
}

void YAccYOCRRecoParamPage::OnClassClicked(int item) {
  if (item < 0 || item > 31) return;
  OcrRecognitionState& r = m_Frame.reco;
  ui::Control& list = Ctrl(kClassList);
  // The click flips the item first. allClassesState still holds the former state of item 0, and
  // comparing the two tells which kind of click it was.
  list.SetItemData(item, list.ItemData(item) ? 0 : 1);
  const bool allTicked = list.ItemData(0) != 0;
  // Item 0 was just ticked: every class gets a tick with it.
  if (allTicked && r.allClassesState == 0) {
    r.allClassesState = 1;
    for (int i = 1; i < 32; ++i) list.SetItemData(i, 1);
  } else if (!allTicked && r.allClassesState == 1) {
    r.allClassesState = 0;
    for (int i = 1; i < 32; ++i) list.SetItemData(i, 0);
  } else if (allTicked) {
    r.allClassesState = 0;
    list.SetItemData(0, 0);
  }
  // The mask must be stored before the character list is rebuilt, since the list text is made from
  // it.
  ReadClassChecks();
  FillCharacterList();
}

void YAccYOCRRecoParamPage::FillCharacterList() {
  OcrRecognitionState& r = m_Frame.reco;
  // Clearing the list and restoring its selection would otherwise reach the list's own handler.
  m_Filling = true;
  ui::Control& list = Ctrl(kCharList);
  list.ClearItems();
  // The first class uses the format given by the caller and the later ones a comma. Entry 0 with
  // mask 5 reads "0 : OCR_DIGIT, OCR_LOWERCASE"; an entry without classes shows its number alone.
  auto names = [](std::uint32_t mask, const char* first) {
    std::string s;
    bool one = false;
    for (int c = 0; c < 32; ++c) {
      if (!(mask & (1u << c))) continue;
      s += Fmt(one ? ", %s" : first, OcrClassName(c, ScriptLanguage::Cpp).c_str());
      one = true;
    }
    return s;
  };
  if (r.sameClasses) {
    if (Ctrl(kClassList).ItemData(0) || r.allMask == OCR_ALL_CLASSES) list.AddItem("All characters : OCR_ALL_CLASSES");
    else list.AddItem("All characters " + names(r.allMask, " : %s"));
  } else {
    for (int i = 0; i < r.count; ++i) {
      const std::uint32_t m = r.masks[static_cast<std::size_t>(i)];
      if (m == OCR_ALL_CLASSES) list.AddItem(Fmt("%d : OCR_ALL_CLASSES", i));
      else list.AddItem(Fmt("%d ", i) + names(m, ": %s"));
    }
    // The rebuilt list has lost its selection, so the entry being edited is selected again.
    if (r.selected >= 0) list.SetSel(r.selected);
  }
  m_Filling = false;
}

// ---------------------------------------------------------------- Font page

namespace {
ui::DialogTemplate FontTemplate() {
  ui::DialogTemplate t{kFontTemplate, "Load / Save / New Font", {0, 0, kOcrPageW, kPageH}, {}};
  t.controls = {
      {1001, Kind::Static, "Current Font File", {5, 5, 100, 10}},
      {kFontFile, Kind::Edit, "", {5, 16, kOcrPageW - 10, 13}, ui::kStyleReadOnly},
      {kLoad, Kind::Button, "Load", {5, 36, 50, 14}},
      {kSaveAs, Kind::Button, "Save As", {60, 36, 50, 14}},
      {kNew, Kind::Button, "New", {115, 36, 50, 14}},
      {1002, Kind::Static, "Pattern Width", {5, 60, 60, 10}},
      {kPatternWidth, Kind::Edit, "", {70, 58, 40, 13}, ui::kStyleReadOnly},
      {1003, Kind::Static, "Pattern Height", {5, 78, 60, 10}},
      {kPatternHeight, Kind::Edit, "", {70, 76, 40, 13}, ui::kStyleReadOnly},
  };
  AddClose(t);
  return t;
}

ui::DialogTemplate NewFontTemplate() {
  ui::DialogTemplate t{kNewFontTemplate, "New OCR Font", {0, 0, 150, 70}, {}};
  t.controls = {
      {1001, Kind::Static, "Pattern Width", {7, 9, 55, 10}},
      {kNewWidth, Kind::Edit, "", {65, 7, 40, 13}},
      {1595, Kind::Spin, "", {105, 7, 10, 13}, ui::kStyleSetBuddyInt, kNewWidth},
      {1002, Kind::Static, "Pattern Height", {7, 27, 55, 10}},
      {kNewHeight, Kind::Edit, "", {65, 25, 40, 13}},
      {1596, Kind::Spin, "", {105, 25, 10, 13}, ui::kStyleSetBuddyInt, kNewHeight},
      {ui::kIdOk, Kind::Button, "OK", {15, 48, 50, 14}, ui::kStyleDefault},
      {ui::kIdCancel, Kind::Button, "Cancel", {80, 48, 50, 14}},
  };
  return t;
}

// Asks for the pattern size of a new font. The caller puts the present size in width and height
// and, after OK, finds the entered one there; Cancel leaves them as they were.
class YAccNewOCRFontDlg : public OcrPage {
 public:
  YAccNewOCRFontDlg() : OcrPage(NewFontTemplate()) {}
  int width = 0, height = 0;

 protected:
  void OnInitDialog() override {
    for (ui::CtrlId s : {1595, 1596}) Ctrl(s).SetRange(0, 32000);
    Ctrl(1595).SetPos(width);
    Ctrl(1596).SetPos(height);
    Ctrl(kNewWidth).SetText(std::to_string(width));
    Ctrl(kNewHeight).SetText(std::to_string(height));
  }
  void OnOK() override {
    width = GetEditInt(Ctrl(kNewWidth).Text());
    height = GetEditInt(Ctrl(kNewHeight).Text());
    EndDialog(ui::kIdOk);
  }
};

// Folders are separated by '/' only: a backslash is part of a file name here.
std::string OcrFolderOf(const std::string& path) {
  // The slash stays on the folder: "/fonts/a.ocr" gives "/fonts/", and a bare name gives an empty
  // string. NameOf returns the rest, "a.ocr", or the whole path when it holds no slash.
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
std::string NameOf(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

YAccYOCRLoadSaveFontPage::YAccYOCRLoadSaveFontPage(YAccYOCRFrame& frame) : OcrPage(FontTemplate()), m_Frame(frame) {
  On(kNew, ui::Notice::Clicked, [this](ui::Event&) { OnNew(); });
  On(kLoad, ui::Notice::Clicked, [this](ui::Event&) { OnLoad(); });
  On(kSaveAs, ui::Notice::Clicked, [this](ui::Event&) { OnSaveAs(); });
}

void YAccYOCRLoadSaveFontPage::OnInitDialog() {
  Ctrl(kFontFile).SetText("No Name");
  ShowPatternSize();
}

void YAccYOCRLoadSaveFontPage::OnSetActive() { m_Frame.Source().OnSetActive(); }

void YAccYOCRLoadSaveFontPage::ShowPatternSize() {
  Ctrl(kPatternWidth).SetText(std::to_string(m_Frame.Ocr()->GetPatternWidth()));
  Ctrl(kPatternHeight).SetText(std::to_string(m_Frame.Ocr()->GetPatternHeight()));
}

// The folder is the one of the last font loaded, kept in the settings, with a fixed one when
// nothing has been stored yet. Loading and saving both start from it.
std::string YAccYOCRLoadSaveFontPage::StartFolder() const {
  std::string folder;
  if (!m_Frame.App().GetSetting("LastOCROpenPath", folder)) folder = "c:\\program files\\Lumarix\\Images\\";
  return folder;
}

// Resets the font to an entered pattern size after a warning. The dialog proposes the present
// size. The script line and the reload come after the library accepted the size, so a failure
// records nothing.
void YAccYOCRLoadSaveFontPage::OnNew() {
  YAccApp& app = m_Frame.App();
  YOCR& ocr = *m_Frame.Ocr();
  if (app.GetPrompts().Ask("WARNING !",
                           "You are about to reset all OCR font data.\nAll learns you performed will be lost !\n"
                           "Continue ?",
                           platform::kMbYesNo | platform::kMbIconQuestion) != ui::kIdYes)
    return;
  YAccNewOCRFontDlg dlg;
  dlg.width = static_cast<int>(ocr.GetPatternWidth());
  dlg.height = static_cast<int>(ocr.GetPatternHeight());
  if (dlg.DoModal() != ui::kIdOk) return;
  // Nothing learnt will be left to warn about when a font is loaded next.
  m_Frame.fontWarning = 0;
  const short status = ocr.NewFont(static_cast<unsigned>(dlg.width), static_cast<unsigned>(dlg.height));
  if (status != 0) {
    OcrErrorBox(app, "Error while performing NewFont OCR operation !", YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  m_Frame.Record(RecordedCall<"%s.NewFont(%d, %d)", "%s.NewFont %d, %d">(Code{m_Frame.Name()}, dlg.width, dlg.height));
  // The new font empties the links from characters to patterns, and the object's settings are
  // taken as the new baseline.
  m_Frame.ReloadSegmentation();
  ShowPatternSize();
}

void YAccYOCRLoadSaveFontPage::OnLoad() {
  YAccApp& app = m_Frame.App();
  YOCR& ocr = *m_Frame.Ocr();
  // The question is asked only after something was learnt; a font that was merely loaded is
  // replaced without it.
  if (m_Frame.fontWarning == 1 &&
      app.GetPrompts().Ask("WARNING !",
                           "Loading a font resets all OCR object data.\nAll learns you performed will be lost!\n"
                           "Do you really want to load another font?",
                           platform::kMbYesNo | platform::kMbIconQuestion) != ui::kIdYes)
    return;
  m_Frame.fontWarning = 0;
  ui::FileRequest req;
  req.defaultExt = "ocr";
  req.fileName = "*.ocr";
  req.filter = "Font Files (*.ocr)|*.ocr";
  req.overwritePrompt = true;
  req.mustExist = true;
  req.initialDir = StartFolder();
  ui::FileAnswer answer;
  if (!ui::ChooseFile(req, &answer) || !answer.ok || answer.paths.empty()) {
    ShowPatternSize();
    return;
  }
  const std::string path = answer.paths.front();
  // Stored before the load is tried, so the next dialog opens in this folder even if the file
  // turns out not to load.
  app.SetSetting("LastOCROpenPath", OcrFolderOf(path));
  // OnSaveAs proposes this name.
  currentFile = NameOf(path);
  const short status = ocr.Load(path.c_str());
  if (status != 0) {
    OcrErrorBox(app, "Error while performing LoadFont OCR operation !", YGetErrorText(static_cast<Y_ERRORS>(status)));
    ShowPatternSize();
    return;
  }
  Ctrl(kFontFile).SetText(path);
  // The C++ class loads and saves its font with Load and Save.
  m_Frame.Record(RecordedCall<"%s.Load(\"%s\")", "%s.LoadFont \"%s\"">(Code{m_Frame.Name()}, Literal{path}));
  // The loaded settings become the recorded baseline first. ApplySource then replaces the loaded
  // threshold with the automatic one for the current image and segments again, so it has to come
  // after the reloads.
  m_Frame.ReloadSegmentation();
  m_Frame.ReloadRecognitionParams();
  m_Frame.Source().ApplySource();
  ShowPatternSize();
}

// Saves the font under a chosen name and records the call if that worked. The name proposed next
// time is the file's bare name after a success, and the full path after a failure.
void YAccYOCRLoadSaveFontPage::OnSaveAs() {
  YAccApp& app = m_Frame.App();
  ui::FileRequest req;
  req.save = true;
  req.defaultExt = "ocr";
  req.fileName = currentFile;
  req.filter = "Font Files (*.ocr)|*.ocr";
  req.overwritePrompt = true;
  req.initialDir = StartFolder();
  ui::FileAnswer answer;
  if (!ui::ChooseFile(req, &answer) || !answer.ok || answer.paths.empty()) return;
  const std::string path = answer.paths.front();
  currentFile = path;
  const short status = m_Frame.Ocr()->Save(path.c_str());
  if (status != 0) {
    OcrErrorBox(app, "Error while performing SaveFont OCR operation !", YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  Ctrl(kFontFile).SetText(path);
  m_Frame.Record(RecordedCall<"%s.Save(\"%s\")", "%s.SaveFont \"%s\"">(Code{m_Frame.Name()}, Literal{path}));
  currentFile = NameOf(path);
}

// ---------------------------------------------------------------- Segmentation parameters page

namespace {
ui::DialogTemplate ParamTemplate() {
  ui::DialogTemplate t{kParamTemplate, "Segmentation Parameters", {0, 0, kOcrPageW, kPageH}, {}};
  // Builds a label, a box and its spin button at one place. The label's id is the box's plus 5000,
  // which keeps it apart from the other controls on the page, and the last field ties the spin to
  // its box.
  auto row = [&](ui::CtrlId edit, ui::CtrlId spin, const char* label, int x, int y) {
    // The spin beside each box takes about 35 units where the toolkit
    // draws it with two buttons side by side.
    t.controls.push_back({static_cast<ui::CtrlId>(edit + 5000), Kind::Static, label, {x, y + 2, 44, 10}});
    t.controls.push_back({edit, Kind::Edit, "", {x + 45, y, 32, 13}});
    t.controls.push_back({spin, Kind::Spin, "", {x + 78, y, 10, 13}, ui::kStyleSetBuddyInt, edit});
  };
  row(kThreshold, kThresholdSpin, "Thr. value", 5, 5);
  t.controls.push_back({kSelect, Kind::Button, "Select", {125, 5, 40, 13}});
  t.controls.push_back({1001, Kind::Static, "Chars Color", {5, 24, 50, 10}});
  t.controls.push_back({kCharsColor, Kind::Combo, "", {57, 22, 80, 60}, ui::kStyleDropDownList});
  row(kMinWidth, 1353, "Min Width", 5, 42);
  row(kMaxWidth, 1355, "Max Width", 137, 42);
  row(kMinHeight, 1357, "Min Height", 5, 60);
  row(kMaxHeight, 1359, "Max Height", 137, 60);
  row(kSpacing, 1361, "Spacing", 5, 78);
  row(kNoiseArea, 1363, "Noise Area", 137, 78);
  t.controls.push_back({kRemoveNarrow, Kind::Check, "Remove Narrow Or Flat", {5, 96, 100, 10}});
  t.controls.push_back({kRemoveBorder, Kind::Check, "Remove Border", {120, 96, 100, 10}});
  t.controls.push_back({kCutLarge, Kind::Check, "Cut large characters", {5, 110, 100, 10}});
  t.controls.push_back({1002, Kind::Static, "Relative Spacing", {120, 110, 60, 10}});
  t.controls.push_back({kRelSpacing, Kind::Edit, "", {180, 108, 40, 13}});
  t.controls.push_back({1003, Kind::Static, "Segmentation Mode", {5, 128, 70, 10}});
  t.controls.push_back({kSegMode, Kind::Combo, "", {77, 126, 80, 60}, ui::kStyleDropDownList});
  AddClose(t);
  return t;
}
// ShowFromObject walks this table alongside its own tables of values and spin buttons, so the
// order of the six must be the same in all three.
constexpr ui::CtrlId kSizeBoxes[6] = {kMinWidth, kMaxWidth, kMinHeight, kMaxHeight, kSpacing, kNoiseArea};
}  // namespace

// Each editing handler follows the same path: leave if the page itself is writing, give the value
// to the YOCR object, then have the source page segment again so the image view shows the effect.
YAccYOCRParamPage::YAccYOCRParamPage(YAccYOCRFrame& frame) : OcrPage(ParamTemplate()), m_Frame(frame) {
  for (ui::CtrlId id : kSizeBoxes) On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnSizeChanged(id); });
  On(kThreshold, ui::Notice::Changed, [this](ui::Event&) {
    if (!m_Frame.seg.initialised || m_Writing) return;
    // An edited threshold deserves a new try, so OnSetActive may segment again even if the last
    // attempt failed.
    m_Frame.seg.segmentationValid = 1;
    const std::string text = Ctrl(kThreshold).Text();
    if (text.empty()) return;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // The corrected text is written without m_Writing on purpose of the return below: the change
    // it causes enters this handler again, and it is that second pass which sets 255 on the
    // object.
    if (v > 255) {
      Ctrl(kThreshold).SetText("255");
      return;
    }
    // A negative number counts as 0, which also keeps the conversion to unsigned harmless.
    m_Frame.Ocr()->SetThreshold(static_cast<unsigned>(std::max(v, 0L)));
    m_Frame.Source().Segment();
  });
  On(kRelSpacing, ui::Notice::Changed, [this](ui::Event&) {
    if (!m_Frame.seg.initialised || m_Writing || Ctrl(kRelSpacing).Text().empty()) return;
    m_Frame.Ocr()->SetRelativeSpacing(static_cast<float>(std::strtod(Ctrl(kRelSpacing).Text().c_str(), nullptr)));
    m_Frame.Source().Segment();
  });
  On(kCharsColor, ui::Notice::SelChanged, [this](ui::Event&) {
    const int i = Ctrl(kCharsColor).Sel();
    // The item is an index into kColourOfItem, so an empty selection must be turned away first.
    if (m_Writing || i < 0 || i > 3) return;
    m_Frame.Ocr()->SetTextColor(kColourOfItem[i]);
    m_Frame.Source().Segment();
  });
  On(kSegMode, ui::Notice::SelChanged, [this](ui::Event&) {
    if (m_Writing) return;
    // The second item means repasting; the first item and no selection both mean keeping the
    // objects.
    m_Frame.Ocr()->SetSegmentationMode(Ctrl(kSegMode).Sel() > 0 ? OCR_REPASTE_OBJECTS : OCR_KEEP_OBJECTS);
    m_Frame.Source().Segment();
  });
  // The three tick boxes differ only in the setter they call, which is passed as a pointer to
  // member.
  auto check = [this](ui::CtrlId id, void (YOCR::*set)(int)) {
    On(id, ui::Notice::Clicked, [this, id, set](ui::Event&) {
      if (m_Writing) return;
      (m_Frame.Ocr()->*set)(Ctrl(id).Check() ? 1 : 0);
      m_Frame.Source().Segment();
    });
  };
  check(kRemoveNarrow, &YOCR::SetRemoveNarrowOrFlat);
  check(kRemoveBorder, &YOCR::SetRemoveBorder);
  check(kCutLarge, &YOCR::SetCutLargeChars);
  On(kSelect, ui::Notice::Clicked, [this](ui::Event&) { OnSelectThreshold(); });
}

YAccYOCRParamPage::~YAccYOCRParamPage() = default;

// Opens the threshold picker on the current image, starting from the object's threshold. The
// result arrives later through the callbacks; this function returns while the picker is still
// open.
void YAccYOCRParamPage::OnSelectThreshold() {
  YAccImgDoc* doc = m_Frame.Source().Doc();
  YROIBW8* image = m_Frame.Source().SourceImage();
  if (doc == nullptr || image == nullptr) return;
  const ToolPickerStart start{doc, image, static_cast<int>(m_Frame.Ocr()->GetThreshold()),
                              "Threshold Detection (" + m_Frame.Name() + ")"};
  const bool opened = OpenToolPicker(m_Frame.App(), m_Picker, start, [this](YAccGetThresholdDlg& picker) {
    picker.onPicked = [this](int value, int mode, int percent) { OnThresholdPicked(value, mode, percent); };
    picker.onCancelled = [this] {
      // The source may have changed or been closed while the picker was open, so the document is
      // looked up again and not captured.
      if (YAccImgDoc* d = m_Frame.Source().Doc(); d != nullptr && IsImageDocOpen(m_Frame.App(), d))
        d->SetOcrSegmentationDisplay(1, m_Frame.Index());
    };
  });
  if (!opened) return;
  // The segmentation overlay is taken away while the picker works on the image. Cancelling and
  // picking a value each bring it back.
  doc->SetOcrSegmentationDisplay(0, -1);
}

void YAccYOCRParamPage::CancelPicker() { CancelToolPicker(m_Picker); }

// Serves the six whole-number boxes. An empty box leaves the object as it is, so a number can be
// cleared and retyped, and a negative number counts as 0.
void YAccYOCRParamPage::OnSizeChanged(ui::CtrlId id) {
  if (!m_Frame.seg.initialised || m_Writing) return;
  const std::string text = Ctrl(id).Text();
  if (text.empty()) return;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > 32767) {
    v = 32767;
    // With 40000 typed the box shows 32767. The guard stops this write from entering the handler a
    // second time; the value goes to the object further down.
    m_Writing = true;
    Ctrl(id).SetText("32767");
    m_Writing = false;
  }
  const int value = static_cast<int>(std::max(v, 0L));
  YOCR& o = *m_Frame.Ocr();
  switch (id) {
    case kMinWidth: o.SetMinCharWidth(value); break;
    case kMaxWidth: o.SetMaxCharWidth(value); break;
    case kMinHeight: o.SetMinCharHeight(value); break;
    case kMaxHeight: o.SetMaxCharHeight(value); break;
    case kSpacing: o.SetCharSpacing(value); break;
    default: o.SetNoiseArea(value); break;
  }
  m_Frame.Source().Segment();
}

// Shows the value without setting it on the object or segmenting. It leaves m_Writing false on
// return, so a caller in the middle of its own writes has to set the flag again.
void YAccYOCRParamPage::ShowThreshold(unsigned value) {
  m_Writing = true;
  Ctrl(kThresholdSpin).SetPos(static_cast<int>(value));
  Ctrl(kThreshold).SetText(std::to_string(value));
  m_Writing = false;
}

void YAccYOCRParamPage::ShowFromObject() {
  // Before the page has been opened its lists are empty, and OnInitDialog will call this again
  // once they are filled.
  if (!m_Frame.seg.initialised) return;
  YOCR& o = *m_Frame.Ocr();
  m_Writing = true;
  Ctrl(kThresholdSpin).SetRange(0, 255);
  ShowThreshold(o.GetThreshold());
  // ShowThreshold has just cleared the flag, and the writes below need it.
  m_Writing = true;
  const int sizes[6] = {o.GetMinCharWidth(),  o.GetMaxCharWidth(), o.GetMinCharHeight(),
                        o.GetMaxCharHeight(), o.GetCharSpacing(),  o.GetNoiseArea()};
  const ui::CtrlId spins[6] = {1353, 1355, 1357, 1359, 1361, 1363};
  for (int i = 0; i < 6; ++i) {
    Ctrl(spins[i]).SetRange(0, 32767);
    Ctrl(spins[i]).SetPos(sizes[i]);
    Ctrl(kSizeBoxes[i]).SetText(std::to_string(sizes[i]));
  }
  Ctrl(kRelSpacing).SetText(Fmt("%.2f", static_cast<double>(o.GetRelativeSpacing())));
  Ctrl(kRemoveNarrow).SetCheck(o.GetRemoveNarrowOrFlat() ? 1 : 0);
  Ctrl(kRemoveBorder).SetCheck(o.GetRemoveBorder() ? 1 : 0);
  Ctrl(kCutLarge).SetCheck(o.GetCutLargeChars() ? 1 : 0);
  Ctrl(kCharsColor).SetSel(ItemOfColour(o.GetTextColor()));
  Ctrl(kSegMode).SetSel(o.GetSegmentationMode() != 0 ? 1 : 0);
  m_Writing = false;
}

void YAccYOCRParamPage::OnInitDialog() {
  for (const char* s : {"White on Black", "Black on White", "Light on Dark", "Dark on Light"})
    Ctrl(kCharsColor).AddItem(s);
  for (const char* s : {"Keep Objects", "Repaste Objects"}) Ctrl(kSegMode).AddItem(s);
  // Must come before ShowFromObject, which returns at once without it. It also opens the handlers
  // and lets RecordSegmentation record from now on.
  m_Frame.seg.initialised = 1;
  ShowFromObject();
  m_Frame.CenterCharBox();
  if (YAccImgDoc* doc = m_Frame.Source().Doc()) {
    doc->SetOcrSegmentationDisplay(1, m_Frame.Index());
    // Replaces the threshold just shown with one computed for the current image, so the first
    // segmentation seen on this page starts from a fitting value.
    m_Frame.AutoThreshold();
    m_Frame.Source().Segment();
  }
}

void YAccYOCRParamPage::OnSetActive() {
  YAccImgDoc* doc = m_Frame.Source().Doc();
  if (doc == nullptr || !IsImageDocOpen(m_Frame.App(), doc)) return;
  if (doc->GetOcrLearnMode()) doc->SetOcrLearnMode(0, -1);
  // The field is the authority when the page comes back to the front: the object takes the
  // threshold displayed there, held within 0 to 255.
  m_Frame.Ocr()->SetThreshold(static_cast<unsigned>(std::clamp(GetEditInt(Ctrl(kThreshold).Text()), 0, 255)));
  doc->SetOcrSegmentationDisplay(1, m_Frame.Index());
  // Skipped after BuildObjects has failed, so that going back and forth between tabs does not
  // repeat the error box.
  if (m_Frame.seg.segmentationValid) m_Frame.Source().Segment();
}

// Receives the picker's result. ShowThreshold is silent, so the object is set here explicitly
// before the overlay returns and the image is segmented. The mode and relative value are merely
// kept in the frame's state.
void YAccYOCRParamPage::OnThresholdPicked(int value, int mode, int relative) {
  if (!m_Frame.seg.initialised) return;
  m_Frame.seg.thresholdMode = mode;
  m_Frame.seg.relativeValue = relative;
  ShowThreshold(static_cast<unsigned>(std::clamp(value, 0, 255)));
  m_Frame.Ocr()->SetThreshold(static_cast<unsigned>(std::clamp(value, 0, 255)));
  if (YAccImgDoc* doc = m_Frame.Source().Doc()) doc->SetOcrSegmentationDisplay(1, m_Frame.Index());
  m_Frame.Source().Segment();
}

// ---------------------------------------------------------------- Registration

YAccYOCRFrame* OcrTool(YAccApp& app, int index) {
  // The range is tested before the array is used. A slot that holds no tool gives null as well,
  // since casting a null pointer returns null.
  if (index < 0 || index >= kMaxOcrTools) return nullptr;
  return dynamic_cast<YAccYOCRFrame*>(app.tools.ocr[static_cast<std::size_t>(index)].get());
}

// Tells the application how to make this kind of tool. The factory constructs the frame alone; its
// sheet and pages exist after CreateToolWindow, and Source must not be used before that.
void RegisterOcrTools(YAccApp& app) {
  app.toolFactories.ocr = [](YAccApp& a, int index, const std::string& name) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYOCRFrame>(a, index, name);
  };
}

}  // namespace lumarix::frontend
