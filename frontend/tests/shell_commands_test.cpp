// The application's commands and what they share: the new-object name
// dialogs, the tool-window slots with their change notifications, opening
// and loading image files, and the dialogs' image-choice helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Clipboard.h"
#include "ClrLookup.h"
#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "Orva.h"
#include "Ui.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccVectorDoc.h"
#include "shell/AppCommands.h"
#include "shell/MainFrame.h"
#include "shell/ShellWindows.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;

// A tool window standing in for the dialogs and frames later parts build:
// it logs every notification it hears.
struct StandIn : YAccToolWindow {
  // The log is borrowed and may be null. It has to outlive the window, since notices can still
  // arrive while the application closes.
  StandIn(std::vector<std::string>* log, std::string tag) : log(log), tag(std::move(tag)) {}
  void UpdateImageLists() override { Log("images"); }
  void RedrawThumbnails(const YAccImgDoc*) override { Log("thumbs"); }
  void OnRoiPlacementChanged(const YAccImgDoc*) override { Log("roi"); }
  void UpdateKernelList() override { Log("kernels"); }
  void UpdateVectorList() override { Log("vectors"); }
  void UpdateColorLookupList() override { Log("lookups"); }
  void UpdateAngleUnitLabels() override { Log("angle"); }
  void RecordDeclaration() override { Log("declared"); }
  // Showing the window matters: activating a hidden tool must bring it back, not just tell it.
  void Activate() override {
    Log("activated");
    Show();
  }
  // The lookup is part of the window, so destroying the frame ends the lookup as well and leaves
  // earlier pointers to it stale.
  YColorLookup* GetLookup() override { return &lookup; }
  void Log(const char* what) {
    if (log) log->push_back(tag + ":" + what);
  }
  std::vector<std::string>* log;
  std::string tag;
  YColorLookup lookup;
};

class CommandsTest : public ShellTest {
 protected:
  // Queued dialog answers are shared by the whole program, so leftovers are cleared before the
  // application starts and could use one up.
  void SetUp() override {
    ShellTest::SetUp();
    testing::ClearUiScripts();
    ASSERT_TRUE(app->InitInstance());
  }
  // The application goes first, while the log that its windows write to still exists; only then
  // are unused answers dropped.
  void TearDown() override {
    app.reset();
    testing::ClearUiScripts();
    ShellTest::TearDown();
  }

  // The next dialog of that template: the name typed (when given), then OK.
  static void AnswerName(int templateId, int edit, std::string name = {}) {
    // The script runs later, when the dialog opens, so it captures the control and the name by
    // value. An empty name keeps the proposal, so tests of an empty field write their own script.
    ui::QueueModalScript(templateId, [edit, name](ui::Form& f) {
      if (!name.empty()) f.Ctrl(edit).UserSetText(name);
      f.UserPressEnter();
    });
  }

  // Every single slot's factory makes a stand-in tagged with its window name.
  void RegisterStandIns() {
    for (int i = 0; i < kToolSlotCount; ++i) {
      const ToolSlotInfo& info = SlotInfo(static_cast<ToolSlot>(i));
      // The factory captures info by reference and runs long after this loop, so SlotInfo has to
      // hand out entries that stay in place.
      app->toolFactories.single[static_cast<std::size_t>(i)] = [this, &info](YAccApp&, const std::string&) {
        return std::make_unique<StandIn>(&log, info.windowName);
      };
    }
    // Builds a factory whose windows carry the kind and slot number as their tag, for example
    // "ocr3".
    auto indexed = [this](const char* kind) {
      return [this, kind](YAccApp&, int index, const std::string&) {
        return std::make_unique<StandIn>(&log, std::string(kind) + std::to_string(index));
      };
    };
    app->toolFactories.ocr = indexed("ocr");
    app->toolFactories.blob = indexed("blob");
    app->toolFactories.colorLookup = indexed("lookup");
    // Measurement windows have two numbers, the kind and the slot within it, so the tag
    // "measure2.0" is kind 2, slot 0.
    app->toolFactories.measure = [this](YAccApp&, int kind, int index, const std::string&) {
      return std::make_unique<StandIn>(&log, "measure" + std::to_string(kind) + "." + std::to_string(index));
    };
  }

