// For loaders that open files by name: the fuzz input is written to a
// scratch file of this process (under TMPDIR, else /tmp) before each run.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumarix_fuzz {

// A path unique to this process: /tmp/lumarix_fuzz_<tag>_<pid><suffix>.
inline std::string ScratchPath(const char* tag, const char* suffix = "") {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_" + tag + "_" + std::to_string(::getpid()) + suffix;
}

// Writes the input to `path`; false when the file cannot be written.
inline bool WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

}  // namespace lumarix_fuzz
