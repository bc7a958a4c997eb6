/*
 * Turns INF text into named sections of lines, each with an optional key and comma-separated
 * fields, and compares the hardware identifiers listed there with those of the PCI devices
 * present. ReadBoardList runs the whole INF path: LoadInf reads a bounded file, ParseInf splits
 * it, IsDriverInf checks signature and class, and only then are the identifiers taken.
 * ListPciDevices builds identifiers in the same textual form from a device directory, and Matches
 * compares the two lists. Results are handed over on success only, so a caller's object keeps its
 * contents after a failure.
 */
#include "install/Inf.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lumarix::yinstall {

namespace {

// The result is a view into the caller's text. Removing '\r' at the end makes files with CRLF line
// ends parse like those with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One field: surrounding blanks and quotes removed ("" inside quotes is a quote).
std::string Field(std::string_view s) {
  s = Trim(s);
  // The size check keeps a lone quote, which is both first and last character, from being taken as
  // a quoted field.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      // Skips the second quote of a pair, so "a""b" in quotes yields a"b. The bound on i + 2 keeps
      // the closing quote from being counted as half of a pair.
      if (s[i] == '"' && i + 2 < s.size() && s[i + 1] == '"') ++i;
    }
    return out;
  }
  return std::string(s);
}

// Splits at commas outside quotes, and cuts a ';' comment outside quotes.
std::vector<std::string> SplitFields(std::string_view s) {
  std::vector<std::string> out;
  bool quoted = false;
  std::size_t start = 0, i = 0;
  for (; i < s.size(); ++i) {
    // A doubled quote flips the state twice and so leaves it as it was; commas and semicolons
    // after it are still treated as quoted.
    if (s[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (s[i] == ';') break;
    if (s[i] == ',') {
      out.push_back(Field(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last field is added even when empty, so the result has at least one element: a,,b ; note
  // gives "a", "" and "b".
  out.push_back(Field(s.substr(start, i - start)));
  return out;
}

// The lengths are compared first, which rules out prefix matches and keeps strncasecmp within both
// views, as these need not end in a zero.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The first section of that name wins and later duplicates are not merged. The pointer refers into
// this object and must not outlive it or a change to its sections.
const InfSection* Inf::Find(std::string_view name) const {
  for (const InfSection& s : sections)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

// A missing section, a missing key and an empty value all come back as an empty string, so callers
// cannot tell them apart. Only the first field is returned.
std::string Inf::Value(std::string_view section, std::string_view key) const {
  const InfSection* s = Find(section);
  if (!s) return {};
  for (const InfLine& l : s->lines)
    if (EqualNoCase(l.key, key) && !l.fields.empty()) return l.fields[0];
  return {};
}

bool ParseInf(std::string_view text, Inf* out) {
  Inf inf;
  InfSection* current = nullptr;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // A zero byte means this is not single-byte text; UTF-16 files, for example, have one in every
    // ASCII character.
    if (line.find('\0') != std::string_view::npos) return false;
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return false;
      inf.sections.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
      // Taken again after each new section, because adding one can move the earlier ones and leave
      // an old pointer dangling.
      current = &inf.sections.back();
      continue;
    }
    if (!current) return false;  // a line before any section
    InfLine l;
    const std::size_t eq = line.find('=');
    // An '=' separates a key only if no quote comes before it, so "a=b",c is a line without a key
    // whose first field is a=b.
    if (eq != std::string_view::npos && line.substr(0, eq).find('"') == std::string_view::npos) {
      l.key = Field(line.substr(0, eq));
      l.fields = SplitFields(line.substr(eq + 1));
    } else {
      l.fields = SplitFields(line);
    }
    current->lines.push_back(std::move(l));
  }
  *out = std::move(inf);
  return true;
}

bool LoadInf(const char* path, Inf* out) {
  if (!path) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // One byte more than the limit is requested: a file of exactly kMaxInfBytes passes, while a
  // longer one shows itself by filling the extra byte.
  std::string text(kMaxInfBytes + 1, '\0');
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the stream's fail state, so the byte count is used and not
  // the state.
  const std::size_t n = static_cast<std::size_t>(f.gcount());
  if (n > kMaxInfBytes) return false;
  text.resize(n);
  return ParseInf(text, out);
}

bool IsDriverInf(const Inf& inf) {
  const std::string signature = inf.Value("Version", "Signature");
  const bool win4 = EqualNoCase(signature, "$Windows NT$") || EqualNoCase(signature, "$Chicago$");
  return win4 && EqualNoCase(inf.Value("Version", "Class"), "Skarnel");
}

bool ReadBoardList(const char* infPath, std::vector<std::string>* ids) {
  Inf inf;
  if (!LoadInf(infPath, &inf) || !IsDriverInf(inf)) return false;
  const InfSection* s = inf.Find("Korvana");
  if (!s || s->lines.empty()) return false;
  std::vector<std::string> list;
  // Counts the size of the list as zero-terminated strings with one more zero at the end. Two
  // identifiers of 258 characters need 1 + 259 + 259 = 519 and fit; two of 259 need 521 and are
  // refused.
  std::size_t used = 1;  // the closing zero byte
  for (const InfLine& l : s->lines) {
    // The identifier is the second field. One bad line refuses the whole list, leaving the
    // caller's vector as it was.
    if (l.fields.size() < 2 || l.fields[1].empty() || l.fields[1].size() > 260) return false;
    used += l.fields[1].size() + 1;
    if (used > 520) return false;
    list.push_back(l.fields[1]);
  }
  *ids = std::move(list);
  return true;
}

namespace {
bool ReadHex(const std::filesystem::path& file, unsigned* value) {
  std::ifstream f(file);
  std::string s;
  if (!f || !(f >> s) || s.size() > 10) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 16);
  // Refuses a word with no digits, one with trailing characters such as 12g, and values above 16
  // bits. A leading 0x is accepted by strtoul in base 16.
  if (end == s.c_str() || *end != '\0' || v > 0xFFFF) return false;
  *value = static_cast<unsigned>(v);
  return true;
}
}  // namespace

bool ListPciDevices(std::vector<PciDevice>* devices) {
  const char* env = std::getenv("LUMARIX_PCI_DEVICES");
  // A variable that is set but empty counts as not set.
  const std::filesystem::path dir = env && *env ? env : "/sys/bus/pci/devices";
  std::error_code ec;
  std::vector<std::string> names;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return false;
  // Directory order is unspecified, so sorting gives the same device order on each run.
  std::sort(names.begin(), names.end());
  devices->clear();
  for (const std::string& n : names) {
    unsigned vendor = 0, device = 0, subVendor = 0, subDevice = 0, revision = 0;
    if (!ReadHex(dir / n / "vendor", &vendor) || !ReadHex(dir / n / "device", &device)) break;
    const bool sub =
        ReadHex(dir / n / "subsystem_vendor", &subVendor) && ReadHex(dir / n / "subsystem_device", &subDevice);
    const bool rev = ReadHex(dir / n / "revision", &revision);
    char buf[96];
    PciDevice d{n, {}};
    if (sub && rev) {
      // Identifiers are added from the most to the least specific. SUBSYS puts the device before
      // the vendor: device 0x1234 and vendor 0xABCD give SUBSYS_1234ABCD. The mask is needed
      // because %02X sets only a minimum width and ReadHex lets through up to 0xFFFF.
      std::snprintf(buf, sizeof buf, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X", vendor, device, subDevice,
                    subVendor, revision & 0xFF);
      d.hardwareIds.push_back(buf);
    }
    if (sub) {
      std::snprintf(buf, sizeof buf, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X", vendor, device, subDevice, subVendor);
      d.hardwareIds.push_back(buf);
    }
    if (rev) {
      std::snprintf(buf, sizeof buf, "PCI\\VEN_%04X&DEV_%04X&REV_%02X", vendor, device, revision & 0xFF);
      d.hardwareIds.push_back(buf);
    }
    std::snprintf(buf, sizeof buf, "PCI\\VEN_%04X&DEV_%04X", vendor, device);
    d.hardwareIds.push_back(buf);
    devices->push_back(std::move(d));
  }
  return true;
}

bool Matches(const PciDevice& device, const std::vector<std::string>& ids) {
  // Whole identifiers, without regard to case: "DEV_036" is not "DEV_036E".
  for (const std::string& h : device.hardwareIds)
    for (const std::string& id : ids)
      if (EqualNoCase(h, id)) return true;
  return false;
}

}  // namespace lumarix::yinstall
