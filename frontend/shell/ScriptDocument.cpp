/*
 * Keeps one recorded script as two panes of coloured text and saves it to a file. A derived class
 * supplies the headers through InitializeText, which OnNewDocument and OnClear reach once the
 * object is built. AppendColouredLine writes at a pane's caret and marks both script and workspace
 * modified; at exit SaveModified reads those marks and may go on to SaveScriptAs and
 * OnSaveDocument.
 */
#include "shell/ScriptDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Clock.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

// With escapes, a close counts only after an even number of backslashes, because a pair stands for
// one real backslash. In "a\"b" the middle quote follows one and is skipped; in "a\\" the last
// quote follows two and ends the literal. Counting backwards stops at the opening delimiter.
std::optional<Split> FindDelimited(std::string_view text, std::string_view open, std::string_view close, bool escapes) {
  const std::size_t at = text.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t end = text.find(close, at + open.size());
  while (escapes && end != std::string_view::npos) {
    std::size_t slashes = 0;
    while (end - slashes > at + open.size() && text[end - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) break;
    end = text.find(close, end + 1);
  }
  const std::size_t stop = end == std::string_view::npos ? text.size() : end + close.size();
  return Split{text.substr(0, at), text.substr(at, stop - at), text.substr(stop)};
}

// kind is kept by reference, so it has to outlive the document.
ScriptDocument::ScriptDocument(YAccApp& app, const ScriptKind& kind, std::size_t flagCount)
    : m_App(app), m_Kind(kind), m_Declared(flagCount, 0), m_Path(kind.placeholder) {}

void ScriptDocument::MoveCaretToEnd(Pane pane) { SetCaret(pane, PaneOf(pane).Length()); }

void ScriptDocument::SetCaret(Pane pane, std::size_t position) {
  const std::size_t i = pane == Pane::Declarations ? 0 : 1;
  m_Caret[i] = std::min(position, m_Panes[i].Length());
}

// The caret moves past the new text, so successive calls continue one another wherever the first
// one started.
void ScriptDocument::InsertAtCaret(Pane pane, std::string_view text, Colour colour) {
  const std::size_t i = pane == Pane::Declarations ? 0 : 1;
  m_Panes[i].Insert(m_Caret[i], text, colour);
  m_Caret[i] += text.size();
}

// Cuts the line into pieces and inserts them in order: x = "a"; goes in as black, magenta, black.
// A doubled quote in Visual Basic ends one piece and starts the next, both magenta, so the literal
// keeps its colour. After an include the caret stays there, and the comment and line break follow
// it.
void ScriptDocument::AppendColouredLine(std::string_view code, Pane pane, std::string_view comment, bool cpp) {
  MoveCaretToEnd(pane);
  std::string_view rest = code;
  while (auto lit = FindDelimited(rest, "\"", "\"", cpp)) {
    if (cpp && pane == Pane::Declarations && lit->before == "#include ") {
      // Includes go in as the second line of the declarations pane, just
      // under its header comment, whatever came before.
      SetCaret(pane, 52);
      InsertAtCaret(pane, "#include ", kPurple);
      InsertAtCaret(pane, lit->found, kBlack);
    } else {
      InsertAtCaret(pane, lit->before, kBlack);
      InsertAtCaret(pane, lit->found, kMagenta);
    }
    rest = lit->after;
  }
  if (cpp) {
    while (auto block = FindDelimited(rest, "/*", "*/")) {
      InsertAtCaret(pane, block->before, kBlack);
      InsertAtCaret(pane, block->found, kTeal);
      rest = block->after;
    }
  }
  InsertAtCaret(pane, rest, kBlack);
  InsertAtCaret(pane, comment, kTeal);
  InsertAtCaret(pane, "\n", kBlack);
  MarkRecorded();
}

void ScriptDocument::MarkRecorded() {
  // Whatever is recorded makes the workspace modified: the exit asks first.
  m_Modified = true;
  m_App.SetWorkspaceModified(1);
}

// The flag is set after add returns, so an exception from add leaves the entry free to be added
// later. The index is unchecked and has to be below flagCount.
bool ScriptDocument::Once(std::size_t flag, const std::function<void()>& add) {
  if (m_Declared[flag] != 0) return false;
  add();
  m_Declared[flag] = 1;
  return true;
}

PaneFont ScriptDocument::FontFromSettings() {
  PaneFont f;
  f.points = std::atoi(m_App.SettingOr(m_Kind.size, "8").c_str());
  f.weight = std::atoi(m_App.SettingOr(m_Kind.bold, "400").c_str());
  f.italic = std::atoi(m_App.SettingOr(m_Kind.italic, "0").c_str());
  f.charset = std::atoi(m_App.SettingOr(m_Kind.charset, "0").c_str());
  f.face = m_App.SettingOr(m_Kind.face, "Courier New");
  return f;
}

// The font settings are read the first time only, so OnClear keeps the font in use. m_Modified is
// cleared last, as InitializeText may add its headers through calls that set it.
void ScriptDocument::InitializePanes() {
  if (!m_FontInitialized) {
    m_Font = FontFromSettings();
    if (m_FontListener) m_FontListener(m_Font);
    m_FontInitialized = true;
  }
  InitializeText();
  m_Modified = false;
}

void ScriptDocument::OnNewDocument() {
  m_Title = m_Kind.title;
  InitializePanes();
}

void ScriptDocument::OnClear() {
  Declarations().Clear();
  Operations().Clear();
  m_Caret[0] = m_Caret[1] = 0;
  std::fill(m_Declared.begin(), m_Declared.end(), 0);
  InitializePanes();
}

// Numbers are stored as decimal text, the form FontFromSettings reads back with atoi.
void ScriptDocument::ChangeFont(const PaneFont& font) {
  m_Font = font;
  if (m_FontListener) m_FontListener(m_Font);
  m_App.SetSetting(m_Kind.charset, std::to_string(font.charset));
  m_App.SetSetting(m_Kind.face, font.face);
  m_App.SetSetting(m_Kind.size, std::to_string(font.points));
  m_App.SetSetting(m_Kind.italic, std::to_string(font.italic));
  m_App.SetSetting(m_Kind.bold, std::to_string(font.weight));
}

// headerDate serves as the printf format, so it has to take five integers in this order: day,
// month, year, hour, minute.
std::string ScriptDocument::SavedText() const {
  const platform::LocalTime t = platform::GetLocalTime();
  char date[96];
  std::snprintf(date, sizeof date, m_Kind.headerDate, t.day, t.month, t.year, t.hour, t.minute);
  std::string text = std::string(m_Kind.headerFirst) + m_Kind.headerSecond + date;
  text += m_Panes[0].Text();
  text += "\n\n";
  text += m_Panes[1].Text();
  return text;
}

bool ScriptDocument::OnSaveDocument(const std::string& path) {
  // The file is written beside its final name and renamed over it, so a
  // failed write never leaves a truncated script behind.
  const std::string text = SavedText();
  const std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  int err = f ? 0 : errno;
  if (f) {
    // errno may still be 0 after a short write, and err 0 means success below, so EIO is used
    // instead.
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) err = errno ? errno : EIO;
    // Buffered bytes may be written only at fclose, so its failure counts too, but does not
    // replace an earlier error.
    if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) std::remove(temp.c_str());
  }
  if (err != 0) {
    m_App.GetPrompts().Ask("Error", "The script could not be saved to " + path + ":\n" + std::strerror(err),
                           platform::kMbOk | platform::kMbIconError);
    return false;
  }
  m_Modified = false;
  return true;
}

