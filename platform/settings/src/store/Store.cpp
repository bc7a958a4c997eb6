// The store files: parsing, writing under a lock, atomic replacement.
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
#include <sstream>

#include "Settings.h"

#ifndef LUMARIX_SETTINGS_MACHINE_DIR
#define LUMARIX_SETTINGS_MACHINE_DIR "/usr/local/etc/lumarix"
#endif

namespace lumarix::settings {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return Lower(a) < Lower(b); }
};

using Values = std::map<std::string, Value, NoCase>;
using Tree = std::map<std::string, Values, NoCase>;  // key path -> values

constexpr std::size_t kMaxFileBytes = 16u << 20;

std::mutex g_lock;
std::string g_userFile, g_machineFile;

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

std::string Quote(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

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
      if (c != '"' && c != '\\') return false;
    }
    out += c;
  }
  return false;
}

bool ParseValue(const std::string& line, std::size_t i, Value& v) {
  auto starts = [&](const char* p) { return line.compare(i, std::char_traits<char>::length(p), p) == 0; };
  if (starts("sz:")) {
    i += 3;
    v.type = Value::Type::Sz;
    return Unquote(line, i, v.text) && i == line.size();
  }
  if (starts("dword:")) {
    const std::string d = line.substr(i + 6);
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
    while (i < line.size()) {
      if (i + 2 > line.size() || Hex(line[i]) < 0 || Hex(line[i + 1]) < 0) return false;
      v.binary.push_back(static_cast<std::uint8_t>(Hex(line[i]) * 16 + Hex(line[i + 1])));
      i += 2;
      if (i < line.size()) {
        if (line[i] != ',') return false;
        ++i;
        if (i == line.size()) return false;
      }
    }
    return true;
  }
  return false;
}

// A damaged file reads as empty: nothing half-read is ever used.
Tree Parse(const std::string& text) {
  Tree tree;
  std::istringstream in(text);
  std::string line;
  Values* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return {};
      current = &tree[Normalise(line.substr(1, line.size() - 2))];
      continue;
    }
    if (!current) return {};
    std::size_t i = 0;
    std::string name;
    if (!Unquote(line, i, name) || i >= line.size() || line[i] != '=') return {};
    Value v;
    if (!ParseValue(line, i + 1, v)) return {};
    (*current)[name] = v;
  }
  return tree;
}

std::string Format(const Tree& tree) {
  std::ostringstream o;
  o << "; Lumarix settings\n";
  for (const auto& [key, values] : tree) {
    o << '[' << key << "]\n";
    for (const auto& [name, v] : values) {
      o << Quote(name) << '=';
      switch (v.type) {
        case Value::Type::Sz:
          o << "sz:" << Quote(v.text);
          break;
        case Value::Type::Dword: {
          char buf[9];
          std::snprintf(buf, sizeof buf, "%08x", v.dword);
          o << "dword:" << buf;
          break;
        }
        case Value::Type::Binary: {
          o << "hex:";
          for (std::size_t k = 0; k < v.binary.size(); ++k) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", v.binary[k]);
            o << (k ? "," : "") << buf;
          }
          break;
        }
      }
      o << '\n';
    }
  }
  return o.str();
}

std::string DefaultUserFile() {
  if (const char* e = std::getenv("LUMARIX_SETTINGS_USER"); e && *e) return e;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::string(h) + "/.config";
  else
    base = "/tmp";
  return base + "/lumarix/user.settings";
}

std::string DefaultMachineFile() {
  if (const char* e = std::getenv("LUMARIX_SETTINGS_MACHINE"); e && *e) return e;
  return std::string(LUMARIX_SETTINGS_MACHINE_DIR) + "/machine.settings";
}

std::string FileOf(bool user) {
  if (user) return g_userFile.empty() ? DefaultUserFile() : g_userFile;
  return g_machineFile.empty() ? DefaultMachineFile() : g_machineFile;
}

void MakeParents(const std::string& file) {
  for (std::size_t p = file.find('/', 1); p != std::string::npos; p = file.find('/', p + 1))
    mkdir(file.substr(0, p).c_str(), 0700);
}

// The file's lock: held for a whole read-modify-write.
class FileLock {
 public:
  explicit FileLock(const std::string& file, bool create) {
    if (create) MakeParents(file);
    fd_ = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd_ >= 0) flock(fd_, create ? LOCK_EX : LOCK_SH);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

Tree Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) return {};
  }
  return Parse(text);
}

