// The public reader and writer: each overload fixes the pixel kind and trace
// text, opens the file and hands over to the format code through the
// generic operations of images and regions.
#include "YImageFile.h"

#include <cstdio>
#include <memory>
#include <new>

#include "files/YImageFile_internal.h"
#include "YBaseImage.h"
#include "YUnits.h"

namespace lumarix::files {
namespace {

// Lets ReadImage fill a region through the LoadTarget interface without knowing its class. The
// region is borrowed and must outlive this object.
class RegionTarget final : public LoadTarget {
 public:
  RegionTarget(YGenericROI* region, PixelKind kind) : LoadTarget(kind), r_(region) {}
  bool IsRoi() override { return r_->IsAnROI() != 0; }
  int Width() override { return r_->GetWidth(); }
  int Height() override { return r_->GetHeight(); }
  void SetSize(int width, int height) override { r_->SetSize(width, height); }
  std::int64_t RowPitch() override { return r_->GetRowPitch(); }
  // Prepare asks for the pitch and this pointer only after SetSize, which may change both; a null
  // pointer ends the load with 1400.
  unsigned char* Origin() override { return static_cast<unsigned char*>(r_->GetGenericImagePtr(0, 0)); }
  void SetResolution(float x, float y, UnitId unit) override {
    YMeasurementUnit* u = unit == UnitId::Inch    ? &YUnit_inch
                          : unit == UnitId::Cm    ? &YUnit_cm
                          : unit == UnitId::Metre ? &YUnit_m
                                                  : &YUnitNone;
    r_->SetResolution(x, y, u);
  }
  // The text may be null: the TIFF reader passes null for a text it cannot read in full.
  void SetText(TextField field, const char* text) override {
    switch (field) {
      case TextField::Title: r_->SetTitle(text); break;
      case TextField::Comment: r_->SetComment(text); break;
      case TextField::Date: r_->SetDate(text); break;
      case TextField::Author: r_->SetAuthor(text); break;
    }
  }
  // Gives the JPEG reader a separate image to decode into, so that a cut stream leaves the
  // destination as it was. Null means that the reader must use rows of its own; pitch is set only
  // on success.
  unsigned char* FreshImage(int width, int height, std::int64_t& pitch) override {
    // Grey whole images only: the one kind whose decoded rows are its pixels.
    auto* image = dynamic_cast<YImageBW8*>(r_);
    if (!image || Kind() != PixelKind::BW8) return nullptr;
    fresh_ = std::make_unique<YImageBW8>();
    fresh_->SetSize(width, height);
    unsigned char* origin = fresh_->GetImagePtr(0, 0);
    if (!origin) {
      // No memory for the fresh image: the caller decodes another way.
      fresh_.reset();
      // The failed sizing may have left an error code, which would make Prepare and Finish fail a
      // load that can still succeed.
      YOk();
      return nullptr;
    }
    pitch = fresh_->GetRowPitch();
    return origin;
  }
  // Called once the whole frame is decoded and the destination is sized. On false the reader
  // copies the rows out of the fresh image instead, so that image has to stay alive here.
  bool SwapInFresh() override {
    auto* image = dynamic_cast<YImageBW8*>(r_);
    return image && fresh_ && image->SwapPixels(*fresh_);
  }

