// The character-recognition tool: segmentation of rendered text, learning
// by clicking, recognition with class masks, font files and the lines both
// scripts gain, driven by control id with scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Orva.h"
#include "RenderText.h"
#include "YImage.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/AppCommands.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"
#include "toolsheets/ocr/OcrTool.h"

namespace lumarix::frontend {
namespace {

using namespace ocrctl;
using testing::ShellTest;

// Each search resumes one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty pattern matches at every position including the end, so it gives
// the length plus one, not zero.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Shared fixture: its helpers build a text image, make a tool, segment, learn and recognise in
// that order, and the tests then read the tool, its pages and the recorded script text. The
// helpers act through commands, controls and scripted dialogs, so calling one may add script lines
// that a later count sees.
class OcrToolTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterOcrTools(*app);
  }

  // "A1B2" light on dark, 40 pixels per em, in a grey document "Text".
  YAccImgDoc& TextDoc(const std::string& text = "A1B2") {
    // The text is rendered into a scratch image first and then copied into the document's own
    // pixels. Both must keep the same 240 by 90 size, because the copy loop runs over those bounds
    // without asking either image.
    YImageBW8 rendered;
    // A non-fatal failure is used because the ASSERT macros return without a value and so do not
    // compile in a function that returns a reference.
    if (!ocrtest::Render(rendered, 240, 90, {{text, 20, 60}}, 40, ocrtest::kDejaVu)) {
      ADD_FAILURE() << "fonts-dejavu-core is needed";
    }
    YAccImgDoc& doc = NewImage("Text", 240, 90, 1);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 240; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = *rendered.GetImagePtr(x, y);
    return doc;
  }

  // Finds the new tool by comparison: it notes which slots are taken, sends the command, then
  // returns the first slot that was empty and is now filled. With slot 0 freed and slot 1 still in
  // use, that is slot 0, so callers need not know how slots are handed out.
  YAccYOCRFrame& NewTool() {
    std::vector<bool> held(kMaxOcrTools);
    for (int i = 0; i < kMaxOcrTools; ++i) held[static_cast<std::size_t>(i)] = OcrTool(*app, i) != nullptr;
    // The answer has to be queued before the command is sent, because the dialog runs inside
    // OnCommand and nothing could press Enter afterwards.
    ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
    app->OnCommand(kCmdNewOcrTool);
    for (int i = 0; i < kMaxOcrTools; ++i)
      if (!held[static_cast<std::size_t>(i)] && OcrTool(*app, i)) return *OcrTool(*app, i);
    ADD_FAILURE() << "no tool was made";
    return *OcrTool(*app, 0);
  }

  // Source chosen, the segmentation page shown once, the minimum width
  // typed as 4 (the digit one is narrow) and the spacing as 0 (DejaVu sets
  // "1B" closer than the default spacing).
  void Prepare(YAccYOCRFrame& t, YAccImgDoc& doc) {
    // The source comes first so that the edits below act on its image. Showing the segmentation
    // page matters for the script as well: a tool whose segmentation page was never shown records
    // no parameter lines, and the tests that look for SetMinCharWidth would fail.
    t.Source().ChooseSource(&doc);
    t.ShowPage(kParamPage);
    t.Page(kParamPage)->Ctrl(kMinWidth).UserSetText("4");
    t.Page(kParamPage)->Ctrl(kSpacing).UserSetText("0");
  }

  // Centre of character i in window pixels of a zoom-1 unscrolled view.
  static POINT CharCentre(YOCR& o, int i) {
    // Integer division rounds the half size down: an origin of 20 and a width of 25 give x = 32,
    // still inside the box. Index i must be below GetNumChars().
    return {o.CharGetOrgX(i) + o.CharGetWidth(i) / 2, o.CharGetOrgY(i) + o.CharGetHeight(i) / 2};
  }

  // Clicks character i on the Learn page and answers the Character dialog.
  void Learn(YAccYOCRFrame& t, int i, const std::string& ch, int cls) {
    // The lambda takes its values by copy because it is stored in the queue and runs later, inside
    // LearnCharAt. The class is the position in the dialog's list, not a mask: 0 selects
    // OCR_DIGIT, 1 OCR_UPPERCASE and 3 OCR_SPECIAL.
    ui::QueueModalScript(kCharacterTemplate, [ch, cls](ui::Form& f) {
      f.Ctrl(kCharText).UserSetText(ch);
      f.Ctrl(kCharClass).UserSelect(cls);
      f.UserPressEnter();
    });
    // The trailing arguments repeat the assumption CharCentre makes, zoom 1 and no scrolling.
    // Changing one without the other would make the click miss its character.
    const POINT c = CharCentre(*t.Ocr(), i);
    t.LearnCharAt(c.x, c.y, 1.0f, 0.0f, 0.0f);
  }

  // Learns from left to right, so on a tool without patterns, pattern i belongs to character i.
  // The image must already be segmented into four characters, since each click position is read
  // from the tool by index.
  void LearnA1B2(YAccYOCRFrame& t) {
    t.ShowPage(kLearnPage);
    const struct {
      const char* ch;
      int cls;
    } chars[] = {{"A", 1}, {"1", 0}, {"B", 1}, {"2", 0}};
    for (int i = 0; i < 4; ++i) Learn(t, i, chars[i].ch, chars[i].cls);
  }

