/*
 * Edits a text together with the colour runs that describe it. Between calls the runs are sorted,
 * cover the text without gaps or overlaps, and neighbours differ in colour. An edit inside the
 * text cuts runs at its edges, moves the later ones and merges equal neighbours. The listener is
 * called last, when text and runs agree again.
 */
#include "shell/ScriptPane.h"

#include <algorithm>

namespace lumarix::frontend {

Colour ScriptPane::ColourAt(std::size_t position) const {
  const std::size_t i = RunIndexAt(position);
  // A position at or past the end lies in no run and reads as black.
  return i < m_Runs.size() ? m_Runs[i].colour : kBlack;
}

std::vector<ColourRun> ScriptPane::RunsIn(std::size_t position, std::size_t length) const {
  std::vector<ColourRun> out;
  const std::size_t end = std::min(position + length, m_Text.size());
  for (std::size_t i = RunIndexAt(position); i < m_Runs.size() && m_Runs[i].start < end; ++i) {
    const std::size_t s = std::max(m_Runs[i].start, position);
    const std::size_t e = std::min(m_Runs[i].start + m_Runs[i].length, end);
    // Runs {0,5} and {5,5} asked for position 3, length 4 give {3,2} and {5,2}.
    out.push_back({s, e - s, m_Runs[i].colour});
  }
  return out;
}

std::vector<std::string> ScriptPane::Lines() const {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t nl = m_Text.find('\n', from);
    if (nl == std::string::npos) break;
    lines.push_back(m_Text.substr(from, nl - from));
    from = nl + 1;
  }
  // Empty text gives one empty line, and a final line break gives an empty last line.
  lines.push_back(m_Text.substr(from));
  return lines;
}

std::size_t ScriptPane::RunIndexAt(std::size_t position) const {
  // The last run starting at or before position.
  auto it = std::upper_bound(m_Runs.begin(), m_Runs.end(), position,
                             [](std::size_t p, const ColourRun& r) { return p < r.start; });
  // No run starts at or before the position, which happens here only when there are no runs;
  // size() means not found.
  if (it == m_Runs.begin()) return m_Runs.size();
  const std::size_t i = static_cast<std::size_t>(it - m_Runs.begin()) - 1;
  return position < m_Runs[i].start + m_Runs[i].length ? i : m_Runs.size();
}

void ScriptPane::SplitAt(std::size_t position) {
  const std::size_t i = RunIndexAt(position);
  // A cut at a run's start or at the end of the text needs no change. Otherwise {0,10} cut at 4
  // becomes {0,4} and {4,6}.
  if (i == m_Runs.size() || m_Runs[i].start == position) return;
  ColourRun tail{position, m_Runs[i].start + m_Runs[i].length - position, m_Runs[i].colour};
  m_Runs[i].length = position - m_Runs[i].start;
  m_Runs.insert(m_Runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
}

void ScriptPane::Merge() {
  std::size_t out = 0;
  for (std::size_t i = 0; i < m_Runs.size(); ++i) {
    if (m_Runs[i].length == 0) continue;
    if (out > 0 && m_Runs[out - 1].colour == m_Runs[i].colour) {
      m_Runs[out - 1].length += m_Runs[i].length;
    } else {
      // out never passes i, so compacting in place overwrites no run that is still to be read.
      m_Runs[out++] = m_Runs[i];
    }
  }
  m_Runs.resize(out);
}

void ScriptPane::Insert(std::size_t position, std::string_view text, Colour colour) {
  if (text.empty()) return;
  position = std::min(position, m_Text.size());
  if (position == m_Text.size()) {
    // Appending, the common case, touches only the last run.
    m_Text.append(text);
    if (!m_Runs.empty() && m_Runs.back().colour == colour) {
      m_Runs.back().length += text.size();
    } else {
      m_Runs.push_back({position, text.size(), colour});
    }
  } else {
    SplitAt(position);
    m_Text.insert(position, text);
    // After the split a run starts exactly at position; it and all later ones move right to make
    // room for the new run.
    auto at = std::lower_bound(m_Runs.begin(), m_Runs.end(), position,
                               [](const ColourRun& r, std::size_t p) { return r.start < p; });
    for (auto it = at; it != m_Runs.end(); ++it) it->start += text.size();
    m_Runs.insert(at, ColourRun{position, text.size(), colour});
    Merge();
  }
  Notify({position, 0, text.size()});
}

void ScriptPane::Erase(std::size_t position, std::size_t length) {
  if (position >= m_Text.size() || length == 0) return;
  length = std::min(length, m_Text.size() - position);
  // With both edges cut, each run lies wholly inside or wholly outside the erased range, so the
  // loop can drop or shift it whole.
  SplitAt(position);
  SplitAt(position + length);
  std::vector<ColourRun> kept;
  kept.reserve(m_Runs.size());
  for (const ColourRun& r : m_Runs) {
    if (r.start >= position && r.start < position + length) continue;
    ColourRun moved = r;
    if (r.start >= position + length) moved.start -= length;
    kept.push_back(moved);
  }
  m_Runs = std::move(kept);
  m_Text.erase(position, length);
  Merge();
  Notify({position, length, 0});
}

void ScriptPane::Notify(const Change& change) const {
  if (m_Listener) m_Listener(change);
}

}  // namespace lumarix::frontend
