// Message box stand-in. The libraries show a blocking warning box with one
// OK button; here that goes through a replaceable handler so a front-end can
// show a real dialog, tests can capture what would be shown, and a headless
// program (or CI) never blocks.
#pragma once
#include <functional>

namespace lumarix::platform {

enum : unsigned {
  kMbOk = 0x0000,
  kMbIconExclamation = 0x0030,
  kMbTaskModal = 0x2000,
};

// Returns what the box returned (1 for OK). The handler runs on the caller's
// thread and blocks it for as long as it likes.
using MessageHandler = std::function<int(const char* caption, const char* text, unsigned flags)>;

// Installs a handler; an empty one restores the default, which writes one
// line "caption: text" (newlines shown as " | ") to standard error and returns 1.
void SetMessageHandler(MessageHandler handler);
int ShowMessage(const char* caption, const char* text, unsigned flags);

}  // namespace lumarix::platform
