/*
 * Answers message boxes without showing a window. ShowMessage takes its answer from the queued
 * answers first, then from the installed handler, and last from the default button after printing
 * the text to stderr. Whatever the source, the call is logged with its answer and whether the
 * flags offer such a button. Queue, handler and log share one process-wide state.
 */
#include "MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

namespace lumarix::platform {
namespace {
struct State {
  MessageHandler handler;
  std::deque<int> answers;
  std::vector<MessageLogEntry> log;
};
State& S() {
  static State state;
  return state;
}
constexpr std::size_t kMaxLog = 10000;
}  // namespace

std::vector<int> MessageButtons(unsigned flags) {
  switch (flags & kMbTypeMask) {
    case kMbOkCancel: return {kIdOk, kIdCancel};
    case kMbAbortRetryIgnore: return {kIdAbort, kIdRetry, kIdIgnore};
    case kMbYesNoCancel: return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo: return {kIdYes, kIdNo};
    case kMbRetryCancel: return {kIdRetry, kIdCancel};
    default: return {kIdOk};
  }
}

int DefaultMessageAnswer(unsigned flags) {
  const std::vector<int> buttons = MessageButtons(flags);
  // The shifted field is a zero-based button position; one past the last button falls back to the
  // first, so position 2 on a yes/no box gives kIdYes.
  const std::size_t which = (flags & kMbDefMask) >> 8;
  return buttons[which < buttons.size() ? which : 0];
}

void SetMessageHandler(MessageHandler handler) { S().handler = std::move(handler); }

int ShowMessage(const char* caption, const char* text, unsigned flags) {
  State& s = S();
  MessageLogEntry entry{caption ? caption : "", text ? text : "", flags, 0, false, true};
  if (!s.answers.empty()) {
    entry.answer = s.answers.front();
    s.answers.pop_front();
    entry.scripted = true;
  } else if (s.handler) {
    // The handler gets the caller's pointers unchanged, so either may be null. The entry is logged
    // only after it returns.
    entry.answer = s.handler(caption, text, flags);
  } else {
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
      if (*p == '\n') line += " | ";
      else line += *p;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", line.c_str());
    entry.answer = DefaultMessageAnswer(flags);
  }
  const std::vector<int> buttons = MessageButtons(flags);
  // An answer that matches no button is only marked; it is still returned.
  entry.validAnswer = std::find(buttons.begin(), buttons.end(), entry.answer) != buttons.end();
  // Dropping the older half at once keeps erasing rare: at 10000 entries, 5000 go.
  if (s.log.size() >= kMaxLog) s.log.erase(s.log.begin(), s.log.begin() + kMaxLog / 2);
  const int answer = entry.answer;
  s.log.push_back(std::move(entry));
  return answer;
}

void QueueMessageAnswers(std::vector<int> answers) {
  for (int a : answers) S().answers.push_back(a);
}
void ClearMessageAnswers() { S().answers.clear(); }
std::size_t PendingMessageAnswers() { return S().answers.size(); }

const std::vector<MessageLogEntry>& MessageLog() { return S().log; }
void ClearMessageLog() { S().log.clear(); }

}  // namespace lumarix::platform
