// What the recorded session programs share: one family's session run on its
// own, and the comparison of the front-end's results with a script's.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Orva.h"
#include "SessionSteps.h"
#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::sessions {

namespace {
// A Double as the Visual Basic runtime writes it (Debug.Print, CStr): a
// whole number without decimals, else 15 significant digits.
std::string VbDoubleText(double d) {
  // Whole values below 1e15 take the first form, so 255.0 gives "255", while 0.75 falls to the
  // second and stays "0.75". From 1e15 on, %.15G turns to an exponent: 1e15 gives "1E+15".
  char buf[64];
  if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
  else std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}
}  // namespace

// Builds the expected text and the script statement from the same figures, so the two keep one
// order. The label "match" with sngMatchX at 12.5 adds "match 12.5" to vbPrinted and records
// Debug.Print "match", CDbl(sngMatchX). The label is put between quotes unescaped, so it must hold
// no quote itself.
void SessionSteps::PrintInVb(const std::string& label, const std::vector<std::pair<std::string, double>>& figures) {
  std::string line = label, vb = "Debug.Print \"" + label + "\"";
  for (const auto& [expression, value] : figures) {
    line += " " + VbDoubleText(value);
    // CDbl widens a Single as the C++ side widens a float to double, so both show the same digits:
    // 0.3 held as a float becomes 0.300000011920929 on either side.
    vb += ", CDbl(" + expression + ")";
  }
  vbPrinted += line + "\n";
  app.VbScript().AddOperation(vb);
}

void SessionSteps::PrintTextInVb(const std::string& expression, const std::string& value) {
  vbPrinted += value + "\n";
  app.VbScript().AddOperation("Debug.Print " + expression);
}

// The returned handler keeps a reference to messages, so the counter must outlive the prompts and
// the application given them.
Prompts StartSession(const std::string& dir, int& messages) {
  std::filesystem::create_directories(dir);
  settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  // Settings a former run left for the user would change what the dialogs start with, so each
  // session begins without that file.
  std::remove((dir + "/user.settings").c_str());
  Prompts prompts;
  prompts.messageBox = [&messages](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++messages;
    // Nobody is there to answer, so each box is answered No at once and counted; the caller takes
    // a count above zero as a failure.
    return platform::kIdNo;
  };
  return prompts;
}

// Returns 0 when the steps ran without a message and the files were saved, the steps' own code
// when they fail, else 1. Nothing is saved here after failed steps.
int RecordSession(const std::string& dir, int (*steps)(SessionSteps&), const char* traceEnclosure) {
  // Declared before the application so that it is destroyed after it: the message handler writes
  // to it.
  int messages = 0;
  YAccApp app(StartSession(dir, messages));
  RegisterFrontend(app);
  if (traceEnclosure != nullptr) app.SetSetting("YTraceRSEnclosure", traceEnclosure);
  if (!app.InitInstance()) return 1;
  SessionSteps s{app, dir, "", "", {}, {}, {}};
  if (const int rc = steps(s); rc != 0) {
    std::fprintf(stderr, "the session's steps failed: %d\n", rc);
    return rc;
  }
  if (messages != 0) {
    std::fprintf(stderr, "%d messages during the session\n", messages);
    return 1;
  }
  // Written only if the steps left text here: the tool steps write front-results.txt themselves
  // and leave printed empty, so an unconditional write would wipe their findings.
  if (!s.printed.empty()) {
    std::FILE* f = std::fopen((dir + "/front-results.txt").c_str(), "w");
    if (f == nullptr) return 1;
    std::fputs(s.printed.c_str(), f);
    std::fclose(f);
  }
  if (!s.vbPrinted.empty() && !(std::ofstream(dir + "/front-vb.txt") << s.vbPrinted)) return 1;
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  return 0;
}

namespace {

// An unreadable file and an empty one both give an empty string; ok tells them apart.
std::string Read(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An image that fails to load counts as different. The sizes are compared first because the loops
// take their bounds from x alone and would otherwise read outside a smaller y.
template <class Image>
bool SamePixels(const std::string& a, const std::string& b) {
  Image x, y;
  short type = 0;
  if (YLoadImage(&x, a.c_str(), type) != 0 || YLoadImage(&y, b.c_str(), type) != 0) return false;
  if (x.GetWidth() != y.GetWidth() || x.GetHeight() != y.GetHeight()) return false;
  for (int r = 0; r < x.GetHeight(); ++r) {
    for (int c = 0; c < x.GetWidth(); ++c) {
      if (!(*x.GetImagePtr(c, r) == *y.GetImagePtr(c, r))) return false;
    }
  }
  return true;
}

}  // namespace

// Returns how many files of the chosen language differ. Entries of the other language are skipped
// uncounted, so 0 can also mean that there was nothing to compare.
int CompareFiles(const std::vector<ComparedFile>& files, bool visualBasic) {
  int different = 0;
  for (const ComparedFile& f : files) {
    if (f.visualBasic != visualBasic) continue;
    bool same = false;
    if (f.how == ComparedFile::How::Bytes) {
      bool okA = false, okB = false;
      const std::string a = Read(f.front, okA), b = Read(f.replayed, okB);
      // Without the two flags, two missing files would pass as equal empty strings.
      same = okA && okB && a == b;
    } else if (f.how == ComparedFile::How::GreyPixels) {
      same = SamePixels<YImageBW8>(f.front, f.replayed);
    } else if (f.how == ComparedFile::How::GreySize) {
      // Only width and height have to agree here; the pixels are left uncompared.
      YImageBW8 x, y;
      short type = 0;
      same = YLoadImage(&x, f.front.c_str(), type) == 0 && YLoadImage(&y, f.replayed.c_str(), type) == 0 &&
             x.GetWidth() == y.GetWidth() && x.GetHeight() == y.GetHeight();
    } else {
      same = SamePixels<YImageC24>(f.front, f.replayed);
    }
    YOk();
    if (!same) {
      std::fprintf(stderr, "%s: missing or different from %s\n", f.replayed.c_str(), f.front.c_str());
      ++different;
    }
  }
  return different;
}

}  // namespace lumarix::frontend::sessions
