// Rich text model: a text with a character format per character (colour,
// bold, italic, underline, strike-out, size, face, character set), a
// selection, an insertion format, a first visible line and a background
// colour. Positions count characters (code points); a line break is one
// character ("\n"; "\r\n" and "\r" given in are stored as "\n"), so the
// positions are those a rich-edit control reports.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Gdi.h"

namespace lumarix::ui {

struct CharFormat {
  COLORREF colour = 0;  // text colour (0x00bbggrr)
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int heightTwips = 0;  // 0: the control's font size
  std::string face;     // "": the control's font; at most 31 characters are kept
  int charSet = 0;
  bool operator==(const CharFormat&) const = default;
};

// Which members of a CharFormat a call applies.
enum : unsigned {
  kCfmColour = 0x01,
  kCfmBold = 0x02,
  kCfmItalic = 0x04,
  kCfmUnderline = 0x08,
  kCfmStrikeOut = 0x10,
  kCfmSize = 0x20,
  kCfmFace = 0x40,
  kCfmCharSet = 0x80,
  kCfmAll = 0xFF,
};
constexpr std::size_t kMaxFaceChars = 31;

struct RichRun {
  long start = 0, length = 0;
  CharFormat format;
};

// What one write changed: `removed` characters at `start` were replaced by
// `inserted` ones; a format-only change keeps the text (removed == inserted).
struct RichChange {
  long start = 0, removed = 0, inserted = 0;
  bool formatOnly = false;
};

class RichText {
 public:
  RichText();

  // Replaces the whole text; every character takes the default format.
  void SetText(std::string_view utf8);
  std::string Text() const;
  std::string TextRange(long start, long end) const;  // clamped; end -1 = to the end
  long Length() const { return static_cast<long>(text_.size()); }

  // Selection; end -1 (or past the end) means the end of the text; (0, -1)
  // selects all; start > end is swapped. The insertion format becomes the
  // format of the character before the selection (the first character's at 0).
  void SetSel(long start, long end);
  void GetSel(long* start, long* end) const;
  void SetCaretToEnd() { SetSel(Length(), Length()); }
  // Replaces the selection; the new characters take the insertion format and
  // the caret ends after them.
  void ReplaceSel(std::string_view utf8);
  void Append(std::string_view utf8);  // caret to end, then ReplaceSel
  void DeleteSel() { ReplaceSel({}); }
  void Clear() { SetText({}); }

  // Applies the masked members to the selection; an empty selection changes
  // the insertion format only.
  void SetSelectionCharFormat(const CharFormat& f, unsigned mask);
  // Applies the masked members to the whole text and to the default format.
  void SetDefaultCharFormat(const CharFormat& f, unsigned mask);
  const CharFormat& DefaultFormat() const { return defaultFormat_; }
  const CharFormat& InsertionFormat() const { return insertion_; }
  CharFormat FormatAt(long pos) const;  // the default format outside the text
  // Runs of equal format covering [start, end).
  std::vector<RichRun> Runs(long start = 0, long end = -1) const;

  // Lines: a line ends after its "\n"; a text ending in "\n" has an empty
  // last line. LineIndex gives -1 for a line past the last.
  long LineCount() const;
  long LineIndex(long line) const;
  long LineFromChar(long pos) const;
  long LineLength(long line) const;  // without its line break
  long FirstVisibleLine() const { return firstVisible_; }
  void LineScroll(long lines);  // clamped to [0, LineCount() - 1]
  void SetFirstVisibleLine(long line) { LineScroll(line - firstVisible_); }

  COLORREF BackgroundColour() const { return background_; }
  void SetBackgroundColour(COLORREF c);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);

  // Listeners hear every change after it is made (the adapter mirrors from
  // them); a selection, scroll, background or read-only change is reported
  // as a format-only change of length 0 at the caret.
  int AddListener(std::function<void(const RichChange&)> fn);
  void RemoveListener(int token);
  std::uint64_t Version() const { return version_; }

 private:
  std::uint16_t Intern(const CharFormat& f);
  void Notify(const RichChange& c);
  void EnsureLines() const;
  long Clamp(long pos) const;

  std::u32string text_;
  std::vector<std::uint16_t> fmt_;
  std::vector<CharFormat> formats_;
  CharFormat defaultFormat_, insertion_;
  long selStart_ = 0, selEnd_ = 0, firstVisible_ = 0;
  COLORREF background_ = 0xFFFFFF;
  bool readOnly_ = false;
  mutable std::vector<long> lineStarts_;
  mutable bool linesDirty_ = true;
  std::vector<std::pair<int, std::function<void(const RichChange&)>>> listeners_;
  int nextToken_ = 1;
  std::uint64_t version_ = 0;
};

// UTF-8 <-> code points (malformed bytes become U+FFFD).
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

}  // namespace lumarix::ui
