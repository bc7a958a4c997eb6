// The steps of a headless session through the matrix-code tool, callable
// from any session program: it writes two symbol images (one ECC 200 symbol
// of 14 x 14 modules at two places), loads them as image documents do,
// reads the first automatically, tunes thresholds, cell filling and the
// skew range, reads the second with the model, saves the reader file and
// loads it back, and reads again. Every step goes through the tool's pages
// by control id, so both scripts record what a user's session records.
//   RunMatrixCodeSessionSteps(app, dir, "Code1", out)
// The application must have the matrix-code tool registered
// (RegisterMatrixCodeTool) and scripted message boxes; `out` receives the
// front-end's figures (the text, size, contrast, errors and grade of the
// last reading) and the reader file saved (DIR/front-reader.MXC, copied to
// DIR/front-saved.MXC so that a replay writing the first path leaves the copy).
#pragma once
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "GreyInput.h"
#include "Ui.h"
#include "YImage.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/matrixcode/MatrixCodeTool.h"

namespace lumarix::frontend::session {

// "MXC-2026" as an ECC 200 symbol of 14 x 14 modules.
inline constexpr const char* kMatrixSessionSymbol[14] = {
    "#.#.#.#.#.#.#.", "#.##..#.#..###", "#.###.##..##..", "#..#.#.###.#.#", "###.##...#....",
    "#..##........#", "#.#..#.##.#.#.", "#........##.##", "#.###..#......", "##.##..#..####",
    "##.....##.###.", "##...##.###..#", "#..##.........", "##############",
};

inline YAccImgDoc* LoadMatrixSessionImage(YAccApp& app, const std::string& dir, const char* name, int w, int h,
                                          int left, int top, int pitch) {
  return sessions::LoadGreyInput(app, dir, name, w, h, [=](int x, int y) {
    const int c = (x - left) / pitch, r = (y - top) / pitch;
    const bool in = x >= left && y >= top && c < 14 && r < 14;
    return in && kMatrixSessionSymbol[r][c] == '#' ? 30 : 210;
  });
}

struct MatrixSessionOutput {
  std::string figures;  // "text\nsize contrast errors grade\n"
  std::string readerFile;
};

inline bool RunMatrixCodeSessionSteps(YAccApp& app, const std::string& dir, const std::string& name,
                                      MatrixSessionOutput& out) {
  using namespace mxcctl;
  YAccImgDoc* first = LoadMatrixSessionImage(app, dir, "Sym1", 160, 130, 30, 20, 6);
  YAccImgDoc* second = LoadMatrixSessionImage(app, dir, "Sym2", 160, 130, 40, 26, 6);
  ui::QueueModalScript(kNewClassTemplate, [name](ui::Form& f) {
    f.Ctrl(kNewClassName).UserSetText(name);
    f.UserPressEnter();
  });
  app.OnCommand(32967);
  auto* tool = dynamic_cast<YAccMatrixFrame*>(app.tools.Get(ToolSlot::MatrixCode));
  if (tool == nullptr) return false;

  // Automatic reading of the first image.
  YAccMatrixAutoReadPage& autoRead = *tool->AutoReadPage();
  autoRead.ChooseSource(first);
  autoRead.Ctrl(opctl::kExecute).UserClick();
  if (MatrixCodeStatus() != 8) return false;

  // Thresholds and cell filling, then the second image read with the model.
  tool->ShowPage(4);
  YAccMatrixAdvancedPage& advanced = *tool->AdvancedPage();
  advanced.Ctrl(kReadAbsolute).UserClick();
  advanced.Ctrl(kReadThreshold).UserSetText("120");
  advanced.Ctrl(kCellFilling).UserSetText("60");
  advanced.Ctrl(kImproveConnexity).UserClick();
  tool->ShowPage(2);
  YAccMatrixReadPage& read = *tool->ReadPage();
  read.ChooseSource(second);
  read.Ctrl(kSkewTolerance).UserSetText("10");
  read.Ctrl(kScaleTolerance).UserSetText("10");
  read.Ctrl(opctl::kExecute).UserClick();
  if (MatrixCodeStatus() != 8) return false;

  // The grades asked for, then the reader file saved and loaded back.
  tool->ShowPage(3);
  YAccMatrixQualityPage& quality = *tool->QualityPage();
  if (quality.Ctrl(kEnableCheck).Check() == 0) quality.Ctrl(kEnableCheck).UserClick();
  quality.Ctrl(kGrowthMinimum).UserSetText("0.40");
  quality.Ctrl(kGrowthMaximum).UserSetText("1.60");
  quality.Ctrl(kApply).UserClick();
  tool->ShowPage(2);
  const std::string saved = dir + "/front-reader.MXC";
  ui::QueueFileAnswer({true, {saved}, 1});
  read.Ctrl(kSaveAs).UserClick();
  ui::QueueFileAnswer({true, {saved}, 1});
  read.Ctrl(kLoad).UserClick();
  read.Ctrl(opctl::kExecute).UserClick();
  if (MatrixCodeStatus() != 8) return false;

  YMatrixCode& code = tool->Tool();
  char line[128];
  std::snprintf(line, sizeof line, "%d %d %u %u\n", static_cast<int>(code.GetSymbolSize()),
                static_cast<int>(code.GetContrast()), code.GetNumErrors(), code.GetOverallGrade());
  out.figures = read.Ctrl(kReadText).Text() + "\n" + line;
  std::ifstream in(saved, std::ios::binary);
  out.readerFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::ofstream copy(dir + "/front-saved.MXC", std::ios::binary);
  copy << out.readerFile;
  return true;
}

}  // namespace lumarix::frontend::session