  std::string WriteGrey(const std::string& name, int w, int h, int value) {
    YImageBW8 image(w, h);
    // Rows are filled through their own pointers, because the memory of an image need not be one
    // unbroken block.
    for (int y = 0; y < h; ++y) std::memset(image.GetImagePtr(0, y), value, static_cast<std::size_t>(w));
    const std::string path = TempPath(name);
    image.Save(path.c_str(), Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
    // A failed save is caught here, where its cause is clear, and not later as a puzzling failure
    // to load.
    EXPECT_EQ(YGetError(), 0);
    return path;
  }
  std::string WriteColour(const std::string& name, int w, int h) {
    YImageC24 image(w, h);
    // A colour row holds three bytes for each pixel, so its length is three times the width.
    for (int y = 0; y < h; ++y) std::memset(image.GetImagePtr(0, y), 90, static_cast<std::size_t>(w) * 3);
    const std::string path = TempPath(name);
    image.Save(path.c_str(), Y_FILE_FORMAT_COLOR_TIFF);
    EXPECT_EQ(YGetError(), 0);
    return path;
  }
  // Queues one answer for the next file dialog. The order of the paths counts: the first is opened
  // and the others wait as next files.
  static void ChooseFiles(std::vector<std::string> paths) {
    ui::FileAnswer a;
    a.ok = true;
    a.paths = std::move(paths);
    ui::QueueFileAnswer(a);
  }
  // Counts the dialogs run so far from one template. Comparing the count before and after a
  // command shows whether that command asked anything.
  int ModalRuns(int templateId) const {
    const auto& runs = ui::ModalLog();
    return static_cast<int>(
        std::count_if(runs.begin(), runs.end(), [&](auto& r) { return r.templateId == templateId; }));
  }
  bool OperationsHave(const std::string& text) const {
    return app->CppScript().Operations().Text().find(text) != std::string::npos;
  }
  bool VbOperationsHave(const std::string& text) const {
    return app->VbScript().Operations().Text().find(text) != std::string::npos;
  }

  std::vector<std::string> log;
};

// ---------------------------------------------------------------- new images

TEST_F(CommandsTest, NewImageConfirmedUnchangedIsGrey512Named1) {
  // Only Enter is pressed, so every value checked below is the dialog's own proposal. Type 1 is a
  // grey image and type 2 a colour one.
  AnswerName(kNewYImageTemplate, kNewImageName);
  app->OnCommand(kCmdNewImage);
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  YAccImgDoc& doc = *app->openDocs.images[0];
  EXPECT_EQ(doc.GetImageType(), 1);
  EXPECT_EQ(doc.GetImageWidth(), 512);
  EXPECT_EQ(doc.GetImageHeight(), 512);
  EXPECT_EQ(doc.GetName(), "YBW8Image1");

  // Three images made: the next proposal is number 4, grey or colour.
  AnswerName(kNewYImageTemplate, kNewImageName);
  app->OnNewImage();
  AnswerName(kNewYImageTemplate, kNewImageName);
  app->OnNewImage();
  std::string grey, colour;
  // The script may capture these locals by reference, because the dialog opens and closes inside
  // the OnNewImage call below.
  ui::QueueModalScript(kNewYImageTemplate, [&](ui::Form& f) {
    grey = f.Ctrl(kNewImageName).Text();
    // Changing the type replaces the prefix of the proposal but keeps its number, 4.
    f.Ctrl(kNewYImageColor).UserClick();
    colour = f.Ctrl(kNewImageName).Text();
    f.UserPressEscape();
  });
  EXPECT_EQ(app->OnNewImage(), nullptr);
  EXPECT_EQ(grey, "YBW8Image4");
  EXPECT_EQ(colour, "YC24Image4");
  EXPECT_EQ(app->openDocs.images.size(), 3u);
}

TEST_F(CommandsTest, RefusedNamesRestoreTheProposal) {
  AnswerName(kNewYImageTemplate, kNewImageName);
  app->OnNewImage();
  // An existing name (in any case), a name that is no identifier, a keyword.
  for (const char* typed : {"YBW8Image1", "ybw8image1", "3rd", "my image", "Dim", ""}) {
    SCOPED_TRACE(typed);
    asked.clear();
    std::string after;
    ui::QueueModalScript(kNewYImageTemplate, [&](ui::Form& f) {
      f.Ctrl(kNewImageName).UserSetText(typed);
      // A refused Enter leaves the dialog open, so the restored name can be read before Escape
      // closes it.
      f.UserPressEnter();
      after = f.Ctrl(kNewImageName).Text();
      f.UserPressEscape();
    });
    app->OnNewImage();
    EXPECT_EQ(after, "YBW8Image2");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Error");
    EXPECT_EQ(asked[0].style & platform::kMbIconMask, platform::kMbIconWarning);
    // A used name comes first; among the others, only the empty string gets the text for an empty
    // name.
    const std::string expected = std::string(typed) == "YBW8Image1" || std::string(typed) == "ybw8image1"
                                     ? kNameInUseText
                                     : (*typed ? kNameInvalidText : kNameEmptyText);
    EXPECT_EQ(asked[0].text, expected);
  }
  EXPECT_EQ(app->openDocs.images.size(), 1u);
}

TEST_F(CommandsTest, EmptyWidthIsRefilledAndTheFirstNameStaysFree) {
  ui::QueueModalScript(kNewYImageTemplate, [&](ui::Form& f) {
    f.Ctrl(kNewImageName).UserSetText("First");
    f.Ctrl(kNewYImageWidth).UserSetText("");
    // The name passes here but the width does not. The dialog stays open, puts 512 back, and must
    // not reserve "First" yet.
    f.UserPressEnter();
    EXPECT_EQ(f.Ctrl(kNewYImageWidth).Text(), "512");
    f.Ctrl(kNewImageName).UserSetText("Second");
    f.Ctrl(kNewYImageHeight).UserSetText("100");
    f.UserPressEnter();
  });
  app->OnNewImage();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must enter an image width before closing !");
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(app->openDocs.images[0]->GetName(), "Second");
  EXPECT_EQ(app->openDocs.images[0]->GetImageHeight(), 100);
  // A name enters the used list only when the dialog is accepted, so one given up on the way stays
  // available.
  EXPECT_EQ(std::count(app->names.used.begin(), app->names.used.end(), "First"), 0);
}

TEST_F(CommandsTest, TypedImageSizesAreBroughtIntoRange) {
  // Unlike an empty width, a number out of range brings no refusal: 999999999 becomes the largest
  // side and -4 becomes 1.
  ui::QueueModalScript(kNewYImageTemplate, [&](ui::Form& f) {
    f.Ctrl(kNewYImageWidth).UserSetText("999999999");
    f.Ctrl(kNewYImageHeight).UserSetText("-4");
    f.Ctrl(kNewYImageColor).UserClick();
    f.UserPressEnter();
  });
  app->OnNewImage();
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  EXPECT_EQ(app->openDocs.images[0]->GetImageType(), 2);
  EXPECT_EQ(app->openDocs.images[0]->GetImageWidth(), kMaxNewImageSide);
  EXPECT_EQ(app->openDocs.images[0]->GetImageHeight(), 1);
}

// ---------------------------------------------------------------- kernels, vectors, classes

TEST_F(CommandsTest, KernelSizesAndPredefinedKernels) {
  std::vector<std::pair<int, int>> made;
  // The hook stands in for making the document: it notes the requested size and answers null, so
  // no kernel document is opened.
  app->hooks.newKernelDocument = [&made](YAccApp&, const NewDocumentSpec& spec) -> YAccDocument* {
    made.emplace_back(spec.kernelWidth, spec.kernelHeight);
    return nullptr;
  };
  ui::QueueModalScript(kNewKernelTemplate, [&](ui::Form& f) {
    // 8 is over the limit of 7, and the field keeps it for correction. The second try changes only
    // the width, so the proposed height gives 5 x 3.
    f.Ctrl(kNewKernelWidth).UserSetText("8");
    f.UserPressEnter();
    EXPECT_EQ(f.Ctrl(kNewKernelWidth).Text(), "8");  // kept as typed
    f.Ctrl(kNewKernelWidth).UserSetText("5");
    f.UserPressEnter();
  });
  app->OnNewKernel();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Invalid kernel size ! \n Please enter a valid kernel size (minimum 1x1 and maximum 7x7) !");
  // The predefined code decides the size without a dialog: 20 asks for 5 x 5 and 25 for 3 x 3.
  app->NewKernelDoc("K20", 20);
  app->NewKernelDoc("K25", 25);
  // The proposal is 3 x 3 again, whatever sizes were used before, and Escape adds no fourth entry
  // to the list.
  std::string proposedW, proposedH;
  ui::QueueModalScript(kNewKernelTemplate, [&](ui::Form& f) {
    proposedW = f.Ctrl(kNewKernelWidth).Text();
    proposedH = f.Ctrl(kNewKernelHeight).Text();
    f.UserPressEscape();
  });
  app->OnNewKernel();
  EXPECT_EQ(made, (std::vector<std::pair<int, int>>{{5, 3}, {5, 5}, {3, 3}}));
  EXPECT_EQ(proposedW, "3");
  EXPECT_EQ(proposedH, "3");
}

TEST_F(CommandsTest, KernelAndVectorDocumentsAreMadeFromTheDialogs) {
  // With no hook set, the commands create real documents, which can be inspected in the open
  // lists.
  ui::QueueModalScript(kNewKernelTemplate, [](ui::Form& f) {
    f.Ctrl(kNewKernelWidth).UserSetText("5");
    f.UserPressEnter();
  });
  app->OnCommand(kCmdNewKernel);
  ASSERT_EQ(app->openDocs.kernels.size(), 1u);
  EXPECT_EQ(app->openDocs.kernels[0]->Name(), "YKernel1");
  EXPECT_EQ(app->openDocs.kernels[0]->Kernel().GetSizeX(), 5);
  EXPECT_EQ(app->openDocs.kernels[0]->Kernel().GetSizeY(), 3);
  // The command answers the base type, so the cast comes first; a null pointer stays null through
  // it and is caught below.
  auto* predefined = static_cast<YAccKrnlDoc*>(app->NewKernelDoc("Gauss5", 20));
  ASSERT_NE(predefined, nullptr);
  EXPECT_EQ(predefined->Kernel().GetSizeX(), 5);
  EXPECT_EQ(predefined->Kernel().GetSizeY(), 5);

  ui::QueueModalScript(kNewVectorTemplate, [](ui::Form& f) { f.UserPressEnter(); });
  app->OnCommand(kCmdNewVector);
  ASSERT_EQ(app->openDocs.vectors.size(), 1u);
  EXPECT_EQ(app->openDocs.vectors[0]->Name(), "YBW8Vector1");
}

TEST_F(CommandsTest, KernelDialogBoundsAndNames) {
  app->names.used.push_back("Taken");
  struct Case {
    const char *name, *width, *height, *message;
  } cases[] = {
      {"K1", "1", "1", nullptr},
      {"K7", "7", "7", nullptr},
      {"K0", "0", "3", "Invalid kernel size ! \n Please enter a valid kernel size (minimum 1x1 and maximum 7x7) !"},
      {"", "3", "3", "Please enter a variable name ! "},
      {"Taken", "3", "3", kNameInUseText},
      {"K9", "x", "3", "Please enter a positive integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    std::string nameAfter;
    ui::QueueModalScript(kNewKernelTemplate, [&](ui::Form& f) {
      f.Ctrl(kNewKernelName).UserSetText(c.name);
      f.Ctrl(kNewKernelWidth).UserSetText(c.width);
      f.Ctrl(kNewKernelHeight).UserSetText(c.height);
      f.UserPressEnter();
      // The field is read after Enter for either outcome. A refused kernel name stays as typed,
      // whereas the image dialog puts its proposal back.
      nameAfter = f.Ctrl(kNewKernelName).Text();
    });
    YAccDocument* made = app->OnNewKernel();
    if (c.message) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].text, c.message);
      EXPECT_EQ(nameAfter, c.name);
      // The script leaves a refused dialog without confirming it, and the command must then answer
      // null.
      EXPECT_EQ(made, nullptr);
    } else {
      EXPECT_TRUE(asked.empty());
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(static_cast<YAccKrnlDoc*>(made)->Name(), c.name);
    }
  }
}

