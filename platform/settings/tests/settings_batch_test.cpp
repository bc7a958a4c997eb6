/*
 * Checks that changes made in nested batches are visible to reads at once but reach the file only
 * when the outermost batch closes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Settings.h"
#include "TempFiles.h"

using namespace lumarix::settings;

namespace {

TEST(SettingsBatch, ChangesAreSeenAtOnceAndWrittenOnceAtTheOutermostClose) {
  testsupport::TempFile user(".user"), machine(".machine");
  SetStoreFiles(user.path, machine.path);
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "A", "x", Value::Dword(1)));
  struct stat before {};
  ASSERT_EQ(stat(user.c_str(), &before), 0);
  {
    Batch outer;
    {
      Batch inner;
      EXPECT_TRUE(SetValue(Hive::CurrentUser, "A\\B", "y", Value::Sz("two")));
      EXPECT_TRUE(DeleteValue(Hive::CurrentUser, "A", "x"));
    }
    // Seen inside the batch, not yet in the file.
    EXPECT_EQ(QueryValue(Hive::CurrentUser, "A\\B", "y")->text, "two");
    EXPECT_FALSE(QueryValue(Hive::CurrentUser, "A", "x"));
    EXPECT_EQ(EnumKeys(Hive::CurrentUser, "A"), std::vector<std::string>{"B"});
    struct stat during {};
    ASSERT_EQ(stat(user.c_str(), &during), 0);
    // Saving renames a new file into place, so an unchanged inode shows that closing the inner
    // batch wrote nothing.
    EXPECT_EQ(during.st_ino, before.st_ino);
  }
  EXPECT_TRUE(Batch::LastCloseSucceeded());
  // Switching the names drops the cached trees, so the checks below test what was really written.
  SetStoreFiles("", "");
  SetStoreFiles(user.path, machine.path);  // read back from the file
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "A\\B", "y")->text, "two");
  EXPECT_FALSE(QueryValue(Hive::CurrentUser, "A", "x"));
  SetStoreFiles("", "");
}

}  // namespace