  // A new tool over the text document, prepared, that has learnt "A1B2".
  YAccYOCRFrame& ToolThatKnowsA1B2() {
    // Both references outlive this call because the document and the tool belong to the
    // application, not to this function.
    YAccImgDoc& doc = TextDoc();
    YAccYOCRFrame& t = NewTool();
    Prepare(t, doc);
    LearnA1B2(t);
    return t;
  }

  // Goes through the Execute button and reads the text box, so it covers the page as well as the
  // library. Each successful call also adds a recognition line to both scripts, which matters to
  // tests that count lines.
  std::string Recognise(YAccYOCRFrame& t) {
    t.ShowPage(kRecoPage);
    t.Page(kRecoPage)->Ctrl(kExecute).UserClick();
    return t.Page(kRecoPage)->Ctrl(kRecoText).Text();
  }

  // Both helpers return the text by value, a snapshot that later recording does not change.
  std::string CppDecls() { return app->CppScript().Declarations().Text(); }
  std::string VbDecls() { return app->VbScript().Declarations().Text(); }
};

// Class n is bit n of the mask, so OcrSingleClass turns a lone bit into its index and answers -1
// for an empty or mixed mask. The full mask is written as one name instead of 32 joined ones.
TEST_F(OcrToolTest, ClassNamesAndMasksFollowTheVocabulary) {
  EXPECT_EQ(OcrMaskExpression(OCR_ALL_CLASSES, ScriptLanguage::Cpp), "OCR_ALL_CLASSES");
  EXPECT_EQ(OcrMaskExpression(OCR_ALL_CLASSES, ScriptLanguage::VisualBasic), "yOcrAllClasses");
  EXPECT_EQ(OcrMaskExpression(OCR_DIGIT | OCR_UPPERCASE, ScriptLanguage::Cpp), "OCR_DIGIT | OCR_UPPERCASE");
  EXPECT_EQ(OcrMaskExpression(OCR_DIGIT | OCR_UPPERCASE, ScriptLanguage::VisualBasic), "yOcrDigit Or yOcrUppercase");
  // Covers the topmost bit of the 32-bit mask, the one a signed shift or comparison would
  // mishandle.
  EXPECT_EQ(OcrMaskExpression(OCR_SPECIAL | OCR_CLASS_31, ScriptLanguage::Cpp), "OCR_SPECIAL | OCR_CLASS_31");
  EXPECT_EQ(OcrMaskExpression(OCR_LOWERCASE | OCR_CLASS_4, ScriptLanguage::VisualBasic), "yOcrLowercase Or yOcrClass4");
  EXPECT_EQ(OcrSingleClass(OCR_CLASS_30), 30);
  // Not a single class: nothing to propose (and no shift by 32).
  EXPECT_EQ(OcrSingleClass(OCR_ALL_CLASSES), -1);
  EXPECT_EQ(OcrSingleClass(0), -1);
  EXPECT_EQ(OcrSingleClass(OCR_DIGIT | OCR_SPECIAL), -1);
}

// Checks what making a tool writes to both scripts, and that names and slots are numbered
// separately: the name counter goes on while a freed slot is used again.
TEST_F(OcrToolTest, NewToolRecordsItsDeclarationsAndOpensOnTheSourcePage) {
  YAccYOCRFrame& t = NewTool();
  EXPECT_EQ(t.Name(), "YOCR1");
  EXPECT_EQ(t.Caption(), "YOCR (YOCR1)");
  EXPECT_EQ(Count(app->CppScript().SavedText(), "#include \"YOCR.h\""), 1u);
  EXPECT_NE(CppDecls().find("YOCR YOCR1;  // YOCR class instance"), std::string::npos);
  EXPECT_NE(VbDecls().find("'YOCR1 (YOCR) YOCR object instance"), std::string::npos);
  EXPECT_EQ(t.Sheet().Ctrl(kOcrSheetTabs).ActivePage(), kSourcePage);
  EXPECT_EQ(t.Page(kSourcePage)->Ctrl(kInsertOcr).Text(), "Insert OCR operations into Script");
  EXPECT_EQ(t.Page(kSourcePage)->Ctrl(kInsertOcr).Check(), 1);
  // Pages other than the first are made when first shown.
  EXPECT_EQ(t.PageIfMade(kRecoParamPage), nullptr);
  // A second tool counts on; the first one's close frees slot 0.
  YAccYOCRFrame& second = NewTool();
  EXPECT_EQ(second.Name(), "YOCR2");
  EXPECT_EQ(second.Index(), 1);
  // Closing empties the tool's slot, so t must not be used after this click.
  t.Page(kSourcePage)->Ctrl(kClose).UserClick();
  EXPECT_EQ(app->tools.ocr[0], nullptr);
  YAccYOCRFrame& third = NewTool();
  EXPECT_EQ(third.Index(), 0);
  // The third tool sits in slot 0 yet is called YOCR3. Reusing the name YOCR1 would clash with the
  // declaration the closed tool left in the scripts.
  EXPECT_EQ(third.Name(), "YOCR3");
}