TEST_F(CommandsTest, RequiredVectorTypeIsTheOnlyChoice) {
  // The counter holds the vectors made so far, so the next proposal is number 3.
  app->names.counters[kCountVectors] = 2;
  int madeType = 0;
  std::string madeName;
  app->hooks.newVectorDocument = [&](YAccApp&, const NewDocumentSpec& spec) -> YAccDocument* {
    madeType = spec.vectorType;
    madeName = spec.name;
    return nullptr;
  };
  std::vector<int> enabled;
  ui::QueueModalScript(kNewVectorTemplate, [&](ui::Form& f) {
    // Collects the types still offered. With type 4 required, the list must hold just 4, so the
    // user cannot choose a vector that the caller cannot use.
    for (const auto& t : YAccNewVectorDlg::kTypes) {
      if (f.Ctrl(t.radio).IsEnabled()) enabled.push_back(t.code);
    }
    f.UserPressEnter();
  });
  app->OnNewVector(4);
  EXPECT_EQ(enabled, std::vector<int>{4});
  EXPECT_EQ(madeType, 4);
  EXPECT_EQ(madeName, "YBW8HistogramVector3");

  // Without a preset every type is offered; a click proposes its name.
  ui::QueueModalScript(kNewVectorTemplate, [&](ui::Form& f) {
    // Clicking a type proposes its own prefix. The number is still 3, although a dialog has
    // already been confirmed above.
    f.Ctrl(1248).UserClick();
    EXPECT_EQ(f.Ctrl(kNewVectorName).Text(), "YPeaksVector3");
    f.UserPressEnter();
  });
  app->OnNewVector();
  EXPECT_EQ(madeType, 9);

  // A cancelled command makes nothing.
  madeType = 0;
  ui::QueueModalScript(kNewVectorTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  EXPECT_EQ(app->OnNewVector(6), nullptr);
  EXPECT_EQ(madeType, 0);
}

TEST_F(CommandsTest, NewClassEscapeConfirmsAndCancelButtonCancels) {
  // In this dialog Escape acts as OK and accepts the proposal, prefix plus number, "YOCR3". Only
  // the Cancel button cancels.
  YAccNewClassDlg escaped(*app, "New YOCR", "YOCR", 3);
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  EXPECT_EQ(escaped.DoModal(), ui::kIdOk);
  EXPECT_EQ(escaped.name, "YOCR3");
  EXPECT_EQ(escaped.Caption(), "New YOCR");
  YAccNewClassDlg cancelled(*app, "New YOCR", "YOCR", 4);
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.Ctrl(kNewClassCancel).UserClick(); });
  EXPECT_EQ(cancelled.DoModal(), ui::kIdCancel);
  // The cancelled name was not reserved.
  EXPECT_EQ(std::count(app->names.used.begin(), app->names.used.end(), "YOCR4"), 0);
}

// ---------------------------------------------------------------- tool slots

TEST_F(CommandsTest, FiftyFirstOcrToolIsRefusedBeforeAnyDialogAndFreedSlotsAreReused) {
  RegisterStandIns();
  // Fills all the slots, 0 to 49, with the proposed names, so slot 49 holds "YOCR50".
  for (int i = 0; i < kMaxOcrTools; ++i) {
    AnswerName(kNewClassTemplate, kNewClassName);
    app->OnCommand(kCmdNewOcrTool);
  }
  EXPECT_EQ(app->tools.ocr[49]->variableName, "YOCR50");
  EXPECT_TRUE(asked.empty());
  // The count must not change during the next call: a full table is refused before the user is
  // asked for a name.
  const int runs = ModalRuns(kNewClassTemplate);
  app->OnNewOcrTool();
  EXPECT_EQ(ModalRuns(kNewClassTemplate), runs);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Maximum number of OCRs reatched !!!");
  EXPECT_EQ(asked[0].caption, "Error !");
  EXPECT_EQ(asked[0].style & platform::kMbIconMask, platform::kMbIconError);

  // The freed slot is used again but the number is not: the new window goes into slot 3 and is
  // called YOCR51.
  app->DestroyOcrFrame(3);
  EXPECT_EQ(app->tools.ocr[3], nullptr);
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewOcrTool();
  ASSERT_NE(app->tools.ocr[3], nullptr);
  EXPECT_EQ(app->tools.ocr[3]->variableName, "YOCR51");
  EXPECT_EQ(app->tools.ocr[3]->Caption(), "YOCR (YOCR51)");
  EXPECT_TRUE(app->tools.ocr[3]->IsVisible());
  // The declaration is the last notice the new window gets, after it has been created and shown.
  EXPECT_EQ(log.back(), "ocr3:declared");
}

TEST_F(CommandsTest, FiftyFirstBlobToolIsRefusedAfterItsName) {
  RegisterStandIns();
  int documents = 0;
  // Counts the coded image documents requested and makes none, so only the tool slots fill up.
  app->hooks.newCodedImageDocument = [&documents](YAccApp&, const NewDocumentSpec&) -> YAccDocument* {
    ++documents;
    return nullptr;
  };
  for (int i = 0; i < kMaxBlobTools; ++i) {
    AnswerName(kNewClassTemplate, kNewClassName, "Blob" + std::to_string(i));
    app->OnNewObjectTool();
  }
  EXPECT_EQ(documents, kMaxBlobTools);
  const int runs = ModalRuns(kNewClassTemplate);
  // Here the limit is checked after the name dialog, so the dialog count rises by one, yet no
  // document is requested for the refused tool.
  AnswerName(kNewClassTemplate, kNewClassName, "Blob50");
  app->OnNewObjectTool();
  EXPECT_EQ(ModalRuns(kNewClassTemplate), runs + 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Maximum number of Coded Images reatched !!!");
  EXPECT_EQ(documents, kMaxBlobTools);
}

TEST_F(CommandsTest, BlobToolTakesItsCodedImageDocumentAlong) {
  RegisterStandIns();
  // One command fills a tool slot and opens a document. The two belong together, so destroying the
  // frame has to close the document too.
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewObjectTool();
  ASSERT_NE(app->tools.blob[0], nullptr);
  ASSERT_EQ(app->openDocs.codedImages.size(), 1u);
  EXPECT_EQ(app->openDocs.codedImages[0]->Title(), "YCodedImage1");
  app->DestroyObjectFrame(0);
  EXPECT_EQ(app->tools.blob[0], nullptr);
  EXPECT_TRUE(app->openDocs.codedImages.empty());

  // A window that cannot be made leaves its slot empty, without a message.
  struct Failing : StandIn {
    using StandIn::StandIn;
    bool CreateToolWindow(const std::string&) override { return false; }
  };
  // Replaces the factory registered above, for this one tool kind.
  app->toolFactories.ocr = [this](YAccApp&, int, const std::string&) { return std::make_unique<Failing>(&log, "x"); };
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewOcrTool();
  EXPECT_EQ(app->tools.ocr[0], nullptr);
  EXPECT_TRUE(asked.empty());
}

TEST_F(CommandsTest, OperationDialogIsMadeOnceAndListedOnce) {
  RegisterStandIns();
  app->OnCommand(kCmdConvolution);
  // The pointer is kept to show that later commands reuse this window and do not build a second
  // one.
  YAccToolWindow* first = app->tools.Get(ToolSlot::Convolution);
  ASSERT_NE(first, nullptr);
  // Hidden and taken off the window list, the dialog must get both back from the next command; the
  // command after that must not list it twice.
  first->Hide();
  app->MainFrame().RemoveFromWindowList(first->windowKey);
  app->OnCommand(kCmdConvolution);
  app->OnCommand(kCmdConvolution);
  EXPECT_EQ(app->tools.Get(ToolSlot::Convolution), first);
  EXPECT_TRUE(first->IsVisible());
  ASSERT_EQ(app->MainFrame().WindowCount(), 1);
  EXPECT_EQ(app->MainFrame().WindowName(0), "Convolution");
  EXPECT_EQ(app->MainFrame().WindowKey(0), first->windowKey);
}

TEST_F(CommandsTest, NamedToolAsksANewNameOnlyWhenHidden) {
  RegisterStandIns();
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewMatchTool();
  YAccToolWindow* match = app->tools.Get(ToolSlot::Match);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->Caption(), "YMatch (YMatch1)");
  // No name is queued here. A visible tool is only brought forward, and the dialog count of 1
  // confirms that nothing was asked.
  EXPECT_EQ(app->OnNewMatchTool(), match);  // visible: only shown
  EXPECT_EQ(app->tools.Get(ToolSlot::Match), match);
  EXPECT_EQ(ModalRuns(kNewClassTemplate), 1);

  // Once hidden, the command asks for a new name. The slot is read again afterwards, because an
  // accepted name may put another frame there.
  match->Hide();
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewMatchTool();
  ASSERT_NE(app->tools.Get(ToolSlot::Match), nullptr);
  EXPECT_EQ(app->tools.Get(ToolSlot::Match)->variableName, "YMatch2");

  // A cancelled name keeps the frame and answers no window.
  app->tools.Get(ToolSlot::Match)->Hide();
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.Ctrl(kNewClassCancel).UserClick(); });
  EXPECT_EQ(app->OnNewMatchTool(), nullptr);
  EXPECT_EQ(app->tools.Get(ToolSlot::Match)->variableName, "YMatch2");
}

