// The C++ and Visual Basic script documents: exact pane texts and colours,
// declared-once entries, include order, trace wrapping, saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ShellFixture.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;
using testing::ShellTest;

// The colour runs of one line of a pane, as (text, colour) pairs.
std::vector<std::pair<std::string, Colour>> LineRuns(const ScriptPane& pane, std::size_t line) {
  // Skips one newline for each earlier line. The slice runs through the line's own newline, which
  // is why expected runs end in "\n"; the requested line must therefore exist and be closed by a
  // newline.
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = pane.Text().find('\n', start) + 1;
  const std::size_t end = pane.Text().find('\n', start) + 1;
  std::vector<std::pair<std::string, Colour>> out;
  for (const ColourRun& r : pane.RunsIn(start, end - start))
    out.emplace_back(pane.Text().substr(r.start, r.length), r.colour);
  return out;
}

// Reads in binary mode so that line breaks are compared byte for byte with the pane texts.
std::string ReadScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CppScriptTest : public ShellTest {
 protected:
  // The base fixture goes first, because doc() reaches the document through app.
  void SetUp() override {
    ShellTest::SetUp();
    doc().OnNewDocument();
  }
  // Looks the document up on each call, so no reference is kept across a Restart.
  YAccScriptDoc& doc() { return app->CppScript(); }
};

TEST_F(CppScriptTest, NewDocumentPanesAreExactAndUnmodified) {
  // Lines() splits at newlines, so text ending in a newline yields a last empty entry. The two
  // empty strings are the blank line after the include and that empty end; the first declaration
  // therefore lands at index 3.
  EXPECT_EQ(doc().Declarations().Lines(), (Lines{"//  This section contains the variable declarations",
                                                 "#include \"YImage.h\"  //OrvaImage Header", "", ""}));
  EXPECT_EQ(doc().Operations().Lines(), (Lines{"//  This section contains the operations code", ""}));
  EXPECT_FALSE(doc().IsModified());
  EXPECT_EQ(doc().Title(), "Script C++");
  EXPECT_EQ(doc().Path(), "ORVAACCESS C++");
  // The header line and its line break take positions 0..51: includes go in at 52.
  EXPECT_EQ(doc().Declarations().Text().find("#include"), 52u);
  // The keyword run includes the space after it, and the comment run stops before the newline,
  // which is black.
  EXPECT_EQ(LineRuns(doc().Declarations(), 1),
            (std::vector<std::pair<std::string, Colour>>{
                {"#include ", kPurple}, {"\"YImage.h\"  ", kBlack}, {"//OrvaImage Header", kTeal}, {"\n", kBlack}}));
  // The heading is one teal run with its newline included, unlike a comment found inside a code
  // line.
  EXPECT_EQ(
      LineRuns(doc().Declarations(), 0),
      (std::vector<std::pair<std::string, Colour>>{{"//  This section contains the variable declarations\n", kTeal}}));
  EXPECT_EQ(LineRuns(doc().Declarations(), 2), (std::vector<std::pair<std::string, Colour>>{{"\n", kBlack}}));
}

TEST_F(CppScriptTest, IncludesStandInReverseOrderOfFirstUse) {
  // Each new include is inserted at the fixed position after the heading, so the latest first use
  // stands on top. Color, then Object, gives Object, Color, Image; the second Color changes
  // nothing.
  doc().Include(CppInclude::Color);
  doc().Include(CppInclude::Object);
  doc().Include(CppInclude::Color);
  EXPECT_EQ(doc().Declarations().Lines(),
            (Lines{"//  This section contains the variable declarations", "#include \"YObject.h\"  //OrvaObject Header",
                   "#include \"YColor.h\"  //OrvaColor Header", "#include \"YImage.h\"  //OrvaImage Header", "", ""}));
  // Declarations are appended while includes are inserted above them. After Bga the lines are
  // heading 0, BGA 1, Object 2, Color 3, Image 4, blank 5, so the declaration moves down to 6.
  doc().Declare(CppDecl::MinPixVal);
  doc().Include(CppInclude::Bga);
  EXPECT_EQ(doc().Declarations().Lines()[1], "#include \"YBGA.h\"  //OrvaBGA Header");
  EXPECT_EQ(doc().Declarations().Lines()[6], "UINT8 un8MinPixVal;   // Minimum Pixel of image");
}