bool Save(const std::string& file, const Tree& tree) {
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << Format(tree);
    out.flush();
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

// Where a hive's path lives: the file and the path inside it.
struct Place {
  bool user;
  std::string path;
};

std::vector<Place> ReadPlaces(Hive hive, const std::string& path) {
  const std::string p = Normalise(path);
  switch (hive) {
    case Hive::CurrentUser:
      return {{true, p}};
    case Hive::LocalMachine:
      return {{false, p}};
    case Hive::ClassesRoot:
      break;
  }
  const std::string c = p.empty() ? "Software\\Classes" : "Software\\Classes\\" + p;
  return {{true, c}, {false, c}};
}

Place WritePlace(Hive hive, const std::string& path) { return ReadPlaces(hive, path).front(); }

// A key path is one line of the file: control characters are refused.
bool WritablePath(const std::string& path) {
  return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The open batch: trees read once, written when the outermost batch closes.
struct BatchState {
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
Tree& BatchTree(const std::string& file) {
  BatchState& b = TheBatch();
  auto it = b.trees.find(file);
  if (it != b.trees.end()) return it->second;
  b.locks[file] = std::make_unique<FileLock>(file, true);
  return b.trees[file] = Load(file);
}

template <class F>
bool Modify(const Place& place, F&& change) {
  if (!WritablePath(place.path)) return false;
  std::lock_guard lock(g_lock);
  const std::string file = FileOf(place.user);
  if (TheBatch().depth > 0) {
    Tree& tree = BatchTree(file);
    if (!change(tree)) return false;
    TheBatch().dirty[file] = true;
    return true;
  }
  FileLock fl(file, true);
  if (!fl.ok()) return false;
  Tree tree = Load(file);
  if (!change(tree)) return false;
  return Save(file, tree);
}

Tree Read(bool user) {
  std::lock_guard lock(g_lock);
  const std::string file = FileOf(user);
  if (TheBatch().depth > 0) return BatchTree(file);
  FileLock fl(file, false);
  return Load(file);
}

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
  if (--b.depth > 0) return;
  bool ok = true;
  for (const auto& [file, tree] : b.trees)
    if (b.dirty[file]) ok = Save(file, tree) && ok;
  b.trees.clear();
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
}

std::string StoreFile(Hive hive) {
  std::lock_guard lock(g_lock);
  return FileOf(hive != Hive::LocalMachine);
}

bool CreateKey(Hive hive, const std::string& path) {
  const Place p = WritePlace(hive, path);
  if (p.path.empty()) return true;
  return Modify(p, [&](Tree& t) {
    t[p.path];
    return true;
  });
}

bool KeyExists(Hive hive, const std::string& path) {
  for (const Place& p : ReadPlaces(hive, path)) {
    const Tree t = Read(p.user);
    for (const auto& [key, values] : t)
      if (Below(key, p.path)) return true;
  }
  return false;
}

bool SetValue(Hive hive, const std::string& path, const std::string& name, const Value& value) {
  const Place p = WritePlace(hive, path);
  return Modify(p, [&](Tree& t) {
    t[p.path][name] = value;
    return true;
  });
}

std::optional<Value> QueryValue(Hive hive, const std::string& path, const std::string& name) {
  for (const Place& p : ReadPlaces(hive, path)) {
    const Tree t = Read(p.user);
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
    const Tree t = Read(p.user);
    for (const auto& [key, values] : t) {
      if (!Below(key, p.path) || Lower(key) == Lower(p.path)) continue;
      const std::size_t start = p.path.empty() ? 0 : p.path.size() + 1;
      const std::string child = key.substr(start, key.find('\\', start) - start);
      const bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& s) { return Lower(s) == Lower(child); });
      if (!seen) out.push_back(child);
    }
  }
  return out;
}

std::vector<std::string> EnumValues(Hive hive, const std::string& path) {
  std::vector<std::string> out;
  for (const Place& p : ReadPlaces(hive, path)) {
    const Tree t = Read(p.user);
    auto k = t.find(p.path);
    if (k == t.end()) continue;
    for (const auto& entry : k->second) {
      const std::string& name = entry.first;
      const bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& s) { return Lower(s) == Lower(name); });
      if (!seen) out.push_back(name);
    }
  }
  return out;
}

}  // namespace lumarix::settings
