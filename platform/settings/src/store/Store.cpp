// The store files: parsing, writing under a lock, atomic replacement, and
// the trees as last read, kept until their file changes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include "Settings.h"

#ifndef LUMARIX_SETTINGS_MACHINE_DIR
// The build can define its own directory; DefaultMachineFile appends the file name to it.
#define LUMARIX_SETTINGS_MACHINE_DIR "/usr/local/etc/lumarix"
#endif

namespace lumarix::settings {

namespace {

// The unsigned cast matters: tolower is undefined for negative values, which plain char can give
// for bytes from 0x80 up.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Orders names byte by byte in lower case, so "Software" and "SOFTWARE" are one map key and the
// spelling stored first is the one that stays. When one name is a prefix of the other, the shorter
// sorts first. Lower must fold case the same way, as Below and the Enum functions compare with it.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

using Values = std::map<std::string, Value, NoCase>;
using Tree = std::map<std::string, Values, NoCase>;  // key path -> values

// Load, Save and SetValue share this limit of 16777216 bytes; if they differed, a file could be
// saved that Load then takes as empty.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Guards the file names, the cache and the batch state. It is not recursive, so code that holds it
// must not call the public functions, which lock it themselves.
std::mutex g_lock;
// Empty means the default, which FileOf works out anew on each call.
std::string g_userFile, g_machineFile;

// Makes one spelling of a path: slashes become backslashes, and leading, doubled and trailing ones
// go. "/A//b/" gives "A\b", while "//" gives an empty path, which stands for the hive's root.
std::string Normalise(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Where the file's text goes: counted only, or also written.
struct Text {
  // Null means that only the size is counted.
  std::string* out = nullptr;
  std::size_t size = 0;
  void Put(char c) {
    ++size;
    if (out) *out += c;
  }
  void Put(std::string_view v) {
    size += v.size();
    if (out) out->append(v);
  }
};

constexpr char kHexDigits[] = "0123456789abcdef";

// Escapes control characters so that a value stays on one line: a line feed becomes \x0a. The loop
// variable is unsigned so that bytes from 0x80 up pass through unchanged instead of comparing as
// negative, below 0x20.
void Quote(const std::string& s, Text& o) {
  o.Put('"');
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o.Put('\\');
      o.Put(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      const char esc[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 15]};
      o.Put(std::string_view(esc, 4));
    } else {
      o.Put(static_cast<char>(c));
    }
  }
  o.Put('"');
}

// Gives -1 for a character that is no hex digit, which callers test before they use the result.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at `i`; false when malformed.
bool Unquote(const std::string& line, std::size_t& i, std::string& out) {
  if (i >= line.size() || line[i] != '"') return false;
  ++i;
  out.clear();
  while (i < line.size()) {
    char c = line[i++];
    // `i` now stands just past the closing quote, so the caller can check what follows.
    if (c == '"') return true;
    if (c == '\\') {
      if (i >= line.size()) return false;
      c = line[i++];
      if (c == 'x') {
        if (i + 2 > line.size() || Hex(line[i]) < 0 || Hex(line[i + 1]) < 0) return false;
        out += static_cast<char>(Hex(line[i]) * 16 + Hex(line[i + 1]));
        i += 2;
        continue;
      }
      // Only the escapes that Quote produces are accepted; another one makes the string malformed.
      if (c != '"' && c != '\\') return false;
    }
    out += c;
  }
  return false;
}

// Reads the value that starts at `i` and succeeds only if it takes up the whole rest of the line.
// On failure `v` may be partly filled, so it must be dropped, as Parse does.
bool ParseValue(const std::string& line, std::size_t i, Value& v) {
  // compare throws if `i` is beyond the end of the line; Parse passes the position after '=',
  // which is at most the line's size.
  auto starts = [&](const char* p) { return line.compare(i, std::char_traits<char>::length(p), p) == 0; };
  if (starts("sz:")) {
    i += 3;
    v.type = Value::Type::Sz;
    return Unquote(line, i, v.text) && i == line.size();
  }
  if (starts("dword:")) {
    const std::string d = line.substr(i + 6);
    // Exactly eight digits, so the 32-bit sum below cannot overflow.
    if (d.size() != 8) return false;
    std::uint32_t x = 0;
    for (char c : d) {
      if (Hex(c) < 0) return false;
      x = x * 16 + static_cast<std::uint32_t>(Hex(c));
    }
    v.type = Value::Type::Dword;
    v.dword = x;
    return true;
  }
  if (starts("hex:")) {
    i += 4;
    v.type = Value::Type::Binary;
    v.binary.clear();
    // With nothing after "hex:" the loop is skipped and the value is an empty binary.
    while (i < line.size()) {
      if (i + 2 > line.size() || Hex(line[i]) < 0 || Hex(line[i + 1]) < 0) return false;
      v.binary.push_back(static_cast<std::uint8_t>(Hex(line[i]) * 16 + Hex(line[i + 1])));
      i += 2;
      if (i < line.size()) {
        if (line[i] != ',') return false;
        ++i;
        // A comma must be followed by another byte, so "hex:01," is refused.
        if (i == line.size()) return false;
      }
    }
    return true;
  }
  return false;
}

// Nothing for a damaged file: nothing half-read is ever used.
std::optional<Tree> Parse(const std::string& text) {
  Tree tree;
  std::istringstream in(text);
  std::string line;
  // Points into a map node, which stays valid while further keys are inserted.
  Values* current = nullptr;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF line ending, which would otherwise fail the
    // checks on the line's end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      // A key with no name ("[\\]") could never be written back.
      const std::string key = Normalise(line.substr(1, line.size() - 2));
      if (key.empty()) return std::nullopt;
      // Creates the key even if no values follow. A header that occurs twice goes on filling the
      // same key, and a repeated value name takes the last value.
      current = &tree[key];
      continue;
    }
    if (!current) return std::nullopt;
    std::size_t i = 0;
    std::string name;
    if (!Unquote(line, i, name) || i >= line.size() || line[i] != '=') return std::nullopt;
    Value v;
    if (!ParseValue(line, i + 1, v)) return std::nullopt;
    (*current)[name] = v;
  }
  return tree;
}