TEST_F(CppScriptTest, TraceOptionWrapsStatements) {
  // Options 1 to 3 each choose a wrapper, while 4 and 0 leave the statement bare. The semicolon is
  // added by the document and goes outside the wrapper's closing parenthesis.
  const struct {
    int option;
    std::string line;
    std::vector<std::pair<std::string, Colour>> runs;
  } cases[] = {
      {1, "YTrace(OCVText.ResetParameters());", {{"YTrace", kPurple}, {"(OCVText.ResetParameters());\n", kBlack}}},
      {2, "YTraceR(OCVText.ResetParameters());", {{"YTraceR", kPurple}, {"(OCVText.ResetParameters());\n", kBlack}}},
      {3, "YTraceRS(OCVText.ResetParameters());", {{"YTraceRS", kPurple}, {"(OCVText.ResetParameters());\n", kBlack}}},
      {4, "OCVText.ResetParameters();", {{"OCVText.ResetParameters();\n", kBlack}}},
      {0, "OCVText.ResetParameters();", {{"OCVText.ResetParameters();\n", kBlack}}},
  };
  // Index 0 is the heading, and each recorded statement takes one line after it.
  std::size_t line = 1;
  for (const auto& c : cases) {
    // The option is read when a statement is added, so one document can hold lines wrapped in
    // different ways.
    app->options.traceOption = c.option;
    doc().AddOperation("OCVText.ResetParameters()");
    EXPECT_EQ(doc().Operations().Lines()[line], c.line) << c.option;
    EXPECT_EQ(LineRuns(doc().Operations(), line), c.runs) << c.option;
    ++line;
  }
  EXPECT_TRUE(doc().IsModified());
}

TEST_F(CppScriptTest, LiteralsAndBlockCommentsAreColoured) {
  app->options.traceOption = 4;
  // The semicolon is appended to the end of the given text, so it follows the block comment and
  // must turn black again after the teal run.
  doc().AddOperation("ImgLoad(&A, \"a b.tif\") /* load */");
  EXPECT_EQ(LineRuns(doc().Operations(), 1), (std::vector<std::pair<std::string, Colour>>{{"ImgLoad(&A, ", kBlack},
                                                                                          {"\"a b.tif\"", kMagenta},
                                                                                          {") ", kBlack},
                                                                                          {"/* load */", kTeal},
                                                                                          {";\n", kBlack}}));
  // A declaration is a complete line: it brings its own semicolon and comment, and only the
  // newline is added.
  doc().AddDeclaration("UINT8 un8MinPixVal;   // Minimum Pixel of image");
  EXPECT_EQ(LineRuns(doc().Declarations(), 3),
            (std::vector<std::pair<std::string, Colour>>{
                {"UINT8 un8MinPixVal;   ", kBlack}, {"// Minimum Pixel of image", kTeal}, {"\n", kBlack}}));
}

TEST_F(CppScriptTest, EscapedQuotesStayInsideTheLiteral) {
  app->options.traceOption = 4;
  // The second literal ends in an escaped backslash, so the quote after it does close the literal.
  // A scanner that only looked at the character before each quote would run on through the closing
  // parenthesis.
  doc().AddOperation("F(\"say \\\"hi\\\"\", \"a\\\\\")");
  EXPECT_EQ(LineRuns(doc().Operations(), 1),
            (std::vector<std::pair<std::string, Colour>>{{"F(", kBlack},
                                                         {"\"say \\\"hi\\\"\"", kMagenta},
                                                         {", ", kBlack},
                                                         {"\"a\\\\\"", kMagenta},
                                                         {");\n", kBlack}}));
}

