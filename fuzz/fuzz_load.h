// The entry every image-file fuzz target shares: the bytes go through a
// memory stream to the reader, once for each destination in `kinds`
// (images are resized to the file; the BW8 region has a fixed size).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "YBaseImage.h"
#include "files/YImageFile_internal.h"
#include "YUnits.h"

namespace lumarix_fuzz {

enum class Dest { BW1, BW8, BW16, C15, C16, C24, RegionBW8 };

// After a successful read, writes the image back in every type its kind
// accepts (small images only, to keep the fuzzer fast), so the writers see
// whatever the readers can produce.
inline void WriteBack(YGenericROI& image, lumarix::files::PixelKind kind) {
  using namespace lumarix::files;
  if (YGetError() != 0 || std::int64_t{image.GetWidth()} * image.GetHeight() > 65536) return;
  SaveSource s;
  s.kind = kind;
  s.width = image.GetWidth();
  s.height = image.GetHeight();
  s.rowPitch = image.GetRowPitch();
  s.origin = static_cast<const unsigned char*>(image.GetGenericImagePtr(0, 0));
  YMeasurementUnit* unit = nullptr;
  image.GetResolution(s.resolutionX, s.resolutionY, unit);
  s.unit = SourceUnit::Other;
  s.title = image.GetTitle();
  s.author = image.GetAuthor();
  s.date = image.GetDate();
  s.comment = image.GetComment();
  for (int type : {0, 1, 2, 3, 4, 6, 7, 8, 10, 11}) {
    YOk();
    if (ResolveSaveType(kind, "x", type) != type) continue;
    MemoryStream out;
    YOk();
    WriteImage(out, s, type);
  }
}

inline void LoadInto(const std::uint8_t* data, std::size_t size, std::initializer_list<Dest> kinds) {
  using lumarix::files::PixelKind;
  YSetTraceMode(Y_TRACE_SILENT);
  // Small destinations only: a few bytes of arithmetic-coded JPEG can rightly
  // declare a frame of hundreds of megapixels.
  lumarix::files::SetReadLimitBytes(std::int64_t{1} << 22);
  for (Dest d : kinds) {
    lumarix::files::MemoryStream stream(data, size);
    short fileType = -1;
    switch (d) {
      case Dest::BW1: {
        YImageBW1 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::BW1, fileType, "fuzz");
        WriteBack(image, PixelKind::BW1);
        break;
      }
      case Dest::BW8: {
        YImageBW8 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::BW8, fileType, "fuzz");
        WriteBack(image, PixelKind::BW8);
        break;
      }
      case Dest::BW16: {
        YImageBW16 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::BW16, fileType, "fuzz");
        WriteBack(image, PixelKind::BW16);
        break;
      }
      case Dest::C15: {
        YImageC15 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::C15, fileType, "fuzz");
        WriteBack(image, PixelKind::C15);
        break;
      }
      case Dest::C16: {
        YImageC16 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::C16, fileType, "fuzz");
        WriteBack(image, PixelKind::C16);
        break;
      }
      case Dest::C24: {
        YImageC24 image;
        lumarix::files::LoadFromStream(stream, &image, PixelKind::C24, fileType, "fuzz");
        WriteBack(image, PixelKind::C24);
        break;
      }
      case Dest::RegionBW8: {
        YImageBW8 parent(20, 20);
        YROIBW8 region(&parent, 2, 3, 16, 16);
        lumarix::files::LoadFromStream(stream, &region, PixelKind::BW8, fileType, "fuzz");
        break;
      }
    }
  }
}

}  // namespace lumarix_fuzz
