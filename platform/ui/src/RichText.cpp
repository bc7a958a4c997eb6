/*
 * Holds editable text as code points, with a parallel array that gives each character an index
 * into a table of distinct formats. Text comes in as UTF-8 with its line breaks turned into '\n'
 * and goes out as UTF-8, so positions count code points and not bytes. ReplaceSel writes at the
 * selection in the insertion format, and Append moves the selection to the end and then uses it.
 * Text edits mark the line table dirty, and the next line query rebuilds it. Listeners get the
 * position, the old and new lengths, and a flag that is true when the text itself stayed the same.
 */
#include "UiRichText.h"

#include <algorithm>
#include <stdexcept>

namespace lumarix::ui {

// A malformed sequence gives one U+FFFD and skips a single byte, so decoding picks up again at the
// next possible lead byte. The bytes E2 28 give U+FFFD and then "(".
std::u32string Utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 110 means 2, 1110 means 3 and 11110 means 4. A stray
    // continuation byte matches none of them and gets 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask strips the length bits. For C3 A9 it leaves 3, and the loop makes (3 << 6) | 0x29 =
    // 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool good = true;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point allowed for each length, to reject overlong forms: C0 80 decodes to 0,
    // which is below 0x80.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!good || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Relies on valid code points, which is what Utf8ToCodePoints delivers; the values are not checked
// again here.
std::string CodePointsToUtf8(std::u32string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char32_t c : t) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {
// Line breaks in: "\r\n" and "\r" become "\n".
std::u32string Normalise(std::string_view utf8) {
  std::u32string in = Utf8ToCodePoints(utf8), out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == U'\r') {
      out.push_back(U'\n');
      // Skips the second half of a pair, so "a\r\nb" becomes three characters.
      if (i + 1 < in.size() && in[i + 1] == U'\n') ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

void Apply(CharFormat& to, const CharFormat& f, unsigned mask) {
  if (mask & kCfmColour) to.colour = f.colour;
  if (mask & kCfmBold) to.bold = f.bold;
  if (mask & kCfmItalic) to.italic = f.italic;
  if (mask & kCfmUnderline) to.underline = f.underline;
  if (mask & kCfmStrikeOut) to.strikeOut = f.strikeOut;
  if (mask & kCfmSize) to.heightTwips = f.heightTwips;
  // Cutting the name here lets two faces that differ only past the limit compare as equal in
  // Intern.
  if (mask & kCfmFace) to.face = f.face.substr(0, kMaxFaceChars);
  if (mask & kCfmCharSet) to.charSet = f.charSet;
}
}  // namespace

RichText::RichText() { formats_.push_back(defaultFormat_); }

// Equal formats share one index, which lets Runs compare indexes instead of whole formats. The
// search is linear, so callers should intern once per format and not once per character.
std::uint16_t RichText::Intern(const CharFormat& f) {
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i] == f) return static_cast<std::uint16_t>(i);
  if (formats_.size() >= 0xFFFF) {
    // Too many distinct formats: drop the unused ones and try again.
    std::vector<char> used(formats_.size(), 0);
    for (std::uint16_t k : fmt_) used[k] = 1;
    // Used formats keep their order and close the gaps: if 0, 2 and 5 are in use, 5 becomes 2.
    std::vector<std::uint16_t> remap(formats_.size(), 0);
    std::vector<CharFormat> kept;
    for (std::size_t i = 0; i < formats_.size(); ++i)
      if (used[i]) remap[i] = static_cast<std::uint16_t>(kept.size()), kept.push_back(formats_[i]);
    for (std::uint16_t& k : fmt_) k = remap[k];
    formats_ = std::move(kept);
    if (formats_.size() >= 0xFFFF) throw std::length_error("too many character formats");
  }
  formats_.push_back(f);
  return static_cast<std::uint16_t>(formats_.size() - 1);
}

