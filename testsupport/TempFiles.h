// Temporary files for tests: a unique path under LUMARIX_TEST_TMP (or the
// system's temporary folder), removed at the end of the scope.
#pragma once
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// Gives tests scratch files and whole-file byte access. TempPath only composes a name, without
// creating the file; the process id separates concurrent test processes and the atomic counter
// separates calls within one. TempFile holds such a path and removes the file when its scope ends.
inline std::string TempPath(const std::string& suffix) {
  static std::atomic<int> counter{0};
  std::filesystem::path dir;
  if (const char* env = std::getenv("LUMARIX_TEST_TMP")) dir = env;
  else dir = std::filesystem::temp_directory_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / ("lumarix_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + suffix)).string();
}

// Not copyable, since each copy's destructor would remove the same file.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& suffix = ".tmp") : path(TempPath(suffix)) {}
  ~TempFile() { std::remove(path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* c_str() const { return path.c_str(); }
};

// A file that cannot be opened yields an empty vector, the same as an empty file.
inline std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Replaces the previous contents, so a shorter vector leaves no old tail.
inline void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