// Follows the whole path once: segment, learn, recognise, fill the grid, record the lines.
TEST_F(OcrToolTest, RenderedTextSegmentsLearnsAndReadsBack) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  ASSERT_EQ(t.Ocr()->GetNumChars(), 4);
  EXPECT_EQ(doc.GetOcrToolIndex(), t.Index());
  // The map holds one pattern index per segmented character, with -1 for a character that has no
  // pattern yet. After the four learnings it reads 0, 1, 2, 3.
  EXPECT_EQ(t.Source().CharacterMap(), (std::vector<std::int32_t>(4, -1)));

  LearnA1B2(t);
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 4);
  EXPECT_EQ(t.Source().CharacterMap(), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(t.Ocr()->GetPatternClass(1), static_cast<unsigned>(OCR_DIGIT));
  EXPECT_EQ(doc.GetOcrLearnMode(), 1);

  EXPECT_EQ(Recognise(t), "A1B2");
  // This is a reference to the live model, so the check after FillResults below sees the refilled
  // cell without fetching the grid again.
  const ui::GridModel& g = t.Page(kRecoPage)->Ctrl(kRecoGrid).Grid();
  ASSERT_EQ(g.RowCount(), 4);
  EXPECT_EQ(g.columns.at(0).title, "Char 1");
  EXPECT_EQ(g.columns.at(4).title, "Confid");
  std::string firsts;
  for (const auto& row : g.cells) firsts += row.at(0);
  EXPECT_EQ(firsts, "A1B2");
  // The patterns were learnt from these very pixels, so the best match has distance 0 and the
  // confidence is 100 %.
  EXPECT_EQ(g.cells[0][1], "0.000");
  EXPECT_EQ(g.cells[0][4], "100.0 %");
  EXPECT_EQ(g.cells[0][5], std::to_string(t.Ocr()->CharGetOrgX(0)));
  // A second distance of 0 leaves no confidence to compute.
  ASSERT_EQ(t.Ocr()->SetSecondCharDistance(2, 0.0f), 0);
  // FillResults reads the values back from the tool without recognising again. A new recognition
  // would overwrite the distance just set.
  static_cast<YAccYOCRRecoPage*>(t.Page(kRecoPage))->FillResults();
  EXPECT_EQ(g.cells[2][4], "-");

  // Learn and recognise lines, in both scripts.
  const std::string cpp = CppOps(), vb = VbOps();
  // One line is checked per script: C++ takes a character literal and VB goes through Asc, with an
  // uppercase letter in one and a digit in the other so that two class names are covered.
  EXPECT_NE(cpp.find("YOCR1.LearnPattern(&Text, un32Index,'A', OCR_UPPERCASE)"), std::string::npos) << cpp;
  EXPECT_NE(vb.find("YOCR1.LearnPattern Text.Object, lngIndex, Asc(\"1\"), yOcrDigit"), std::string::npos) << vb;
  EXPECT_NE(cpp.find("YOCR1.Recognize(&Text, NB_MAX_RECO_CHARS,un32OCRRecoClasses,szOCRRecoText)"), std::string::npos);
  EXPECT_NE(vb.find("YOCR1.RecognizeClass Text.Object, 256, lngOCRRecoClasses, strOCRRecoText"), std::string::npos);
  EXPECT_NE(cpp.find("un32OCRRecoClasses = OCR_ALL_CLASSES;"), std::string::npos);
  // Four learnings share one index variable, so its declaration must not be repeated.
  EXPECT_EQ(Count(CppDecls(), "UINT32 un32Index;"), 1u);
}

// A click on a character that already has a pattern edits that pattern in place: the count stays
// at 1, and SetPatternCode and SetPatternClass lines are recorded.
TEST_F(OcrToolTest, ClickingALearntCharacterAgainCorrectsItsPattern) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  t.ShowPage(kLearnPage);
  Learn(t, 0, "A", 1);
  // The second dialog proposes the learnt code and class.
  ui::QueueModalScript(kCharacterTemplate, [](ui::Form& f) {
    EXPECT_EQ(f.Ctrl(kCharText).Text(), "A");
    EXPECT_EQ(f.Ctrl(kCharClass).Sel(), 1);
    f.Ctrl(kCharText).UserSetText("'");
    f.Ctrl(kCharClass).UserSelect(3);
    f.UserPressEnter();
  });
  const POINT c = CharCentre(*t.Ocr(), 0);
  // The same point as the first learning, so the tool finds the pattern already tied to this
  // character.
  t.LearnCharAt(c.x, c.y, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 1);
  EXPECT_EQ(t.Ocr()->GetPatternCode(0), '\'');
  EXPECT_EQ(t.Ocr()->GetPatternClass(0), static_cast<unsigned>(OCR_SPECIAL));
  // The quote is escaped in the C++ character literal.
  EXPECT_NE(CppOps().find("YOCR1.SetPatternCode(0,'\\'')"), std::string::npos) << CppOps();
  EXPECT_NE(CppOps().find("YOCR1.SetPatternClass(0, OCR_SPECIAL)"), std::string::npos);
  // A new character proposes the class of the last new learning.
  ui::QueueModalScript(kCharacterTemplate, [](ui::Form& f) {
    // Still 1 although the correction above chose 3: correcting a pattern does not change the
    // class proposed for new characters.
    EXPECT_EQ(f.Ctrl(kCharClass).Sel(), 1);
    EXPECT_EQ(f.Ctrl(kCharText).Text(), "");
  });  // left open: Cancel
  const POINT d = CharCentre(*t.Ocr(), 1);
  t.LearnCharAt(d.x, d.y, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 1);
  // A click beside every character records nothing.
  const std::string before = CppOps();
  // The text starts at x = 20, so the point (2, 2) lies in the empty margin outside every box.
  t.LearnCharAt(2, 2, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(CppOps(), before);
}

