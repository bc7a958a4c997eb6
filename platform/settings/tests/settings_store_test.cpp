/*
 * Exercises the settings store through its public functions against real files in a directory of
 * each test's own. The fixture points the store at a user and a machine file there, and tests
 * write through the store or put raw text in the user's file. They then check what reads return
 * and, where a refusal must leave no trace, the file's bytes. Naming the files again drops the
 * cached trees and forces a read from disk.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Settings.h"

using namespace lumarix::settings;
namespace fs = std::filesystem;

namespace {

// The directory is named after the running test, so tests do not see each other's files, and it is
// emptied first in case an earlier run left something.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("LUMARIX_TEST_TMP");
    dir = fs::path(tmp ? tmp : "/tmp") /
          ("settings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    user = (dir / "user.settings").string();
    // The "etc" directory is not created here, so the first write to the machine's file has to
    // make it.
    machine = (dir / "etc" / "machine.settings").string();
    SetStoreFiles(user, machine);
  }
  void TearDown() override {
    // Puts the default names back and drops cached trees before the directory goes.
    SetStoreFiles("", "");
    fs::remove_all(dir);
  }
  std::string UserText() {
    std::ifstream in(user, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path dir;
  std::string user, machine;
};

TEST_F(SettingsStore, ValuesRoundTripThroughTheFile) {
  // Covers what the text form has to escape or could lose: a backslash, quotes, a line feed, a
  // control character, the largest and smallest dword, and an empty binary and string.
  const Value values[] = {Value::Sz("C:\\path \"quoted\"\nsecond line\x01"),
                          Value::Dword(0xFFFFFFFFu),
                          Value::Dword(0),
                          Value::Binary({0, 0xFF, 0x10}),
                          Value::Binary({}),
                          Value::Sz("")};
  int i = 0;
  for (const Value& v : values)
    ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Lumarix\\T", "v" + std::to_string(i++), v));
  i = 0;
  for (const Value& v : values) {
    // Key and value names are asked for in another case than they were written in, since both must
    // match regardless of case.
    auto got = QueryValue(Hive::CurrentUser, "software\\LUMARIX\\t", "V" + std::to_string(i++));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, v);
  }
  EXPECT_FALSE(QueryValue(Hive::LocalMachine, "Software\\Lumarix\\T", "v0").has_value());
  EXPECT_FALSE(QueryValue(Hive::CurrentUser, "Software\\Lumarix\\T", "missing").has_value());
  EXPECT_TRUE(fs::exists(user));
  // A successful save renames the temporary file, so none is left.
  EXPECT_FALSE(fs::exists(user + ".tmp"));
}

TEST_F(SettingsStore, KeysCreatedEnumeratedAndDeleted) {
  ASSERT_TRUE(CreateKey(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP"));
  ASSERT_TRUE(SetValue(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP", "ImagePath",
                       Value::Sz("libsim.so")));
  // "Other" itself is never created; it must still be listed below because "Other\Deep" lies under
  // it.
  ASSERT_TRUE(CreateKey(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\Other\\Deep"));
  EXPECT_TRUE(KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Services"));
  auto keys = EnumKeys(Hive::LocalMachine, "System\\CurrentControlSet\\Services");
  // Sorted without regard to case, not in the order of creation.
  EXPECT_EQ(keys, (std::vector<std::string>{"Other", "POLYCAP"}));
  EXPECT_EQ(EnumValues(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP"),
            std::vector<std::string>{"ImagePath"});
  EXPECT_TRUE(DeleteValue(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP", "ImagePath"));
  // The value is already gone, and deleting nothing reports false.
  EXPECT_FALSE(DeleteValue(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP", "ImagePath"));
  EXPECT_TRUE(DeleteTree(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\Other"));
  EXPECT_FALSE(KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\Other\\Deep"));
  EXPECT_TRUE(KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Services\\POLYCAP"));
  // A path that cannot be one line of the file is refused.
  EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Bad\nKey"));
}

TEST_F(SettingsStore, ClassesAreTheUsersOverTheMachines) {
  ASSERT_TRUE(SetValue(Hive::LocalMachine, "Software\\Classes\\A.B", "", Value::Sz("machine")));
  ASSERT_TRUE(SetValue(Hive::LocalMachine, "Software\\Classes\\C.D", "", Value::Sz("machine only")));
  EXPECT_EQ(QueryValue(Hive::ClassesRoot, "A.B", "")->text, "machine");
  // Hides the machine's value for this user without changing it, as the next three checks show.
  ASSERT_TRUE(SetValue(Hive::ClassesRoot, "A.B", "", Value::Sz("user")));  // written for the user
  EXPECT_EQ(QueryValue(Hive::ClassesRoot, "A.B", "")->text, "user");
  EXPECT_EQ(QueryValue(Hive::LocalMachine, "Software\\Classes\\A.B", "")->text, "machine");
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Classes\\A.B", "")->text, "user");
  // "A.B" is in both files but listed once; with "C.D" that makes two.
  EXPECT_EQ(EnumKeys(Hive::ClassesRoot, "").size(), 2u);
}

TEST_F(SettingsStore, DamagedOrMissingFileReadsAsEmpty) {
  // No file has been written yet.
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));
  // Among the faults are a string with no closing quote, a value before any key, a dword with too
  // few digits, a bad hex digit, a trailing comma, a header with no bracket and an unknown type.
  // Each must cost the whole file, including the key whose header was read correctly.
  const char* damaged[] = {
      "[Software\\X]\n\"a\"=sz:\"unterminated\n", "\"orphan\"=dword:00000001\n",
      "[Software\\X]\n\"a\"=dword:123\n",         "[Software\\X]\n\"a\"=hex:0g\n",
      "[Software\\X]\n\"a\"=hex:01,\n",           "[Software\\X\n",
      "[Software\\X]\n\"a\"=qword:1\n",           "\xff\xfe\x00garbage",
  };
  for (const char* text : damaged) {
    {
      std::ofstream out(user, std::ios::binary | std::ios::trunc);
      out << text;
    }
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\X")) << text;
    EXPECT_FALSE(QueryValue(Hive::CurrentUser, "Software\\X", "a").has_value()) << text;
  }
  // Writing over a damaged file starts a clean one.
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\X", "a", Value::Dword(5)));
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\X", "a")->dword, 5u);
}

TEST_F(SettingsStore, AValueNeedsANamedKeyAndTheStoreOutlivesTheRefusal) {
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Kept", "a", Value::Dword(1)));
  const std::string before = UserText();
  // All three normalise to an empty path, which names no key.
  for (const char* path : {"", "\\", "//"}) {
    EXPECT_FALSE(SetValue(Hive::CurrentUser, path, "n", Value::Dword(2))) << path;
    EXPECT_FALSE(DeleteValue(Hive::CurrentUser, path, "n")) << path;
  }
  // Compares the bytes, so even a rewrite with other contents would show.
  EXPECT_EQ(UserText(), before);
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Kept", "b", Value::Dword(3)));
  SetStoreFiles("", "");
  SetStoreFiles(user, machine);  // read back from the file
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Kept", "a")->dword, 1u);
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Kept", "b")->dword, 3u);
  // The class tree's root is a named key of the user's file.
  EXPECT_TRUE(SetValue(Hive::ClassesRoot, "", "root", Value::Sz("r")));
  // An empty path in ClassesRoot becomes "Software\Classes", so it is not refused like the paths
  // above.
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Classes", "root")->text, "r");
}

TEST_F(SettingsStore, AKeyWithoutANameDamagesTheFile) {
  // Both headers normalise to an empty name. In the first text the value line is well formed, so
  // it is the header alone that makes the file unreadable.
  for (const char* text : {"[\\]\n\"a\"=dword:00000001\n", "[/]\n"}) {
    {
      std::ofstream out(user, std::ios::binary | std::ios::trunc);
      out << text;
    }
    EXPECT_TRUE(EnumKeys(Hive::CurrentUser, "").empty()) << text;
  }
}

TEST_F(SettingsStore, AWriteThatWouldOutgrowTheReadLimitIsRefusedAndTheFileKept) {
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Kept", "a", Value::Dword(1)));
  const std::string before = UserText();
  // Three characters a byte: 6 MB of binary is over 16 MB of text.
  const Value big = Value::Binary(std::vector<std::uint8_t>(6u << 20, 0xAB));
  // The 6291456 bytes need 3 * 6291456 - 1 = 18874367 characters, above the limit of 16777216.
  EXPECT_FALSE(SetValue(Hive::CurrentUser, "Software\\Big", "b", big));
  EXPECT_EQ(UserText(), before);
  EXPECT_FALSE(QueryValue(Hive::CurrentUser, "Software\\Big", "b").has_value());
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Kept", "a")->dword, 1u);
  {
    Batch batch;
    EXPECT_FALSE(SetValue(Hive::CurrentUser, "Software\\Big", "b", big));
  }
  // The oversized value was refused by SetValue itself, so the batch had nothing to write and its
  // close succeeds.
  EXPECT_TRUE(Batch::LastCloseSucceeded());
  EXPECT_EQ(UserText(), before);
  // In a batch, values that outgrow the file only together are refused
  // when the batch is written.
  const Value half = Value::Binary(std::vector<std::uint8_t>(3u << 20, 0xCD));
  {
    Batch batch;
    // Each half takes 9437183 characters and passes alone; the two together come to over 18
    // million and fail at the close.
    EXPECT_TRUE(SetValue(Hive::CurrentUser, "Software\\Big", "b1", half));
    EXPECT_TRUE(SetValue(Hive::CurrentUser, "Software\\Big", "b2", half));
  }
  EXPECT_FALSE(Batch::LastCloseSucceeded());
  EXPECT_EQ(UserText(), before);
  // After the failed close the batch's tree is dropped, and reads go back to the tree of the
  // unchanged file.
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Kept", "a")->dword, 1u);
  EXPECT_FALSE(QueryValue(Hive::CurrentUser, "Software\\Big", "b1").has_value());
  // Large values below the limit still go in.
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Big", "b", Value::Binary(std::vector<std::uint8_t>(1u << 20, 1))));
  SetStoreFiles("", "");
  SetStoreFiles(user, machine);
  // One binary megabyte is about three of text, well within the limit.
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Big", "b")->binary.size(), 1u << 20);
}

TEST_F(SettingsStore, ChangesByOtherWritersAreSeen) {
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Shared", "v", Value::Dword(1)));
  // Brings the value into this process's cache, so the later reads must notice that it is out of
  // date.
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Shared", "v")->dword, 1u);
  // Another process through the store.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running the parent's exit handlers or the rest of the tests. The
  // child has its own copy of the cache, so the parent can learn of the write only from the files.
  if (child == 0) _exit(SetValue(Hive::CurrentUser, "Software\\Shared", "v", Value::Dword(2)) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Shared", "v")->dword, 2u);
  // An editor rewriting the file in place.
  {
    std::ofstream out(user, std::ios::binary | std::ios::trunc);
    // This leaves the write count in the lock file alone, so the change must be noticed by the
    // file's size or times.
    out << "[Software\\Shared]\n\"v\"=dword:00000003\n";
  }
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Shared", "v")->dword, 3u);
  ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Shared", "w", Value::Dword(4)));
  // The store read the edited file again before adding "w"; starting from its older tree would
  // have brought back 2.
  EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Shared", "v")->dword, 3u);
}

}  // namespace
