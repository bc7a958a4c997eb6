// The image document, its view and its dialogs: declarations and recorded
// loads and saves, failed loads and saves, the close question, regions,
// file lists, resizing, the clipboard, display modes, and the view's pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "Clipboard.h"
#include "YUnits.h"
#include "docs/ImageDialogs.h"
#include "docs/ImageFrame.h"
#include "docs/ImageOverlays.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/CommandIds.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;
using testing::ShellTest;

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, so a missing file looks the same as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares whole lines, so the indentation, the spacing and a trailing comment in the recorded
// text must match exactly. Count below is the looser check, on a part of a line.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when `run` stands in `lines` as consecutive lines.
bool ContainsRun(const Lines& lines, const Lines& run) {
  // An empty `run` matches at the first position, so it is found in any list that holds at least
  // one line.
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// Counts lines, not occurrences: a line that holds `part` twice adds one. Because it matches parts
// of lines, a short text such as "SetPlacement" takes in the calls of all regions together, which
// is why several tests compare with a count taken beforehand.
int Count(const Lines& lines, const std::string& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A grey image file whose pixel (x, y) is (x + 3 y + seed) & 255.
void WriteGrey(const std::string& path, int w, int h, int seed) {
  YImageBW8 image(w, h);
  // The formula gives neighbouring pixels different values and lets `seed` mark the file: pixel
  // (0, 0) is the seed itself, and with seed 0 pixel (5, 2) is 5 + 6 = 11. The tests below check
  // both to see which file was loaded.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(static_cast<YBW8>((x + 3 * y + seed) & 255), x, y);
  image.Save(path.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  // A failed ASSERT leaves this helper and not the calling test, which goes on with the failure
  // already reported.
  ASSERT_EQ(YGetError(), 0);
}

// A clipboard bitmap: header fields as given, then `colours` table entries
// and rows of the given bytes.
std::vector<std::uint8_t> Dib(int w, int h, int bits, int colours, const std::vector<std::uint8_t>& rows) {
  // Starts with 40 header bytes and 4 bytes for each table entry, all zero. Fields not written
  // below stay zero, among them the compression field at byte 16, and so does the whole colour
  // table.
  std::vector<std::uint8_t> b(40 + 4 * static_cast<std::size_t>(colours), 0);
  // Stores a value as four bytes, lowest first. A negative height goes through the unsigned cast,
  // so -2 becomes 0xFFFFFFFE and is stored as FE FF FF FF, which marks a top-down bitmap.
  auto put = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, static_cast<std::uint32_t>(w));
  put(8, static_cast<std::uint32_t>(h));
  // The plane count, which is 1 in a bitmap header. It and the bit depth at byte 14 are 16-bit
  // fields; writing the low byte is enough, since the high byte is already zero and the depths
  // used here are at most 32.
  b[12] = 1;
  b[14] = static_cast<std::uint8_t>(bits);
  put(32, static_cast<std::uint32_t>(colours));
  // Rows are appended as given, so the caller adds the padding of each row to a multiple of 4
  // bytes and may pass too few bytes on purpose.
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Follows the order of the platform clipboard: open, empty, set, close. The address of the local
// block serves as the owner argument, and the block is taken by value so that it can be moved into
// the clipboard while a caller keeps its own copy.
void PutClipboard(std::vector<std::uint8_t> block) {
  ASSERT_TRUE(clipboard::OpenClipboard(&block));
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_DIB, std::move(block));
  clipboard::CloseClipboard();
}

// Gives each test two newly started script documents and empty queues of dialog scripts and
// chooser answers. The queues are cleared before and after a test, so an answer that one test
// queued and did not use cannot be taken by a dialog of the next.
class ImageDocTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Both scripts start anew, so a test can compare a whole section line by line, as the first
    // test does with the Visual Basic operations.
    app->CppScript().OnNewDocument();
    app->VbScript().OnNewDocument();
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
  }
  void TearDown() override {
    // The queues are emptied before the base class takes the shell down.
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    ShellTest::TearDown();
  }
  // Takes the type before the size, while NewImage wants it last. All four arguments after the
  // name swap without a compiler error, since they are ints, so calls here read name, type, width,
  // height.
  YAccImgDoc& New(const std::string& name, int type, int w, int h) { return NewImage(name, w, h, type); }
  // This and the three readers below return the lines by value. A list kept in a variable is
  // therefore a snapshot, which later recording does not change.
  Lines CppDecl() { return app->CppScript().Declarations().Lines(); }
  Lines CppOps() { return app->CppScript().Operations().Lines(); }
  Lines VbDecl() { return app->VbScript().Declarations().Lines(); }
  Lines VbOps() { return app->VbScript().Operations().Lines(); }
};

// ---------------------------------------------------------------- declarations, load, save
TEST_F(ImageDocTest, NewImagesAreDeclaredWithTheirSizeInBothScripts) {
  YAccImgDoc& a = New("Img1", 1, 512, 512);
  YAccImgDoc& b = New("Img2", 1, 640, 480);
  New("Col1", 2, 100, 50);
  EXPECT_TRUE(Contains(CppDecl(), "YImageBW8 Img1(512, 512);  // YImageBW8 class instance"));
  // The whole section is compared, so the order counts too: sizes are recorded in the order the
  // images were made. Visual Basic sets the size by an operation, while C++ has it in the
  // declaration, as the lines around this check show.
  EXPECT_EQ(VbOps(), (Lines{"'  This section contains the operations code", "Img1.SetSize 512, 512",
                            "Img2.SetSize 640, 480", "Col1.SetSize 100, 50", ""}));
  EXPECT_TRUE(Contains(CppDecl(), "YImageBW8 Img2(640, 480);  // YImageBW8 class instance"));
  EXPECT_TRUE(Contains(CppDecl(), "YImageC24 Col1(100, 50);  // YImageC24 class instance"));
  EXPECT_TRUE(Contains(VbDecl(), "'Img2 (YImageBW8) YImageBW8 object instance"));
  EXPECT_TRUE(Contains(VbDecl(), "'Col1 (YImageC24)  YImageC24 object instance"));
  EXPECT_EQ(app->openDocs.images.size(), 3u);
  EXPECT_EQ(b.GetImageWidth(), 640);
  EXPECT_EQ(b.GetImageHeight(), 480);
  // The last pixel of the last row: a new image is 0 up to its far corner.
  EXPECT_EQ(*b.GetImageBW8()->GetImagePtr(639, 479), 0);
  EXPECT_EQ(a.Title(), "Img1");
  EXPECT_FALSE(a.IsModified());
  app->CloseDocument(a, false);
  EXPECT_EQ(app->openDocs.images.size(), 2u);
}

TEST_F(ImageDocTest, LoadRecordsTheFileNameAndThePathEscapedForEachLanguage) {
  // The backslash is an ordinary character in a POSIX file name, so this is a single folder whose
  // name needs escaping in C++ but not in Visual Basic.
  const std::string dir = TempPath("c\\a");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/b\"q.tif";
  WriteGrey(path, 20, 10, 0);
  YAccImgDoc& doc = New("Img1", 1, 640, 480);
  ASSERT_EQ(doc.LoadFile(path), 0);
  EXPECT_EQ(doc.GetImageWidth(), 20);
  EXPECT_EQ(*doc.GetImageBW8()->GetImagePtr(5, 2), 11);
  EXPECT_EQ(doc.GetFileName(), "b\"q.tif");
  EXPECT_EQ(doc.Title(), "Img1 (" + path + ")");  // the full path is shown by default
  EXPECT_TRUE(Contains(CppDecl(), "enum IMAGE_FILE_TYPES yFileFormat;   // File type for load and save of images"));
  std::string cppPath = path, vbPath = path;
  // Puts a backslash before each backslash and quote. Stepping by 2 passes both the inserted
  // character and the one it escapes; a step of 1 would find the same character again and never
  // end. For example, c\a becomes c\\a and b"q becomes b\"q.
  for (std::size_t at = 0; (at = cppPath.find_first_of("\\\"", at)) != std::string::npos; at += 2)
    cppPath.insert(at, "\\");
  // Visual Basic doubles a quote and leaves backslashes alone. One replacement is enough because
  // the file name holds the path's one quote.
  vbPath.replace(vbPath.find('"'), 1, "\"\"");
  // The file name is escaped in the C++ comment as well as in the call.
  EXPECT_TRUE(Contains(CppOps(), "// Load b\\\"q.tif image into Img1"));
  EXPECT_TRUE(Contains(CppOps(), "yFileFormat = Img1.Load(\"" + cppPath + "\");"));
  EXPECT_TRUE(Contains(VbOps(), "yFileFormat = Img1.Load(\"" + vbPath + "\")"));
}