TEST_F(CommandsTest, MeasurementToolsCascadeInsideTheMainWindow) {
  RegisterStandIns();
  // A small client area makes the cascade reach its edges within sixteen windows.
  app->layout.clientRect = {0, 0, 700, 400};
  app->layout.mainToolbarHeight = 26;
  std::vector<RECT> placed;
  for (int i = 0; i < 16; ++i) {
    AnswerName(kNewMeasureTemplate, kNewClassName);
    app->OnNewPointMeasure();
    // Kind 0 holds the point measurements, and its slots fill in the order of creation.
    placed.push_back(app->tools.measure[0][static_cast<std::size_t>(i)]->GetWindowRect());
  }
  // 300 x 200 frames: the first at the top right, 250 from the right edge.
  EXPECT_EQ(placed[0].left, 700 - 300 - 250);
  // The toolbar height is added to a fixed distance of 30, so the first frame stands at 150, 56.
  EXPECT_EQ(placed[0].top, 30 + 26);
  EXPECT_EQ(placed[1].left, placed[0].left + 20);
  EXPECT_EQ(placed[1].top, placed[0].top + 20);
  // Without a limit the sixteenth frame would start at 356 and, at a height of 200, end at 556,
  // far below the client height of 400.
  for (const RECT& r : placed) {
    EXPECT_LE(r.right, 700);
    EXPECT_LE(r.bottom, 400);
  }
  // Eleven steps of 20 lead to 370, which still fits. Fifteen would give 450, but a 300 wide frame
  // in 700 cannot start beyond 400.
  EXPECT_EQ(placed[11].left, placed[0].left + 220);
  EXPECT_EQ(placed[15].left, 400);  // held at the right edge
  EXPECT_EQ(app->tools.measure[0][1]->variableName, "YPointMeasure2");
}

TEST_F(CommandsTest, NotificationsReachOpenWindowsInOrder) {
  RegisterStandIns();
  for (int cmd : {32984, 32935, 32938, 32934, 32983}) app->OnCommand(cmd);  // the five colour dialogs
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewColorLookup();
  AnswerName(kNewClassTemplate, kNewClassName);
  app->OnNewFindTool();
  // Hidden before the log is cleared, so the checks below can tell notices meant for visible
  // windows from those sent to hidden ones too.
  app->tools.Get(ToolSlot::Find)->Hide();
  log.clear();
  // The five colour dialogs choose among the lookups, so they must hear that one has gone. The
  // finder does not.
  app->DestroyColorLookupFrame(0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"Get/Set Component:lookups", "Adjust Gain/Offset:lookups",
                                      "Color Threshold:lookups", "White Balance:lookups", "Color Conversion:lookups"}));
  log.clear();
  app->UpdateImageLists();  // the hidden finder is skipped
  // The order differs from the lookup notice: Color Threshold comes first here and third there.
  // Each notice keeps its own fixed order.
  EXPECT_EQ(log,
            (std::vector<std::string>{"Color Threshold:images", "Get/Set Component:images", "Adjust Gain/Offset:images",
                                      "White Balance:images", "Color Conversion:images"}));
  log.clear();
  app->SetCurrentImageDoc(nullptr);  // the finder redraws even hidden
  // Five dialogs and the hidden finder, which takes the fourth place.
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "YFind:thumbs");

  AnswerName(kNewMeasureTemplate, kNewClassName);
  app->OnNewCircleMeasure();
  log.clear();
  app->UpdateAngleUnitLabels();
  // Only windows that show angles are told: the finder, although hidden, and the circle tool. The
  // colour dialogs get nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"YFind:angle", "measure2.0:angle"}));

  // Activation by window-list key; an unknown key does nothing.
  log.clear();
  app->ActivateToolWindow(987654);
  EXPECT_TRUE(log.empty());
  // The key of the window list leads to the window itself, so a hidden tool can be activated as
  // well.
  app->ActivateToolWindow(app->tools.Get(ToolSlot::Find)->windowKey);
  EXPECT_EQ(log, std::vector<std::string>{"YFind:activated"});
}

TEST_F(CommandsTest, ColourLookupHelpersFollowTheSlots) {
  RegisterStandIns();
  YColorLookup* lookup = nullptr;
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.Ctrl(kNewClassCancel).UserClick(); });
  // A cancelled name answers 0, so the caller can tell it from a lookup that was made.
  EXPECT_EQ(NewColorLookup(*app, lookup), 0);
  AnswerName(kNewClassTemplate, kNewClassName);
  ASSERT_EQ(NewColorLookup(*app, lookup), 1);
  AnswerName(kNewClassTemplate, kNewClassName);
  YColorLookup* second = nullptr;
  ASSERT_EQ(NewColorLookup(*app, second), 1);
  EXPECT_EQ(FindColorLookupIndex(*app, second), 1);
  // A form with a single combo is enough, as the helper works on the control it is given.
  ui::Form form(ui::DialogTemplate{1, "t", {}, {{10, ui::Kind::Combo, "", {}}}});
  FillColorLookupCombo(*app, form[10], second);
  ASSERT_EQ(form[10].ItemCount(), 2);
  EXPECT_EQ(form[10].ItemText(1), "YColorLookup2");
  // The combo lists the lookups in slot order, and the lookup passed in becomes the selected
  // entry, here position 1.
  EXPECT_EQ(form[10].Sel(), 1);
  // The lookup goes with its frame while second still holds the old address. Validation finds no
  // slot with that address and moves the choice to the remaining lookup.
  app->DestroyColorLookupFrame(1);
  ValidateColorLookup(*app, second);
  EXPECT_EQ(second, lookup);
}

// ---------------------------------------------------------------- files