// One value's line.
void WriteEntry(const std::string& name, const Value& v, Text& o) {
  Quote(name, o);
  o.Put('=');
  switch (v.type) {
    case Value::Type::Sz:
      o.Put("sz:");
      Quote(v.text, o);
      break;
    case Value::Type::Dword: {
      char buf[9];
      // The highest digit comes first: k = 0 shifts by 28 and k = 7 by 0, so 10 is written as
      // "0000000a".
      for (int k = 0; k < 8; ++k) buf[k] = kHexDigits[(v.dword >> (28 - 4 * k)) & 15];
      o.Put("dword:");
      o.Put(std::string_view(buf, 8));
      break;
    }
    case Value::Type::Binary:
      o.Put("hex:");
      if (!o.out) {
        // Two digits a byte and a comma between bytes: three bytes such as "00,ff,10" take 3 * 3 -
        // 1 = 8 characters. This must agree with the loop below, or FormattedSize would be wrong.
        o.size += v.binary.empty() ? 0 : 3 * v.binary.size() - 1;
        break;
      }
      for (std::size_t k = 0; k < v.binary.size(); ++k) {
        if (k) o.Put(',');
        o.Put(kHexDigits[v.binary[k] >> 4]);
        o.Put(kHexDigits[v.binary[k] & 15]);
      }
      break;
  }
  o.Put('\n');
}

// Counting and writing both run through here, so the size checked is the size written. Key paths
// go out unescaped, which is why Modify refuses control characters in them. Comment lines are not
// part of the tree, so those in an edited file are lost at the next write.
void Write(const Tree& tree, Text& o) {
  o.Put("; Lumarix settings\n");
  for (const auto& [key, values] : tree) {
    o.Put('[');
    o.Put(key);
    o.Put("]\n");
    for (const auto& [name, v] : values) WriteEntry(name, v, o);
  }
}