TEST_F(ImageDocTest, FailedLoadKeepsImageTitleAndRecordsNothing) {
  YAccImgDoc& doc = New("Img1", 1, 64, 32);
  *doc.GetImageBW8()->GetImagePtr(3, 3) = 77;
  // Taken before the failed loads, so the comparison at the end covers the complete operations
  // sections and would show any added line, even a comment.
  const Lines before = CppOps(), vbBefore = VbOps();
  const std::string broken = TempPath("broken.tif");
  std::ofstream(broken, std::ios::binary) << "II*\0garbage";
  EXPECT_NE(doc.LoadFile(broken), 0);
  EXPECT_NE(doc.LoadFile(TempPath("missing.tif")), 0);
  // One message for each of the two failed loads: the broken file and the missing one.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Error while loading image !");
  EXPECT_EQ(doc.GetImageWidth(), 64);
  EXPECT_EQ(*doc.GetImageBW8()->GetImagePtr(3, 3), 77);
  EXPECT_EQ(doc.Title(), "Img1");
  EXPECT_EQ(CppOps(), before);
  EXPECT_EQ(VbOps(), vbBefore);
  // Opening a document from a bad file creates nothing.
  NewDocumentSpec spec;
  // The name differs from that of the open image, so a refusal here comes from the file and not
  // from a name in use.
  spec.name = "Img2";
  EXPECT_EQ(OpenImageDocument(*app, broken, spec), nullptr);
  EXPECT_EQ(app->openDocs.images.size(), 1u);
}

// A pipe named like an image (on the command line, say) is refused as a file
// that cannot be opened, without waiting for a writer.
TEST_F(ImageDocTest, OnlyRegularFilesAreOpened) {
  const std::string pipe = TempPath("pipe.bmp");
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
  // here, so a loader that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  NewDocumentSpec spec;
  spec.name = "Img1";
  EXPECT_EQ(OpenImageDocument(*app, pipe, spec), nullptr);
  YAccImgDoc& doc = New("Img2", 1, 8, 8);
  EXPECT_NE(doc.LoadFile(pipe), 0);
  EXPECT_NE(doc.LoadFile(TempPath("")), 0);  // a folder
  // Three refusals: the pipe opened as a new document, the pipe loaded into an open one, and the
  // folder.
  ASSERT_EQ(asked.size(), 3u);
  for (const auto& a : asked) {
    EXPECT_EQ(a.caption, "Error while loading image !");
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the message is free to vary.
    EXPECT_EQ(a.text.rfind("File could not be opened", 0), 0u) << a.text;
  }
  EXPECT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(doc.GetImageWidth(), 8);
}