TEST_F(CommandsTest, ThreeFilesOpenAsOneDocumentWithLoadNext) {
  // The three files differ only in grey value, so one pixel tells which of them is loaded.
  const std::string a = WriteGrey("a.tif", 8, 6, 10), b = WriteGrey("b.tif", 8, 6, 20),
                    c = WriteGrey("c.tif", 8, 6, 30);
  ChooseFiles({a, b, c});
  // Opening a file uses a dialog other than New Image, because the file already fixes the size and
  // type.
  AnswerName(kNewImageTemplate, kNewImageName);
  app->OnCommand(kCmdOpenImages);
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  YAccImgDoc& doc = *app->openDocs.images[0];
  EXPECT_EQ(doc.GetName(), "YBW8Image1");
  EXPECT_EQ(doc.GetImageWidth(), 8);
  EXPECT_EQ(doc.GetImageBW8()->GetPixel(0, 0), 10);
  EXPECT_EQ(doc.GetNextFileName(), b);
  // 0 means success. The image is replaced inside the same document: the pixel goes from 10 to 20.
  EXPECT_EQ(doc.LoadNextFile(), 0);
  EXPECT_EQ(doc.GetImageBW8()->GetPixel(0, 0), 20);
  // The folder is stored with its closing slash, so a file name can be appended directly.
  EXPECT_EQ(Stored("LastOpenPath"), TempPath(""));
  EXPECT_EQ(Stored("LastOpenPath").back(), '/');
}

TEST_F(CommandsTest, OpenedFileTypeDecidesTheProposedName) {
  const std::string colour = WriteColour("c.tif", 5, 4), grey = WriteGrey("g.tif", 5, 4, 7);
  std::string proposed;
  ChooseFiles({colour});
  ui::QueueModalScript(kNewImageTemplate, [&](ui::Form& f) {
    proposed = f.Ctrl(kNewImageName).Text();
    f.UserPressEnter();
  });
  YAccImgDoc* opened = app->OpenImageFile();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened, app->openDocs.images.back());
  // The prefix follows the type read from the file, but one number counts grey and colour
  // together. The grey file opened second is therefore proposed as YBW8Image2.
  EXPECT_EQ(proposed, "YC24Image1");
  EXPECT_EQ(opened->GetImageType(), 2);
  ChooseFiles({grey});
  ui::QueueModalScript(kNewImageTemplate, [&](ui::Form& f) {
    proposed = f.Ctrl(kNewImageName).Text();
    f.UserPressEnter();
  });
  opened = app->OpenImageFile();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened, app->openDocs.images.back());
  EXPECT_EQ(proposed, "YBW8Image2");
  EXPECT_EQ(opened->GetImageType(), 1);
  EXPECT_EQ(YGetError(), 0);
}

TEST_F(CommandsTest, FailedOpenCreatesNothingAndLoadWithoutDocumentCreatesOneFirst) {
  // Load with no image and the New dialog cancelled: nothing is loaded anywhere.
  ChooseFiles({WriteGrey("first.tif", 3, 3, 1)});
  // Loading needs a document to load into. With none open the New dialog comes up, and Escape
  // there must leave no empty document behind.
  ui::QueueModalScript(kNewYImageTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  app->OnLoadImages();
  EXPECT_TRUE(app->openDocs.images.empty());

  const std::string junk = TempPath("junk.tif");
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  // The string ends for fputs at its zero character, so the file holds just "II*", the beginning
  // of a TIFF header with no image after it.
  std::fputs("II*\0 not an image", f);
  std::fclose(f);
  ChooseFiles({junk});
  AnswerName(kNewImageTemplate, kNewImageName);
  EXPECT_EQ(app->OpenImageFile(), nullptr);
  EXPECT_TRUE(app->openDocs.images.empty());
  // Clears the error left by the failed open, since WriteGrey below expects the error state to be
  // 0.
  YOk();

  const std::string a = WriteGrey("a.tif", 9, 7, 44), b = WriteGrey("b.tif", 9, 7, 55);
  ChooseFiles({a, b});
  AnswerName(kNewYImageTemplate, kNewImageName);
  app->OnCommand(kCmdLoadImages);
  ASSERT_EQ(app->openDocs.images.size(), 1u);
  YAccImgDoc& doc = *app->openDocs.images[0];
  // The document was made with the proposed 512 x 512 and took the file's size when loading. The
  // second file waits as the next one.
  EXPECT_EQ(doc.GetImageWidth(), 9);
  EXPECT_EQ(doc.GetImageBW8()->GetPixel(0, 0), 44);
  EXPECT_EQ(doc.GetNextFileName(), b);
}

// ---------------------------------------------------------------- help, assistant, about

TEST_F(CommandsTest, AssistantHelpAndAbout) {
  RegisterStandIns();
  // The assistant is put straight into its slot and shown, so the first command has something to
  // hide.
  app->tools.At(ToolSlot::Assistant) = std::make_unique<StandIn>(&log, "assistant");
  app->tools.Get(ToolSlot::Assistant)->Show();
  // The command switches the assistant over, and each change is stored at once: hidden as NO,
  // shown as YES.
  app->OnCommand(kCmdAssistant);
  EXPECT_EQ(Stored("ShowAssistant"), "NO");
  app->OnCommand(kCmdAssistant);
  EXPECT_EQ(Stored("ShowAssistant"), "YES");
  EXPECT_TRUE(app->tools.Get(ToolSlot::Assistant)->IsVisible());

  std::vector<std::string> opened;
  app->hooks.shellOpen = [&opened](const std::string& target) {
    opened.push_back(target);
    // The caller has to read 2 as a failure, as it does with ShellExecute, where values up to 32
    // are errors.
    return 2;
  };
  app->OnCommand(kCmdHelp);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Help File Not Found");
  EXPECT_NE(opened[0].find("Help Files/Lumarix - User's Guide.hlp"), std::string::npos);
  app->OnCommand(kCmdMailSupport);
  // The mail command goes through the same hook, so the target is checked without starting a mail
  // program.
  EXPECT_EQ(opened[1], std::string("mailto:") + kSupportAddress);

  // Time moves only through Advance, so the animation is checked step by step without waiting.
  ui::ManualClock clock;
  std::vector<int> icons;
  ui::QueueModalScript(kAboutTemplate, [&](ui::Form& f) {
    EXPECT_EQ(f.Ctrl(kAboutTitle).Text(), "OrvaAccess 6.0");
    for (int i = 0; i < 20; ++i) {
      // Each 100 ms shows the next icon: 396 after the first step and 413 after the eighteenth.
      // The sequence then resumes at 397, not at 396.
      clock.Advance(100);
      icons.push_back(f.Ctrl(kAboutIcon).IconId());
    }
    f.UserPressEnter();
  });
  app->OnCommand(kCmdAppAbout);
  ASSERT_EQ(icons.size(), 20u);
  EXPECT_EQ(icons[0], 396);
  EXPECT_EQ(icons[17], 413);
  EXPECT_EQ(icons[18], 397);
  EXPECT_EQ(icons[19], 398);
  // Closing the dialog has to stop its timer, which would otherwise go on calling a form that no
  // longer exists.
  EXPECT_EQ(ui::TimerCount(), 0u);
}

TEST_F(CommandsTest, MenusRouteTheApplicationsCommands) {
  // SetUp has already run InitInstance on the first application, so the windows are started on a
  // new one.
  app.reset();
  Restart();
  ShellWindows windows(*app);
  ASSERT_TRUE(windows.Start({}));
  // The bar itself stays the same object while its contents change with the active window. Entries
  // are looked up again after each Refresh instead of being kept.
  ui::Menu& bar = windows.Frame().MenuBar();
  ui::Menu* images = bar.PopupByText("Images");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->At(0).id, kCmdNewImage);
  EXPECT_EQ(bar.Find(kCmdLoadImages), nullptr);  // only while an image window is active
  ASSERT_NE(bar.Find(kCmdMailSupport), nullptr);
  EXPECT_EQ(bar.Find(kCmdMailSupport)->text, std::string("Mail To (") + kSupportAddress + ")");
  // The same builder makes both menus; true asks for the one used while an image window is active.
  ui::Menu imageMenu;
  BuildApplicationMenu(imageMenu, true);
  EXPECT_NE(imageMenu.Find(kCmdLoadImages), nullptr);
  EXPECT_NE(imageMenu.Find(57637), nullptr);

  AnswerName(kNewYImageTemplate, kNewImageName);
  EXPECT_TRUE(windows.Frame().Command(kCmdNewImage));
  EXPECT_EQ(app->openDocs.images.size(), 1u);
  windows.Frame().UpdateMenus();
  EXPECT_TRUE(bar.IsEnabled(kCmdNewOcrTool));

  // The new image's window is active: the menu bar is the image window's,
  // and its commands reach the document.
  windows.Refresh();
  YAccImgDoc* doc = app->openDocs.images[0];
  ASSERT_EQ(windows.Frame().Active(), windows.Documents().WindowOf(*doc));
  // The first id is cast to int so that the braced list has a single element type.
  for (int id : {int{kCmdLoadImages}, 57603, 57604, 57637, 32926}) ASSERT_NE(bar.Find(id), nullptr) << id;
  EXPECT_TRUE(bar.IsEnabled(32926));
  EXPECT_NE(bar.PopupByText("Images")->Find(32926), nullptr);
  EXPECT_NE(bar.Find(kCmdNewOcrTool), nullptr);  // the rest of the bar stays
  // The rendering is created on demand: there is none until its command runs, and the new window
  // then becomes the active one.
  EXPECT_EQ(doc->ThreeDView(), nullptr);
  EXPECT_TRUE(windows.Frame().Command(32926));
  EXPECT_NE(doc->ThreeDView(), nullptr);

  // Another window active (the 3D rendering, then a script window): the
  // default menu again, with its Window and Recent File entries.
  windows.Refresh();
  EXPECT_NE(windows.Frame().Active(), windows.Documents().WindowOf(*doc));
  EXPECT_EQ(bar.Find(kCmdLoadImages), nullptr);
  EXPECT_EQ(bar.Find(32926), nullptr);
  EXPECT_NE(bar.Find(kCmdRecentFileFirst), nullptr);
  EXPECT_NE(bar.FindPopupStartingWith(kCmdWindowCascade), nullptr);
  // Going back to the image window must restore its commands, so the exchange works in both
  // directions.
  windows.Frame().Activate(windows.Documents().WindowOf(*doc));
  windows.Refresh();
  EXPECT_NE(bar.Find(kCmdLoadImages), nullptr);
  windows.Frame().Activate(windows.CppWindow());
  windows.Refresh();
  EXPECT_EQ(bar.Find(kCmdLoadImages), nullptr);
  EXPECT_NE(bar.Find(kCmdNewImage), nullptr);
}

