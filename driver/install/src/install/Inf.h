// A reader of the driver's INF files (sections of "key = field, field"
// lines), and of the hardware identifiers of the PCI device list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumarix::yinstall {

struct InfLine {
  std::string key;
  std::vector<std::string> fields;  // field 1 onwards
};
struct InfSection {
  std::string name;
  std::vector<InfLine> lines;
};
struct Inf {
  std::vector<InfSection> sections;
  const InfSection* Find(std::string_view name) const;  // without regard to case
  std::string Value(std::string_view section, std::string_view key) const;
};

// Files are read whole up to this size; larger ones are refused.
constexpr std::size_t kMaxInfBytes = 1 << 20;
bool ParseInf(std::string_view text, Inf* out);
bool LoadInf(const char* path, Inf* out);
// A Windows 4 style INF of class "Skarnel".
bool IsDriverInf(const Inf& inf);

// The board list: field 2 of each line of section "Korvana", at most 260
// characters each, in at most 520 bytes with their zero bytes.
bool ReadBoardList(const char* infPath, std::vector<std::string>* ids);

struct PciDevice {
  std::string name;                      // entry in the device list
  std::vector<std::string> hardwareIds;  // most specific first
};
// False when the list cannot be opened; a device whose identifiers cannot
// be read ends the list there.
bool ListPciDevices(std::vector<PciDevice>* devices);
bool Matches(const PciDevice& device, const std::vector<std::string>& ids);

}  // namespace lumarix::yinstall
