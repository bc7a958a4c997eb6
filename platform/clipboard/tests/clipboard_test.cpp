#include <gtest/gtest.h>

#include "Clipboard.h"

namespace cb = lumarix::clipboard;

// A block read without a copy stays the reader's, whatever the clipboard
// holds afterwards; a copy and the shared block hold the same bytes.
TEST(Clipboard, SharedBlockOutlivesEmptyingAndReplacing) {
  int owner = 0, other = 0;
  ASSERT_TRUE(cb::OpenClipboard(&owner));
  EXPECT_FALSE(cb::OpenClipboard(&other));
  ASSERT_TRUE(cb::EmptyClipboard());
  ASSERT_TRUE(cb::SetClipboardData(cb::CF_DIB, {1, 2, 3}));
  auto shared = cb::GetClipboardBlock(cb::CF_DIB);
  auto copy = cb::GetClipboardData(cb::CF_DIB);
  ASSERT_TRUE(shared && copy);
  EXPECT_EQ(*shared, *copy);
  ASSERT_TRUE(cb::SetClipboardData(cb::CF_DIB, {9}));
  ASSERT_TRUE(cb::EmptyClipboard());
  EXPECT_EQ(*shared, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(cb::GetClipboardBlock(cb::CF_DIB), nullptr);
  ASSERT_TRUE(cb::CloseClipboard());
  // Closed: nothing is handed out.
  EXPECT_EQ(cb::GetClipboardBlock(cb::CF_DIB), nullptr);
  EXPECT_FALSE(cb::GetClipboardData(cb::CF_DIB));
}

// The listener hears a close that follows a change, once, and not a close
// after reading only.
TEST(Clipboard, ListenerHearsCloseAfterAChange) {
  int owner = 0, heard = 0;
  cb::SetChangeListener([&heard] { ++heard; });
  ASSERT_TRUE(cb::OpenClipboard(&owner));
  ASSERT_TRUE(cb::EmptyClipboard());
  ASSERT_TRUE(cb::SetClipboardData(cb::CF_TEXT, {'a', 'b'}));
  EXPECT_EQ(heard, 0);
  ASSERT_TRUE(cb::CloseClipboard());
  EXPECT_EQ(heard, 1);
  ASSERT_TRUE(cb::OpenClipboard(&owner));
  EXPECT_TRUE(cb::GetClipboardBlock(cb::CF_TEXT));
  ASSERT_TRUE(cb::CloseClipboard());
  EXPECT_EQ(heard, 1);
  cb::SetChangeListener({});
}
