/*
 * Keeps the last error code in one global, with a failure count and a trace mode beside it; none
 * of them is locked or kept per thread. Codes from 1000 up are failures, lower ones count as
 * success. Code is cleared with YOk and set with YSetError; the trace functions then show a
 * failure in a message box, if the mode allows it, and hand the code back.
 */
#include "YError.h"
#include "YTraceMode.h"
#include "YFailureCount.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "MessageBox.h"

int bYMacroTrace = 0;

namespace {

struct ErrorText {
  Y_ERRORS code;
  const char* text;
};

// Entries must ascend by code: YGetErrorText finds them by binary search and could miss one that
// is out of order.
constexpr ErrorText kErrorTexts[] = {
#include "errors/YErrorTable.inc"
};

Y_ERRORS g_error = 0;
long g_failureCount = 0;
Y_TRACE_MODE g_traceMode = Y_TRACE_DISPLAY_MESSAGE;
char g_unknownText[40];

void ShowTrace(const std::string& text) {
  lumarix::platform::ShowMessage(
      "YTrace", text.c_str(),
      lumarix::platform::kMbOk | lumarix::platform::kMbIconExclamation | lumarix::platform::kMbTaskModal);
}

}  // namespace

Y_ERRORS YOk() { return g_error = 0; }
// A code below 1000 replaces an earlier failure but leaves the count alone.
Y_ERRORS YSetError(Y_ERRORS code) {
  if (code >= 1000) ++g_failureCount;
  return g_error = code;
}
long YFailureCount() { return g_failureCount; }
Y_ERRORS YGetError() { return g_error; }
int YSuccess() { return g_error < 1000 ? 1 : 0; }
int YFailure() { return g_error >= 1000 ? 1 : 0; }

const char* YGetErrorText(Y_ERRORS code) {
  auto it = std::lower_bound(std::begin(kErrorTexts), std::end(kErrorTexts), code,
                             [](const ErrorText& e, Y_ERRORS c) { return e.code < c; });
  if (it != std::end(kErrorTexts) && it->code == code) return it->text;
  // The buffer is shared, so the next unknown code overwrites this text. The longest result, with
  // -32768, takes 27 of the 40 bytes.
  std::snprintf(g_unknownText, sizeof g_unknownText, "Unknown error code: %hd", YShortCode(code));
  return g_unknownText;
}

const char* YGetErrorText() { return YGetErrorText(g_error); }

void YSetTraceMode(Y_TRACE_MODE mode) { g_traceMode = mode; }
Y_TRACE_MODE YGetTraceMode() { return g_traceMode; }

Y_ERRORS YTraceError(const char* functionName) {
  if (g_error < 1000) return g_error;
  // YTraceFullError shows its own box in this mode.
  if (bYMacroTrace && g_traceMode == Y_TRACE_FULL) return g_error;
  if (g_traceMode <= 0 || g_traceMode > 2) return g_error;
  // The text is built before showing: the handler may call library functions.
  // Out of memory for the text, the box is skipped; the code still comes back.
  try {
    std::string text = std::string("Function: ") + (functionName ? functionName : "") + "\n" + YGetErrorText();
    ShowTrace(text);
  } catch (const std::bad_alloc&) {
  }
  return g_error;
}

short YTraceFullError(const char* fileName, int line, const char* text) {
  if (g_error < 1000) return YShortCode(g_error);
  if (g_traceMode == Y_TRACE_FULL) {
    char lineText[16];
    std::snprintf(lineText, sizeof lineText, "%d", line);
    try {
      std::string box = std::string("File ") + (fileName ? fileName : "") + ", line " + lineText + "\n" +
                        (text ? text : "") + "\n" + YGetErrorText();
      ShowTrace(box);
    } catch (const std::bad_alloc&) {
    }
  }
  // Read again after the box, as the code may have changed while it was up.
  return YShortCode(YGetError());
}

const char* YGetVersion() { return "6.0.0"; }