TEST_F(CppScriptTest, UnclosedLiteralIsColouredToTheEndWithoutGainingText) {
  app->options.traceOption = 4;
  // The appended semicolon falls inside the open literal and takes its colour. The scanner must
  // stop at the end of the line without adding a closing quote, and the newline stays black.
  doc().AddOperation("X(\"a");
  // A comment is stored as given, without semicolon or closing mark.
  doc().AddOperationComment("/* open");
  EXPECT_EQ(doc().Operations().Lines()[1], "X(\"a;");
  EXPECT_EQ(doc().Operations().Lines()[2], "/* open");
  EXPECT_EQ(LineRuns(doc().Operations(), 1),
            (std::vector<std::pair<std::string, Colour>>{{"X(", kBlack}, {"\"a;", kMagenta}, {"\n", kBlack}}));
}

TEST_F(CppScriptTest, DeclaredOnceUntilCleared) {
  // Without a wrapper the recorded reset can be compared as a plain statement.
  app->options.traceOption = 4;
  // The second pass must add nothing. Declaring OcvText also records OCVText.ResetParameters()
  // among the operations, and that line too may appear only once.
  for (int i = 0; i < 2; ++i) {
    doc().Declare(CppDecl::MinPixVal);
    doc().Declare(CppDecl::OcvText);
    doc().Declare(CppDecl::ColorAverages);
  }
  const Lines decl = doc().Declarations().Lines();
  EXPECT_EQ(std::count(decl.begin(), decl.end(), "UINT8 un8MinPixVal;   // Minimum Pixel of image"), 1);
  EXPECT_EQ(std::count(decl.begin(), decl.end(), "YOCVText OCVText;   // YOCVText class instance"), 1);
  EXPECT_EQ(std::count(decl.begin(), decl.end(), "FLOAT32 f32Average2;   // Average Pixel of color image"), 1);
  EXPECT_EQ(doc().Operations().Lines(),
            (Lines{"//  This section contains the operations code", "OCVText.ResetParameters();", ""}));
  doc().AddOperation("Y()");
  // Clearing empties the panes and also forgets which entries were declared. If those marks
  // survived, a script recorded afterwards would use variables that it never declares.
  doc().OnClear();
  EXPECT_EQ(doc().Operations().Lines(), (Lines{"//  This section contains the operations code", ""}));
  EXPECT_FALSE(doc().IsModified());
  EXPECT_FALSE(doc().Declared(static_cast<std::size_t>(CppDecl::MinPixVal)));
  doc().Declare(CppDecl::MinPixVal);
  // Index 3 is the first place after the heading, the include and the blank line, so the entry was
  // written afresh.
  EXPECT_EQ(doc().Declarations().Lines()[3], "UINT8 un8MinPixVal;   // Minimum Pixel of image");
}

TEST_F(CppScriptTest, UnicodeOptionChoosesTheBuffers) {
  // The option is consulted when an entry is declared: it selects both the character type and the
  // buffer length, UNICHAR with 2048 against char with 1024.
  app->options.unicodeScript = 1;
  doc().Declare(CppDecl::MatrixCodeText);
  doc().Declare(CppDecl::OcrRecoText);
  Lines decl = doc().Declarations().Lines();
  EXPECT_EQ(decl[3], "UNICHAR szMatrixCodeText[2048];   // YMatrixCode read text");
  // The recognition text stands at index 5, not 4, because the two entries bring a further line
  // between them.
  EXPECT_EQ(decl[5], "UNICHAR szOCRRecoText[NB_MAX_RECO_CHARS*2];   // OCR String for Recognition Results ");
  // Without clearing, the entry would still count as declared and the changed option would have no
  // effect.
  doc().OnClear();
  app->options.unicodeScript = 0;
  doc().Declare(CppDecl::MatrixCodeText);
  EXPECT_EQ(doc().Declarations().Lines()[3], "char szMatrixCodeText[1024];   // YMatrixCode read text");
}

