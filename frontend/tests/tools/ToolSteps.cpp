// The matching and finding session's steps: a pattern image and a scene
// are loaded, a matcher and a finder are created by their menu commands,
// learn the pattern, get some search settings typed and search the scene.
// The front-end writes what it found as DIR/front-results.txt, and the C++
// script is given the lines that write its own findings as
// DIR/script-results.txt.
#include <cstdio>
#include <string>

#include "SessionSteps.h"
#include "YImage.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDocVB.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/find/YAccYFindFrame.h"
#include "toolsheets/match/YAccYMatchFrame.h"

namespace lumarix::frontend::sessions {

namespace {

// The scene: a gradient with a textured block at (bx, by); the pattern
// image is the block and its surroundings.
int Value(int x, int y, int bx, int by) {
  const int u = x - bx, v = y - by;
  if (u >= 0 && u < 20 && v >= 0 && v < 16) return ((u * 37) ^ (v * 53)) % 160 + 80;
  return (x + 2 * y) % 50 + 20;
}

void NewTool(YAccApp& app, YAccToolWindow* (YAccApp::*command)()) {
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEnter(); });
  (app.*command)();
}

// What the session found, in the text both the front-end and the script write.
constexpr const char* kMatchRow = "match %.3f %.3f %.3f %.4f\n";
constexpr const char* kFindRow = "find %.3f %.3f %.3f %.3f %.4f\n";
constexpr const char* kPixelRow = "pixel %.3f %.3f\n";

}  // namespace

int RunToolSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  RegisterMatchTool(app);
  RegisterFindTool(app);
  YAccImgDoc* pattern =
      LoadGreyInput(app, dir, s.Name("YBW8Image1"), 36, 30, [](int x, int y) { return Value(x, y, 8, 7); });
  YAccImgDoc* scene =
      LoadGreyInput(app, dir, s.Name("YBW8Image2"), 120, 90, [](int x, int y) { return Value(x, y, 61, 40); });

  NewTool(app, &YAccApp::OnNewMatchTool);
  auto* m = dynamic_cast<YAccYMatchFrame*>(app.tools.Get(ToolSlot::Match));
  if (!m) return 1;
  m->LearnPage()->Ctrl(matchctl::kMinReducedArea).UserSetText("32");
  // Both pixel dimensions typed: one recorded step each.
  m->LearnPage()->Ctrl(matchctl::kPixelWidth).UserSetText("2");
  m->LearnPage()->Ctrl(matchctl::kPixelHeight).UserSetText("0.75");
  m->LearnPage()->ChooseSource(pattern);
  m->LearnPage()->RunExecute();
  YAccYMatchMatchPage& mp = *m->MatchPage();
  mp.ChooseSource(scene);
  mp.Ctrl(matchctl::kMaxPositions).UserSetText("2");
  mp.Ctrl(matchctl::kMinScore).UserSetText("0.3");
  mp.Ctrl(matchctl::kInterpolate).UserClick();
  mp.RunExecute();

  NewTool(app, &YAccApp::OnNewFindTool);
  auto* f = dynamic_cast<YAccYFindFrame*>(app.tools.Get(ToolSlot::Find));
  if (!f) return 1;
  f->LearnPage()->ChooseSource(pattern);
  f->LearnPage()->RunExecute();
  YAccYFindFindPage& fp = *f->FindPage();
  fp.Ctrl(findctl::kScaleBias).UserSetText("105");
  fp.Ctrl(findctl::kScaleTolerance).UserSetText("10");
  fp.Ctrl(findctl::kMinScore).UserSetText("0.4");
  fp.ChooseSource(scene);  // learnt: searched at once

  // The front-end's findings.
  std::FILE* out = std::fopen((dir + "/front-results.txt").c_str(), "w");
  if (!out) return 1;
  YMatch& matcher = m->Tool();
  float pixelW = 0, pixelH = 0;
  matcher.GetPixelDimensions(pixelW, pixelH);
  std::fprintf(out, kPixelRow, pixelW, pixelH);
  for (unsigned i = 0; i < matcher.GetNumPositions(); ++i) {
    const YMatchPosition& p = *matcher.GetPosition(i);
    std::fprintf(out, kMatchRow, p.m_f32CenterX, p.m_f32CenterY, p.m_f32Angle, p.m_f32Score);
  }
  YFind& finder = f->Tool();
  for (unsigned i = 0; i < finder.GetNumInstances(); ++i) {
    finder.SelectInstance(i);
    std::fprintf(out, kFindRow, finder.GetCenterX(), finder.GetCenterY(), finder.GetAngle(), finder.GetScale(),
                 finder.GetScore());
  }
  std::fclose(out);
  s.Compare(dir + "/front-results.txt", dir + "/script-results.txt");
  if (matcher.GetNumPositions() == 0 || finder.GetNumInstances() == 0) {
    std::fprintf(stderr, "the session found nothing\n");
    return 1;
  }

  // The script's findings, written the same way.
  app.CppScript().AddDeclaration("#include <cstdio>");
  const std::string path = dir + "/script-results.txt";
  std::string block = "{ std::FILE* out = std::fopen(\"" + path + "\", \"w\");\n";
  block += "  { float w = 0, h = 0; " + m->variableName +
           ".GetPixelDimensions(w, h); std::fprintf(out, \"pixel %.3f %.3f\\n\", w, h); }\n";
  block += "  for (unsigned i = 0; i < " + m->variableName + ".GetNumPositions(); ++i) { const YMatchPosition& p = *" +
           m->variableName +
           ".GetPosition(i); std::fprintf(out, \"match %.3f %.3f %.3f %.4f\\n\", p.m_f32CenterX, "
           "p.m_f32CenterY, p.m_f32Angle, p.m_f32Score); }\n";
  block += "  for (unsigned i = 0; i < " + f->variableName + ".GetNumInstances(); ++i) { " + f->variableName +
           ".SelectInstance(i); std::fprintf(out, \"find %.3f %.3f %.3f %.3f %.4f\\n\", " + f->variableName +
           ".GetCenterX(), " + f->variableName + ".GetCenterY(), " + f->variableName + ".GetAngle(), " +
           f->variableName + ".GetScale(), " + f->variableName + ".GetScore()); }\n";
  block += "  std::fclose(out); }";
  app.CppScript().AddOperationComment(block);

  // The Visual Basic script prints the same findings from its controls.
  app.VbScript().AddDeclaration(
      "Dim sngMatchX As Single, sngMatchY As Single, sngMatchAngle As Single, sngMatchScaleX As Single, "
      "sngMatchScaleY As Single, sngMatchScore As Single   ' A position found");
  const std::string mv = m->variableName, fv = f->variableName;
  s.PrintInVb("pixel", {{mv + ".PixelWidth", pixelW}, {mv + ".PixelHeight", pixelH}});
  for (unsigned i = 0; i < matcher.GetNumPositions(); ++i) {
    const YMatchPosition& p = *matcher.GetPosition(i);
    app.VbScript().AddOperation(mv + ".GetPosition " + std::to_string(i) +
                                ", sngMatchX, sngMatchY, sngMatchAngle, sngMatchScaleX, sngMatchScaleY, sngMatchScore");
    s.PrintInVb("match", {{"sngMatchX", p.m_f32CenterX},
                          {"sngMatchY", p.m_f32CenterY},
                          {"sngMatchAngle", p.m_f32Angle},
                          {"sngMatchScore", p.m_f32Score}});
  }
  for (unsigned i = 0; i < finder.GetNumInstances(); ++i) {
    finder.SelectInstance(i);
    app.VbScript().AddOperation(fv + ".SelectInstance " + std::to_string(i));
    s.PrintInVb("find", {{fv + ".CenterX", finder.GetCenterX()},
                         {fv + ".CenterY", finder.GetCenterY()},
                         {fv + ".Angle", finder.GetAngle()},
                         {fv + ".Scale", finder.GetScale()},
                         {fv + ".Score", finder.GetScore()}});
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