// Parameter lines are written lazily: an edit waits until the next recorded operation, is written
// before it, and is then left out until the value changes again.
TEST_F(OcrToolTest, ParameterLinesAreRecordedOnceBeforeTheFirstLearnAndOnlyWhenChanged) {
  YAccYOCRFrame& t = ToolThatKnowsA1B2();
  Recognise(t);
  const std::string cpp = CppOps(), vb = VbOps();
  EXPECT_EQ(Count(cpp, "YOCR1.SetMinCharWidth(4)"), 1u) << cpp;
  EXPECT_EQ(Count(vb, "YOCR1.MinCharWidth = 4"), 1u) << vb;
  // A missing parameter line fails here too, because find then returns npos, the largest value,
  // which is not less than anything.
  EXPECT_LT(cpp.find("SetMinCharWidth"), cpp.find("LearnPattern"));
  EXPECT_EQ(Count(cpp, "YOCR1.SetThreshold("), 1u);
  EXPECT_LT(cpp.find("SetThreshold("), cpp.find("LearnPattern"));
  // Unchanged parameters are not recorded.
  for (const char* unchanged :
       {"SetMaxCharWidth", "SetTextColor", "SetNoiseArea", "SetRelativeSpacing", "SetCutLargeChars", "SetRemoveBorder"})
    EXPECT_EQ(Count(cpp, unchanged), 0u) << unchanged;
  // The recognition parameters page was never shown: its classes line only.
  EXPECT_EQ(Count(cpp, "YOCR1.SetMatchingMode("), 0u);
  EXPECT_LT(cpp.find("un32OCRRecoClasses = OCR_ALL_CLASSES;"), cpp.find(".Recognize("));
  // Once shown, its matching lines come once, before the next recognition.
  t.ShowPage(kRecoParamPage);
  Recognise(t);
  EXPECT_EQ(Count(CppOps(), "YOCR1.SetMatchingMode(OCR_MATCH_STANDARD)"), 1u);
  EXPECT_EQ(Count(VbOps(), "YOCR1.MatchingMode = yMatchStandard"), 1u);
  // A further recognition adds only its call.
  const std::size_t at = CppOps().size();
  // Cutting the text at its former length leaves just what this recognition added. A match at
  // position 0 together with a single line break means one line, with no parameter line in front.
  Recognise(t);
  EXPECT_EQ(CppOps().substr(at).find("YOCR1.Recognize("), 0u) << CppOps().substr(at);
  EXPECT_EQ(Count(CppOps().substr(at), "\n"), 1u);
  // A change is recorded once more before the next operation.
  t.Page(kParamPage)->Ctrl(kNoiseArea).UserSetText("3");
  Recognise(t);
  EXPECT_EQ(Count(CppOps(), "YOCR1.SetNoiseArea(3)"), 1u);
}

// Separates two moments of recording: the classes line is written before the library is called,
// but the Recognize line only once the call has succeeded.
TEST_F(OcrToolTest, RecordingBeforeTheSegmentationPageWasShownAddsNoParameterLine) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  t.Source().ChooseSource(&doc);
  Recognise(t);  // no pattern: the library refuses; the parameters are still recorded
  EXPECT_EQ(Count(CppOps(), "YOCR1.Set"), 0u) << CppOps();
  EXPECT_EQ(Count(CppOps(), "un32OCRRecoClasses = OCR_ALL_CLASSES;"), 1u);
  EXPECT_EQ(Count(CppOps(), ".Recognize("), 0u);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Error while performing ReadText OCR operation !");
}

// The mask limits the candidates and does not drop characters: A and B still come back, as their
// nearest digits, so the text keeps four characters.
TEST_F(OcrToolTest, DigitsOnlyMaskNeverReturnsLetters) {
  YAccYOCRFrame& t = ToolThatKnowsA1B2();
  t.ShowPage(kRecoParamPage);
  ui::Form& p = *t.Page(kRecoParamPage);
  // Unticking the all-classes item unticks every class; then OCR_DIGIT alone.
  p.Ctrl(kClassList).UserSelect(0);
  EXPECT_EQ(t.reco.allMask, 0u);
  // Item 0 stands for all classes, so class n is item n + 1 and OCR_DIGIT, class 0, is item 1.
  p.Ctrl(kClassList).UserSelect(1);
  EXPECT_EQ(t.reco.allMask, static_cast<std::uint32_t>(OCR_DIGIT));
  EXPECT_EQ(p.Ctrl(kCharList).ItemText(0), "All characters  : OCR_DIGIT");
  const std::string text = Recognise(t);
  // Must be fatal, since the checks below index up to text[3].
  ASSERT_EQ(text.size(), 4u);
  for (char c : text) EXPECT_TRUE(c >= '0' && c <= '9') << text;
  EXPECT_EQ(text[1], '1');
  EXPECT_EQ(text[3], '2');
  EXPECT_NE(CppOps().find("un32OCRRecoClasses = OCR_DIGIT;"), std::string::npos);
  EXPECT_NE(VbOps().find("lngOCRRecoClasses = yOcrDigit"), std::string::npos);
}