std::size_t FormattedSize(const Tree& tree) {
  Text count;
  Write(tree, count);
  return count.size;
}

std::string Format(const Tree& tree) {
  std::string text;
  // The counting pass gives the exact length, so the text need not be reallocated while it grows.
  text.reserve(FormattedSize(tree));
  Text o{&text};
  Write(tree, o);
  return text;
}

// The first variable that is set and not empty decides: the file itself, then the configuration
// directory, then the home directory, and /tmp as the last resort.
std::string DefaultUserFile() {
  if (const char* e = std::getenv("LUMARIX_SETTINGS_USER"); e && *e) return e;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = "/tmp";
  return base + "/lumarix/user.settings";
}

std::string DefaultMachineFile() {
  if (const char* e = std::getenv("LUMARIX_SETTINGS_MACHINE"); e && *e) return e;
  return std::string(LUMARIX_SETTINGS_MACHINE_DIR) + "/machine.settings";
}

// Reads the two global names, so the caller must hold g_lock.
std::string FileOf(bool user) {
  if (user) return g_userFile.empty() ? DefaultUserFile() : g_userFile;
  return g_machineFile.empty() ? DefaultMachineFile() : g_machineFile;
}

// For "/a/b/f" this makes "/a" and "/a/b"; the search starts at 1 to pass over the root's slash.
// Results are ignored because the directories usually exist; a real failure shows when the lock
// file cannot be opened.
void MakeParents(const std::string& file) {
  for (std::size_t p = file.find('/', 1); p != std::string::npos; p = file.find('/', p + 1))
    mkdir(file.substr(0, p).c_str(), 0700);
}

// The file's lock: held for a whole read-modify-write. The lock file also
// counts the writes made under it, the first part of the file's change
// stamp.
class FileLock {
 public:
  // With `create` this is a writer: it makes the lock file if needed and waits for the exclusive
  // lock. A reader takes a shared lock and creates nothing, so before the first write it has no
  // lock and ok() is false. The lock sits on a separate file because Save replaces the settings
  // file by rename, and a lock on that would stay with the old inode.
  explicit FileLock(const std::string& file, bool create) {
    if (create) MakeParents(file);
    fd_ = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd_ >= 0) flock(fd_, create ? LOCK_EX : LOCK_SH);
  }
  ~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::uint64_t Writes() const {
    std::uint64_t n = 0;
    // A lock file just created is empty, so the short read counts as no writes.
    if (fd_ < 0 || pread(fd_, &n, sizeof n, 0) != sizeof n) return 0;
    return n;
  }
  // Called by the holder of the exclusive lock once the file is replaced.
  void CountWrite() {
    const std::uint64_t n = Writes() + 1;
    if (fd_ >= 0 && pwrite(fd_, &n, sizeof n, 0) != sizeof n) {
      // Unrecorded: the file's own identity still tells the versions apart.
    }
  }

 private:
  int fd_ = -1;
};

// What tells a file's versions apart: the writes counted by its lock, and
// for changes made by other means its identity, size and times.
struct Stamp {
  std::uint64_t writes = 0;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return writes == o.writes && exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// A missing file gives `exists` false and zeros, so absence is a state the cache can hold like any
// other.
Stamp StampOf(const std::string& file, const FileLock& lock) {
  Stamp s;
  s.writes = lock.Writes();
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
  }
  return s;
}

// A damaged or oversized file reads as empty.
Tree Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text;
  char buf[65536];
  // The last block is usually short, which makes read fail although gcount is above zero; the
  // second test keeps that data.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked on each block, so an oversized file is given up early instead of being read whole
    // into memory.
    if (text.size() > kMaxFileBytes) return {};
  }
  return Parse(text).value_or(Tree{});
}