TEST_F(ImageDocTest, SaveAsCompressedGreyRecordsPackedFormatAndNextSaveReusesIt) {
  YAccImgDoc& doc = New("Img1", 1, 16, 8);
  const std::string path = TempPath("out.tif");
  // The answer stands for an accepted chooser: the chosen path, then the number of the chosen file
  // type. Number 2 leads to the packed grey format checked next.
  ui::QueueFileAnswer({true, {path}, 2});
  ASSERT_TRUE(doc.OnFileSaveAs());
  EXPECT_EQ(doc.GetFileFormat(), Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);
  // Save As writes "Save(" and a plain Save writes "Save (" with a space. The C++ checks below use
  // that difference to tell the two calls apart.
  EXPECT_TRUE(Contains(CppOps(), "Img1.Save(\"" + path + "\", Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);"));
  EXPECT_TRUE(Contains(VbOps(), "Img1.Save \"" + path + "\", yPackedGrayLevelTiff"));
  EXPECT_TRUE(Contains(CppOps(), "// Save Img1 image (Img1) on disk as " + path));
  EXPECT_TRUE(std::filesystem::exists(path));
  // The image is written under the name with ".saving" added; a finished save must not leave that
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
  std::string last;
  ASSERT_TRUE(app->GetLastSavePath(last));
  EXPECT_EQ(last, TempPath(""));
  // Marks the image as changed again before the plain Save, so that the check for an unmodified
  // document further down says something about that save.
  doc.SetModified();
  doc.OnFileSave();
  EXPECT_TRUE(Contains(CppOps(), "Img1.Save (\"" + path + "\", Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);"));
  EXPECT_TRUE(Contains(CppOps(), "// Save out.tif image (Img1) on disk"));
  // Both scripts record the save's comment, then its call.
  auto lineWith = [](const Lines& lines, const std::string& text, bool last) {
    // The size of the list stands for "not found". With `last` false the index is taken while it
    // still has that value, so the first match stays; with `last` true each match replaces the one
    // before. If both texts were missing, the checks below would compare size + 1 with size and
    // fail.
    std::size_t at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos && (last || at == lines.size())) at = i;
    return at;
  };
  // The call's index must be the comment's index plus one, which means the two lines are
  // neighbours.
  EXPECT_EQ(lineWith(CppOps(), "// Save out.tif image (Img1) on disk", false) + 1,
            lineWith(CppOps(), "Img1.Save (\"", true));
  // In Visual Basic the calls of Save As and Save begin alike, so the last match has to be taken
  // to reach the one made by the plain Save.
  EXPECT_EQ(lineWith(VbOps(), "' Save out.tif image (Img1) on disk", false) + 1,
            lineWith(VbOps(), "Img1.Save \"", true));
  EXPECT_FALSE(doc.IsModified());
  YImageBW8 back;
  EXPECT_EQ(back.Load(path.c_str()), Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);
  EXPECT_EQ(back.GetWidth(), 16);
  EXPECT_EQ(back.GetTitle(), nullptr);  // a new image has no title of its own
  // A file's own title goes back into the file; the image is named in between.
  const std::string titled = TempPath("titled.tif");
  YImageBW8 t(4, 4);
  t.SetTitle("From file");
  t.Save(titled.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  ASSERT_EQ(doc.LoadFile(titled), 0);
  // In memory the image carries the document's name, even though the file that was loaded holds a
  // title of its own.
  EXPECT_STREQ(doc.GetImage()->GetTitle(), "Img1");
  ASSERT_TRUE(doc.OnSaveDocument(titled));
  ASSERT_EQ(back.Load(titled.c_str()), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  // The document must remember the file's title while the image is renamed, otherwise "Img1" would
  // be written into the user's file.
  EXPECT_STREQ(back.GetTitle(), "From file");
  // Save on an image that names no file asks where to save it.
  YAccImgDoc& fresh = New("Img3", 1, 4, 4);
  const std::size_t choosers = ui::ChooserLog().size();
  fresh.OnFileSave();
  // No answer is queued, so the chooser is not accepted; the log grows by one because it was
  // shown.
  EXPECT_EQ(ui::ChooserLog().size(), choosers + 1);
  // A colour image loaded from a colour TIFF saves as colour TIFF.
  const std::string colour = TempPath("c.tif");
  YImageC24 c(4, 4);
  c.Save(colour.c_str(), Y_FILE_FORMAT_COLOR_TIFF);
  YAccImgDoc& cdoc = New("Col1", 2, 8, 8);
  ASSERT_EQ(cdoc.LoadFile(colour), 0);
  ASSERT_TRUE(cdoc.OnSaveDocument(TempPath("c2.tif")));
  // One line, from the colour save just made: the other saves in this test record the packed or
  // plain grey formats, and loads name no format.
  EXPECT_EQ(Count(CppOps(), "Y_FILE_FORMAT_COLOR_TIFF"), 1);
}

TEST_F(ImageDocTest, FailedSaveLeavesTheOldFileAndRecordsNothing) {
  YAccImgDoc& doc = New("Img1", 1, 16, 8);
  const std::string path = TempPath("old.tif");
  std::ofstream(path) << "old contents";
  // The temporary file cannot be made: a folder holds its name.
  std::filesystem::create_directories(path + ".saving");
  doc.SetModified();
  const Lines before = CppOps();
  // The save fails while making the temporary file, before it could touch the target. That is why
  // the old contents survive.
  EXPECT_FALSE(doc.OnSaveDocument(path));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error while saving image !");
  EXPECT_EQ(ReadFile(path), "old contents");
  EXPECT_EQ(CppOps(), before);
  // The image still counts as changed, so closing it afterwards would ask about saving.
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ImageDocTest, CloseQuestionKeepsTheDocumentUnlessSavedOrRefused) {
  YAccImgDoc& doc = New("Img1", 1, 16, 8);
  doc.SetModified();
  // Pretends the program is shutting down. Cancelling the question must also call off the
  // shutdown, which is why Closing is 0 afterwards.
  app->SetClosing(1);
  answers = {platform::kIdCancel};
  EXPECT_FALSE(doc.SaveModified());
  EXPECT_EQ(app->Closing(), 0);
  EXPECT_EQ(asked.back().caption, "Deleting YImage");
  EXPECT_EQ(asked.back().text, "Save file Img1 ?");
  // Yes, then the Save As chooser cancelled: the image is not lost.
  answers = {platform::kIdYes};
  // No file answer is queued here, so Yes leads to a chooser that is not accepted. The close then
  // has to fail as a whole, or the changes would be gone.
  EXPECT_FALSE(app->CloseDocument(doc));
  EXPECT_EQ(app->openDocs.images.size(), 1u);
  answers = {platform::kIdYes};
  ui::QueueFileAnswer({true, {TempPath("kept.tif")}, 1});
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(std::filesystem::exists(TempPath("kept.tif")));
  // The successful save cleared the mark, so it is set again to bring up the question that No
  // answers.
  doc.SetModified();
  answers = {platform::kIdNo};
  // The document is gone after this line; `doc` must not be used any more.
  EXPECT_TRUE(app->CloseDocument(doc));
  EXPECT_TRUE(app->openDocs.images.empty());
}

// ---------------------------------------------------------------- regions
TEST_F(ImageDocTest, SixteenthRegionIsRefusedAndARemovedSlotIsReused) {
  // Runs once for grey and once for colour, with both documents open at the end. The type is the
  // first digit of the region names, so R10 is region 0 of the grey image and R20 region 0 of the
  // colour one, and no name occurs twice.
  for (int type : {1, 2}) {
    YAccImgDoc& doc = New(type == 1 ? "Img1" : "Col1", type, 100, 80);
    std::vector<YGenericROI*> made;
    // Fifteen regions, 0 to 14, fill the slots of one document.
    for (int i = 0; i < 15; ++i) {
      YGenericROI* r = nullptr;
      ASSERT_EQ(
          doc.AddRoi(doc.GetName(), doc.GetImage(), i, i, 10, 10, "R" + std::to_string(type) + std::to_string(i), &r),
          0);
      made.push_back(r);
    }
    asked.clear();
    // Starts as a value that is neither null nor a real region and is never followed. It shows
    // that a refused call sets the pointer to null instead of leaving it as it was.
    YGenericROI* r = reinterpret_cast<YGenericROI*>(1);
    EXPECT_EQ(doc.AddRoi(doc.GetName(), doc.GetImage(), 0, 0, 5, 5, "Extra", &r), -1);
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Error !");
    // The two document types word the message alike except for a space after the line break, and
    // the comparison is exact.
    EXPECT_EQ(asked[0].text, type == 1 ? "You have reached the maximum number of ROIs!\n Unable to create a new ROI."
                                       : "You have reached the maximum number of ROIs!\nUnable to create a new ROI.");
    doc.RemoveRoi(made[4]);
    // Removing a region empties its slot; the regions behind it keep their numbers.
    EXPECT_EQ(doc.Roi(4), nullptr);
    // Asked again before anything new is made: a region made later may take
    // the removed one's memory, and so its address.
    asked.clear();
    doc.RemoveRoi(made[4]);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The requested ROI was not found !\nIt was probably already removed.");
    EXPECT_EQ(doc.AddRoi(doc.GetName(), doc.GetImage(), 0, 0, 5, 5, "Extra" + std::to_string(type), &r), 0);
    // The new region takes the freed slot 4, so the slot numbers do not tell the order in which
    // regions were made.
    EXPECT_EQ(doc.Roi(4), r);
  }
  EXPECT_TRUE(Contains(CppDecl(), "// Declare add a Roi (R10) to Image Img1 (new Roi's parent is Img1)"));
  EXPECT_TRUE(Contains(CppDecl(), "YROIC24 R20;  // YROIC24 class instance"));
  EXPECT_TRUE(Contains(VbDecl(), "'R10 (YROIBW8) YROIBW8 object instance"));
  EXPECT_TRUE(Contains(CppOps(), "R10.Attach(&Img1);"));
  EXPECT_TRUE(Contains(VbOps(), "R10.ParentImage = Img1.Object"));
}

TEST_F(ImageDocTest, EmptyRegionIsRefusedWithTheLibraryText) {
  YAccImgDoc& doc = New("Img1", 1, 100, 80);
  YGenericROI* r = nullptr;
  // The library's own error number comes back, unlike the -1 of a full document. The checks below
  // also want a null pointer, no region left in the document and the library's error state back at
  // 0, so that the next library call is not blamed for this failure.
  EXPECT_EQ(doc.AddRoi("Img1", doc.GetImage(), 0, 0, 0, 0, "Empty", &r), 1401);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(asked.back().caption, "Error while creating new Roi !");
  EXPECT_EQ(doc.RoiCount(), 0);
  EXPECT_EQ(YGetError(), 0);
}

// ---------------------------------------------------------------- file lists
TEST_F(ImageDocTest, ThreeFilesOpenAsOneDocumentAndLoadNextSkipsABadFile) {
  const std::string f1 = TempPath("f1.tif"), f2 = TempPath("f2.tif"), f3 = TempPath("f3.tif");
  WriteGrey(f1, 8, 8, 1);
  WriteGrey(f2, 8, 8, 2);
  WriteGrey(f3, 8, 8, 3);
  NewDocumentSpec spec{"Img1", 0, 0, 1};
  // Opening three files makes one document that shows the first and keeps the others as a list to
  // step through.
  YAccImgDoc* doc = OpenImageFiles(*app, {f1, f2, f3}, spec);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(doc->GetPreviousFileName(), "");
  EXPECT_EQ(doc->GetNextFileName(), f2);
  EXPECT_EQ(doc->LoadNextFile(), 0);
  EXPECT_EQ(doc->GetPath(), f2);
  // Pixel (0, 0) equals the seed the file was written with, so 2 proves that the pixels, and not
  // just the path, come from the second file.
  EXPECT_EQ(*doc->GetImageBW8()->GetImagePtr(0, 0), 2);
  EXPECT_EQ(doc->LoadPreviousFile(), 0);
  EXPECT_EQ(doc->GetPath(), f1);
  // The second file goes bad: Load Next shows the error and ends on the third.
  std::ofstream(f2, std::ios::binary | std::ios::trunc) << "not an image";
  asked.clear();
  // The result is 0 although one file failed, because the step ends on a file that did load. The
  // index goes from 0 past the bad 1 to 2, with one message on the way.
  EXPECT_EQ(doc->LoadNextFile(), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(doc->CurrentFileIndex(), 2);
  EXPECT_EQ(doc->GetPath(), f3);
  EXPECT_EQ(*doc->GetImageBW8()->GetImagePtr(0, 0), 3);
  EXPECT_EQ(doc->GetNextFileName(), "");
  // Four loads: the first file on opening, the second, the first again, then the third. The failed
  // attempt on the second leaves no line.
  EXPECT_EQ(Count(CppOps(), ".Load("), 4);
}

// ---------------------------------------------------------------- resizing
TEST_F(ImageDocTest, ResizeDialogKeepsTheRatioAsAFloat) {
  YAccImageResizeDlg dlg(*app, 640, 480);
  using D = YAccImageResizeDlg;
  // The script must be queued before DoModal, which runs it in place of a user. The checks inside
  // run while the dialog is open.
  ui::QueueModalScript(D::kTemplate, [](ui::Form& f) {
    EXPECT_EQ(f.Ctrl(D::kRatio).Text(), "1.33");
    EXPECT_EQ(f.Ctrl(D::kKeepRatio).Check(), 1);
    EXPECT_EQ(f.Ctrl(D::kCurWidth).Text(), "640");
    f.Ctrl(D::kNewWidth).UserSetText("320");
    // The float nearest to 640 / 480 lies slightly above 4/3, so 320 divided by it falls just
    // below 240 and is cut to 239. Working with an exact ratio would give 240 and change the
    // recorded sizes.
    EXPECT_EQ(f.Ctrl(D::kNewHeight).Text(), "239");
    f.Ctrl(D::kNewHeight).UserSetText("480");
    // The other way round, 480 times the ratio is slightly more than 640 and is cut to 640.
    EXPECT_EQ(f.Ctrl(D::kNewWidth).Text(), "640");
    f.Ctrl(D::kNewWidth).UserSetText("99999");
    // Sizes typed above 32767 are held to that value.
    EXPECT_EQ(f.Ctrl(D::kNewWidth).Text(), "32767");
    // A zero ratio gives a zero height, not a division fault.
    f.Ctrl(D::kRatio).UserSetText("0");
    EXPECT_EQ(f.Ctrl(D::kNewHeight).Text(), "0");
    // Ratio emptied, box clicked: the ratio is 1 and the option is off.
    f.Ctrl(D::kNewWidth).UserSetText("300");
    f.Ctrl(D::kRatio).UserSetText("");
    f.Ctrl(D::kKeepRatio).UserClick();
    EXPECT_EQ(f.Ctrl(D::kNewHeight).Text(), "300");
    // OK with an empty width keeps the dialog open, shows one message and puts 300 back, so the
    // second OK succeeds without further typing.
    f.Ctrl(D::kNewWidth).UserSetText("");
    f.Ctrl(ui::kIdOk).UserClick();
    EXPECT_FALSE(f.Ended());
    EXPECT_EQ(f.Ctrl(D::kNewWidth).Text(), "300");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  EXPECT_EQ(dlg.DoModal(), ui::kIdOk);
  EXPECT_EQ(dlg.NewWidth(), 300);
  EXPECT_EQ(dlg.NewHeight(), 300);
  EXPECT_EQ(app->options.keepAspectRatio, 0);  // kept for the next resize of this run
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must enter an image width before closing !");
  // A restart goes back to keeping the ratio, so the option lives for one run and is not stored.
  Restart();
  EXPECT_EQ(app->options.keepAspectRatio, 1);
}

TEST_F(ImageDocTest, ResizeCommandScalesTheImageAndRecordsTheSize) {
  YAccImgDoc& doc = New("Img1", 1, 640, 480);
  // A zero side is refused: the image keeps its size.
  ui::QueueModalScript(YAccImageResizeDlg::kTemplate, [](ui::Form& f) {
    f.Ctrl(YAccImageResizeDlg::kNewHeight).UserSetText("0");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  doc.OnResize();
  // The refused size neither changes the image nor marks it as modified, although the dialog was
  // answered with OK.
  EXPECT_EQ(doc.GetImageWidth(), 640);
  EXPECT_FALSE(doc.IsModified());
  ui::QueueModalScript(YAccImageResizeDlg::kTemplate, [](ui::Form& f) {
    f.Ctrl(YAccImageResizeDlg::kNewWidth).UserSetText("320");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  doc.OnResize();
  EXPECT_EQ(doc.GetImageWidth(), 320);
  // The height comes from the kept ratio, with the same cut from just under 240 as in the dialog
  // test above.
  EXPECT_EQ(doc.GetImageHeight(), 239);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(Contains(CppOps(), "Img1.SetSize(320, 239);"));
  EXPECT_TRUE(Contains(VbOps(), "Img1.SetSize 320, 239"));
}

// ---------------------------------------------------------------- clipboard
TEST_F(ImageDocTest, CopyThenPasteRoundTripsAndFlipsRows) {
  YAccImgDoc& src = New("Img1", 1, 5, 3);
  // Each pixel has its own value, row in the tens and column in the units, so a swapped row or a
  // shifted column shows at once. The width of 5 also makes the bitmap rows need padding to 8
  // bytes.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) *src.GetImageBW8()->GetImagePtr(x, y) = static_cast<YBW8>(10 * y + x);
  src.OnCopy();
  ASSERT_TRUE(src.CanPaste());
  // The target has a different size, so the paste must resize it before copying pixels.
  YAccImgDoc& dst = New("Img2", 1, 2, 2);
  dst.OnPaste();
  ASSERT_EQ(dst.GetImageWidth(), 5);
  ASSERT_EQ(dst.GetImageHeight(), 3);
  EXPECT_EQ(*dst.GetImageBW8()->GetImagePtr(4, 2), 24);
  // A paste that left the rows upside down would give 21 here, the value from the bottom row.
  EXPECT_EQ(*dst.GetImageBW8()->GetImagePtr(1, 0), 1);
  EXPECT_TRUE(Contains(CppOps(), "Img2.SetSize(5, 3);"));
  // A top-down bitmap (negative height) is read the right way up.
  std::vector<std::uint8_t> block = Dib(2, -2, 8, 256, {1, 2, 0, 0, 3, 4, 0, 0});
  PutClipboard(block);
  dst.OnPaste();
  // The block holds the rows 1 2 and 3 4, each padded with two zeros. Read bottom-up, this pixel
  // would be 3 and the next one checked would be 2.
  EXPECT_EQ(*dst.GetImageBW8()->GetImagePtr(0, 0), 1);
  EXPECT_EQ(*dst.GetImageBW8()->GetImagePtr(1, 1), 4);
}

TEST_F(ImageDocTest, PastedBitmapsOfTheWrongKindChangeNothing) {
  YAccImgDoc& grey = New("Img1", 1, 4, 4);
  YAccImgDoc& colour = New("Col1", 2, 4, 4);
  // Each case is pasted into a grey and a colour image and as a new image;
  // only a well-formed bitmap of the image's own kind changes an image.
  struct Case {
    // `what` goes into the failure trace. The malformed cases each break one thing: 50 bytes for
    // an image of 100 x 100, 6 bytes of a 40-byte header, or a table of 100000 entries with no
    // rows behind it. The 1-bit and 32-bit blocks have complete rows but a depth that neither
    // image type takes.
    const char* what;
    std::vector<std::uint8_t> block;
    int bits;  // 8 or 24 when well formed, else 0
  } cases[] = {
      {"24 bits", Dib(2, 2, 24, 0, std::vector<std::uint8_t>(16, 9)), 24},
      {"8 bits", Dib(2, 2, 8, 256, std::vector<std::uint8_t>(8, 9)), 8},
      {"1 bit", Dib(8, 2, 1, 2, std::vector<std::uint8_t>(8, 0xFF)), 0},
      {"32 bits", Dib(2, 2, 32, 0, std::vector<std::uint8_t>(16, 9)), 0},
      {"rows missing", Dib(100, 100, 8, 256, std::vector<std::uint8_t>(50, 9)), 0},
      {"header cut", std::vector<std::uint8_t>{40, 0, 0, 0, 2, 0}, 0},
      {"huge colour count", Dib(2, 2, 8, 100000, {}), 0},
      {"compressed",
       [] {
         // A well-formed 8-bit block apart from the compression field, so a refusal can only come
         // from that field.
         auto b = Dib(2, 2, 8, 256, std::vector<std::uint8_t>(8, 9));
         b[16] = 1;
         return b;
       }(),
       0},
  };
  for (Case& c : cases) {
    // Sizes go back to 4 x 4 for each case, so a successful paste of the case before cannot pass
    // for one of this case. The call goes to the image itself and not through the document.
    SCOPED_TRACE(c.what);
    grey.GetImage()->SetSize(4, 4);
    colour.GetImage()->SetSize(4, 4);
    PutClipboard(c.block);
    asked.clear();
    // Counted before the pastes; the matching paste adds one line. The image made by pasting as
    // new adds none here, because C++ has its size in the declaration.
    const int setSizes = Count(CppOps(), ".SetSize(");
    grey.OnPaste();
    colour.OnPaste();
    // The dialog opens just for blocks that can become an image. A script queued for the other
    // cases would stay in the queue and answer a later dialog.
    if (c.bits) ui::QueueModalScript(186, [](ui::Form& f) { f.UserPressEnter(); });  // the New Image dialog
    grey.OnPasteAsNewImage();
    EXPECT_EQ(grey.GetImageWidth(), c.bits == 8 ? 2 : 4);
    EXPECT_EQ(colour.GetImageWidth(), c.bits == 24 ? 2 : 4);
    EXPECT_EQ(Count(CppOps(), ".SetSize("), setSizes + (c.bits ? 1 : 0));
    std::vector<std::string> texts;
    // Comparing the complete list of messages shows that a good block gives one message, for the
    // image of the other type, and that pasting as a new image gives none.
    for (const testing::Asked& a : asked) texts.push_back(a.caption + ": " + a.text);
    if (c.bits == 24)
      EXPECT_EQ(texts, Lines{"Copy failure !: Type mismatch: The clipboard format is YC24, and this image is BW8!"});
    else if (c.bits == 8)
      EXPECT_EQ(texts, Lines{"Copy failure !: Type mismatch: The clipboard format is BW8, and this image is C24!"});
    else EXPECT_TRUE(texts.empty());
    EXPECT_EQ(app->openDocs.images.size(), c.bits ? 3u : 2u);
    // Removes the image made by the paste, so each case starts with the same two documents.
    if (c.bits) app->CloseDocument(*app->openDocs.images.back(), false);
  }
}

TEST_F(ImageDocTest, PasteAsNewImageMakesADocumentOfTheBitmapsKind) {
  // Three pixels of 3 bytes make 9 bytes a row, padded to 12. The block therefore holds 1 to 9 in
  // its first row and 11 to 19 in its second.
  PutClipboard(Dib(3, 2, 24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}));
  YAccImgDoc& grey = New("Img1", 1, 4, 4);
  ui::QueueModalScript(186, [](ui::Form& f) { f.UserPressEnter(); });  // the New Image dialog
  grey.OnPasteAsNewImage();
  ASSERT_EQ(app->openDocs.images.size(), 2u);
  YAccImgDoc& made = *app->openDocs.images.back();
  EXPECT_EQ(made.GetImageType(), 2);
  EXPECT_EQ(made.GetName(), "YC24Image1");
  EXPECT_EQ(made.GetImageWidth(), 3);
  // Bottom-up data: the last row in the block is the top row.
  EXPECT_EQ(made.GetImageC24()->GetImagePtr(0, 0)->b[0], 11);
  // The third pixel of the block's first row is 7, 8, 9, which lands in the bottom row of the
  // image with its byte order unchanged.
  EXPECT_EQ(made.GetImageC24()->GetImagePtr(2, 1)->b[2], 9);
}

// ---------------------------------------------------------------- display modes
TEST_F(ImageDocTest, DisplayModesReplaceEachOtherExceptThePersistentOnes) {
  YAccImgDoc& doc = New("Img1", 1, 8, 8);
  // The objects display is set first and match last, with the persistent displays in between.
  // Match must switch objects off and leave the others on.
  doc.SetObjectsDisplay(1);
  doc.SetFindDisplay(1);
  doc.SetFindDontCareDisplay(1);
  doc.SetMatchDontCareDisplay(1);
  doc.SetRoiDisplay(1);
  doc.SetBgaCalibDotsDisplay(1);
  doc.SetMatchDisplay(1);
  EXPECT_EQ(doc.GetObjectsDisplay(), 0);
  EXPECT_EQ(doc.GetMatchDisplay(), 1);
  EXPECT_EQ(doc.GetFindDisplay(), 1);
  EXPECT_EQ(doc.GetFindDontCareDisplay(), 1);
  EXPECT_EQ(doc.GetMatchDontCareDisplay(), 1);
  EXPECT_EQ(doc.GetRoiDisplay(), 1);
  EXPECT_EQ(doc.GetBgaCalibDotsDisplay(), 1);
  EXPECT_EQ(doc.GetOcrToolIndex(), -1);
  YImageBW8 preview(4, 4);
  doc.SetPreviewBW8(1, &preview);
  const int redraws = doc.RefreshCount();
  doc.SetPreviewBW8(1, &preview);
  // Setting the same preview again is a no-op: no further redraw is asked for.
  EXPECT_EQ(doc.RefreshCount(), redraws);
  EXPECT_EQ(doc.GetPreviewBW8(), 1);
  doc.SetMeasureDisplay(1);
  // A measure display ends the preview and also makes the measures interactive, circles included.
  EXPECT_EQ(doc.GetPreviewBW8(), 0);
  EXPECT_EQ(doc.GetMeasureInteraction(MeasureKind::Circle), 1);
  // Attached measures: detaching keeps the kind's display on; a line detach
  // ends any measure drag, a point detach only its own.
  doc.SetObjectsDisplay(1);
  // The objects display set just before has cleared the measure displays, so the line display
  // checked below comes from this attachment.
  doc.AttachLineMeasure(3);
  doc.AttachPointMeasure(5);
  EXPECT_EQ(doc.GetLineMeasureDisplay(), 1);
  EXPECT_TRUE(doc.IsMeasureAttached(MeasureKind::Line, 3));
  // The drag is written straight into the document through the reference. Its first member is the
  // in-progress flag that the checks around the two detach calls read.
  doc.GetMeasureDrag() = {1, 6, 5, -1, -1};
  doc.DetachPointMeasure(7);
  EXPECT_EQ(doc.GetMeasureDrag().inProgress, 1);
  doc.DetachLineMeasure(3);
  EXPECT_EQ(doc.GetMeasureDrag().inProgress, 0);
  EXPECT_EQ(doc.GetLineMeasureDisplay(), 1);
  EXPECT_FALSE(doc.IsMeasureAttached(MeasureKind::Line, 3));
  // Circles were switched off by the objects display above, so a 0 below means this call turned
  // nothing on.
  doc.AttachCircleMeasure(100);  // outside the tool arrays: ignored
  EXPECT_EQ(doc.GetCircleMeasureDisplay(), 0);
}

// Every display flag the view reads, by name.
struct DisplayFlag {
  // The getters are plain function pointers, which the capture-free lambdas of the table convert
  // to. The names go into a set, so they must differ from one another.
  const char* name;
  int (*get)(const YAccImgDoc&);
};
// FlagsOn, AllDisplaysOn and the list `all` rely on this table. A new display flag needs an entry
// here and a line in AllDisplaysOn; with just one of the two, the size check there fails or the
// flag goes untested.
const DisplayFlag kDisplayFlags[] = {
    {"objects", [](const YAccImgDoc& d) { return d.GetObjectsDisplay(); }},
    {"projection", [](const YAccImgDoc& d) { return d.GetProjectionDisplay(); }},
    {"match", [](const YAccImgDoc& d) { return d.GetMatchDisplay(); }},
    {"matchDontCare", [](const YAccImgDoc& d) { return d.GetMatchDontCareDisplay(); }},
    {"find", [](const YAccImgDoc& d) { return d.GetFindDisplay(); }},
    {"findDontCare", [](const YAccImgDoc& d) { return d.GetFindDontCareDisplay(); }},
    {"contourPath", [](const YAccImgDoc& d) { return d.GetContourDisplay(); }},
    {"contourMode", [](const YAccImgDoc& d) { return d.GetContourMode(); }},
    {"pointMeasure", [](const YAccImgDoc& d) { return d.GetPointMeasureDisplay(); }},
    {"lineMeasure", [](const YAccImgDoc& d) { return d.GetLineMeasureDisplay(); }},
    {"circleMeasure", [](const YAccImgDoc& d) { return d.GetCircleMeasureDisplay(); }},
    {"pointInteract", [](const YAccImgDoc& d) { return d.GetMeasureInteraction(MeasureKind::Point); }},
    {"lineInteract", [](const YAccImgDoc& d) { return d.GetMeasureInteraction(MeasureKind::Line); }},
    {"circleInteract", [](const YAccImgDoc& d) { return d.GetMeasureInteraction(MeasureKind::Circle); }},
    {"profile", [](const YAccImgDoc& d) { return d.GetProfileDisplay(); }},
    {"profileEdit", [](const YAccImgDoc& d) { return d.GetProfileEditDisplay(); }},
    {"roiEdit", [](const YAccImgDoc& d) { return d.GetRoiEditMode(); }},
    {"roiHighlight", [](const YAccImgDoc& d) { return d.GetRoiHighlight(); }},
    {"newRoi", [](const YAccImgDoc& d) { return d.GetNewRoiPending(); }},
    {"roiDisplay", [](const YAccImgDoc& d) { return d.GetRoiDisplay(); }},
    {"ocrChars", [](const YAccImgDoc& d) { return d.GetOcrCharsDisplay(); }},
    {"ocrLearn", [](const YAccImgDoc& d) { return d.GetOcrLearnMode(); }},
    {"ocrSegmentation", [](const YAccImgDoc& d) { return d.GetOcrSegmentationDisplay(); }},
    {"greyPreview", [](const YAccImgDoc& d) { return d.GetPreviewBW8(); }},
    {"colourPreview", [](const YAccImgDoc& d) { return d.GetPreviewC24(); }},
    {"scaleRotate", [](const YAccImgDoc& d) { return d.GetScaleRotatePreview(); }},
    {"dstCentre", [](const YAccImgDoc& d) { return d.GetDstCenterDisplay(); }},
    {"ocv", [](const YAccImgDoc& d) { return d.GetOcvDisplay(); }},
    {"matrixCode", [](const YAccImgDoc& d) { return d.GetMatrixCodeDisplay(); }},
    {"colourThreshold", [](const YAccImgDoc& d) { return d.GetColorThresholdDisplay(); }},
    {"threshold", [](const YAccImgDoc& d) { return d.GetThresholdDisplay(); }},
    {"registerPivots", [](const YAccImgDoc& d) { return d.GetRegisterDisplay(); }},
    {"registerPreview", [](const YAccImgDoc& d) { return d.GetRegisterPreview(); }},
    {"ringWarp", [](const YAccImgDoc& d) { return d.GetRingWarpDisplay(); }},
    {"bgaWorld", [](const YAccImgDoc& d) { return d.GetBgaWorldDisplay(); }},
    {"bgaInspect", [](const YAccImgDoc& d) { return d.GetBgaInspectDisplay(); }},
    {"bgaOption1", [](const YAccImgDoc& d) { return d.GetBgaInspectOption1(); }},
    {"bgaOption2", [](const YAccImgDoc& d) { return d.GetBgaInspectOption2(); }},
    {"bgaBlobs", [](const YAccImgDoc& d) { return d.GetBgaShowBlobs(); }},
    {"bgaCalibDots", [](const YAccImgDoc& d) { return d.GetBgaCalibDotsDisplay(); }},
    {"view3D", [](const YAccImgDoc& d) { return d.Get3DViewOpen(); }},
};

// Takes any nonzero value as on. The set makes the comparison independent of the table's order.
std::set<std::string> FlagsOn(const YAccImgDoc& doc) {
  std::set<std::string> on;
  for (const DisplayFlag& f : kDisplayFlags)
    if (f.get(doc)) on.insert(f.name);
  return on;
}

// Every flag of kDisplayFlags on, each tool's set straight in its overlay;
// the previews show `grey` and `colour`, the OCR overlay tool 7.
void AllDisplaysOn(YAccImgDoc& doc, YImageBW8& grey, YImageC24& colour) {
  // The flags are written directly because the setters switch other tools off; going through them,
  // the displays could never all be on together.
  ImageOverlays& o = doc.Overlays();
  o.blobs.objects = o.projection.on = 1;
  o.match.positions = o.match.dontCare = 1;
  o.find.instances = o.find.dontCare = 1;
  o.contour.path = o.contour.mode = 1;
  o.measure.shown.fill(1);
  o.measure.interactive.fill(1);
  o.profile.line = o.profile.edit = 1;
  o.roiEdit.edit = o.roiEdit.highlight = o.roiEdit.newRegion = 1;
  o.ocr.learn = o.ocr.segmentation = o.ocr.chars = 1;
  o.ocr.toolIndex = 7;
  o.preview.grey = o.preview.colour = 1;
  // The document gets pointers to the caller's images, so these must live as long as the previews
  // are shown.
  o.preview.greyImage = &grey;
  o.preview.colourImage = &colour;
  o.scaleRotate.preview = o.scaleRotate.dstCentre = 1;
  o.ocv.on = o.matrixCode.on = 1;
  o.threshold.grey = o.threshold.colour = 1;
  o.registration.pivots = o.registration.preview = 1;
  o.ringWarp.on = 1;
  o.bga.world = o.bga.inspect = o.bga.option1 = o.bga.option2 = o.bga.blobs = o.bga.calibDots = 1;
  doc.SetRoiDisplay(1);
  doc.Set3DViewOpen(1);
  // Guards the starting state: a flag in the table that was not switched on above would otherwise
  // look like one cleared by a setter.
  ASSERT_EQ(FlagsOn(doc).size(), std::size(kDisplayFlags));
}

// With every overlay on, one setter switches its own: what stays on, the
// OCR tool index, whether the shell's threshold pick was reset and the
// frame the view was asked for (13 x 13: told a preview ended, 35: left
// at 30 x 30, 25: the 20 x 20 grey preview).
TEST_F(ImageDocTest, EachToolsOverlayReplacesTheOthersButThePersistentDisplays) {
  const std::vector<std::string> persistent = {"bgaCalibDots",  "find",       "findDontCare",
                                               "matchDontCare", "roiDisplay", "view3D"};
  // Built from the table, so the cases that clear nothing also cover flags added later.
  std::vector<std::string> all;
  for (const DisplayFlag& f : kDisplayFlags) all.emplace_back(f.name);
  struct Case {
    const char* what;
    // The setter under test gets the document and the 20 x 20 grey image, which the preview
    // setters show.
    std::function<void(YAccImgDoc&, YImageBW8&)> set;
    std::vector<std::string> alsoOn;  // besides the persistent ones
    int ocrIndex;
    bool pickReset;
    // The wanted frame is the image side plus 5: 8 gives 13, 20 gives 25 and 30 gives 35.
    int frame;
  };
  const std::vector<Case> cases = {
      {"objects", [](YAccImgDoc& d, YImageBW8&) { d.SetObjectsDisplay(1); }, {"objects"}, -1, true, 13},
      {"match", [](YAccImgDoc& d, YImageBW8&) { d.SetMatchDisplay(1); }, {"match"}, -1, true, 13},
      {"contour mode",
       [](YAccImgDoc& d, YImageBW8&) { d.SetContourMode(1); },
       {"contourMode", "contourPath"},
       -1,
       true,
       13},
      {"measure",
       [](YAccImgDoc& d, YImageBW8&) { d.SetMeasureDisplay(1); },
       {"circleInteract", "circleMeasure", "lineInteract", "lineMeasure", "pointInteract", "pointMeasure"},
       -1,
       true,
       13},
      {"region edit",
       [](YAccImgDoc& d, YImageBW8&) { d.SetRoiEditMode(1); },
       {"newRoi", "roiEdit", "roiHighlight"},
       -1,
       true,
       13},
      {"OCR characters keep the segmentation",
       [](YAccImgDoc& d, YImageBW8&) { d.SetOcrCharsDisplay(1, 4); },
       {"ocrChars", "ocrSegmentation"},
       4,
       false,
       13},
      {"OCR learning shows the characters",
       [](YAccImgDoc& d, YImageBW8&) { d.SetOcrLearnMode(1, 2); },
       {"ocrChars", "ocrLearn"},
       2,
       true,
       13},
      {"OCR segmentation",
       [](YAccImgDoc& d, YImageBW8&) { d.SetOcrSegmentationDisplay(1, 3); },
       {"ocrSegmentation"},
       3,
       true,
       13},
      {"verification",
       [](YAccImgDoc& d, YImageBW8&) {
         // AllDisplaysOn has already set this flag, and the setter returns early when nothing
         // changes. Switching it off first makes the call do its clearing.
         d.Overlays().ocv.on = 0;  // no-op while unchanged
         d.SetOcvDisplay(1);
       },
       {"ocv"},
       -1,
       true,
       13},
      {"matrix code",
       [](YAccImgDoc& d, YImageBW8&) {
         // As for the verification above, the flag goes off first so that the setter has a change
         // to act on.
         d.Overlays().matrixCode.on = 0;
         d.SetMatrixCodeDisplay(1);
       },
       {"matrixCode"},
       -1,
       true,
       13},
      {"grey preview keeps the verification",
       [](YAccImgDoc& d, YImageBW8& g) {
         d.Overlays().preview.grey = 0;  // no-op while unchanged
         d.SetPreviewBW8(1, &g);
       },
       {"greyPreview", "ocv"},
       -1,
       true,
       25},
      {"colour threshold keeps the previews",
       [](YAccImgDoc& d, YImageBW8&) {
         // Off first for the same reason; the two preview flags stay on and must still be on after
         // the call.
         d.Overlays().threshold.colour = 0;
         d.SetColorThresholdDisplay(1);
       },
       {"colourPreview", "colourThreshold", "greyPreview"},
       -1,
       true,
       13},
      {"grey threshold leaves the pick",
       [](YAccImgDoc& d, YImageBW8&) {
         // Off first again. This setter clears the other tools but must not reset the shell's
         // threshold pick.
         d.Overlays().threshold.grey = 0;
         d.SetThresholdDisplay(1, 1, 2);
       },
       {"threshold"},
       -1,
       false,
       13},
      {"register pivots", [](YAccImgDoc& d, YImageBW8&) { d.SetRegisterDisplay(1); }, {"registerPivots"}, -1, true, 13},
      {"register preview shows the grey preview",
       [](YAccImgDoc& d, YImageBW8& g) { d.SetRegisterPreview(1, &g); },
       {"greyPreview", "registerPreview"},
       -1,
       true,
       13},
      {"scale and rotate",
       [](YAccImgDoc& d, YImageBW8& g) { d.SetScaleRotatePreview(1, &g); },
       {"greyPreview", "scaleRotate"},
       -1,
       true,
       13},
      {"ring warp clears nothing", [](YAccImgDoc& d, YImageBW8&) { d.SetRingWarpDisplay(1); }, all, 7, false, 35},
      {"BGA clears nothing",
       [](YAccImgDoc& d, YImageBW8&) {
         // Two setters in one case are fine, since neither is expected to change any flag that is
         // already on.
         d.SetBgaWorldDisplay(1);
         d.SetBgaInspectOption1(1);
       },
       all, 7, false, 35},
      {"don't-care areas clear nothing", [](YAccImgDoc& d, YImageBW8&) { d.SetMatchDontCareDisplay(1); }, all, 7, false,
       35},
  };
  YAccImgDoc& doc = New("Img1", 1, 8, 8);
  YAccImgView& view = *doc.FirstView();
  YImageBW8 grey(20, 20);
  YImageC24 colour(20, 20);
  // Set once before the loop and checked after each case, so a setter that wiped it would be
  // noticed in that case and the ones after it.
  doc.SetBlobOption(YAccImgDoc::kDrawEllipse, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with all displays on again, since the setter of the case before has
    // switched most of them off.
    AllDisplaysOn(doc, grey, colour);
    doc.SetThresholdValues(1, 2);
    app->thresholdPreview.pickerPreviewOn = 1;
    // Asks for a frame of 35, a size that neither the document's 8 x 8 image nor the 20 x 20
    // preview leads to. It must come after the displays are set and before the setter runs, so
    // that any other size afterwards is the setter's doing.
    view.SizeFrameToImage(30, 30);
    c.set(doc, grey);
    // For the cases that use `all`, the persistent names come in twice and the set drops the
    // repeats.
    std::set<std::string> expected(persistent.begin(), persistent.end());
    expected.insert(c.alsoOn.begin(), c.alsoOn.end());
    EXPECT_EQ(FlagsOn(doc), expected);
    EXPECT_EQ(doc.GetOcrToolIndex(), c.ocrIndex);
    EXPECT_EQ(app->thresholdPreview.pickerPreviewOn, c.pickReset ? 0 : 1);
    EXPECT_EQ(view.WantedFrameSize().cx, c.frame);
    // Settings that are no display of their own outlive every clearing.
    EXPECT_EQ(doc.GetBlobOption(YAccImgDoc::kDrawEllipse), 1);
    EXPECT_EQ(doc.GetAboveThresholdStyle(), 1);
    EXPECT_EQ(doc.GetBelowThresholdStyle(), 2);
  }
}

// ---------------------------------------------------------------- the view
class ImageViewTest : public ImageDocTest {
 protected:
  // A 3 x 3 grey pattern (value 10 x + 80 y + 20) in a 3 x 3 document.
  YAccImgDoc& Pattern() {
    YAccImgDoc& doc = New("Img1", 1, 3, 3);
    // The values run from 20 at (0, 0) to 20 + 160 + 20 = 200 at (2, 2), so they fit in 8 bits and
    // no two pixels are equal.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = static_cast<YBW8>(10 * x + 80 * y + 20);
    return doc;
  }
  static COLORREF Pixel(HDC dc, int x, int y) { return GetPixel(dc, x, y); }
};

TEST_F(ImageViewTest, ZoomFourShowsEachPixelAsABlockAndTheWorkspaceAround) {
  YAccImgDoc& doc = Pattern();
  YAccImgView& view = *doc.FirstView();
  // At 4:1 the image covers 12 x 12 pixels, which leaves 8 columns and 4 rows of workspace to look
  // at.
  view.Resize(20, 16);
  // The zoom is 2 to the power of the index: index 1 is 2:1, 2 is 4:1 and 3 is 8:1.
  view.SetZoomIndex(2);
  EXPECT_EQ(view.GetZoom(), 4.0f);
  HDC dc = view.Render(true);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // The integer divisions map a screen position back to its image pixel: x = 5 gives pixel 1,
      // whose value in the top row is 30.
      const unsigned v = 10 * (x / 4) + 80 * (y / 4) + 20;
      ASSERT_EQ(Pixel(dc, x, y), RGB(v, v, v)) << x << "," << y;
    }
  EXPECT_EQ(Pixel(dc, 12, 0), RGB(171, 171, 171));
  EXPECT_EQ(Pixel(dc, 0, 12), RGB(171, 171, 171));
  EXPECT_EQ(Pixel(dc, 19, 15), RGB(171, 171, 171));
  // The grid is drawn from 8:1 only.
  view.SetGrid(1);
  dc = view.Render(true);
  // The grid is switched on, yet the first column of pixel 1 still shows its value at this zoom.
  EXPECT_EQ(Pixel(dc, 4, 1), RGB(30, 30, 30));
  view.ZoomInStep();
  dc = view.Render(true);
  // At 8:1 pixel 1 begins at column 8, and the grid line takes that column; its value starts at
  // column 9.
  EXPECT_EQ(Pixel(dc, 8, 1), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(dc, 9, 1), RGB(30, 30, 30));
}

TEST_F(ImageViewTest, ZoomStepsStopAtTheEndsAndTheZoomToolCentresOnTheClick) {
  YAccImgDoc& doc = New("Img1", 1, 512, 512);
  YAccImgView& view = *doc.FirstView();
  view.Resize(400, 300);
  // Six steps are more than the range allows, so the index stops at 4. Going back, eight steps
  // would reach -4 and the last two change nothing.
  for (int i = 0; i < 6; ++i) view.ZoomInStep();
  EXPECT_EQ(view.GetZoomIndex(), 4);
  for (int i = 0; i < 10; ++i) view.ZoomOutStep();
  EXPECT_EQ(view.GetZoomIndex(), -4);
  view.SetZoomIndex(-1);
  view.ZoomInStep();
  EXPECT_STREQ(YAccImgView::ZoomText(view.GetZoomIndex()), "");
  view.OnZoomTool();
  EXPECT_EQ(view.GetCursorMode(), 2);
  // At 1:1 the click is on image point (300, 200), which lies at (600, 400) once the zoom is 2:1.
  // Putting that in the middle of the 400 x 300 window takes a scroll of 600 - 200 = 400 and 400 -
  // 150 = 250.
  view.OnMouse(ui::MouseEvent{ui::MouseEvent::LeftDown, {300, 200}, ui::kMkLButton, 0});
  EXPECT_EQ(view.GetZoom(), 2.0f);
  EXPECT_EQ(view.GetScrollPosition().x, 400);
  EXPECT_EQ(view.GetScrollPosition().y, 250);
  // The scroll is added before dividing by the zoom: (10 + 400) / 2 = 205 and (10 + 250) / 2 =
  // 130.
  const POINT p = view.ClientToImage(10, 10);
  EXPECT_EQ(p.x, 205);
  EXPECT_EQ(p.y, 130);
}

TEST_F(ImageViewTest, ThresholdDisplayShowsStylesAroundTheValue) {
  YAccImgDoc& doc = Pattern();  // values 20 .. 200
  YAccImgView& view = *doc.FirstView();
  view.Resize(3, 3);
  app->grayThresholdDisplay = 1;
  app->thresholdPreview.previewThreshold = 100;
  doc.SetThresholdDisplay(1, 0, 3);
  HDC dc = view.Render(true);
  EXPECT_EQ(Pixel(dc, 0, 0), RGB(0, 0, 0));        // 20
  EXPECT_EQ(Pixel(dc, 2, 0), RGB(0, 0, 0));        // 40
  // A pixel equal to the threshold belongs with those above it: 100 is shown white, like 200.
  EXPECT_EQ(Pixel(dc, 0, 1), RGB(255, 255, 255));  // 100
  EXPECT_EQ(Pixel(dc, 2, 2), RGB(255, 255, 255));  // 200
}

TEST_F(ImageViewTest, RegionFramesAndNamesAreDrawnInTheirCyclePens) {
  YAccImgDoc& doc = New("Img1", 1, 64, 64);
  YAccImgView& view = *doc.FirstView();
  view.Resize(64, 64);
  YGenericROI* a = nullptr;
  ASSERT_EQ(doc.AddRoi("Img1", doc.GetImage(), 10, 20, 30, 25, "A", &a), 0);
  doc.SetRoiDisplay(1);
  HDC dc = view.Render(true);
  const COLORREF magenta = YAccImgView::CyclePenColour(1);
  EXPECT_EQ(magenta, RGB(255, 0, 255));
  // The three points are the top left corner, one on the top edge and one on the left edge of the
  // region, which spans columns 10 to 39 and rows 20 to 44.
  EXPECT_EQ(Pixel(dc, 10, 20), magenta);
  EXPECT_EQ(Pixel(dc, 25, 20), magenta);
  EXPECT_EQ(Pixel(dc, 10, 40), magenta);
  EXPECT_EQ(Pixel(dc, 20, 30), RGB(0, 0, 0));  // inside: the image
  // The pens repeat after twelve, so index 13 is the same colour as index 1.
  EXPECT_EQ(YAccImgView::CyclePenColour(13), YAccImgView::CyclePenColour(1));
  // At 2:1 the frame follows the zoom.
  view.SetZoomIndex(1);
  dc = view.Render(true);
  // Doubling the region's origin of (10, 20) puts the corner here; the next point, (30, 50), is
  // image pixel (15, 25), inside the region.
  EXPECT_EQ(Pixel(dc, 20, 40), magenta);
  EXPECT_EQ(Pixel(dc, 30, 50), RGB(0, 0, 0));
}

TEST_F(ImageViewTest, RegionDraggedWithTheMouseIsRecordedOnceWhenTheEditingEnds) {
  YAccImgDoc& doc = New("Img1", 1, 64, 64);
  YAccImgView& view = *doc.FirstView();
  view.Resize(64, 64);
  ui::QueueModalScript(YAccRoiManagementDlg::kNewRoiTemplate, [](ui::Form& f) { f.Ctrl(ui::kIdOk).UserClick(); });
  doc.OnNewRoi();
  doc.RefreshViews();
  view.Render(true);
  YGenericROI* roi = view.GetRoiManagementDlg()->CurrentObject();
  // A new region starts a quarter of the way in and is half as large as its parent: 16 and 32 for
  // this 64 x 64 image. The drag below counts from there.
  ASSERT_EQ(roi->GetOrgX(), 16);
  // Taken after the region was made, since making it records a placement of its own.
  const int before = Count(CppOps(), "SetPlacement");
  using M = ui::MouseEvent;
  // A move with no button held over the region changes the cursor mode, which shows that the
  // region would be grabbed here.
  view.OnMouse(M{M::Move, {30, 30}, 0, 0});
  EXPECT_EQ(view.GetCursorMode(), 9);
  view.OnMouse(M{M::LeftDown, {30, 30}, ui::kMkLButton, 0});
  view.OnMouse(M{M::Move, {35, 33}, ui::kMkLButton, 0});
  view.OnMouse(M{M::Move, {40, 36}, ui::kMkLButton, 0});
  view.OnMouse(M{M::LeftUp, {40, 36}, 0, 0});
  // The pointer went from (30, 30) to (40, 36), so the origin moves by 10 and 6, from (16, 16) to
  // (26, 22). The stop at (35, 33) must not be added on top.
  EXPECT_EQ(roi->GetOrgX(), 26);
  EXPECT_EQ(roi->GetOrgY(), 22);
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before);
  // A click outside the region ends the editing, and that is the moment the final placement is
  // recorded, once for the whole drag.
  view.OnMouse(M{M::LeftDown, {2, 2}, ui::kMkLButton, 0});
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before + 1);
  EXPECT_TRUE(Contains(CppOps(), "Img1Roi1.SetPlacement(26, 22, 32, 32);"));
  EXPECT_EQ(doc.GetRoiEditMode(), 0);
  // Editing is already over, so the same click records nothing more.
  view.OnMouse(M{M::LeftDown, {2, 2}, ui::kMkLButton, 0});
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before + 1);
}

TEST_F(ImageViewTest, PrintoutDrawsTheImageAtOneHundredthOfAnInch) {
  YAccImgDoc& doc = Pattern();
  YAccImgView& view = *doc.FirstView();
  doc.SetRoiDisplay(1);
  HDC page = platform::CreateRasterDC(20, 20);
  // One image pixel takes a hundredth of an inch, so 400 dots per inch give 4 device pixels and
  // the 3 x 3 image covers 12 x 12 of the page.
  ASSERT_TRUE(view.PrintTo(page, 400));  // 4 device pixels per image pixel
  EXPECT_EQ(GetPixel(page, 0, 0), RGB(20, 20, 20));
  EXPECT_EQ(GetPixel(page, 11, 11), RGB(200, 200, 200));
  // Page point (4, 8) is image pixel (1, 2): 10 + 160 + 20 = 190.
  EXPECT_EQ(GetPixel(page, 4, 8), RGB(190, 190, 190));
  DeleteDC(page);
  // File > Print of the image window hands the view to the program's
  // printout, which draws the page rendered for the printer's resolution.
  ui::CommandTable commands;
  BindImageCommands(commands, doc);
  COLORREF printed = 0;
  int pageWidth = 0;
  SetImagePrintHandler([&](YAccImgView& v) {
    HDC p = RenderPrintedPage(v, 200);
    // A failed ASSERT here leaves the handler alone; the test goes on, and the width and colour
    // checks below then fail on their starting zeros.
    ASSERT_NE(p, nullptr);
    int h = 0, stride = 0, bpp = 0;
    platform::RasterBits(p, &pageWidth, &h, &stride, &bpp);
    // At 200 dots per inch an image pixel is 2 device pixels wide, so the page is 6 wide and point
    // (5, 1) is image pixel (2, 0), value 40.
    printed = GetPixel(p, 5, 1);
    DeleteDC(p);
  });
  EXPECT_TRUE(commands.Execute(kCmdPrint));
  // The handler refers to local variables of this test, so it must be taken out before they go out
  // of scope.
  SetImagePrintHandler({});
  EXPECT_EQ(pageWidth, 6);
  EXPECT_EQ(printed, RGB(40, 40, 40));
}

// ---------------------------------------------------------------- dialogs
TEST_F(ImageDocTest, InformationShowsSizeTypeAndMemory) {
  YAccImgDoc& doc = New("Img1", 1, 640, 480);
  doc.OnImageInformation();
  YAccImageInfoDlg& info = doc.InfoDialog();
  EXPECT_TRUE(info.IsShown());
  EXPECT_EQ(info.Ctrl(YAccImageInfoDlg::kWidth).Text(), "640 pixels");
  EXPECT_EQ(info.Ctrl(YAccImageInfoDlg::kHeight).Text(), "480 pixels");
  EXPECT_EQ(info.Ctrl(YAccImageInfoDlg::kType).Text(), "Gray Scale");
  EXPECT_EQ(info.Ctrl(YAccImageInfoDlg::kBits).Text(), "8");
  // The size is the row pitch times the height, not width times height, because rows may be
  // padded.
  EXPECT_EQ(info.Ctrl(YAccImageInfoDlg::kSize).Text(), std::to_string(doc.GetImage()->GetRowPitch() * 480) + " bytes");
  YAccImgDoc& cal = New("Img2", 1, 100, 10);
  cal.GetImage()->SetResolution(10.0f, 10.0f, &YUnit_mm);
  cal.OnImageInformation();
  const std::string unit = YUnit_mm.GetName();
  // With 10 pixels to a millimetre, 100 pixels are shown as 10 units. An image without a
  // resolution shows the pixel count alone, as above.
  EXPECT_EQ(cal.InfoDialog().Ctrl(YAccImageInfoDlg::kWidth).Text(),
            "100 pixels = 10.000000 " + unit + " @ 10.000000 pixels/" + unit);
  YAccImgDoc& col = New("Col1", 2, 8, 8);
  col.OnImageInformation();
  EXPECT_EQ(col.InfoDialog().Ctrl(YAccImageInfoDlg::kType).Text(), "Color");
  EXPECT_EQ(col.InfoDialog().Ctrl(YAccImageInfoDlg::kBits).Text(), "24");
}

TEST_F(ImageDocTest, RoiManagementPlacesNewRegionsAndRecordsEachPlacementOnce) {
  YAccImgDoc& doc = New("Img1", 1, 640, 480);
  YAccImgView& view = *doc.FirstView();
  using D = YAccRoiManagementDlg;
  auto accept = [](ui::Form& f) { f.Ctrl(ui::kIdOk).UserClick(); };
  ui::QueueModalScript(D::kNewRoiTemplate, [](ui::Form& f) {
    EXPECT_EQ(f.Ctrl(1000).Text(), "Img1Roi1");
    f.Ctrl(ui::kIdOk).UserClick();
  });
  doc.OnNewRoi();
  D& dlg = *view.GetRoiManagementDlg();
  YGenericROI* roi = dlg.CurrentObject();
  ASSERT_NE(roi, nullptr);
  // A quarter of 640 x 480 for the origin and half of it for the size.
  EXPECT_EQ(roi->GetOrgX(), 160);
  EXPECT_EQ(roi->GetOrgY(), 120);
  EXPECT_EQ(roi->GetWidth(), 320);
  EXPECT_EQ(roi->GetHeight(), 240);
  // The new region's placement is recorded when it is made, once.
  doc.RefreshViews();
  // The refresh before this must not record the placement a second time.
  EXPECT_EQ(Count(CppOps(), "Img1Roi1.SetPlacement(160, 120, 320, 240);"), 1);
  EXPECT_EQ(Count(VbOps(), "Img1Roi1.SetPlacement 160, 120, 320, 240"), 1);
  // A child of the selected region.
  ui::QueueModalScript(D::kNewRoiTemplate, accept);
  dlg.Ctrl(D::kNew).UserClick();
  YGenericROI* child = dlg.CurrentObject();
  EXPECT_EQ(child->GetParent(), roi);
  // The child's origin is relative to its parent: a quarter of the parent's 320 x 240, so 80 and
  // 60.
  EXPECT_EQ(child->GetOrgX(), 80);
  EXPECT_EQ(child->GetOrgY(), 60);
  EXPECT_EQ(child->GetWidth(), 160);
  // Attaching must come directly before the placement, since the recorded numbers are relative to
  // the parent.
  EXPECT_TRUE(ContainsRun(CppOps(), {"Img1Roi2.Attach(&Img1Roi1);", "Img1Roi2.SetPlacement(80, 60, 160, 120);"}));
  doc.RefreshViews();
  EXPECT_EQ(Count(CppOps(), "Img1Roi2.SetPlacement"), 1);
  // Back to the first region: typed width 700 at origin 160 becomes 480.
  dlg.Ctrl(D::kTree).UserSelect(1);
  EXPECT_EQ(dlg.CurrentObject(), roi);
  const int before = Count(CppOps(), "SetPlacement");
  dlg.Ctrl(D::kWidth).UserSetText("700");
  // The width is cut so that the region ends at the image's edge: 640 - 160 = 480. Moving the
  // origin to 100 afterwards does not widen it again.
  EXPECT_EQ(roi->GetWidth(), 480);
  EXPECT_EQ(dlg.Ctrl(D::kSpinWidth).Pos(), 480);
  dlg.Ctrl(D::kOrgX).UserSetText("100");
  // Selecting another entry commits the edit. Width and origin were both changed, yet they go into
  // one recorded placement.
  dlg.Ctrl(D::kTree).UserSelect(0);
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before + 1);
  EXPECT_TRUE(Contains(CppOps(), "Img1Roi1.SetPlacement(100, 120, 480, 240);"));
  EXPECT_TRUE(Contains(VbOps(), "Img1Roi1.SetPlacement 100, 120, 480, 240"));
  // Selecting without a change records nothing; the image cannot be removed.
  dlg.Ctrl(D::kTree).UserSelect(1);
  dlg.Ctrl(D::kTree).UserSelect(0);
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before + 1);
  // An edit the dialog has not committed yet goes in before the next
  // recorded operation, once; committing it later adds nothing.
  dlg.Ctrl(D::kTree).UserSelect(1);
  dlg.Ctrl(D::kOrgY).UserSetText("100");
  // Recording an operation first writes out the pending placement, so a replayed script has the
  // region in its new place before the operation uses it.
  doc.App().Record(RecordedText<"Probe(&%s)", "Probe %s.Object">(Code{"Img1Roi1"}));
  EXPECT_TRUE(ContainsRun(CppOps(), {"Img1Roi1.SetPlacement(100, 100, 480, 240);", "Probe(&Img1Roi1);"}));
  EXPECT_TRUE(ContainsRun(VbOps(), {"Img1Roi1.SetPlacement 100, 100, 480, 240", "Probe Img1Roi1.Object"}));
  dlg.Ctrl(D::kTree).UserSelect(0);
  EXPECT_EQ(Count(CppOps(), "SetPlacement"), before + 2);
  // Entry 0, the image, is selected, so Remove is disabled and a click on it is not accepted.
  EXPECT_FALSE(dlg.Ctrl(D::kRemove).IsEnabled());
  EXPECT_FALSE(dlg.Ctrl(D::kRemove).UserClick());
  EXPECT_EQ(doc.RoiCount(), 2);
  // A used or ill-formed name is refused and the proposal comes back.
  ui::QueueModalScript(D::kNewRoiTemplate, [](ui::Form& f) {
    // This name belongs to the first region. OK keeps the dialog open and proposes the next free
    // name again, and cancelling then leaves the two regions as they were.
    f.Ctrl(1000).UserSetText("Img1Roi1");
    f.Ctrl(ui::kIdOk).UserClick();
    EXPECT_FALSE(f.Ended());
    EXPECT_EQ(f.Ctrl(1000).Text(), "Img1Roi3");
    f.Ctrl(ui::kIdCancel).UserClick();
  });
  dlg.Ctrl(D::kNew).UserClick();
  EXPECT_EQ(doc.RoiCount(), 2);
  // Remove the child region.
  dlg.Ctrl(D::kTree).UserSelect(2);
  dlg.Ctrl(D::kRemove).UserClick();
  EXPECT_EQ(doc.RoiCount(), 1);
  // After a removal the selection goes to the image, not to the parent of the removed region.
  EXPECT_EQ(dlg.CurrentObject(), doc.GetImage());
  dlg.Ctrl(ui::kIdOk).UserClick();
  EXPECT_FALSE(dlg.IsShown());
  // Closing the dialog ends the editing but leaves the regions displayed.
  EXPECT_EQ(doc.GetRoiDisplay(), 1);
  EXPECT_EQ(doc.GetRoiEditMode(), 0);
}

}  // namespace
}  // namespace lumarix::frontend