// With a mask per character the script fills an array entry by entry, and the recognition call
// passes the number of entries, 4, in place of the general maximum.
TEST_F(OcrToolTest, PerCharacterMasksAreListedAndEveryEntryRecorded) {
  YAccYOCRFrame& t = ToolThatKnowsA1B2();
  t.ShowPage(kRecoParamPage);
  ui::Form& p = *t.Page(kRecoParamPage);
  p.Ctrl(kSameClasses).UserClick();
  EXPECT_TRUE(p.Ctrl(kAdd).IsEnabled());
  const std::uint32_t want[4] = {OCR_UPPERCASE, OCR_DIGIT, OCR_UPPERCASE, OCR_DIGIT};
  for (int i = 0; i < 4; ++i) {
    // Add makes a new entry with no class and leaves it selected, so the next tick applies to it.
    // For OCR_UPPERCASE, class 1, the item is 1 + 1 = 2.
    p.Ctrl(kAdd).UserClick();
    p.Ctrl(kClassList).UserSelect(OcrSingleClass(want[i]) + 1);
  }
  EXPECT_EQ(p.Ctrl(kCharList).ItemText(0), "0 : OCR_UPPERCASE");
  EXPECT_EQ(Recognise(t), "A1B2");
  // The last entry is checked in C++ and the first in VB, so a loop that stops short at either end
  // shows up.
  EXPECT_NE(CppOps().find("pun32OCRRecoClasses[3] = OCR_DIGIT;"), std::string::npos) << CppOps();
  EXPECT_NE(VbOps().find("lngOCRRecoClasses(0) = yOcrUppercase"), std::string::npos);
  EXPECT_NE(CppOps().find("YOCR1.Recognize(&Text, 4,pun32OCRRecoClasses,szOCRRecoText)"), std::string::npos);
}

TEST_F(OcrToolTest, SaveNewLoadGivesTheSameRecognitionAndEscapesThePath) {
  YAccYOCRFrame& t = ToolThatKnowsA1B2();
  const std::string before = Recognise(t);
  // A copy, not a reference: the grid is refilled by the recognition after loading and would
  // otherwise be compared with itself.
  const auto rows = t.Page(kRecoPage)->Ctrl(kRecoGrid).Grid().cells;
  ASSERT_EQ(before, "A1B2");

  // A file name holding a backslash shows the C++ literal's escaping.
  const std::string path = TempPath("my\\font.ocr");
  t.ShowPage(kFontPage);
  ui::Form& f = *t.Page(kFontPage);
  EXPECT_EQ(f.Ctrl(kFontFile).Text(), "No Name");
  ui::QueueFileAnswer({true, {path}, 1});
  f.Ctrl(kSaveAs).UserClick();
  EXPECT_EQ(f.Ctrl(kFontFile).Text(), path);

  // New asks before it discards learnt patterns, so a Yes must be waiting. The load further down
  // needs no answer because the font is empty by then.
  answers.push_back(platform::kIdYes);
  ui::QueueModalScript(kNewFontTemplate, [](ui::Form& d) { d.UserPressEnter(); });
  f.Ctrl(kNew).UserClick();
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 0);

  ui::QueueFileAnswer({true, {path}, 1});
  f.Ctrl(kLoad).UserClick();
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 4);
  EXPECT_EQ(Recognise(t), before);
  EXPECT_EQ(t.Page(kRecoPage)->Ctrl(kRecoGrid).Grid().cells, rows);

  // Builds the escaped form, a\b becoming a\\b. The search moves on by 2 to pass both the inserted
  // and the original backslash; a step of 1 would find the same one again and never end.
  std::string doubled = path;
  for (std::size_t at = doubled.find('\\'); at != std::string::npos; at = doubled.find('\\', at + 2))
    doubled.insert(at, "\\");
  EXPECT_NE(CppOps().find("YOCR1.Load(\"" + doubled + "\")"), std::string::npos) << CppOps();
  EXPECT_NE(CppOps().find("YOCR1.Save(\"" + doubled + "\")"), std::string::npos);
  // VB strings have no backslash escapes, so the path appears there unchanged.
  EXPECT_NE(VbOps().find("YOCR1.LoadFont \"" + path + "\""), std::string::npos) << VbOps();
  EXPECT_NE(VbOps().find("YOCR1.SaveFont \"" + path + "\""), std::string::npos);
  EXPECT_NE(CppOps().find("YOCR1.NewFont(5, 9)"), std::string::npos);
  std::string folder;
  ASSERT_TRUE(app->GetSetting("LastOCROpenPath", folder));
  // The remembered folder does not contain "my", so the backslash in the file name was not taken
  // for a folder separator.
  EXPECT_EQ(folder, TempPath(""));
}