// ---------------------------------------------------------------- dialog helpers

class HelpersTest : public CommandsTest {
 protected:
  // Makes an image document without a dialog; the type is 1 for grey and 2 for colour.
  YAccImgDoc& Make(const std::string& name, int w, int h, int type) { return *app->NewImageDoc(name, w, h, type); }
  // One form serves all helper tests: 10 to 12 are combos, 20 is an edit field and 30 the raster
  // that shows a thumbnail.
  ui::Form combos{ui::DialogTemplate{1,
                                     "t",
                                     {},
                                     {{10, ui::Kind::Combo, "", {}},
                                      {11, ui::Kind::Combo, "", {}},
                                      {12, ui::Kind::Combo, "", {}},
                                      {20, ui::Kind::Edit, "", {}},
                                      {30, ui::Kind::Raster, "", {}}}}};
};

TEST_F(HelpersTest, ThumbnailKeepsTheAspectRatioAndFramesTheRoi) {
  // Four times as wide as high, so the width sets the scale: 1000 pixels become 100, and 250
  // therefore become 25.
  YAccImgDoc& doc = Make("Wide", 1000, 250, 1);
  YImageBW8& image = *doc.GetImageBW8();
  for (int y = 0; y < 250; ++y) std::memset(image.GetImagePtr(0, y), 200, 1000);
  YROIBW8* roi = nullptr;
  ASSERT_EQ(CreateRoiBW8(roi, &image, 100, 50, 500, 100), 1);
  // Takes ownership of the ROI, so that it can be released before the document with its parent
  // image is closed.
  std::unique_ptr<YROIBW8> owned(roi);

  YAccThumbnail thumb(*app);
  thumb.Resize(102, 51);
  // The first rendering creates the raster. Only then can its drawing calls be recorded.
  ASSERT_NE(thumb.Render(true), nullptr);
  platform::SetRecording(thumb.Raster(), true);
  combos[30].SetView(&thumb);
  opchoice::DrawImageThumbnail(ImageChoice{&doc, 0, roi, kGreyImages}, combos[30]);
  HDC dc = thumb.Raster();
  bool stretched = false;
  for (const std::string& call : platform::RecordedCalls(dc)) {
    // The target is 100 x 25 at 2, 14 and the source the whole image. The negative height marks
    // rows stored from the top down.
    if (call.rfind("StretchDIBits", 0) == 0 &&
        call.find("(2,14,100,25,0,0,1000,250;1000x-250x8") != std::string::npos) {
      stretched = true;
    }
  }
  EXPECT_TRUE(stretched);
  EXPECT_EQ(GetPixel(dc, 50, 16), RGB(200, 200, 200));
  // This point lies above the image, which starts at row 14, so the background shows.
  EXPECT_EQ(GetPixel(dc, 50, 5), static_cast<COLORREF>(0xF0F0F0));
  // The ROI: (2 + 100/10, 14 + 50/10) to (12 + 50, 19 + 10), cyan.
  EXPECT_EQ(GetPixel(dc, 30, 19), static_cast<COLORREF>(0xFFFF00));
  EXPECT_EQ(GetPixel(dc, 12, 25), static_cast<COLORREF>(0xFFFF00));
  // A point inside the frame keeps the image's grey, so the ROI is outlined and not filled.
  EXPECT_EQ(GetPixel(dc, 30, 22), RGB(200, 200, 200));

  // Too small a control, or an empty image, draws nothing (and no division by zero).
  ThumbnailPlacement p;
  EXPECT_FALSE(PlaceThumbnail(1000, 250, 2, 1, p));
  EXPECT_FALSE(PlaceThumbnail(0, 0, 102, 51, p));
  // A closed document is no longer drawn.
  owned.reset();
  app->CloseDocument(doc, false);
  // The thumbnail still remembers the closed document, so drawing has to check that it is open;
  // otherwise it would read a released image.
  thumb.Render(true);
  EXPECT_EQ(GetPixel(thumb.Raster(), 50, 16), static_cast<COLORREF>(0xF0F0F0));
}

TEST_F(HelpersTest, ClampEditCases) {
  struct Case {
    const char* typed;
    float lo, hi;
    int decimals;
    const char* shown;
  } floats[] = {
      {"1.5", 0, 1, 2, "1.00"},   {"0.25000", 0, 1, 2, "0.25000"}, {"-3", 0, 1, 1, "0.0"},
      {"abc", 0.5f, 1, 1, "0.5"}, {"x", 0, 1, 2, "0.00"},          {"1", 0, 1, 3, "1"},
  };
  ui::Control& edit = combos[20];
  for (const Case& c : floats) {
    SCOPED_TRACE(c.typed);
    edit.SetText(c.typed);
    ClampEditFloat(edit, c.lo, c.hi, c.decimals);
    EXPECT_EQ(edit.Text(), c.shown);
  }
  edit.SetText("300");
  ClampEditInt(edit, 0, 255);
  EXPECT_EQ(edit.Text(), "255");
  edit.SetText("-5");
  ClampEditInt(edit, 0, 255);
  EXPECT_EQ(edit.Text(), "0");
  edit.SetText("12");
  ClampEditInt(edit, 0, 255);
  EXPECT_EQ(edit.Text(), "12");
  // The largest unsigned 32-bit value must be read as unsigned. Taken as signed it would be -1 and
  // end at 0 instead of 100.
  edit.SetText("4294967295");
  ClampEditUInt(edit, 0, 100);
  EXPECT_EQ(edit.Text(), "100");
}

