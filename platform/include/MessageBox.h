// Message box stand-in. The libraries show a blocking warning box with one
// OK button; the front-end shows boxes with an icon and a set of buttons.
// Every box goes through here: a test can queue the answers the boxes give
// (scripted answers), a front-end can install a handler that shows a real
// dialog, and a headless program (or CI) never blocks. Every box shown is
// logged with its caption, text, flags and answer.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace lumarix::platform {

enum : unsigned {
  // Button sets (low nibble).
  kMbOk = 0x0000,
  kMbOkCancel = 0x0001,
  kMbAbortRetryIgnore = 0x0002,
  kMbYesNoCancel = 0x0003,
  kMbYesNo = 0x0004,
  kMbRetryCancel = 0x0005,
  kMbTypeMask = 0x000F,
  // Icons.
  kMbIconHand = 0x0010,  // error (stop sign)
  kMbIconError = 0x0010,
  kMbIconQuestion = 0x0020,
  kMbIconExclamation = 0x0030,  // warning
  kMbIconWarning = 0x0030,
  kMbIconAsterisk = 0x0040,  // information
  kMbIconInformation = 0x0040,
  kMbIconMask = 0x00F0,
  // Default button: the first unless one of these names another.
  kMbDefButton1 = 0x0000,
  kMbDefButton2 = 0x0100,
  kMbDefButton3 = 0x0200,
  kMbDefMask = 0x0F00,
  kMbApplModal = 0x0000,
  kMbTaskModal = 0x2000,
};

// What a box returns: the button pressed.
enum : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

// The buttons of a set, left to right, and the answer of its default button.
std::vector<int> MessageButtons(unsigned flags);
int DefaultMessageAnswer(unsigned flags);

// Returns what the box returned (1 for OK). The handler runs on the caller's
// thread and blocks it for as long as it likes.
using MessageHandler = std::function<int(const char* caption, const char* text, unsigned flags)>;

// Installs a handler; an empty one restores the default, which writes one
// line "caption: text" (newlines shown as " | ") to standard error and
// returns the default button's answer (1 for an OK box).
void SetMessageHandler(MessageHandler handler);
// Shows a box: a queued scripted answer is taken first (the handler is not
// called then), otherwise the handler or the default answers. Logged either way.
int ShowMessage(const char* caption, const char* text, unsigned flags);

// Scripted answers, taken one per box in order. An answer the box has no
// button for is still returned (the test asked for it) but the log entry
// marks it.
void QueueMessageAnswers(std::vector<int> answers);
void ClearMessageAnswers();
std::size_t PendingMessageAnswers();

struct MessageLogEntry {
  std::string caption, text;
  unsigned flags = 0;
  int answer = 0;
  bool scripted = false;    // the answer came from the queue
  bool validAnswer = true;  // the box has a button for the answer
  unsigned icon() const { return flags & kMbIconMask; }
  unsigned buttons() const { return flags & kMbTypeMask; }
};
// The boxes shown since the last clear, oldest first (at most 10000 kept;
// the oldest go first).
const std::vector<MessageLogEntry>& MessageLog();
void ClearMessageLog();

}  // namespace lumarix::platform
