// What the C++ and the Visual Basic script have in common: the two panes
// (declarations, operations) with a caret, the modified flag, the
// declared-once flags, the font, saving to a file and the question at exit.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Prompts.h"
#include "shell/ScriptPane.h"

namespace lumarix::frontend {

class YAccApp;

struct PaneFont {
  std::string face = "Courier New";
  int points = 8;
  int charset = 0;
  int italic = 0;
  int weight = 400;
  bool operator==(const PaneFont&) const = default;
};

// The settings that hold one script's font, and its other texts.
struct ScriptKind {
  const char* title;         // "Script C++"
  const char* placeholder;   // the path before the first Save As
  const char* extension;     // "cpp"
  const char* question;      // asked at exit
  const char* face;          // "Font"
  const char* size;          // "FontSize"
  const char* charset;       // "FontScript"
  const char* italic;        // "FontItalic"
  const char* bold;          // "FontBold"
  const char* headerFirst;   // first line of a saved file's header
  const char* headerSecond;  // second line
  const char* headerDate;    // "...Date : %d/%d/%d at %d:%d.\n\n"
};

class ScriptDocument {
 public:
  enum class Pane { Declarations, Operations };

  ScriptDocument(YAccApp& app, const ScriptKind& kind, std::size_t flagCount);
  virtual ~ScriptDocument() = default;
  ScriptDocument(const ScriptDocument&) = delete;
  ScriptDocument& operator=(const ScriptDocument&) = delete;

  ScriptPane& Declarations() { return m_Panes[0]; }
  ScriptPane& Operations() { return m_Panes[1]; }
  ScriptPane& PaneOf(Pane pane) { return m_Panes[pane == Pane::Declarations ? 0 : 1]; }

  const std::string& Title() const { return m_Title; }
  const std::string& Path() const { return m_Path; }
  bool IsModified() const { return m_Modified; }
  void SetModifiedFlag(bool modified) { m_Modified = modified; }
  const PaneFont& Font() const { return m_Font; }
  // Called with the new font whenever it changes (the views apply it).
  void SetFontListener(std::function<void(const PaneFont&)> listener) { m_FontListener = std::move(listener); }

  // Fills a new document: title, font from the settings, the panes' headers.
  void OnNewDocument();
  // Empties both panes, forgets what was declared and fills them again.
  void OnClear();
  // Change Font: the chosen font goes to both panes and to the settings.
  void ChangeFont(const PaneFont& font);

  // Writes header, declarations, two empty lines and operations to `path`.
  // A file that cannot be written is reported; the panes and the modified
  // flag stay as they were. True when written.
  bool OnSaveDocument(const std::string& path);
  // Save Script: Save As while the path is the placeholder, else save.
  bool OnSaveScript();
  // Save As: asks for the path; 1 when saved, 0 when cancelled or not written.
  int SaveScriptAs();
  // The question at exit; false stops the closing of the application.
  bool SaveModified();
  // The file's text as a save would write it now.
  std::string SavedText() const;

  bool Declared(std::size_t flag) const { return m_Declared[flag] != 0; }
  // Lets a declared-once entry be added again (the verification tool's
  // parameter records are reset once per recorded group).
  void ForgetDeclared(std::size_t flag) { m_Declared[flag] = 0; }

 protected:
  virtual void InitializeText() = 0;  // headers of a new or cleared document
  // Adds the lines while the flag is clear, then sets it. True when added.
  bool Once(std::size_t flag, const std::function<void()>& add);
  // The text of one line, coloured: literals magenta, the comment part teal.
  // C++ (`cpp`): block comments are coloured, literals keep escaped quotes,
  // and on the declarations pane an include line goes in under the header.
  void AppendColouredLine(std::string_view code, Pane pane, std::string_view comment, bool cpp);
  void InsertAtCaret(Pane pane, std::string_view text, Colour colour);
  void MoveCaretToEnd(Pane pane);
  void SetCaret(Pane pane, std::size_t position);
  // A line was recorded: the script and the workspace are modified.
  void MarkRecorded();
  YAccApp& App() { return m_App; }

 private:
  void InitializePanes();
  PaneFont FontFromSettings();

  YAccApp& m_App;
  const ScriptKind& m_Kind;
  ScriptPane m_Panes[2];
  std::size_t m_Caret[2] = {0, 0};
  std::vector<std::int32_t> m_Declared;
  std::string m_Path;
  std::string m_Title;
  bool m_Modified = false;
  bool m_FontInitialized = false;
  PaneFont m_Font;
  std::function<void(const PaneFont&)> m_FontListener;
};

// The part of a recorded text that is a literal or a block comment: finds
// `open` and the next `close` after it. When there is no `close`, the found
// part runs to the end of the text, which is never lengthened. With
// `escapes`, a `close` after a backslash does not count (C literals).
struct Split {
  std::string_view before, found, after;
};
std::optional<Split> FindDelimited(std::string_view text, std::string_view open, std::string_view close,
                                   bool escapes = false);

}  // namespace lumarix::frontend
