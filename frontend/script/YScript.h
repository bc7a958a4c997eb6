// The names a recorded C++ script uses beyond the libraries' own: the fixed
// width types of its declarations and the wrappers around its statements.
// Included by scripts only (lumarix-script puts it in front of a saved
// script); the library headers never define these names.
#pragma once
#include <cstdint>

#include "YError.h"
#include "YFailureCount.h"

typedef std::uint8_t UINT8;
typedef std::int32_t INT32;
typedef std::uint32_t UINT32;
typedef float FLOAT32;
typedef char CHAR;
typedef char16_t UNICHAR;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// What main returns: 1 when a library call of the script failed (whether
// or not a wrapper reported it), else 0.
inline int YScriptExitCode() { return YFailureCount() > 0 ? 1 : 0; }

// The wrappers run one statement with bYMacroTrace set, so that in full
// trace mode the library leaves the report to them, and on failure:
//   YTrace    reports the statement's file, line and text and goes on;
//   YTraceR   reports it and returns the error code from the enclosing
//             function (main, in a wrapped script);
//   YTraceRS  returns the error code without a report of its own.
// The report is YTraceFullError's, shown only in full trace mode.
#define YScriptRun_(...) \
  bYMacroTrace = 1;      \
  __VA_ARGS__;           \
  bYMacroTrace = 0

#define YTrace(...)                                                    \
  do {                                                                 \
    YScriptRun_(__VA_ARGS__);                                          \
    if (YFailure()) YTraceFullError(__FILE__, __LINE__, #__VA_ARGS__); \
  } while (0)

#define YTraceR(...)                                                          \
  do {                                                                        \
    YScriptRun_(__VA_ARGS__);                                                 \
    if (YFailure()) return YTraceFullError(__FILE__, __LINE__, #__VA_ARGS__); \
  } while (0)

#define YTraceRS(...)                               \
  do {                                              \
    YScriptRun_(__VA_ARGS__);                       \
    if (YFailure()) return YShortCode(YGetError()); \
  } while (0)