void RichText::Notify(const RichChange& c) {
  ++version_;
  // Calling through a copy lets a listener add or remove listeners; one removed during the round
  // still hears this change.
  auto copy = listeners_;
  for (auto& [token, fn] : copy) fn(c);
}

// Both a negative position and one past the end mean the end of the text.
long RichText::Clamp(long pos) const { return pos < 0 || pos > Length() ? Length() : pos; }

void RichText::SetText(std::string_view utf8) {
  // Taken before the text is replaced, because the notice needs the old length.
  const long removed = Length();
  text_ = Normalise(utf8);
  // With the table cut down to the default format, index 0 is right for each new character.
  formats_.assign(1, defaultFormat_);
  fmt_.assign(text_.size(), 0);
  insertion_ = defaultFormat_;
  selStart_ = selEnd_ = 0;
  firstVisible_ = 0;
  linesDirty_ = true;
  Notify({0, removed, Length(), false});
}

std::string RichText::Text() const { return CodePointsToUtf8(text_); }

std::string RichText::TextRange(long start, long end) const {
  // A negative start means 0 but a negative end means the end of the text, so (0, -1) gives the
  // whole text.
  start = std::clamp(start, 0L, Length());
  end = Clamp(end);
  if (end < start) return {};
  return CodePointsToUtf8(
      std::u32string_view(text_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

void RichText::SetSel(long start, long end) {
  // Unlike in TextRange, a negative start means the end here: (-1, -1) puts the caret after the
  // last character.
  start = start < 0 ? Length() : std::min(start, Length());
  end = Clamp(end);
  if (start > end) std::swap(start, end);
  selStart_ = start;
  selEnd_ = end;
  // New text takes its look from the character before the selection, or from the first character
  // when the selection starts at 0.
  insertion_ = FormatAt(start > 0 ? start - 1 : 0);
  Notify({selStart_, 0, 0, true});
}

void RichText::GetSel(long* start, long* end) const {
  if (start) *start = selStart_;
  if (end) *end = selEnd_;
}

void RichText::ReplaceSel(std::string_view utf8) {
  const std::u32string in = Normalise(utf8);
  // Comes before the edit because Intern may renumber fmt_ or throw, and text_ and fmt_ must still
  // match at that point.
  const std::uint16_t k = Intern(insertion_);
  const auto s = static_cast<std::size_t>(selStart_), n = static_cast<std::size_t>(selEnd_ - selStart_);
  text_.replace(s, n, in);
  fmt_.erase(fmt_.begin() + static_cast<long>(s), fmt_.begin() + static_cast<long>(s + n));
  fmt_.insert(fmt_.begin() + static_cast<long>(s), in.size(), k);
  // Built before the selection collapses, since it needs the old start. Replacing 2 to 5 with one
  // character reports {2, 3, 1, false} and leaves the caret at 3.
  const RichChange c{selStart_, static_cast<long>(n), static_cast<long>(in.size()), false};
  selStart_ = selEnd_ = selStart_ + static_cast<long>(in.size());
  linesDirty_ = true;
  Notify(c);
}

void RichText::Append(std::string_view utf8) {
  // Sets the selection directly and not through SetSel, so that an append sends one notice instead
  // of two.
  selStart_ = selEnd_ = Length();
  insertion_ = FormatAt(Length() > 0 ? Length() - 1 : 0);
  ReplaceSel(utf8);
}

void RichText::SetSelectionCharFormat(const CharFormat& f, unsigned mask) {
  // The insertion format changes too, so text typed next matches; with an empty selection it is
  // all that changes.
  Apply(insertion_, f, mask);
  if (selStart_ == selEnd_) {
    Notify({selStart_, 0, 0, true});
    return;
  }
  // Each distinct old format maps to one new one.
  std::vector<int> remap(formats_.size(), -1);
  for (long i = selStart_; i < selEnd_; ++i) {
    std::uint16_t& k = fmt_[static_cast<std::size_t>(i)];
    if (remap[k] < 0) {
      CharFormat g = formats_[k];
      Apply(g, f, mask);
      remap[k] = Intern(g);
      if (remap.size() < formats_.size()) remap.resize(formats_.size(), -1);
    }
    k = static_cast<std::uint16_t>(remap[k]);
  }
  Notify({selStart_, selEnd_ - selStart_, selEnd_ - selStart_, true});
}

void RichText::SetDefaultCharFormat(const CharFormat& f, unsigned mask) {
  Apply(defaultFormat_, f, mask);
  Apply(insertion_, f, mask);
  // Each format takes just the masked fields, so characters keep their other attributes.
  for (CharFormat& g : formats_) Apply(g, f, mask);
  // Formats may now coincide; merge them.
  std::vector<CharFormat> old = std::move(formats_);
  formats_.clear();
  // The default goes in first and so gets index 0. After a colour change, two formats that
  // differed only in colour share one index.
  formats_.push_back(defaultFormat_);
  std::vector<std::uint16_t> remap(old.size());
  for (std::size_t i = 0; i < old.size(); ++i) remap[i] = Intern(old[i]);
  for (std::uint16_t& k : fmt_) k = remap[k];
  Notify({0, Length(), Length(), true});
}

CharFormat RichText::FormatAt(long pos) const {
  if (pos < 0 || pos >= Length()) return defaultFormat_;
  return formats_[fmt_[static_cast<std::size_t>(pos)]];
}

// Gives adjoining stretches of equal format that cover the range without gaps; an empty or
// reversed range gives none.
std::vector<RichRun> RichText::Runs(long start, long end) const {
  start = std::clamp(start, 0L, Length());
  end = Clamp(end);
  std::vector<RichRun> runs;
  long i = start;
  while (i < end) {
    const std::uint16_t k = fmt_[static_cast<std::size_t>(i)];
    long j = i + 1;
    while (j < end && fmt_[static_cast<std::size_t>(j)] == k) ++j;
    runs.push_back({i, j - i, formats_[k]});
    i = j;
  }
  return runs;
}

void RichText::EnsureLines() const {
  if (!linesDirty_) return;
  lineStarts_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == U'\n') lineStarts_.push_back(static_cast<long>(i + 1));
  linesDirty_ = false;
}

long RichText::LineCount() const {
  EnsureLines();
  return static_cast<long>(lineStarts_.size());
}

long RichText::LineIndex(long line) const {
  EnsureLines();
  if (line < 0 || line >= static_cast<long>(lineStarts_.size())) return -1;
  return lineStarts_[static_cast<std::size_t>(line)];
}

long RichText::LineFromChar(long pos) const {
  EnsureLines();
  pos = std::clamp(pos, 0L, Length());
  return static_cast<long>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos) - lineStarts_.begin()) - 1;
}

long RichText::LineLength(long line) const {
  const long start = LineIndex(line);
  if (start < 0) return 0;
  const long next = LineIndex(line + 1);
  return (next < 0 ? Length() : next - 1) - start;
}

void RichText::LineScroll(long lines) {
  // LineCount() is at least 1, so the upper bound cannot fall below the lower one.
  firstVisible_ = std::clamp(firstVisible_ + lines, 0L, LineCount() - 1);
  Notify({selStart_, 0, 0, true});
}

void RichText::SetBackgroundColour(COLORREF c) {
  background_ = c;
  Notify({selStart_, 0, 0, true});
}

void RichText::SetReadOnly(bool on) {
  // Just stored and announced: SetText, ReplaceSel and Append do not look at it, so writes by the
  // program still go through.
  readOnly_ = on;
  Notify({selStart_, 0, 0, true});
}

// The token is what RemoveListener needs later; an unknown token there does nothing.
int RichText::AddListener(std::function<void(const RichChange&)> fn) {
  listeners_.emplace_back(nextToken_, std::move(fn));
  return nextToken_++;
}

void RichText::RemoveListener(int token) {
  std::erase_if(listeners_, [&](const auto& p) { return p.first == token; });
}

}  // namespace lumarix::ui
