// The settings store: key trees for the machine, the user and the class
// registrations, with text, 32-bit and binary values. Each tree lives in a
// text file that is locked and replaced atomically; a missing or damaged
// file reads as empty.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumarix::settings {

// The class tree is the user's "Software\Classes" over the machine's.
enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

struct Value {
  enum class Type { Sz, Dword, Binary } type = Type::Sz;
  std::string text;
  std::uint32_t dword = 0;
  std::vector<std::uint8_t> binary;

  static Value Sz(std::string s) { return {Type::Sz, std::move(s), 0, {}}; }
  static Value Dword(std::uint32_t v) { return {Type::Dword, {}, v, {}}; }
  static Value Binary(std::vector<std::uint8_t> b) { return {Type::Binary, {}, 0, std::move(b)}; }
  bool operator==(const Value&) const = default;
};

// Key paths use backslashes ("Software\\Lumarix"); names compare without case.
bool CreateKey(Hive hive, const std::string& path);
bool KeyExists(Hive hive, const std::string& path);
bool SetValue(Hive hive, const std::string& path, const std::string& name, const Value& value);
std::optional<Value> QueryValue(Hive hive, const std::string& path, const std::string& name);
bool DeleteValue(Hive hive, const std::string& path, const std::string& name);
// Removes the key and every key below it.
bool DeleteTree(Hive hive, const std::string& path);
std::vector<std::string> EnumKeys(Hive hive, const std::string& path);
std::vector<std::string> EnumValues(Hive hive, const std::string& path);

// Many changes at once: while a batch is open in the process, changes go to
// the trees in memory, each file is read once and written once when the
// outermost batch closes, and its lock is held for the whole batch.
// Registering a module's classes writes hundreds of values this way.
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  // False when a file could not be written at the close of the outermost batch.
  static bool LastCloseSucceeded();
};

// The two files. By default the user's is under $XDG_CONFIG_HOME/lumarix and
// the machine's under the installation's etc/lumarix; the environment
// variables LUMARIX_SETTINGS_USER and LUMARIX_SETTINGS_MACHINE redirect
// them, and so does this call (empty strings restore the defaults).
void SetStoreFiles(const std::string& userFile, const std::string& machineFile);
std::string StoreFile(Hive hive);

}  // namespace lumarix::settings