TEST_F(HelpersTest, TextsAndRecordedResize) {
  EXPECT_EQ(EscapeBackslashes("C:\\images\\a.bmp"), "C:\\\\images\\\\a.bmp");
  // Quotes are escaped as well as backslashes, since either would break the recorded literal.
  EXPECT_EQ(EscapeBackslashes("/tmp/a\"b.tif"), "/tmp/a\\\"b.tif");
  EXPECT_STREQ(BoolToCppText(1), "TRUE");
  // Only 1 counts as true for the C++ text; other nonzero values such as 2 give FALSE.
  EXPECT_STREQ(BoolToCppText(2), "FALSE");
  EXPECT_STREQ(BoolToVbText(1), "True");
  EXPECT_STREQ(BoolToVbText(0), "False");

  YAccImgDoc& doc = Make("YBW8Image1", 64, 48, 1);
  // 0 means success. The image is resized first-hand, and the call is recorded under its
  // document's name in both languages.
  EXPECT_EQ(RecordImageSetSize(*app, doc.GetImageBW8(), 640, 480), 0);
  EXPECT_EQ(doc.GetImageWidth(), 640);
  EXPECT_TRUE(OperationsHave("YBW8Image1.SetSize(640, 480)"));
  EXPECT_TRUE(VbOperationsHave("YBW8Image1.SetSize 640, 480"));
  // This image belongs to no open document, so there is no name to record. It is still resized,
  // and the script stays as it was.
  YImageBW8 unnamed(4, 4);
  const std::string before = app->CppScript().Operations().Text();
  EXPECT_EQ(RecordImageSetSize(*app, &unnamed, 8, 8), 0);
  EXPECT_EQ(unnamed.GetWidth(), 8);
  EXPECT_EQ(app->CppScript().Operations().Text(), before);
  // Addresses are compared, because the helpers must hand out the application's own documents and
  // not copies.
  EXPECT_EQ(&GetCppScriptDoc(*app), &app->CppScript());
  EXPECT_EQ(&GetVbScriptDoc(*app), &app->VbScript());
}

TEST_F(HelpersTest, ListsNextPreviousAndFilters) {
  // The colour image stands between the grey ones on purpose, so a filter has something to step
  // over.
  YAccImgDoc& g1 = Make("G1", 40, 30, 1);
  YAccImgDoc& c1 = Make("C1", 40, 30, 2);
  YAccImgDoc& g2 = Make("G2", 40, 30, 1);
  YROIBW8* roi = nullptr;
  YGenericROI* made = nullptr;
  ASSERT_EQ(g1.AddRoi("G1", g1.GetImageBW8(), 2, 3, 10, 8, "R1", &made), 0);
  // The pointer to R1 is kept here, because the next call overwrites made with R2.
  roi = static_cast<YROIBW8*>(made);
  ASSERT_EQ(g1.AddRoi("R1", roi, 1, 1, 4, 4, "R2", &made), 0);

  // The grey filter drops C1. G1 is followed by its ROIs, indented further at each level, and then
  // G2 makes four entries. The chosen image is R1, so entry 1 is selected.
  opchoice::FillImageCombo(*app, combos[10], ImageChoice{&g1, 0, roi, kGreyImages});
  ASSERT_EQ(combos[10].ItemCount(), 4);
  EXPECT_EQ(combos[10].ItemText(0), "G1 (G1)");
  EXPECT_EQ(combos[10].ItemText(1), "  - R1 (2, 3) (10, 8)");
  EXPECT_EQ(combos[10].ItemText(2), "   - R2 (1, 1) (4, 4)");
  EXPECT_EQ(combos[10].ItemText(3), "G2 (G2)");
  EXPECT_EQ(combos[10].Sel(), 1);
  combos[10].SetSel(2);
  // The selected row leads back to the image behind it, here the ROI nested in another ROI.
  EXPECT_EQ(opchoice::ListImage(*app, combos[10]), made);
  EXPECT_EQ(opchoice::FindImageDocOfImage(*app, made), &g1);

  // Next walks forwards without wrapping; Previous from no document takes
  // the first entry when it passes; the filter and the excluded document
  // are skipped.
  struct Step {
    bool next;
    YAccImgDoc* from;
    int filter;
    YAccImgDoc* excluded;
    YAccImgDoc* chosen;
  } steps[] = {
      {true, nullptr, kGreyImages, nullptr, &g1},
      {true, &g1, kGreyImages, nullptr, &g2},
      {true, &g2, kGreyImages, nullptr, nullptr},
      {false, &g2, kColourImages, nullptr, &c1},
      {false, nullptr, kColourImages, nullptr, nullptr},
      {false, nullptr, kGreyImages, nullptr, &g1},
      {true, nullptr, kAnyImage, &g1, &c1},
      {true, &c1, 7, nullptr, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.next << " " << (s.from ? s.from->GetName() : "-") << " " << s.filter);
    YAccImgDoc* chosen = s.next ? opchoice::SelectNextImageDoc(*app, s.from, s.filter, s.excluded)
                                : opchoice::SelectPreviousImageDoc(*app, s.from, s.filter, s.excluded);
    EXPECT_EQ(chosen, s.chosen);
  }

  // These combos are not filtered: G1, R1, R2, C1, G2 take rows 0 to 4. C1 is thus row 3 and G2
  // row 4, although their document positions are 1 and 2.
  opchoice::FillThreeImageCombos(*app, combos[10], combos[11], combos[12],
                                 ImageChoice{&c1, 1, opchoice::DocumentImage(&c1)}, ImageChoice{},
                                 ImageChoice{&g2, 2, opchoice::DocumentImage(&g2)});
  EXPECT_EQ(combos[10].ItemText(0), "G1");
  EXPECT_EQ(combos[10].Sel(), 3);
  EXPECT_EQ(combos[12].Sel(), 4);
}

TEST_F(HelpersTest, ChoicesFallBackWhenRoisAndDocumentsGo) {
  YAccImgDoc& g1 = Make("G1", 40, 30, 1);
  YAccImgDoc& g2 = Make("G2", 40, 30, 1);
  YGenericROI* roi = nullptr;
  ASSERT_EQ(g2.AddRoi("G2", g2.GetImageBW8(), 2, 3, 10, 8, "R1", &roi), 0);
  // A choice holds the document, its position in the open list, the image or ROI, and the filter
  // that a replacement has to pass.
  ImageChoice choice{&g2, 1, roi, kGreyImages};
  YAccThumbnail thumb(*app);
  thumb.Resize(60, 40);
  combos[30].SetView(&thumb);

  // From here until validation the choice holds the address of a deleted ROI. Validation must find
  // that the ROI is gone and fall back to the image of the same document.
  g2.RemoveRoi(roi);  // the chosen ROI is deleted: back to its image
  opchoice::ValidateImageSelection(*app, choice, &combos[30]);
  EXPECT_EQ(choice.image, g2.GetImageBW8());
  EXPECT_EQ(thumb.Image(), g2.GetImageBW8());

  app->CloseDocument(g1, false);  // an earlier document closes: the position follows
  opchoice::ValidateImageSelection(*app, choice, &combos[30]);
  EXPECT_EQ(choice.doc, &g2);
  EXPECT_EQ(choice.entry, 0);
  // Opened before G2 closes, so that there is a document left to fall back on.
  YAccImgDoc& g3 = Make("G3", 40, 30, 1);

  app->CloseDocument(g2, false);  // the document closes: the first match
  opchoice::ValidateImageSelection(*app, choice, &combos[30]);
  EXPECT_EQ(choice.doc, &g3);
  EXPECT_EQ(choice.entry, 0);
  EXPECT_EQ(choice.image, g3.GetImageBW8());
  EXPECT_EQ(thumb.Document(), &g3);

  // With no document left, the choice must return to its empty state, position -1 and null
  // pointers, and the thumbnail must let go of the closed document.
  app->CloseDocument(g3, false);  // none left: no choice, erased thumbnail
  opchoice::ValidateImageSelection(*app, choice, &combos[30]);
  EXPECT_EQ(choice.doc, nullptr);
  EXPECT_EQ(choice.entry, -1);
  EXPECT_EQ(choice.image, nullptr);
  EXPECT_EQ(thumb.Document(), nullptr);
  // Only the address of the closed document is used, as a key to look up.
  EXPECT_FALSE(opchoice::IsImageDocOpen(*app, &g3));
}