int ScriptDocument::SaveScriptAs() {
  SaveFileRequest req;
  req.defaultExtension = m_Kind.extension;
  req.filter = std::string("*.") + m_Kind.extension;
  // A name to accept as it is: the file saved last, else the script's own
  // name before its first save.
  req.initialName = m_Path == m_Kind.placeholder ? std::string(m_Kind.placeholder) + "." + m_Kind.extension
                                                 : std::filesystem::path(m_Path).filename().string();
  // Repeats until the user cancels or gives a name without * or ?; "*.cpp" brings the dialog back.
  for (;;) {
    auto chosen = m_App.GetPrompts().ChooseSave(req);
    if (!chosen) return 0;
    // A pattern is not a file name: the user is asked again.
    const std::string name = std::filesystem::path(*chosen).filename().string();
    if (name.find_first_of("*?") == std::string::npos) {
      m_Path = *chosen;
      return OnSaveDocument(m_Path) ? 1 : 0;
    }
    m_App.GetPrompts().Ask("Save As", name + "\nThe file name is not valid: it may not contain * or ?.",
                           platform::kMbOk | platform::kMbIconExclamation);
  }
}

bool ScriptDocument::OnSaveScript() {
  if (m_Path == m_Kind.placeholder) return SaveScriptAs() == 1;
  return OnSaveDocument(m_Path);
}

// Returning true lets the closing go on. The question is put only when the application is closing,
// DoNotSave is 0, and both the workspace and this visible script are modified; AskForSaveScript
// set to "NO" skips it. Yes goes through Save As even when a path is known.
bool ScriptDocument::SaveModified() {
  if (m_App.Closing() != 1 || m_App.DoNotSave() != 0 || m_App.WorkspaceModified() != 1 ||
      !m_App.IsScriptWindowVisible(*this) || !m_Modified) {
    return true;
  }
  std::string ask;
  if (m_App.GetSetting("AskForSaveScript", ask) && ask == "NO") return true;
  const int answer = m_App.GetPrompts().Ask("Leaving OrvaAccess !", m_Kind.question,
                                            platform::kMbYesNoCancel | platform::kMbIconQuestion);
  // A Save As that was cancelled or failed counts as Cancel: the script
  // would otherwise be lost.
  if (answer == platform::kIdNo || (answer == platform::kIdYes && SaveScriptAs() == 1)) return true;
  m_App.CancelClosing();
  return false;
}

}  // namespace lumarix::frontend
