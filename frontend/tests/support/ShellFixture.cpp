/*
 * Gives each test a front-end core of its own, with settings, clock and user answers under the
 * test's control. SetUp empties a directory named after the test, points the settings store into
 * it, fixes the clock and the library modes, and then creates and registers the application. The
 * prompts log each question and take their replies from the fixture's queues, while TearDown drops
 * the application before it undoes the rest. The derived fixture remembers how long both operation
 * scripts were and hands back the lines recorded after that point.
 */
#include "ShellFixture.h"

#include <cstdlib>
#include <filesystem>

#include "Clock.h"
#include "Orva.h"
#include "Settings.h"
#include "Ui.h"
#include "app/Registration.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::testing {

void ClearUiScripts() {
  ui::ClearModalScripts();
  ui::ClearModalLog();
  ui::ClearChooserAnswers();
  ui::ClearChooserLog();
  ui::PopupLog().clear();
}

void ShellTest::SetUp() {
  const char* tmp = std::getenv("LUMARIX_TEST_TMP");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  m_Dir = std::string(tmp ? tmp : "/tmp") + "/shell-" + info->test_suite_name() + "-" + info->name();
  for (char& c : m_Dir) {
    if (c == '*') c = '_';
  }
  // The path depends just on the suite and test names, so a repeated run finds the files of the
  // one before. They must go first, or old settings would leak into this run.
  std::filesystem::remove_all(m_Dir);
  std::filesystem::create_directories(m_Dir);
  settings::SetStoreFiles(UserFile(), MachineFile());
  platform::SetLocalTimeSource([] { return platform::LocalTime{2026, 3, 7, 9, 5, 0, 0}; });
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  YSetTraceMode(Y_TRACE_DISPLAY_MESSAGE);
  app = std::make_unique<YAccApp>(MakePrompts());
  RegisterFrontend(*app);
}

void ShellTest::TearDown() {
  // The prompts hold a pointer to this fixture and use its queues. Those members are declared
  // after app and so would be destroyed before it, which is why the application goes here, while
  // they still exist.
  app.reset();
  settings::SetStoreFiles("", "");
  platform::SetLocalTimeSource({});
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  YSetTraceMode(Y_TRACE_DISPLAY_MESSAGE);
}

void ShellTest::Restart() {
  // The question log and the unused answers belong to the fixture and carry over to the new
  // application. References to documents of the old one end here.
  app = std::make_unique<YAccApp>(MakePrompts());
  RegisterFrontend(*app);
}

YAccImgDoc& ShellTest::NewImage(const std::string& name, int width, int height, int imageType) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.width = width;
  spec.height = height;
  spec.imageType = imageType;
  return NewImageDocument(*app, spec);
}

std::string ShellTest::CppDecl() { return app->CppScript().Declarations().Text(); }
std::string ShellTest::VbDecl() { return app->VbScript().Declarations().Text(); }
std::string ShellTest::CppOps() { return app->CppScript().Operations().Text(); }
std::string ShellTest::VbOps() { return app->VbScript().Operations().Text(); }

int ShellTest::Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character on, not after the match: "aa" in "aaa" counts 2, at 0 and 1.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void OperationLinesTest::SetUp() {
  ShellTest::SetUp();
  ui::ClearModalScripts();
  Mark();
}

void OperationLinesTest::Mark() {
  m_Cpp0 = app->CppScript().Operations().Lines().size();
  m_Vb0 = app->VbScript().Operations().Lines().size();
}

std::vector<std::string> OperationLinesTest::Cpp() { return Since(app->CppScript().Operations().Lines(), m_Cpp0); }
std::vector<std::string> OperationLinesTest::Vb() { return Since(app->VbScript().Operations().Lines(), m_Vb0); }

std::vector<std::string> OperationLinesTest::Since(const std::vector<std::string>& all, std::size_t from) {
  std::vector<std::string> out;
  // Starts at the last line counted, not after it. With lines "a" and "" the mark is 2; when "b"
  // then fills the empty line, it stands at index 1. A mark of 0 stays 0, as the unsigned
  // subtraction would wrap.
  for (std::size_t i = from == 0 ? 0 : from - 1; i < all.size(); ++i)
    if (!all[i].empty()) out.push_back(all[i]);
  return out;
}

YAccImgDoc& OperationLinesTest::NewDoc(const char* name, int w, int h, int type) {
  const std::size_t vb = app->VbScript().Operations().Lines().size();
  YAccImgDoc& doc = NewImage(name, w, h, type);
  // The mark moves past the sizing lines only if it stood at the end. Otherwise the test has lines
  // of its own after it, which a move would hide.
  if (m_Vb0 == vb) m_Vb0 = app->VbScript().Operations().Lines().size();
  return doc;
}

Prompts ShellTest::MakePrompts() {
  Prompts p;
  p.messageBox = [this](const std::string& caption, const std::string& text, unsigned style) {
    asked.push_back({caption, text, style});
    if (answers.empty()) return static_cast<int>(platform::kIdOk);
    const int a = answers.front();
    answers.pop_front();
    return a;
  };
  p.saveFile = [this](const SaveFileRequest&) -> std::optional<std::string> {
    ++saveRequests;
    // An empty queue cancels the chooser. A queued nullopt does the same, so a test can script a
    // cancel ahead of a real path.
    if (savePaths.empty()) return std::nullopt;
    auto path = savePaths.front();
    savePaths.pop_front();
    return path;
  };
  return p;
}

std::string ShellTest::Stored(const std::string& name) const {
  auto v = settings::QueryValue(settings::Hive::CurrentUser, "Software\\Korvana\\OrvaAccess", name);
  return v ? v->text : "<missing>";
}

}  // namespace lumarix::frontend::testing