 private:
  YGenericROI* r_;
  std::unique_ptr<YImageBW8> fresh_;
};

// A larger stdio buffer than the default (one disk block): rows of a few
// kilobytes then cost no system call each. Declared after the FILE is opened
// and before it is closed, so the buffer outlives its use.
class StreamBuffer {
 public:
  // Without memory for the buffer the stream keeps its default one and the load or save goes on.
  // setvbuf must come before the first read or write on the stream.
  explicit StreamBuffer(std::FILE* f) : data_(new (std::nothrow) char[kSize]) {
    if (data_) std::setvbuf(f, data_.get(), _IOFBF, kSize);
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 18;
  std::unique_ptr<char[]> data_;
};

// Turns the global error state into the return value. A failure is traced and its code returned; a
// code below 1000 is cleared, so success gives 0.
short Finish(const char* trace) {
  if (YFailure()) return YShortCode(YTraceError(trace));
  YOk();
  return 0;
}

// A null destination gives 1400 before the file is opened, and a null path or a file that cannot
// be opened gives 1102; both leave fileType untouched. Later failures may still change it, since
// ReadImage sets it as soon as it recognises the format.
short Load(YGenericROI* dst, PixelKind kind, const char* path, short& fileType, const char* trace) {
  // Finish judges by the global code, so a failure left by an earlier call would be reported as
  // this one's.
  YOk();
  if (!dst) {
    YSetError(1400);
    return Finish(trace);
  }
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    YSetError(1102);
    return Finish(trace);
  }
  StreamBuffer buffer(f);
  RegionTarget target(dst, kind);
  FileStream stream(f);
  ReadImage(stream, target, fileType);
  std::fclose(f);
  return Finish(trace);
}

}  // namespace

// The same steps as Load on a stream the caller has opened; it is not closed here.
short LoadFromStream(Stream& stream, YGenericROI* dst, PixelKind kind, short& fileType, const char* trace) {
  YOk();
  if (!dst) {
    YSetError(1400);
    return Finish(trace);
  }
  RegionTarget target(dst, kind);
  ReadImage(stream, target, fileType);
  return Finish(trace);
}

namespace {

// Everything is taken from the source and checked before the file is opened, because opening
// empties an existing file. A source refused up to that point leaves the old file intact.
short Save(YGenericROI* src, PixelKind kind, const char* path, short type, const char* trace) {
  YOk();
  const int resolved = ResolveSaveType(kind, path, type);
  // No code is set here: Finish can report only what ResolveSaveType has set.
  if (resolved < 0) return Finish(trace);
  // One test covers both a null source and one without pixels.
  void* origin = src ? src->GetGenericImagePtr(0, 0) : nullptr;
  if (!origin) {
    YSetError(1400);
    return Finish(trace);
  }
  SaveSource s;
  s.kind = kind;
  s.width = src->GetWidth();
  s.height = src->GetHeight();
  s.rowPitch = src->GetRowPitch();
  s.origin = static_cast<const unsigned char*>(origin);
  YMeasurementUnit* unit = nullptr;
  src->GetResolution(s.resolutionX, s.resolutionY, unit);
  if (YFailure()) return Finish(trace);
  // The conversions below need a unit object even when the source has none.
  if (!unit) unit = &YUnitNone;
  // Units are told apart by address, not by value. One other than the none and inch objects, such
  // as YUnit_cm, becomes Other, and its size reaches the writer through the two factors below.
  s.unit = unit == &YUnitNone ? SourceUnit::None : unit == &YUnit_inch ? SourceUnit::Inch : SourceUnit::Other;
  s.unitToMetre = unit->ConversionFactorTo(YUnit_m);
  s.unitToCentimetre = unit->ConversionFactorTo(YUnit_cm);
  s.title = src->GetTitle();
  s.author = src->GetAuthor();
  s.date = src->GetDate();
  s.comment = src->GetComment();

  // Creates the file or empties an existing one; the plus also lets the writer read back what it
  // has written.
  std::FILE* f = path ? std::fopen(path, "w+b") : nullptr;
  if (!f) {
    YSetError(1102);
    return Finish(trace);
  }
  StreamBuffer buffer(f);
  FileStream stream(f);
  WriteImage(stream, s, resolved);
  // A write that only fails when the buffer reaches the disk is a failure
  // too; the partly written file stays.
  if (YSuccess() && (std::fflush(f) != 0 || std::ferror(f))) YSetError(1104);
  // fclose comes first in the test, so the file is closed even after a failure; an earlier error
  // code is kept rather than replaced by 1104.
  if (std::fclose(f) != 0 && YSuccess()) YSetError(1104);
  return Finish(trace);
}

}  // namespace
}  // namespace lumarix::files

using lumarix::files::PixelKind;

// In each overload the kind must match the pixel type of the parameter, because the reader lays
// out rows by the kind alone: C24 stores 3 bytes a pixel, C15 and C16 store 2. The last argument
// is only the name shown in the trace.
short YLoadImage(YImageBW1* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::BW1, path, fileType, "YROIBW1::Load");
}
short YLoadImage(YROIBW8* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::BW8, path, fileType, "YROIBW8::Load");
}
short YLoadImage(YROIBW16* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::BW16, path, fileType, "YImageBW16::Load");
}
short YLoadImage(YROIC15* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::C15, path, fileType, "YImageC15::Load");
}
short YLoadImage(YROIC16* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::C16, path, fileType, "YImageC16::Load");
}
short YLoadImage(YROIC24* dst, const char* path, short& fileType) {
  return lumarix::files::Load(dst, PixelKind::C24, path, fileType, "YImageC24::Load");
}

// The type is a request that ResolveSaveType settles from the kind, path and type before anything
// is written.
short YSaveImage(YImageBW1* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::BW1, path, type, "YImageBW1::Save");
}
short YSaveImage(YROIBW8* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::BW8, path, type, "YROIBW8::Save");
}
short YSaveImage(YROIBW16* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::BW16, path, type, "YROIBW16::Save");
}
short YSaveImage(YROIC24* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::C24, path, type, "YROIC24::Save");
}
short YSaveImage(YROIC15* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::C15, path, type, "YROIC15::Save");
}
short YSaveImage(YROIC16* src, const char* path, short type) {
  return lumarix::files::Save(src, PixelKind::C16, path, type, "YROIC16::Save");
}
