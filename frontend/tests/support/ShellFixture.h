// A front-end core on a fresh settings store, with scripted answers to
// every question and a log of the questions asked.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/YAccApp.h"

namespace lumarix::frontend {
class YAccImgDoc;
}

namespace lumarix::frontend::testing {

struct Asked {
  std::string caption, text;
  unsigned style;
};

// Same size and every pixel equal.
template <class Img>
bool SamePixels(Img& a, Img& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.GetPixel(x, y) == b.GetPixel(x, y))) return false;
  return true;
}

// Forgets the queued dialog scripts and chooser answers and the logs of
// dialogs, choosers and pop-up menus.
void ClearUiScripts();

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new application object over the same store (a second start).
  void Restart();
  std::string Stored(const std::string& name) const;  // "<missing>" when absent
  std::string UserFile() const { return m_Dir + "/user.settings"; }
  std::string MachineFile() const { return m_Dir + "/machine.settings"; }
  std::string TempPath(const std::string& name) const { return m_Dir + "/" + name; }
  // A new image document as Images > New makes it (type 1 grey, 2 colour).
  YAccImgDoc& NewImage(const std::string& name, int width, int height, int imageType);
  // The texts recorded so far in the C++ and Visual Basic scripts.
  std::string CppDecl();
  std::string VbDecl();
  std::string CppOps();
  std::string VbOps();
  // How many times `what` stands in `text`, overlaps counted.
  static int Occurrences(const std::string& text, const std::string& what);

  std::unique_ptr<YAccApp> app;
  std::vector<Asked> asked;
  std::deque<int> answers;                           // message boxes; OK when empty
  std::deque<std::optional<std::string>> savePaths;  // Save choosers; cancelled when empty
  int saveRequests = 0;

 private:
  Prompts MakePrompts();
  std::string m_Dir;
};

// A shell whose tests read the operation lines the scripts recorded since
// SetUp or the last Mark (empty lines left out).
class OperationLinesTest : public ShellTest {
 protected:
  void SetUp() override;  // also forgets queued dialog scripts
  void Mark();
  std::vector<std::string> Cpp();
  std::vector<std::string> Vb();
  static std::vector<std::string> Since(const std::vector<std::string>& all, std::size_t from);
  // A new image; the lines that size it are the setting, not the subject.
  YAccImgDoc& NewDoc(const char* name, int w, int h, int type);
  // The text of the last question asked ("" when none).
  std::string LastText() const { return asked.empty() ? "" : asked.back().text; }

  std::size_t m_Cpp0 = 0, m_Vb0 = 0;
};

// A dialog of type Dlg opened over the application of the fixture Base in
// SetUp, and destroyed before Base tears down.
template <class Base, class Dlg>
class DialogTest : public Base {
 protected:
  using D = Dlg;
  void SetUp() override {
    Base::SetUp();
    dlg = std::make_unique<Dlg>(*this->app);
    dlg->Open();
  }
  void TearDown() override {
    dlg.reset();
    Base::TearDown();
  }
  std::unique_ptr<Dlg> dlg;
};

}  // namespace lumarix::frontend::testing
