// One pane of a script window: its text and the colour of every character,
// kept as runs. Positions count characters; a line break is one character.
// A view listens for changes and repaints only what changed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarix::frontend {

// 0x00BBGGRR, as the recorder's colours are given.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kMagenta = 0xff00ff;
inline constexpr Colour kTeal = 0x808000;
inline constexpr Colour kPurple = 0x800080;

struct ColourRun {
  std::size_t start = 0;
  std::size_t length = 0;
  Colour colour = kBlack;
  bool operator==(const ColourRun&) const = default;
};

class ScriptPane {
 public:
  // Where the text changed: `removed` characters at `position` were replaced
  // by `inserted` characters.
  struct Change {
    std::size_t position, removed, inserted;
  };
  using Listener = std::function<void(const Change&)>;

  const std::string& Text() const { return m_Text; }
  std::size_t Length() const { return m_Text.size(); }
  const std::vector<ColourRun>& Runs() const { return m_Runs; }
  Colour ColourAt(std::size_t position) const;
  // The runs that cover [position, position + length), cut to that range.
  std::vector<ColourRun> RunsIn(std::size_t position, std::size_t length) const;
  std::vector<std::string> Lines() const;  // split at line breaks; the text after the last one included

  void Append(std::string_view text, Colour colour) { Insert(m_Text.size(), text, colour); }
  // A position past the end inserts at the end.
  void Insert(std::size_t position, std::string_view text, Colour colour);
  void Erase(std::size_t position, std::size_t length);
  void Clear() { Erase(0, m_Text.size()); }

  void SetListener(Listener listener) { m_Listener = std::move(listener); }

 private:
  void Notify(const Change& change) const;
  std::size_t RunIndexAt(std::size_t position) const;  // the run holding position; size() at the end
  void SplitAt(std::size_t position);
  void Merge();

  std::string m_Text;
  std::vector<ColourRun> m_Runs;
  Listener m_Listener;
};

}  // namespace lumarix::frontend