// A failed load must leave the patterns, the font name shown and the scripts as they were.
TEST_F(OcrToolTest, AMalformedFontFileIsRefusedAndChangesNothing) {
  YAccYOCRFrame& t = ToolThatKnowsA1B2();
  const std::string good = TempPath("good.ocr"), bad = TempPath("bad.ocr");
  // Saved straight through the library, so the page's font name stays "No Name" and no Save line
  // is recorded.
  ASSERT_EQ(t.Ocr()->Save(good.c_str()), 0);
  {
    // The inner block closes both streams at its end, which flushes the cut file before the tool
    // opens it.
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(bad, std::ios::binary);
    out << bytes.substr(0, bytes.size() / 2);
  }
  t.ShowPage(kFontPage);
  answers.push_back(platform::kIdYes);  // the replacement warning after learning
  ui::QueueFileAnswer({true, {bad}, 1});
  const std::size_t at = CppOps().size();
  t.Page(kFontPage)->Ctrl(kLoad).UserClick();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Error while performing LoadFont OCR operation !");
  EXPECT_EQ(CppOps().substr(at).find(".Load("), std::string::npos);
  EXPECT_EQ(t.Page(kFontPage)->Ctrl(kFontFile).Text(), "No Name");
  EXPECT_EQ(Recognise(t), "A1B2");
}

// Out-of-range input is cut to the limit, and both the box and the library show the corrected
// value: 300 becomes 255 and 40000 becomes 32767.
TEST_F(OcrToolTest, SegmentationBoxesAreCutBackAndTheSwitchStopsOperationLines) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  ui::Form& p = *t.Page(kParamPage);
  p.Ctrl(kThreshold).UserSetText("300");
  EXPECT_EQ(p.Ctrl(kThreshold).Text(), "255");
  EXPECT_EQ(t.Ocr()->GetThreshold(), 255u);
  p.Ctrl(kMaxWidth).UserSetText("40000");
  EXPECT_EQ(p.Ctrl(kMaxWidth).Text(), "32767");
  EXPECT_EQ(t.Ocr()->GetMaxCharWidth(), 32767);
  p.Ctrl(kCharsColor).UserSelect(2);
  EXPECT_EQ(t.Ocr()->GetTextColor(), OCR_LIGHT_ON_DARK);
  // Colour and threshold go back to workable values, because LearnA1B2 below needs four segmented
  // characters to click on.
  p.Ctrl(kCharsColor).UserSelect(0);
  p.Ctrl(kThreshold).UserSetText("100");

  // The box starts ticked, so one click turns recording off. The snapshots are taken after it, and
  // the texts must stay identical from there on.
  t.Page(kSourcePage)->Ctrl(kInsertOcr).UserClick();
  const std::string cpp = CppOps(), vb = VbOps();
  LearnA1B2(t);
  Recognise(t);
  EXPECT_EQ(CppOps(), cpp);
  EXPECT_EQ(VbOps(), vb);
  // The switch governs operation lines only; the index declaration is still written.
  EXPECT_EQ(Count(CppDecls(), "UINT32 un32Index;"), 1u);
}

// Here the click travels through the view's mouse handling instead of a direct LearnCharAt call,
// which covers the link between document, view and tool.
TEST_F(OcrToolTest, TheImageViewShowsTheToolAndHandsItsClicksToLearning) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  YAccImgView* view = doc.FirstView();
  ASSERT_NE(view, nullptr);
  // The segmentation display shows the image binarised at the tool's threshold.
  EXPECT_EQ(doc.GetOcrSegmentationDisplay(), 1);
  EXPECT_EQ(view->Tools().OcrSegmentationThreshold(), static_cast<int>(t.Ocr()->GetThreshold()));
  t.ShowPage(kLearnPage);
  // -1 means the view shows no binarised image; leaving the segmentation page switches it off.
  EXPECT_EQ(view->Tools().OcrSegmentationThreshold(), -1);
  ui::QueueModalScript(kCharacterTemplate, [](ui::Form& f) {
    f.Ctrl(kCharText).UserSetText("A");
    f.Ctrl(kCharClass).UserSelect(1);
    f.UserPressEnter();
  });
  const POINT c = CharCentre(*t.Ocr(), 0);
  ui::MouseEvent press;
  press.type = ui::MouseEvent::LeftDown;
  press.pt = c;
  // A true result means the view consumed the click, and the dialog has already been answered by
  // the time it returns.
  EXPECT_TRUE(view->Tools().OnMouse(press));
  EXPECT_EQ(t.Ocr()->GetNumPatterns(), 1);
  // Closing the tool turns the document's OCR displays off.
  t.Page(kLearnPage)->Ctrl(kClose).UserClick();
  EXPECT_EQ(doc.GetOcrLearnMode(), 0);
  EXPECT_EQ(doc.GetOcrCharsDisplay(), 0);
  EXPECT_EQ(doc.GetOcrToolIndex(), -1);
}