TEST_F(CppScriptTest, AssignmentIsBlackAndUnwrapped) {
  app->options.traceOption = 1;
  // An assignment is built as name, equals sign, expression and semicolon. It skips both the trace
  // wrapper, even with option 1, and the colour scan, so the literal inside it stays black.
  doc().AddAssignment("f32Average", "ImgPixelAverage(&A, \"x\")");
  EXPECT_EQ(LineRuns(doc().Operations(), 1),
            (std::vector<std::pair<std::string, Colour>>{{"f32Average = ImgPixelAverage(&A, \"x\");\n", kBlack}}));
}

TEST_F(CppScriptTest, SavedFileHasHeaderPanesUnchanged) {
  app->options.traceOption = 4;
  doc().AddOperation("YSetError(0)");
  // Copies taken before saving show afterwards that the file heading went to the file alone and
  // not into the panes.
  const std::string decl = doc().Declarations().Text(), ops = doc().Operations().Text();
  const std::string path = TempPath("a.cpp");
  savePaths.push_back(path);
  EXPECT_TRUE(doc().OnSaveScript());  // placeholder path: Save As
  EXPECT_EQ(saveRequests, 1);
  EXPECT_EQ(doc().Path(), path);
  EXPECT_FALSE(doc().IsModified());
  // The file is the heading, a blank line, the declarations, two newlines and the operations. The
  // time is written without leading zeros, as in 9:5, and the exact match needs a clock that
  // stands still during the test.
  EXPECT_EQ(ReadScriptFile(path),
            "// This cpp script file was created by OrvaAccess.\n"
            "// OrvaAccess is the interactive front-end of the Lumarix machine-vision libraries, by Korvana.\n"
            "// Date : 7/3/2026 at 9:5.\n\n" +
                decl + "\n\n" + ops);
  EXPECT_EQ(doc().Declarations().Text(), decl);
  EXPECT_EQ(doc().Operations().Text(), ops);
  // No path is queued for this save, so it can only succeed by using the path chosen before.
  doc().AddOperation("YOk()");
  EXPECT_TRUE(doc().OnSaveScript());  // the chosen path, without asking
  EXPECT_EQ(saveRequests, 1);
  EXPECT_NE(ReadScriptFile(path).find("YOk();"), std::string::npos);
}

TEST_F(CppScriptTest, FailedWriteIsReportedAndKeepsModified) {
  doc().AddOperation("YOk()");
  const std::string decl = doc().Declarations().Text();
  const std::string path = TempPath("missing-folder/a.cpp");
  // The parent folder does not exist, so the write has to fail. The user gets one error box naming
  // the path, and the modified flag stays set so that the work still counts as unsaved.
  EXPECT_FALSE(doc().OnSaveDocument(path));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].style, platform::kMbOk | platform::kMbIconError);
  EXPECT_NE(asked[0].text.find(path), std::string::npos);
  EXPECT_TRUE(doc().IsModified());
  EXPECT_EQ(doc().Declarations().Text(), decl);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CppScriptTest, FailedWriteKeepsThePreviousFile) {
  const std::string path = TempPath("keep.cpp");
  ASSERT_TRUE(doc().OnSaveDocument(path));
  const std::string before = ReadScriptFile(path);
  // The new text is written to the path plus ".part" first. A directory of that name blocks this
  // step, so the earlier file must come through with its bytes unchanged.
  std::filesystem::create_directory(path + ".part");  // the temporary cannot be made
  doc().AddOperation("YOk()");
  EXPECT_FALSE(doc().OnSaveDocument(path));
  EXPECT_EQ(ReadScriptFile(path), before);
  EXPECT_TRUE(doc().IsModified());
}

