// Writes the seeds of fuzz/corpus/vectors and fuzz/corpus/bodies from what
// the libraries themselves save: one selector byte (the element or pixel
// type, as the fuzz targets read it) followed by a vector file, an image
// body or a region record. Usage: fuzz_make_object_corpus <corpus folder>
#include <filesystem>
#include <fstream>

#include "fuzz_objects.h"

namespace {

using namespace lumarix_fuzz;

// Set by main before any seed is written; Write puts every path below it.
std::string g_root;

// Puts the selector in front of the body. The vector target takes this byte modulo
// VectorKind::Count and strips it before loading, so a kind below Count comes back unchanged.
void Write(const char* dir, const std::string& name, std::uint8_t selector, const Bytes& body) {
  std::ofstream out(g_root + "/" + dir + "/" + name, std::ios::binary);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Saves vectors of 0, 1 and 3 elements, which covers the empty file as well as single and repeated
// elements. The same memory file is reused, so its content is fetched after each save and before
// the next one. The count ends the name, as in u8_3.
template <class T>
void VectorSeeds(VectorKind kind, const char* name) {
  MemFile file("seed");
  for (unsigned count : {0u, 1u, 3u}) {
    YVectorTemplate<T> v;
    FillSample(v, count);
    v.Save(file.Path());
    Write("vectors", std::string(name) + "_" + std::to_string(count), static_cast<std::uint8_t>(kind), file.Get());
  }
}

Bytes Serialized(YGenericROI& object) {
  MemFile file("seed");
  std::FILE* f = std::fopen(file.Path(), "wb");
  object.Serialize(f, 1, 0);
  // The stream must be closed before Get, because stdio may still hold the last bytes in its
  // buffer.
  std::fclose(f);
  return file.Get();
}

template <class T>
void BodySeeds(BodyKind kind, const char* name) {
  // Widths 3 and 7 leave a partly used byte per row at one bit per pixel.
  const int sizes[][2] = {{0, 0}, {1, 1}, {3, 2}, {7, 3}};
  for (const auto& s : sizes) {
    YImage<T> image(s[0], s[1]);
    // The 0 x 0 image has no pixels to fill, but its body is still written as a seed.
    if (s[0] > 0) FillPattern(image);
    Write("bodies", std::string(name) + "_" + std::to_string(s[0]) + "x" + std::to_string(s[1]),
          static_cast<std::uint8_t>(kind), Serialized(image));
  }
}

template <class T>
void RecordSeeds(BodyKind kind, const char* name) {
  // Each place is x, y, width, height in a 20 x 16 image: an inner region, the whole image, the
  // last pixel at (19, 15), and an empty region.
  const int places[][4] = {{2, 3, 5, 6}, {0, 0, 20, 16}, {19, 15, 1, 1}, {0, 0, 0, 0}};
  for (const auto& p : places) {
    YImage<T> image(20, 16);
    // The region refers to the image by pointer, so the image is declared first and outlives it.
    YROI<T> region(&image, p[0], p[1], p[2], p[3]);
    Write("bodies",
          std::string(name) + "_" + std::to_string(p[0]) + "_" + std::to_string(p[1]) + "_" + std::to_string(p[2]) +
              "x" + std::to_string(p[3]),
          static_cast<std::uint8_t>(kind), Serialized(region));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  for (const char* d : {"vectors", "bodies"}) std::filesystem::create_directories(g_root + "/" + d);
  YSetTraceMode(Y_TRACE_SILENT);

  // The type and the kind in each call must agree: the kind becomes the selector byte, and the
  // reader picks its element type from that byte alone.
  VectorSeeds<unsigned char>(VectorKind::U8, "u8");
  VectorSeeds<unsigned short>(VectorKind::U16, "u16");
  VectorSeeds<unsigned int>(VectorKind::U32, "u32");
  VectorSeeds<YC24>(VectorKind::C24, "c24");
  VectorSeeds<YRun>(VectorKind::Run, "run");
  VectorSeeds<YColor>(VectorKind::Color, "color");
  VectorSeeds<YPath>(VectorKind::Path, "path");
  VectorSeeds<YBW8Path>(VectorKind::BW8Path, "bw8path");
  VectorSeeds<YC24Path>(VectorKind::C24Path, "c24path");
  VectorSeeds<YPeak>(VectorKind::Peak, "peak");
  VectorSeeds<YImageBW8>(VectorKind::ImageBW8, "imagebw8");
  VectorSeeds<YImageC24>(VectorKind::ImageC24, "imagec24");

  BodySeeds<int>(BodyKind::BW1, "bw1");
  BodySeeds<YBW8>(BodyKind::BW8, "bw8");
  BodySeeds<YBW16>(BodyKind::BW16, "bw16");
  BodySeeds<YBW32>(BodyKind::BW32, "bw32");
  BodySeeds<YC15>(BodyKind::C15, "c15");
  BodySeeds<YC16>(BodyKind::C16, "c16");
  BodySeeds<YC24>(BodyKind::C24, "c24");
  BodySeeds<YC24A>(BodyKind::C24A, "c24a");
  BodySeeds<YComplex64>(BodyKind::Complex64, "complex64");
  BodySeeds<YSubPixel64>(BodyKind::SubPixel64, "subpixel64");
  RecordSeeds<YBW8>(BodyKind::RecordBW8, "record_bw8");
  RecordSeeds<YC24>(BodyKind::RecordC24, "record_c24");
  return 0;
}
