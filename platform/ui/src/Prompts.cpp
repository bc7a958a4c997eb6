/*
 * Answers requests for a file, a font or a colour from a queue of prepared answers, or from an
 * installed handler when that kind's queue is empty, and logs each outcome. With neither source
 * the request fails as if the user had cancelled. File answers from both sources also go through
 * the checks in Refusal. The queues, the handler and the log live in one shared state without a
 * lock, so keep the calls on one thread.
 */
#include <deque>
#include <filesystem>

#include "MessageBox.h"
#include "UiPrompts.h"

namespace lumarix::ui {

namespace {
struct PromptState {
  std::deque<FileAnswer> files;
  std::deque<std::optional<FontChoice>> fonts;
  std::deque<std::optional<COLORREF>> colours;
  ChooserHandler* handler = nullptr;
  std::vector<ChooserLogEntry> log;
};
PromptState& P() {
  static PromptState s;
  return s;
}

void Log(ChooserLogEntry e) {
  auto& log = P().log;
  // Dropping 5000 entries at once keeps the cost of trimming rare; indexes taken from ChooserLog()
  // before it no longer match.
  if (log.size() >= 10000) log.erase(log.begin(), log.begin() + 5000);
  log.push_back(std::move(e));
}

// The checks a dialog makes before it closes with OK; "" when the answer stands.
std::string Refusal(const FileRequest& r, FileAnswer& a) {
  namespace fs = std::filesystem;
  if (a.paths.empty()) return "no file";
  std::size_t chars = 0;
  for (std::string& p : a.paths) {
    // The extension goes on first, so that the length and existence checks below see the final
    // name.
    if (!r.defaultExt.empty() && fs::path(p).extension().empty()) p += "." + r.defaultExt;
    // One extra per path and one for the whole list: paths of 3 and 4 bytes need 4 + 5 + 1 = 10.
    chars += p.size() + 1;
  }
  if (!r.multiSelect && a.paths.size() > 1) return "several files";
  if (chars + 1 > r.maxChars) return "too long";
  std::error_code ec;
  if (!r.save && r.mustExist)
    for (const std::string& p : a.paths)
      if (!fs::exists(p, ec)) return "does not exist";
  if (r.save && r.overwritePrompt && fs::exists(a.paths[0], ec)) {
    const std::string name = fs::path(a.paths[0]).filename().string();
    const std::string text = name + " already exists.\nDo you want to replace it?";
    if (platform::ShowMessage(r.title.empty() ? "Save As" : r.title.c_str(), text.c_str(),
                              platform::kMbYesNo | platform::kMbIconExclamation) != platform::kIdYes)
      return "not replaced";
  }
  return {};
}
}  // namespace

// Pairs up the parts between bars. "A|*.a|B" gives one pair, because B has no partner and is
// dropped; so is the empty part left by a doubled bar at the end.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty() || !parts[i + 1].empty()) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

bool ChooseFile(const FileRequest& request, FileAnswer* answer) {
  PromptState& s = P();
  ChooserLogEntry entry;
  entry.kind = request.save ? ChooserLogEntry::Save : ChooserLogEntry::Open;
  entry.title = request.title;
  FileAnswer a;
  a.filterIndex = request.filterIndex;
  // A queued answer goes before the handler and is used up even if Refusal then turns it down.
  if (!s.files.empty()) {
    a = s.files.front();
    s.files.pop_front();
    entry.scripted = true;
  } else if (s.handler) {
    // The returned value replaces whatever the handler wrote to a.ok.
    a.ok = s.handler->File(request, &a);
  }
  if (a.ok) {
    entry.why = Refusal(request, a);
    if (!entry.why.empty()) a.ok = false;
  }
  // Refused or cancelled paths reach neither the log nor the caller.
  if (!a.ok) a.paths.clear();
  entry.ok = a.ok;
  entry.paths = a.paths;
  Log(std::move(entry));
  if (answer) *answer = a;
  return a.ok;
}

bool ChooseFont(FontChoice* font) {
  PromptState& s = P();
  ChooserLogEntry entry;
  entry.kind = ChooserLogEntry::Font;
  bool ok = false;
  if (!s.fonts.empty()) {
    entry.scripted = true;
    // An empty optional stands for a cancel; it is popped like any other answer.
    if (s.fonts.front()) {
      ok = true;
      if (font) *font = *s.fonts.front();
    }
    s.fonts.pop_front();
  } else if (s.handler && font) {
    ok = s.handler->Font(font);
  }
  entry.ok = ok;
  if (font) entry.font = *font;
  Log(std::move(entry));
  return ok;
}

bool ChooseColour(COLORREF* colour, bool fullOpen) {
  PromptState& s = P();
  ChooserLogEntry entry;
  entry.kind = ChooserLogEntry::Colour;
  bool ok = false;
  if (!s.colours.empty()) {
    entry.scripted = true;
    if (s.colours.front()) {
      ok = true;
      if (colour) *colour = *s.colours.front();
    }
    s.colours.pop_front();
  } else if (s.handler && colour) {
    ok = s.handler->Colour(colour, fullOpen);
  }
  entry.ok = ok;
  // After a scripted cancel this logs the caller's own unchanged colour.
  if (colour) entry.colour = *colour;
  Log(std::move(entry));
  return ok;
}

void QueueFileAnswer(FileAnswer answer) { P().files.push_back(std::move(answer)); }
void QueueFontAnswer(std::optional<FontChoice> font) { P().fonts.push_back(std::move(font)); }
void QueueColourAnswer(std::optional<COLORREF> colour) { P().colours.push_back(colour); }
void ClearChooserAnswers() {
  P().files.clear();
  P().fonts.clear();
  P().colours.clear();
}
// The pointer is borrowed: the handler must outlive its use here, and null removes it.
void SetChooserHandler(ChooserHandler* handler) { P().handler = handler; }
const std::vector<ChooserLogEntry>& ChooserLog() { return P().log; }
void ClearChooserLog() { P().log.clear(); }

}  // namespace lumarix::ui