// The exit question: conditions, answers, and a Save As cancelled after Yes.
TEST_F(CppScriptTest, SaveModifiedAtExit) {
  // The question needs all of these together: a modified script, an application that is closing,
  // and a modified workspace.
  doc().AddOperation("YOk()");
  app->SetClosing(1);
  app->SetWorkspaceModified(1);

  // False tells the caller to stop the exit. Cancel also resets the closing state to 0, so the
  // steps below have to set it again.
  answers = {platform::kIdCancel};
  EXPECT_FALSE(doc().SaveModified());
  EXPECT_EQ(app->Closing(), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Leaving OrvaAccess !");
  EXPECT_EQ(asked[0].text, "Save the Cpp Script File ?");
  EXPECT_EQ(asked[0].style, platform::kMbYesNoCancel | platform::kMbIconQuestion);

  app->SetClosing(1);
  app->SetDoNotSave(1);
  // This answer must stay unused: the number of questions remains 1, and the next assignment
  // replaces the queue.
  answers = {platform::kIdYes};
  EXPECT_TRUE(doc().SaveModified());  // the exit dialog's No keeps the prompts silent
  EXPECT_EQ(asked.size(), 1u);

  app->SetDoNotSave(0);
  answers = {platform::kIdYes};  // then the Save As is cancelled: nothing lost, still running
  EXPECT_FALSE(doc().SaveModified());
  EXPECT_EQ(app->Closing(), 0);

  app->SetClosing(1);
  // No lets the exit go on but does not mark the script as saved, so the next call asks again.
  answers = {platform::kIdNo};
  EXPECT_TRUE(doc().SaveModified());

  answers = {platform::kIdYes};
  // Yes on a script that still has its placeholder path leads to Save As, which takes this path.
  savePaths.push_back(TempPath("exit.cpp"));
  EXPECT_TRUE(doc().SaveModified());
  EXPECT_TRUE(std::filesystem::exists(TempPath("exit.cpp")));

  // The save cleared the modified flag. Without a new operation the silence below would prove
  // nothing about the setting.
  doc().AddOperation("YOk()");
  app->SetSetting("AskForSaveScript", "NO");
  const std::size_t before = asked.size();
  EXPECT_TRUE(doc().SaveModified());
  EXPECT_EQ(asked.size(), before);

  // The setting goes back to YES so that only the hidden window can be the reason for silence.
  app->SetSetting("AskForSaveScript", "YES");
  app->MainFrame().cppScriptHidden = true;  // a hidden script is not offered
  EXPECT_TRUE(doc().SaveModified());
  EXPECT_EQ(asked.size(), before);
}

TEST_F(CppScriptTest, ChangeFontWritesTheSettingsInOrder) {
  PaneFont seen;
  // The listener receives the new font at once, while the stored settings are checked separately
  // below.
  doc().SetFontListener([&](const PaneFont& f) { seen = f; });
  doc().ChangeFont({"DejaVu Sans Mono", 10, 0, 1, 700});
  EXPECT_EQ(seen.points, 10);
  EXPECT_EQ(Stored("FontSize"), "10");
  EXPECT_EQ(Stored("Font"), "DejaVu Sans Mono");
  EXPECT_EQ(Stored("FontItalic"), "1");
  EXPECT_EQ(Stored("FontBold"), "700");
  // After a restart the font can only come from the stored settings, not from the document that
  // was changed.
  Restart();
  app->CppScript().OnNewDocument();
  EXPECT_EQ(app->CppScript().Font().points, 10);
}

class VbScriptTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    doc().OnNewDocument();
  }
  YAccScriptDocVB& doc() { return app->VbScript(); }
};

TEST_F(VbScriptTest, NewDocumentPanesAreExact) {
  // The control list takes the place of the C++ includes. With heading, blank line and OrvaMain1
  // in front, the first declaration lands at index 3 here as well.
  EXPECT_EQ(doc().Declarations().Lines(),
            (Lines{"' The following ActiveX Control(s) must be dropped on the application form", "",
                   "'OrvaMain1 (OrvaMain) OrvaMain object instance", ""}));
  EXPECT_EQ(doc().Operations().Lines(), (Lines{"'  This section contains the operations code", ""}));
  EXPECT_FALSE(doc().IsModified());
  EXPECT_EQ(doc().Title(), "Script VB");
}