// The user's click into the tool's window (the activation the window
// system reports) shows the character boxes again.
TEST_F(OcrToolTest, AClickIntoTheToolShowsItsCharacterBoxes) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  // Switched off directly at the document, so that any later change can come only from the
  // activation.
  doc.SetOcrCharsDisplay(0, -1);
  t.Sheet().UserActivate(true, false);  // from the keyboard: the boxes stay off
  EXPECT_EQ(doc.GetOcrCharsDisplay(), 0);
  // The window is deactivated in between so that the next call is a real activation and not a
  // repeat of the first.
  t.Sheet().UserActivate(false);
  t.Sheet().UserActivate(true, true);
  EXPECT_EQ(doc.GetOcrCharsDisplay(), 1);
}

// The grid is updated in place: equal results leave its version alone, changed ones touch their
// own row, and surplus rows are removed.
TEST_F(OcrToolTest, RepeatedRecognitionKeepsTheGridAndFollowsEveryChange) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  LearnA1B2(t);
  ASSERT_EQ(Recognise(t), "A1B2");
  ui::Control& grid = t.Page(kRecoPage)->Ctrl(kRecoGrid);
  ui::Control& text = t.Page(kRecoPage)->Ctrl(kRecoText);
  const auto rows = grid.Grid().cells;
  // The version numbers grow when a control changes, so an equal number proves that nothing was
  // rewritten, which comparing the cells alone could not show.
  const auto gridVersion = grid.Version(), textVersion = text.Version();
  // The same result again: nothing to redraw, the same lines recorded.
  const std::size_t recognised = Count(CppOps(), "YOCR1.Recognize(&Text");
  EXPECT_EQ(Recognise(t), "A1B2");
  EXPECT_EQ(grid.Grid().cells, rows);
  EXPECT_EQ(grid.Version(), gridVersion);
  EXPECT_EQ(text.Version(), textVersion);
  EXPECT_EQ(Count(CppOps(), "YOCR1.Recognize(&Text"), recognised + 1);
  EXPECT_EQ(Count(VbOps(), "YOCR1.RecognizeClass Text.Object"), recognised + 1);
  // A changed value reaches its row only.
  ASSERT_EQ(t.Ocr()->SetSecondCharDistance(1, 0.0f), 0);
  static_cast<YAccYOCRRecoPage*>(t.Page(kRecoPage))->FillResults();
  EXPECT_EQ(grid.Grid().cells[1][4], "-");
  EXPECT_EQ(grid.Grid().cells[1][3], "0.000");
  EXPECT_EQ(grid.Grid().cells[0], rows[0]);
  EXPECT_GT(grid.Version(), gridVersion);
  // Another text, then an empty image: the rows follow, none is left over.
  YROIBW8& img = *doc.GetImageBW8();
  // The left edge of the third character: blanking from there on removes "B2" and leaves "A1"
  // untouched.
  const int cut = t.Ocr()->CharGetOrgX(2);
  for (int y = 0; y < 90; ++y)
    for (int x = cut; x < 240; ++x) *img.GetImagePtr(x, y) = 0;
  // The pixels were written directly, so segmentation is run by hand; otherwise recognition would
  // work from the old boxes.
  t.Source().Segment();
  EXPECT_EQ(Recognise(t), "A1");
  ASSERT_EQ(grid.Grid().RowCount(), 2);
  EXPECT_EQ(grid.Grid().cells[0], rows[0]);
  // Row data holds the character index, so the two rows left must carry 0 and 1.
  EXPECT_EQ(grid.Grid().rowData, (std::vector<std::uintptr_t>{0, 1}));
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 240; ++x) *img.GetImagePtr(x, y) = 0;
  t.Source().Segment();
  EXPECT_EQ(Recognise(t), "");
  EXPECT_EQ(grid.Grid().RowCount(), 0);
  EXPECT_EQ(text.Text(), "");
}

// The picker is made at the first Select and then kept. Its active field, not its existence, tells
// whether it is in use, so the test checks both across OK, Cancel and a closed source.
TEST_F(OcrToolTest, SelectOpensTheToolsThresholdPickerAndTakesItsValue) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  auto& page = *static_cast<YAccYOCRParamPage*>(t.Page(kParamPage));
  const unsigned before = t.Ocr()->GetThreshold();
  EXPECT_EQ(page.Picker(), nullptr);
  page.Ctrl(kSelect).UserClick();
  YAccGetThresholdDlg* picker = page.Picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsShown());
  EXPECT_EQ(picker->Caption(), "Threshold Detection (YOCR1)");
  EXPECT_EQ(picker->Threshold(), static_cast<int>(before));
  EXPECT_EQ(picker->active, 1);
  // The picker previews the threshold itself.
  EXPECT_EQ(doc.GetOcrSegmentationDisplay(), 0);
  // "Select" again while it is in use changes nothing.
  page.Ctrl(kSelect).UserClick();
  EXPECT_EQ(page.Picker(), picker);

  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsolute).UserClick());
  ASSERT_TRUE(picker->Ctrl(thrctl::kAbsoluteEdit).UserSetText("77"));
  ASSERT_TRUE(picker->Ctrl(ui::kIdOk).UserClick());
  EXPECT_EQ(picker->active, 0);
  // OK carries the value to three places: the library, the edit box and the recorded mode, which
  // becomes absolute because the user typed a number.
  EXPECT_EQ(t.Ocr()->GetThreshold(), 77u);
  EXPECT_EQ(page.Ctrl(kThreshold).Text(), "77");
  EXPECT_EQ(t.seg.thresholdMode, IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(doc.GetOcrSegmentationDisplay(), 1);
  EXPECT_EQ(doc.GetOcrToolIndex(), t.Index());

  // The same picker again; Cancel gives the segmentation display back and
  // leaves the threshold alone.
  page.Ctrl(kSelect).UserClick();
  EXPECT_EQ(page.Picker(), picker);
  EXPECT_EQ(picker->Threshold(), 77);
  ASSERT_TRUE(picker->UserPressEscape());
  EXPECT_EQ(t.Ocr()->GetThreshold(), 77u);
  EXPECT_EQ(doc.GetOcrSegmentationDisplay(), 1);

  // An open picker is cancelled when the source document goes away.
  page.Ctrl(kSelect).UserClick();
  EXPECT_EQ(picker->active, 1);
  // The picker works on the document's image, so it must end its session before that image is
  // destroyed.
  app->CloseDocument(doc);
  EXPECT_EQ(picker->active, 0);
  // Without a source "Select" does nothing.
  page.Ctrl(kSelect).UserClick();
  EXPECT_EQ(picker->active, 0);
}

