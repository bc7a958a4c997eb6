// The process-wide error code, its message texts, the trace box and the
// library version. Every operation of every library reports through here.
#pragma once
#include <cstdint>

// Held and passed as a 32-bit signed value; 0 is success, 1..999 are
// warnings (they count as success), 1000 and above are failures.
using Y_ERRORS = std::int32_t;

enum Y_TRACE_MODE : std::int32_t {
  Y_TRACE_SILENT = 0,
  Y_TRACE_DISPLAY_MESSAGE = 1,
  Y_TRACE_FULL = 2,
};

Y_ERRORS YOk();
Y_ERRORS YSetError(Y_ERRORS code);
Y_ERRORS YGetError();
int YSuccess();
int YFailure();
const char* YGetErrorText(Y_ERRORS code);
const char* YGetErrorText();
void YSetTraceMode(Y_TRACE_MODE mode);
Y_ERRORS YTraceError(const char* functionName);
short YTraceFullError(const char* fileName, int line, const char* text);
const char* YGetVersion();

// Set by client code whose own wrappers report failures through
// YTraceFullError; the libraries only read it.
extern int bYMacroTrace;

// Low 16 bits of a code read as signed: what operations returning `short` give.
inline short YShortCode(Y_ERRORS code) { return static_cast<short>(static_cast<std::uint16_t>(code)); }