TEST_F(VbScriptTest, OperationsAreRecordedAsGiven) {
  // Options 1 and 3 would wrap a C++ statement. Here the text is stored unchanged and gains
  // neither wrapper nor semicolon.
  for (int option : {1, 3}) {
    app->options.traceOption = option;
    doc().AddOperation("YOCVText1.ResetParameters 'x");
  }
  EXPECT_EQ(doc().Operations().Lines()[1], "YOCVText1.ResetParameters 'x");
  EXPECT_EQ(doc().Operations().Lines()[2], "YOCVText1.ResetParameters 'x");
  doc().AddDeclaration("Dim intThreshold As Integer   ' Threshold Level ");
  // An apostrophe opens a comment in this language, so the colour changes there and not at two
  // slashes.
  EXPECT_EQ(LineRuns(doc().Declarations(), 3),
            (std::vector<std::pair<std::string, Colour>>{
                {"Dim intThreshold As Integer   ", kBlack}, {"' Threshold Level ", kTeal}, {"\n", kBlack}}));
  doc().AddOperation("OrvaMain1.Load A.Object, \"a.tif\"");
  EXPECT_EQ(LineRuns(doc().Operations(), 3),
            (std::vector<std::pair<std::string, Colour>>{
                {"OrvaMain1.Load A.Object, ", kBlack}, {"\"a.tif\"", kMagenta}, {"\n", kBlack}}));
}

TEST_F(VbScriptTest, DeclaredOnceUntilCleared) {
  doc().Declare(VbDecl::OcvChar);
  doc().Declare(VbDecl::OcvChar);
  EXPECT_EQ(doc().Declarations().Lines()[3], "'YOCVChar1 (YOCVChar) YOCVChar Instance");
  // Five entries are the four lines plus the empty end, so the repeated declaration added none.
  EXPECT_EQ(doc().Declarations().Lines().size(), 5u);
  EXPECT_EQ(doc().Operations().Lines(),
            (Lines{"'  This section contains the operations code", "YOCVChar1.ResetParameters", ""}));
  // Clearing forgets the declared marks too; otherwise the second Declare would not record the
  // reset again.
  doc().OnClear();
  doc().Declare(VbDecl::OcvChar);
  EXPECT_EQ(doc().Operations().Lines()[1], "YOCVChar1.ResetParameters");
}

TEST_F(VbScriptTest, SaveAsAsksForBasAndWritesHeader) {
  savePaths.push_back(TempPath("a.bas"));
  SaveFileRequest seen;
  // The original chooser is copied before it is replaced, so the wrapper can note the request and
  // still answer from savePaths.
  auto chooser = app->GetPrompts().saveFile;
  app->MutablePrompts().saveFile = [&](const SaveFileRequest& r) {
    seen = r;
    return chooser(r);
  };
  EXPECT_TRUE(doc().OnSaveScript());
  EXPECT_EQ(seen.defaultExtension, "bas");
  // An unsaved script proposes its placeholder name with the extension added.
  EXPECT_EQ(seen.initialName, "ORVAACCESSVB.bas");
  EXPECT_EQ(seen.filter, "*.bas");
  const std::string text = ReadScriptFile(TempPath("a.bas"));
  // A reverse search limited to position 0 tests that the text starts with this line.
  EXPECT_EQ(text.rfind("' This Visual Basic script file was created by OrvaAccess.\n", 0), 0u);
  EXPECT_NE(text.find("' Date : 7/3/2026 at 9:5.\n\n' The following"), std::string::npos);
  // Saved once: the next Save As proposes that file's name.
  app->MutablePrompts().saveFile = [&](const SaveFileRequest& r) -> std::optional<std::string> {
    seen = r;
    // An empty answer means the user cancelled, which SaveScriptAs reports as 0.
    return std::nullopt;
  };
  EXPECT_EQ(doc().SaveScriptAs(), 0);
  EXPECT_EQ(seen.initialName, "a.bas");
}

