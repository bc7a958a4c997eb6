// Test helper: captures the trace boxes the libraries would show, and
// restores the default trace mode and handler afterwards.
#pragma once
#include <string>
#include <vector>

#include "MessageBox.h"
#include "YError.h"

struct TraceCapture {
  std::vector<std::string> boxes;
  std::vector<std::string> captions;
  explicit TraceCapture(Y_TRACE_MODE mode = Y_TRACE_DISPLAY_MESSAGE) {
    YSetTraceMode(mode);
    lumarix::platform::SetMessageHandler([this](const char* caption, const char* text, unsigned) {
      captions.emplace_back(caption);
      boxes.emplace_back(text);
      return 1;
    });
  }
  ~TraceCapture() {
    lumarix::platform::SetMessageHandler({});
    YSetTraceMode(Y_TRACE_DISPLAY_MESSAGE);
    bYMacroTrace = 0;
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
};