TEST_F(HelpersTest, ChecksButtonsPixelsAndThresholds) {
  // 0 tells the caller to stop, after the message has been shown.
  EXPECT_EQ(CheckSourceSelected(*app, nullptr), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a source image !!!");
  EXPECT_EQ(asked[0].caption, "Error while initializing operation !");
  // The check only asks whether the pointer is null, so any address will do here, and no further
  // message appears.
  EXPECT_EQ(CheckDestinationSelected(*app, &asked), 1);
  EXPECT_EQ(asked.size(), 1u);

  // New button with a colour filter: the dialog proposes a 512 x 512 colour
  // image; cancelled, nothing is chosen.
  ui::QueueModalScript(kNewYImageTemplate, [](ui::Form& f) {
    // The colour filter presets the dialog to colour; a grey image could not be chosen afterwards.
    EXPECT_EQ(f.Ctrl(kNewYImageColor).Check(), 1);
    f.UserPressEnter();
  });
  const ImageChoice colour{nullptr, -1, nullptr, kColourImages};
  YAccImgDoc* doc = opchoice::ChooseByButton(*app, 1, colour);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetImageType(), 2);
  EXPECT_EQ(doc->GetImageWidth(), 512);
  ui::QueueModalScript(kNewYImageTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  EXPECT_EQ(opchoice::ChooseByButton(*app, 1, colour), nullptr);
  EXPECT_EQ(app->openDocs.images.size(), 1u);

  YImageBW8 image(20, 10);
  // The left half is 30 and the right half 220, with the step between columns 9 and 10.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) image.SetPixel(static_cast<YBW8>(x < 10 ? 30 : 220), x, y);
  }
  // The ROI starts at column 8, so its columns 0 and 1 lie in the dark half and the others in the
  // bright one.
  YROIBW8 roi(&image, 8, 2, 6, 5);
  std::uint8_t block[4] = {};
  EXPECT_EQ(GetRoiPixelsBW8(&roi, 1, 1, 2, 2, block), 0);
  // ROI pixels (1, 1) and (2, 1) are image pixels (9, 3) and (10, 3).
  EXPECT_EQ(block[0], 30);
  EXPECT_EQ(block[1], 220);
  // The block is filled row by row, so entries 0 and 2 form the left column.
  EXPECT_EQ(block[2], 30);
  EXPECT_EQ(block[3], 220);
  EXPECT_EQ(GetRoiPixelsBW8(&roi, 11, 0, 2, 2, block), 1405);
  // Column -1 of the ROI would be column 7 of the image, which exists. It is refused all the same,
  // because the limits are those of the ROI.
  EXPECT_EQ(GetRoiPixelsBW8(&roi, -1, 0, 2, 2, block), 1405);

  YBW8HistogramVector hist;
  ImgHistogram(&image, &hist);
  // Code -6 gives the isodata threshold over the whole histogram, 0 to 255.
  EXPECT_EQ(ComputeAutoThreshold(&image, -6), ImgIsodataThreshold(&hist, 0, 255));
  EXPECT_EQ(ComputeAutoThreshold(nullptr, -6), 0);
  const std::uint8_t t = ComputeAutoThreshold(&image, -4);
  // The threshold has to part the two grey values: 30 falls below it, and 220 may equal it.
  EXPECT_GT(t, 30);
  EXPECT_LE(t, 220);
}

// ---------------------------------------------------------------- pasted bitmaps

std::vector<std::uint8_t> ShellDib(int w, int h, int bits, std::uint32_t compression = 0, std::uint32_t colours = 0) {
  // Rows are padded to multiples of four bytes: 3 pixels of 24 bits are 72 bits, rounded up to 96,
  // which is 12 bytes.
  const int stride = (w * bits + 31) / 32 * 4;
  // Up to 8 bits a colour table follows the header, with the given number of entries or the full 2
  // to the power of bits. 24-bit blocks have none.
  const int table = bits <= 8 ? (colours ? static_cast<int>(colours) : 1 << bits) : 0;
  std::vector<std::uint8_t> block(40 + static_cast<std::size_t>(table) * 4 +
                                  static_cast<std::size_t>(stride) * static_cast<std::size_t>(h < 0 ? -h : h));
  // The first field is the header's own size, 40 bytes, which is also the offset of the colour
  // table.
  BITMAPINFOHEADER hdr{40, w, h, 1, static_cast<std::uint16_t>(bits), compression, 0, 0, 0, colours, 0};
  std::memcpy(block.data(), &hdr, 40);
  // Writes a grey ramp, with entry i holding i in its three colours. The limit of 256 keeps the
  // value within a byte when a test asks for 300 entries.
  for (int i = 0; i < table && i < 256; ++i) {
    for (int k = 0; k < 3; ++k)
      block[40 + static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i);
  }
  return block;
}

// The order is fixed: the clipboard is opened, emptied, filled and closed, so that the paste
// afterwards can open it itself. The block is moved in, which is why callers pass a copy to keep
// their own.
void PutOnClipboard(std::vector<std::uint8_t> block) {
  ASSERT_TRUE(clipboard::OpenClipboard(nullptr));
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_DIB, std::move(block));
  clipboard::CloseClipboard();
}

TEST_F(HelpersTest, PastedBitmapsAreParsedAndNamed) {
  // The host supplies the paste command and is itself image number 1, so the pasted one is
  // proposed as number 2.
  YAccImgDoc& host = Make("Host", 8, 8, 1);
  // 24-bit 3 x 2, bottom-up: the top row is the last in the block.
  std::vector<std::uint8_t> rgb = ShellDib(3, 2, 24);
  // Without a colour table the pixels start right after the 40-byte header, and a row of 3 pixels
  // takes 12 bytes.
  const std::size_t rows = 40, stride = 12;
  for (int x = 0; x < 3; ++x) {
    // Only the first byte of each pixel is set, and it differs by row and column, so a flipped or
    // shifted copy would show.
    rgb[rows + stride + static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(100 + x);  // top row
    rgb[rows + static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(10 + x);            // bottom row
  }
  PutOnClipboard(rgb);
  std::string proposed;
  ui::QueueModalScript(kNewImageTemplate, [&](ui::Form& f) {
    proposed = f.Ctrl(kNewImageName).Text();
    f.UserPressEnter();
  });
  host.OnPasteAsNewImage();
  EXPECT_EQ(proposed, "YC24Image2");
  ASSERT_EQ(app->openDocs.images.size(), 2u);
  YAccImgDoc& pasted = *app->openDocs.images.back();
  EXPECT_EQ(pasted.GetName(), "YC24Image2");
  ASSERT_EQ(pasted.GetImageWidth(), 3);
  // Row 0 of the image must come from the last row of the block: column 1 holds 101, and the row
  // below holds 11.
  EXPECT_EQ(pasted.GetImageC24()->GetImagePtr(1, 0)->b[0], 101);
  EXPECT_EQ(pasted.GetImageC24()->GetImagePtr(1, 1)->b[0], 11);

  // Bit counts other than 8 and 24, and malformed blocks, make nothing.
  std::vector<std::uint8_t> truncated = ShellDib(100, 50, 8);
  // One byte short of the last row is enough for a refusal; otherwise the copy would read past the
  // end of the block.
  truncated.resize(truncated.size() - 1);
  std::vector<std::uint8_t> headerOnly = ShellDib(4, 4, 8);
  // 20 bytes are less than the header itself, so even its size and bit count fields may not be
  // relied on.
  headerOnly.resize(20);
  // In order: 1 bit, 32 bits, a compressed block, a table of 300 colours where 8 bits can address
  // only 256, and the two shortened blocks.
  for (auto block : {ShellDib(16, 4, 1), ShellDib(4, 4, 32), ShellDib(4, 4, 8, 1), ShellDib(4, 4, 8, 0, 300), truncated,
                     headerOnly}) {
    PutOnClipboard(block);
    host.OnPasteAsNewImage();
  }
  EXPECT_EQ(app->openDocs.images.size(), 2u);
  // The one dialog was that of the good bitmap, so the others were refused before the user was
  // asked for a name.
  EXPECT_EQ(ModalRuns(kNewImageTemplate), 1);
}

}  // namespace
}  // namespace lumarix::frontend