// A name with * or ? (Enter on the pattern) saves nothing: the user is told
// and asked again; the two scripts alike.
TEST_F(VbScriptTest, SaveAsRefusesPatternsAndAsksAgain) {
  // The two documents are of different classes, so the list needs a cast to their common base.
  for (ScriptDocument* script :
       {static_cast<ScriptDocument*>(&app->VbScript()), static_cast<ScriptDocument*>(&app->CppScript())}) {
    // The question list and request count are emptied for each script, so the totals below belong
    // to one script.
    asked.clear();
    saveRequests = 0;
    const std::string ext = script == &app->VbScript() ? ".bas" : ".cpp";
    // The first two answers are refused and the third is accepted, which gives three requests and
    // two messages.
    savePaths = {TempPath("*" + ext), TempPath("a?" + ext), TempPath("saved" + ext)};
    EXPECT_EQ(script->SaveScriptAs(), 1);
    EXPECT_EQ(saveRequests, 3);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Save As");
    // The message opens with the bare file name, without its folder.
    EXPECT_EQ(asked[0].text.rfind("*" + ext + "\n", 0), 0u) << asked[0].text;
    EXPECT_EQ(script->Path(), TempPath("saved" + ext));
    EXPECT_FALSE(std::filesystem::exists(TempPath("*" + ext)));
    EXPECT_FALSE(std::filesystem::exists(TempPath("a?" + ext)));
    EXPECT_TRUE(std::filesystem::exists(TempPath("saved" + ext)));
    // Cancelled after a refusal: nothing saved, the path kept.
    savePaths = {TempPath("*" + ext)};
    EXPECT_EQ(script->SaveScriptAs(), 0);
    EXPECT_EQ(script->Path(), TempPath("saved" + ext));
  }
}

TEST(ScriptPaneDocTest, RunsFollowInsertAndErase) {
  ScriptPane p;
  p.Append("abc", kBlack);
  p.Append("def", kTeal);
  // Inserting where two runs meet starts a run of its own colour and shifts the later ones: teal
  // moves from 3 to 5.
  p.Insert(3, "XY", kMagenta);
  EXPECT_EQ(p.Text(), "abcXYdef");
  EXPECT_EQ(p.Runs(), (std::vector<ColourRun>{{0, 3, kBlack}, {3, 2, kMagenta}, {5, 3, kTeal}}));
  // Text of the same colour widens the run it falls in instead of splitting it, so black grows
  // from 3 to 4.
  p.Insert(1, "b", kBlack);
  EXPECT_EQ(p.Runs().front(), (ColourRun{0, 4, kBlack}));
  p.Erase(2, 5);  // "bcXYd" goes
  EXPECT_EQ(p.Text(), "abef");
  // The magenta run lay wholly inside the erased range and disappears instead of staying with
  // length 0.
  EXPECT_EQ(p.Runs(), (std::vector<ColourRun>{{0, 2, kBlack}, {2, 2, kTeal}}));
  std::vector<ScriptPane::Change> changes;
  // The listener is attached only now, so the earlier edits are not reported and one change is
  // expected. Its position is the length before the append, 4.
  p.SetListener([&](const ScriptPane::Change& c) { changes.push_back(c); });
  p.Append("\n", kBlack);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].position, 4u);
  EXPECT_EQ(changes[0].inserted, 1u);
}

}  // namespace
}  // namespace lumarix::frontend

namespace lumarix::frontend {
namespace {

// The recorder: one table of variables for both scripts, the "Insert
// operation into Script" switch applied for the presenter, C++ then Visual
// Basic, a side left empty not written.
class RecorderTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app->CppScript().OnNewDocument();
    app->VbScript().OnNewDocument();
    // The flags are cleared last, so a flag found set later must come from the recorder and not
    // from preparing the documents.
    app->CppScript().SetModifiedFlag(false);
    app->VbScript().SetModifiedFlag(false);
    app->SetWorkspaceModified(0);
  }
  // Returns a copy, so a text read earlier can be compared after further recording.
  std::string CppDecls() { return app->CppScript().Declarations().Text(); }
  std::string VbDecls() { return app->VbScript().Declarations().Text(); }
};

