// The Open, Save, Font and Colour choosers. A queued scripted answer is
// taken first, then an installed handler (the wx adapter shows the real
// dialogs), else the chooser is cancelled. Every chooser shown is logged.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Gdi.h"

namespace lumarix::ui {

struct FileRequest {
  bool save = false;
  std::string title;
  // Pairs "description|pattern|description|pattern" ("Images (*.bmp;*.tif)|*.bmp;*.tif|All files (*.*)|*.*").
  std::string filter;
  int filterIndex = 1;     // 1-based, as the dialogs count
  std::string defaultExt;  // without the dot; added to a typed name without an extension
  std::string initialDir;
  std::string fileName;  // proposed name
  bool multiSelect = false;
  bool overwritePrompt = false;  // Save: ask before replacing an existing file
  bool mustExist = false;        // Open: every chosen file must exist
  std::size_t maxChars = 260;    // the answer buffer: folder and names, each with its terminator
};
struct FileAnswer {
  bool ok = false;
  std::vector<std::string> paths;
  int filterIndex = 1;
};

struct FontChoice {
  std::string face = "Courier New";
  int height = -11;  // character height in pixels (negative, as a font description gives it)
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int charSet = 0;
  int pitchAndFamily = 0;
  int pointTenths = 80;  // size in tenths of a point
  COLORREF colour = 0;
};

bool ChooseFile(const FileRequest& request, FileAnswer* answer);
bool ChooseFont(FontChoice* font);  // in: the current font; out: the chosen one
bool ChooseColour(COLORREF* colour, bool fullOpen = true);

// Filter pairs of a filter string.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);

void QueueFileAnswer(FileAnswer answer);               // ok false: cancelled
void QueueFontAnswer(std::optional<FontChoice> font);  // nullopt: cancelled
void QueueColourAnswer(std::optional<COLORREF> colour);
void ClearChooserAnswers();

class ChooserHandler {
 public:
  virtual ~ChooserHandler() = default;
  virtual bool File(const FileRequest& request, FileAnswer* answer) = 0;
  virtual bool Font(FontChoice* font) = 0;
  virtual bool Colour(COLORREF* colour, bool fullOpen) = 0;
};
void SetChooserHandler(ChooserHandler* handler);

struct ChooserLogEntry {
  enum Kind { Open, Save, Font, Colour } kind = Open;
  std::string title;
  bool ok = false;
  bool scripted = false;
  std::vector<std::string> paths;  // Open/Save answers
  FontChoice font;
  COLORREF colour = 0;
  std::string why;  // a refused answer: "too long", "does not exist", "not replaced"
};
const std::vector<ChooserLogEntry>& ChooserLog();
void ClearChooserLog();

}  // namespace lumarix::ui