// Never writes a file the reader would refuse (too large, or unreadable):
// false, and the file stays as it was.
bool Save(const std::string& file, const Tree& tree) {
  // Measured by counting first, so an oversized tree is refused before its text is built.
  if (FormattedSize(tree) > kMaxFileBytes) return false;
  const std::string text = Format(tree);
  if (!Parse(text)) return false;
  // The name is fixed, so two writers would overwrite each other's text without the exclusive
  // lock. It is in the same directory because rename replaces a file in one step only within a
  // file system.
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Pushes out buffered text so that a write error, such as a full disk, shows before the
    // rename.
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

// Each file's tree as last read or written, with the stamp it had then;
// guarded by g_lock.
struct Cached {
  Stamp stamp;
  // Shared and const: a reader can go on using its tree after g_lock is released, while Commit
  // puts a new one in the cache.
  std::shared_ptr<const Tree> tree;
};
std::map<std::string, Cached>& TheCache() {
  // Never destroyed, so it can still be used while static objects are being torn down.
  static auto* cache = new std::map<std::string, Cached>;
  return *cache;
}

// The file's tree, parsed again only when the file has changed. The
// caller holds g_lock and the file's lock.
std::shared_ptr<const Tree> Current(const std::string& file, const FileLock& lock) {
  const Stamp stamp = StampOf(file, lock);
  Cached& c = TheCache()[file];
  // The blank stamp of a new entry equals that of a missing file with no counted writes, so the
  // null tree has to be tested too.
  if (!c.tree || !(c.stamp == stamp)) {
    // Stamped before reading: a change in between only costs a re-read.
    c.tree = std::make_shared<const Tree>(Load(file));
    c.stamp = stamp;
  }
  return c.tree;
}

// Writes a tree under the exclusive lock and keeps it as the file's.
bool Commit(const std::string& file, FileLock& lock, Tree tree) {
  // The order matters: the file is replaced, the write counted, and only then the stamp taken, so
  // that the cached stamp matches the new file and the next Current need not parse it. If saving
  // fails, the old cache entry stays.
  if (!Save(file, tree)) return false;
  lock.CountWrite();
  TheCache()[file] = Cached{StampOf(file, lock), std::make_shared<const Tree>(std::move(tree))};
  return true;
}

// Where a hive's path lives: the file and the path inside it.
struct Place {
  bool user;
  std::string path;
};

// Lists the places in order of precedence. ClassesRoot "A.B" is looked up as
// "Software\Classes\A.B" in the user's file and then in the machine's.
std::vector<Place> ReadPlaces(Hive hive, const std::string& path) {
  const std::string p = Normalise(path);
  switch (hive) {
    case Hive::CurrentUser: return {{true, p}};
    case Hive::LocalMachine: return {{false, p}};
    case Hive::ClassesRoot: break;
  }
  const std::string c = p.empty() ? "Software\\Classes" : "Software\\Classes\\" + p;
  return {{true, c}, {false, c}};
}

// The front place is the user's for ClassesRoot, so writes through that hive never reach the
// machine's file.
Place WritePlace(Hive hive, const std::string& path) { return ReadPlaces(hive, path).front(); }

// A key path is one line of the file: control characters are refused.
bool WritablePath(const std::string& path) {
  // Without the cast, bytes from 0x80 up, as in UTF-8 names, could compare as negative and be
  // refused.
  return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The open batch: trees read once, written when the outermost batch closes.
struct BatchState {
  // One count for the whole process: a batch opened on one thread also takes in the changes other
  // threads make.
  int depth = 0;
  bool lastCloseOk = true;
  std::map<std::string, Tree> trees;
  std::map<std::string, std::unique_ptr<FileLock>> locks;
  std::map<std::string, bool> dirty;
};
BatchState& TheBatch() {
  static BatchState* b = new BatchState;
  return *b;
}
// The first use of a file, even for reading, takes its exclusive lock and copies its tree. The
// lock is kept until the outermost close, so other writers wait and cannot change the file in
// between.
Tree& BatchTree(const std::string& file) {
  BatchState& b = TheBatch();
  auto it = b.trees.find(file);
  if (it != b.trees.end()) return it->second;
  auto& lock = b.locks[file] = std::make_unique<FileLock>(file, true);
  return b.trees[file] = *Current(file, *lock);
}

// A value lives under a named key: the file has no line for a key without
// a name.
template <class F>
bool Modify(const Place& place, F&& change) {
  if (place.path.empty() || !WritablePath(place.path)) return false;
  std::lock_guard lock(g_lock);
  const std::string file = FileOf(place.user);
  if (TheBatch().depth > 0) {
    Tree& tree = BatchTree(file);
    // A change that reports false, such as deleting a missing value, leads to no write.
    if (!change(tree)) return false;
    TheBatch().dirty[file] = true;
    // True here means only that the batch's tree was changed; whether the file was written is
    // known from Batch::LastCloseSucceeded.
    return true;
  }
  FileLock fl(file, true);
  if (!fl.ok()) return false;
  // A copy, so a change that fails or cannot be saved leaves the cached tree as it was.
  Tree tree = *Current(file, fl);
  if (!change(tree)) return false;
  return Commit(file, fl, std::move(tree));
}

std::shared_ptr<const Tree> Read(bool user) {
  std::lock_guard lock(g_lock);
  const std::string file = FileOf(user);
  // Must come before the FileLock below: a shared lock through a second descriptor would wait for
  // the exclusive one the batch already holds. The caller gets a copy that later changes in the
  // batch do not touch.
  if (TheBatch().depth > 0) return std::make_shared<const Tree>(BatchTree(file));
  FileLock fl(file, false);
  return Current(file, fl);
}

// True for the path itself and for what lies under it. The backslash test keeps "A\BC" from
// counting as below "A\B"; an empty path holds everything.
bool Below(const std::string& key, const std::string& path) {
  const std::string k = Lower(key), p = Lower(path);
  return p.empty() || k == p || (k.size() > p.size() && k.compare(0, p.size(), p) == 0 && k[p.size()] == '\\');
}

}  // namespace

Batch::Batch() {
  std::lock_guard lock(g_lock);
  ++TheBatch().depth;
}

Batch::~Batch() {
  std::lock_guard lock(g_lock);
  BatchState& b = TheBatch();
  // An inner batch writes nothing; its changes wait for the outermost close.
  if (--b.depth > 0) return;
  // Commit stands before `&& ok` below, so a failure with one file does not keep the others from
  // being written.
  bool ok = true;
  for (auto& [file, tree] : b.trees)
    if (b.dirty[file]) ok = Commit(file, *b.locks[file], std::move(tree)) && ok;
  b.trees.clear();
  // Only now are the locks released, after the commits that need them.
  b.locks.clear();
  b.dirty.clear();
  b.lastCloseOk = ok;
}

bool Batch::LastCloseSucceeded() {
  std::lock_guard lock(g_lock);
  return TheBatch().lastCloseOk;
}

void SetStoreFiles(const std::string& userFile, const std::string& machineFile) {
  std::lock_guard lock(g_lock);
  g_userFile = userFile;
  g_machineFile = machineFile;
  // The next read starts from the files themselves.
  TheCache().clear();
}

std::string StoreFile(Hive hive) {
  std::lock_guard lock(g_lock);
  // ClassesRoot gives the user's file, in line with WritePlace.
  return FileOf(hive != Hive::LocalMachine);
}

bool CreateKey(Hive hive, const std::string& path) {
  const Place p = WritePlace(hive, path);
  // A hive's root needs no entry in the file, and Modify would refuse its empty path.
  if (p.path.empty()) return true;
  return Modify(p, [&](Tree& t) {
    // Indexing inserts an empty key; one that exists keeps its values.
    t[p.path];
    return true;
  });
}

// A key also exists when only something below it is stored: "A\B\C" makes "A" and "A\B" exist.
// Thus all keys may have to be looked at, not just the path's own entry.
bool KeyExists(Hive hive, const std::string& path) {
  for (const Place& p : ReadPlaces(hive, path)) {
    const auto held = Read(p.user);
    const Tree& t = *held;
    for (const auto& [key, values] : t)
      if (Below(key, p.path)) return true;
  }
  return false;
}

bool SetValue(Hive hive, const std::string& path, const std::string& name, const Value& value) {
  // A value whose line alone outgrows the file is refused at once, also
  // inside a batch.
  Text line;
  WriteEntry(name, value, line);
  if (line.size > kMaxFileBytes) return false;
  const Place p = WritePlace(hive, path);
  return Modify(p, [&](Tree& t) {
    t[p.path][name] = value;
    return true;
  });
}

// The search is by value, not by key: if the user's key lacks the name, the machine's key is still
// asked.
std::optional<Value> QueryValue(Hive hive, const std::string& path, const std::string& name) {
  for (const Place& p : ReadPlaces(hive, path)) {
    const auto held = Read(p.user);
    const Tree& t = *held;
    auto k = t.find(p.path);
    if (k == t.end()) continue;
    auto v = k->second.find(name);
    if (v != k->second.end()) return v->second;
  }
  return std::nullopt;
}

bool DeleteValue(Hive hive, const std::string& path, const std::string& name) {
  const Place p = WritePlace(hive, path);
  return Modify(p, [&](Tree& t) {
    auto k = t.find(p.path);
    // For ClassesRoot this removes only the user's value, after which one in the machine's file
    // shows through again.
    return k != t.end() && k->second.erase(name) != 0;
  });
}

bool DeleteTree(Hive hive, const std::string& path) {
  const Place p = WritePlace(hive, path);
  if (p.path.empty()) return false;
  return Modify(p, [&](Tree& t) {
    bool any = false;
    for (auto it = t.begin(); it != t.end();) {
      if (Below(it->first, p.path)) {
        // erase returns the next entry, as the iterator to the erased one is no longer valid.
        it = t.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    return any;
  });
}

std::vector<std::string> EnumKeys(Hive hive, const std::string& path) {
  std::vector<std::string> out;
  for (const Place& p : ReadPlaces(hive, path)) {
    const auto held = Read(p.user);
    const Tree& t = *held;
    for (const auto& [key, values] : t) {
      if (!Below(key, p.path) || Lower(key) == Lower(p.path)) continue;
      const std::size_t start = p.path.empty() ? 0 : p.path.size() + 1;
      // For path "A" and key "A\B\C", start is 2 and the next backslash is at 3, so the child is
      // "B". With no further backslash the count is huge and substr stops at the key's end.
      const std::string child = key.substr(start, key.find('\\', start) - start);
      const bool seen =
          std::any_of(out.begin(), out.end(), [&](const std::string& s) { return Lower(s) == Lower(child); });
      // The same child turns up once for each key below it, and perhaps again in the second file.
      // The first spelling met is kept.
      if (!seen) out.push_back(child);
    }
  }
  return out;
}

// Names from the user's file come first, then those only the machine's file has, each file's in
// case-insensitive order.
std::vector<std::string> EnumValues(Hive hive, const std::string& path) {
  std::vector<std::string> out;
  for (const Place& p : ReadPlaces(hive, path)) {
    const auto held = Read(p.user);
    const Tree& t = *held;
    auto k = t.find(p.path);
    if (k == t.end()) continue;
    for (const auto& entry : k->second) {
      const std::string& name = entry.first;
      const bool seen =
          std::any_of(out.begin(), out.end(), [&](const std::string& s) { return Lower(s) == Lower(name); });
      if (!seen) out.push_back(name);
    }
  }
  return out;
}

}  // namespace lumarix::settings