TEST_F(RecorderTest, OneTableDeclaresEachVariableInTheScriptsThatHaveIt) {
  app->Declare(ScriptVariable::ImageFileType);  // a C++ variable only
  EXPECT_NE(CppDecls().find("enum IMAGE_FILE_TYPES yFileFormat;"), std::string::npos);
  // The language argument limits the declaration to one script, although this variable has an
  // entry for both.
  app->Declare(ScriptVariable::MatrixCodeText, ScriptLanguage::VisualBasic);
  EXPECT_NE(VbDecls().find("Dim szMatrixCodeText(1024) As String"), std::string::npos);
  EXPECT_EQ(CppDecls().find("szMatrixCodeText"), std::string::npos);
  app->Declare(ScriptVariable::FeatureMaximum);
  app->Declare(ScriptVariable::FeatureMaximum);
  // The first and the last match share a position when there is no second copy.
  EXPECT_EQ(CppDecls().find("FLOAT32 f32Maximum;"), CppDecls().rfind("FLOAT32 f32Maximum;"));
  EXPECT_NE(VbDecls().find("Dim sngMaximum As Single"), std::string::npos);
  // The verification objects' parameters are reset once with their declaration.
  app->Declare(ScriptVariable::OcvText);
  app->Declare(ScriptVariable::OcvText);
  EXPECT_EQ(CppOps().find("OCVText.ResetParameters()"), CppOps().rfind("OCVText.ResetParameters()"));
  EXPECT_NE(VbOps().find("YOCVText1.ResetParameters"), std::string::npos);
}

TEST_F(RecorderTest, TheSwitchTheOrderAndTheModifiedFlagsAreTheRecorders) {
  // The lines are formatted before the switch is looked at; the same pair is passed to Record
  // twice below.
  const RecordedLines lines =
      RecordedCall<"ImgPixelMin(&%s,un8MinPixVal)", "OrvaMain1.PixelMin %s.Object,intMinPixVal">(Code{"Img"});
  // With the switch false nothing may happen at all: no declaration, no operation, no modified
  // flag and no workspace change.
  app->Record({ScriptVariable::MinPixVal}, lines, false);
  EXPECT_EQ(CppDecls().find("un8MinPixVal"), std::string::npos);
  EXPECT_EQ(CppOps().find("ImgPixelMin"), std::string::npos);
  EXPECT_FALSE(app->CppScript().IsModified());
  EXPECT_EQ(app->WorkspaceModified(), 0);
  // Without the third argument recording is on. The listed variables are declared in both scripts,
  // and each script then receives its own line.
  app->Record({ScriptVariable::MinPixVal}, lines);
  EXPECT_NE(CppDecls().find("UINT8 un8MinPixVal;"), std::string::npos);
  EXPECT_NE(VbDecls().find("Dim intMinPixVal As Integer"), std::string::npos);
  EXPECT_NE(CppOps().find("ImgPixelMin(&Img,un8MinPixVal)"), std::string::npos);
  EXPECT_NE(VbOps().find("OrvaMain1.PixelMin Img.Object,intMinPixVal"), std::string::npos);
  EXPECT_TRUE(app->CppScript().IsModified());
  EXPECT_TRUE(app->VbScript().IsModified());
  EXPECT_EQ(app->WorkspaceModified(), 1);
  // A C++-only line leaves the Visual Basic script as it was.
  const std::string vb = VbOps();
  app->Record({RecordedCpp<"%s.SetPatternCode(%d,'a')">(Code{"Ocr"}, 3), {}});
  EXPECT_NE(CppOps().find("Ocr.SetPatternCode(3,'a')"), std::string::npos);
  EXPECT_EQ(VbOps(), vb);
}

}  // namespace
}  // namespace lumarix::frontend