TEST_F(OcrToolTest, PagesAndDialogsCarryTheirToolTips) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  const struct {
    int page;
    ui::CtrlId id;
    const char* tip;
  } cases[] = {
      {kLearnPage, kClose, "Close Window"},
      {kRecoPage, kRecoGrid, "List of Recognised Characters"},
      {kRecoPage, kExecute, "Execute Operation"},
      {kRecoParamPage, kClassList, "List of Classes"},
      {kRecoParamPage, kRemove, "Remove a Character from the Characters List"},
      {kRecoParamPage, kMatchMode, ""},
      {kFontPage, kNew, "Reset Current Font"},
      {kFontPage, kPatternHeight, "Current Font Pattern Height"},
      {kParamPage, kThresholdSpin, "Threshold Value for Characters Detection"},
      {kParamPage, 1363, "Noise Area"},
      {kParamPage, kSegMode, "Segmentation Mode"},
      {kParamPage, kRelSpacing, ""},
  };
  for (const auto& c : cases) {
    // Some of these pages were never shown: Page makes a page on demand, unlike PageIfMade, which
    // returns null. The cast is needed because ToolTip belongs to OcrPage and not to the general
    // form.
    auto* page = dynamic_cast<OcrPage*>(t.Page(c.page));
    ASSERT_NE(page, nullptr) << c.page;
    EXPECT_EQ(page->ToolTip(c.id), c.tip) << c.page << " " << c.id;
  }
  // The Character dialog's tips, read while it is open.
  std::string width, cancel;
  ui::QueueModalScript(kCharacterTemplate, [&](ui::Form& f) {
    width = dynamic_cast<OcrPage&>(f).ToolTip(kCharWidth);
    cancel = dynamic_cast<OcrPage&>(f).ToolTip(ui::kIdCancel);
    f.UserPressEscape();
  });
  t.ShowPage(kLearnPage);
  const POINT c = CharCentre(*t.Ocr(), 0);
  t.LearnCharAt(c.x, c.y, 1.0f, 0.0f, 0.0f);
  // The double space is part of the expected text; the comparison is exact.
  EXPECT_EQ(width, "Width  of the Character");
  EXPECT_EQ(cancel, "Cancel Character Learning");
}

// An item's data is non-zero while it is ticked, so the ticks can be read without drawing the
// list.
TEST_F(OcrToolTest, TheClassListIsACheckListWhoseTicksFollowTheMask) {
  YAccImgDoc& doc = TextDoc();
  YAccYOCRFrame& t = NewTool();
  Prepare(t, doc);
  t.ShowPage(kRecoParamPage);
  ui::Control& list = t.Page(kRecoParamPage)->Ctrl(kClassList);
  EXPECT_NE(list.Style() & ui::kStyleCheckList, 0u);
  // All classes: every item ticked; a tick change is announced to the adapter.
  for (int i = 0; i < 32; ++i) EXPECT_NE(list.ItemData(i), 0u) << i;
  const auto version = list.Version();
  list.UserSelect(0);  // unticks "all": every item goes
  EXPECT_GT(list.Version(), version);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(list.ItemData(i), 0u) << i;
  // A click on the tick of the selected item toggles it again.
  list.UserSelect(1);
  EXPECT_NE(list.ItemData(1), 0u);
  // A click acts on the selected item. Selecting item 1 ticked it, this click clears it and the
  // next ticks it again, which is why the mask ends as OCR_DIGIT.
  EXPECT_TRUE(list.UserClick());
  EXPECT_EQ(list.ItemData(1), 0u);
  EXPECT_TRUE(list.UserClick());
  EXPECT_NE(list.ItemData(1), 0u);
  EXPECT_EQ(t.reco.allMask, static_cast<std::uint32_t>(OCR_DIGIT));
}

}  // namespace
}  // namespace lumarix::frontend
