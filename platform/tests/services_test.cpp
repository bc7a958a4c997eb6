// The message box and clock stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "MessageBox.h"

namespace lp = lumarix::platform;

namespace {

TEST(MessageBox, DefaultWritesToStandardErrorAndReturnsOk) {
  // An empty handler brings back the default behaviour. The handler is shared by the whole
  // program, so a test that relies on the default sets it explicitly.
  lp::SetMessageHandler({});
  testing::internal::CaptureStderr();
  const int result = lp::ShowMessage("YTrace", "Function: Open\nbad file", lp::kMbOk | lp::kMbIconExclamation);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(err.rfind("YTrace: Function: Open", 0), 0u) << err;
  EXPECT_NE(err.find("bad file"), std::string::npos);
  // The line break in the message must have been replaced: the first newline found is also the
  // last character.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
}

TEST(MessageBox, HandlerSeesTheBoxAndChoosesTheResult) {
  std::string seen;
  unsigned flags = 0;
  // The handler refers to locals of this test, so it has to be removed before they go out of
  // scope, as the reset further down does.
  lp::SetMessageHandler([&](const char* caption, const char* text, unsigned f) {
    seen = std::string(caption) + "|" + text;
    flags = f;
    return 7;
  });
  // The handler's result is passed through unchanged.
  EXPECT_EQ(lp::ShowMessage("Cap", "Text", lp::kMbTaskModal), 7);
  EXPECT_EQ(seen, "Cap|Text");
  EXPECT_EQ(flags, static_cast<unsigned>(lp::kMbTaskModal));
  lp::SetMessageHandler({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(lp::ShowMessage("Cap", "Text", 0), 1);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(MessageBox, ScriptedAnswersComeFirstAndEveryBoxIsLogged) {
  int handlerCalls = 0;
  // Counts its calls and answers No, so the test can tell a handler's answer from a scripted one.
  lp::SetMessageHandler([&](const char*, const char*, unsigned) { return ++handlerCalls, lp::kIdNo; });
  // The log outlives a single test, so entries of earlier boxes have to go before the size is
  // checked.
  lp::ClearMessageLog();
  // Answers are used up in order, one per box. Two answers for three boxes leave the third to the
  // handler.
  lp::QueueMessageAnswers({lp::kIdCancel, lp::kIdRetry});
  EXPECT_EQ(lp::ShowMessage("Exit", "Save?", lp::kMbYesNoCancel | lp::kMbIconQuestion), lp::kIdCancel);
  // Retry does not belong to an OK box. It is returned all the same, and the log marks it as not
  // valid.
  EXPECT_EQ(lp::ShowMessage("Info", "Done", lp::kMbOk | lp::kMbIconInformation), lp::kIdRetry);
  EXPECT_EQ(lp::ShowMessage("Again", "Handler now", lp::kMbYesNo), lp::kIdNo);
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(lp::PendingMessageAnswers(), 0u);
  const auto& log = lp::MessageLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "Exit");
  EXPECT_EQ(log[0].text, "Save?");
  // icon() and buttons() each pick their own part out of the combined flags.
  EXPECT_EQ(log[0].icon(), static_cast<unsigned>(lp::kMbIconQuestion));
  EXPECT_EQ(log[0].buttons(), static_cast<unsigned>(lp::kMbYesNoCancel));
  EXPECT_TRUE(log[0].scripted);
  EXPECT_TRUE(log[0].validAnswer);
  EXPECT_FALSE(log[1].validAnswer) << "an OK box has no Retry button";
  EXPECT_FALSE(log[2].scripted);
  lp::SetMessageHandler({});
  lp::ClearMessageLog();
}

TEST(MessageBox, DefaultAnswerIsTheDefaultButtonOfTheSet) {
  struct Case {
    unsigned flags;
    int answer;
  };
  // A default button beyond the end of the set falls back to the first: OK and Cancel with the
  // third button as default answers OK.
  const Case cases[] = {{lp::kMbOk, lp::kIdOk},
                        {lp::kMbYesNo, lp::kIdYes},
                        {lp::kMbYesNoCancel | lp::kMbDefButton3, lp::kIdCancel},
                        {lp::kMbYesNo | lp::kMbDefButton2, lp::kIdNo},
                        {lp::kMbOkCancel | lp::kMbDefButton3, lp::kIdOk},
                        {lp::kMbRetryCancel, lp::kIdRetry},
                        {lp::kMbAbortRetryIgnore | lp::kMbDefButton2, lp::kIdRetry}};
  lp::SetMessageHandler({});
  for (const Case& c : cases) {
    // Captured only to keep the default output out of the test log; the text itself is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(lp::ShowMessage("C", "T", c.flags), c.answer) << std::hex << c.flags;
    testing::internal::GetCapturedStderr();
  }
  lp::ClearMessageLog();
}

TEST(Clock, CounterIsMonotonicWithAFrequencyThatFitsInt32) {
  const std::int64_t frequency = lp::PerformanceFrequency();
  EXPECT_GT(frequency, 0);
  // The limit is the largest signed 32-bit value, so callers may keep the frequency in an int.
  EXPECT_LE(frequency, 0x7FFFFFFF);
  std::int64_t last = lp::PerformanceCounter();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = lp::PerformanceCounter();
    // Equal readings are allowed, since two calls may fall within one tick; only a step back is an
    // error.
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(Clock, LocalTimeCanBeReplaced) {
  // Seven different values, so that two swapped fields would be noticed.
  lp::SetLocalTimeSource([] { return lp::LocalTime{2001, 2, 3, 4, 5, 6, 7}; });
  const lp::LocalTime t = lp::GetLocalTime();
  EXPECT_EQ(t.year, 2001);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 3);
  EXPECT_EQ(t.hour, 4);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 6);
  EXPECT_EQ(t.millisecond, 7);
  // An empty source brings back the real clock, both for the checks below and for later tests.
  lp::SetLocalTimeSource({});
  const lp::LocalTime now = lp::GetLocalTime();
  // The real time is not known in advance, so only ranges are checked, and the year needs a
  // machine whose clock is set.
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
