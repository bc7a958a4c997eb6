/*
 * Checks the library's current error code and what is built on it: the text for a code, the
 * success and failure answers, and the trace boxes. The tests set a code with YSetError, call a
 * reader or trace function and compare the result; the trace tests read captured boxes from a
 * TraceCapture. The current code is state shared by these calls, so each expectation depends on
 * the last code set.
 */
#include <gtest/gtest.h>

#include <string>

#include "Orva.h"
#include "TraceCapture.h"

TEST(ErrorText, KnownAndUnknownCodes) {
  // Known codes are looked up by full value, as 100020 shows, but an unknown one is printed as a
  // signed 16-bit number: 40000 - 65536 = -25536.
  struct Case {
    Y_ERRORS code;
    const char* text;
  } cases[] = {
      {0, "Success"},
      {1006, "Inalvid data size - Check type compatibility"},
      {1303, "Unable to allocate memory - Fix memory leaks or release memory"},
      {1403, "Images not of the same size - Adjust image size(s)"},
      {32767, "Internal error - Contact Technical Support"},
      {100020, "Could not determine symbol size - Increase image resolution"},
      {1234, "Unknown error code: 1234"},
      {40000, "Unknown error code: -25536"},
      {-1, "Unknown error code: -1"},
  };
  YSetError(1400);
  for (const auto& c : cases) EXPECT_STREQ(YGetErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(YGetError(), 1400) << "reading a text leaves the current code alone";
}

TEST(ErrorCode, SuccessFailureAndShortReturn) {
  EXPECT_EQ(YSetError(1303), 1303);
  EXPECT_EQ(YSuccess(), 0);
  EXPECT_EQ(YFailure(), 1);
  EXPECT_STREQ(YGetErrorText(), "Unable to allocate memory - Fix memory leaks or release memory");
  // 101 is non-zero yet counts as success, so a plain test against zero does not tell failure.
  YSetError(101);
  EXPECT_EQ(YSuccess(), 1);
  EXPECT_EQ(YFailure(), 0);
  YSetError(-5);
  EXPECT_EQ(YSuccess(), 1) << "signed comparison";
  EXPECT_EQ(YOk(), 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_STREQ(YGetVersion(), "6.0.0");
}

TEST(Trace, ModesGateTheBox) {
  struct Case {
    int mode;
    int macro;
    Y_ERRORS code;
    int errorBoxes;  // from YTraceError
    int fullBoxes;   // from YTraceFullError
  } cases[] = {
      {1, 0, 1403, 1, 0}, {2, 0, 1403, 1, 1},  {2, 1, 1403, 0, 1}, {1, 1, 1403, 1, 0}, {0, 0, 1403, 0, 0},
      {3, 0, 1403, 0, 0}, {-1, 0, 1403, 0, 0}, {1, 0, 101, 0, 0},  {2, 0, 999, 0, 0},
  };
  for (const auto& c : cases) {
    TraceCapture cap(static_cast<Y_TRACE_MODE>(c.mode));
    // In mode 2 a set flag silences YTraceError but not YTraceFullError; in mode 1 it changes
    // nothing.
    bYMacroTrace = c.macro;
    YSetError(c.code);
    EXPECT_EQ(YTraceError("YImage::SetSize"), c.code);
    EXPECT_EQ(static_cast<int>(cap.boxes.size()), c.errorBoxes) << "mode " << c.mode;
    cap.boxes.clear();
    EXPECT_EQ(YTraceFullError("a.cpp", 7, "ctx"), static_cast<short>(c.code));
    EXPECT_EQ(static_cast<int>(cap.boxes.size()), c.fullBoxes) << "mode " << c.mode;
  }
}

TEST(Trace, BoxTextsAndShortCode) {
  TraceCapture cap(Y_TRACE_FULL);
  YSetError(1403);
  YTraceError("YImage::SetSize");
  ASSERT_EQ(cap.boxes.size(), 1u);
  EXPECT_EQ(cap.captions[0], "YTrace");
  EXPECT_EQ(cap.boxes[0], "Function: YImage::SetSize\nImages not of the same size - Adjust image size(s)");
  YTraceFullError("file.cpp", 42, "context");
  ASSERT_EQ(cap.boxes.size(), 2u);
  EXPECT_EQ(cap.boxes[1], "File file.cpp, line 42\ncontext\nImages not of the same size - Adjust image size(s)");
  YSetError(100020);
  // The full trace returns a short: 100020 - 131072 = -31052. YTraceError returns the whole code.
  EXPECT_EQ(YTraceFullError("f", 1, "t"), -31052);
  EXPECT_EQ(YTraceError("f"), 100020);
}
