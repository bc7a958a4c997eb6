// The image-sequence control as a host sees it: defaults, grey and colour
// image controls recorded and replayed, the argument checks, raw frames
// through buffer handles only, and damaged files.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YSequence.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Drives an image-sequence control through its dispatch interface, the way a scripting host would.
// A sequence is recorded in a set order: width, height and type are put, StartSaving opens the
// file, frames are added and CloseFile ends it. A second control then loads the same path, so what
// is checked has been through the file and not just through memory. The fixture supplies a new
// control and a temporary .avi path, and the library's own YImageSequence serves as a second
// opinion on frame counts and error codes.
class SequenceCtl : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    seq = Create("YImageSequence");
  }
  // Goes before StartSaving, which fails while the three properties still hold -1. The 8 by 6 size
  // has to match the images the tests add.
  void SetUpFormat(int type) {
    Ok(Put(seq.get(), "ImageWidth", Variant::I4(8)));
    Ok(Put(seq.get(), "ImageHeight", Variant::I4(6)));
    Ok(Put(seq.get(), "ImageType", Variant::I4(type)));
  }
  ComPtr<IDispatch> seq;
  testsupport::TempFile file{".avi"};
};

TEST_F(SequenceCtl, DefaultsAndRefusedAccess) {
  const struct {
    const char* name;
    std::int32_t value;
  } defaults[] = {{"ImageWidth", -1}, {"ImageHeight", -1},        {"ImageType", -1},    {"NumRate", 16},
                  {"DenomRate", 1},   {"CompressionQuality", 75}, {"KeyFrameRate", -1}, {"DataRate", 0},
                  {"State", 0},       {"FlipImage", -1},          {"Count", 0}};
  for (const auto& d : defaults) EXPECT_EQ(I(Ok(Get(seq.get(), d.name))), d.value) << d.name;
  // With no file open there is no position to read, and Count can be read but not put.
  EXPECT_NE(Get(seq.get(), "Position").hr, S_OK);
  EXPECT_NE(Put(seq.get(), "Count", Variant::I4(3)).hr, S_OK);
  // No format has been put yet, so saving is refused; the library's code goes in the low bits:
  // 0x800A0000 | 1003 is 0x800A03EB.
  EXPECT_EQ(Code(Call(seq.get(), "StartSaving", {Variant::Str(file.path), Variant::I4(-1)})), 0x800A0000u | 1003);
  // A 16-bit grey image is neither accepted kind. No file is open either, so the text also shows
  // that the argument's type is checked first.
  auto grey16 = Create("YBW16Image");
  EXPECT_EQ(Text(Call(seq.get(), "AddImage", {D(grey16)})),
            "Type mismatch (YC24/BW8Image.Object expected as SrcImage)");
  EXPECT_EQ(Text(Call(seq.get(), "GetImage", {D(grey16)})),
            "Type mismatch (YC24/BW8Image.Object expected as DstImage)");
}

// The bytes of an image control's picture, whatever its pixel type.
YGenericROI& Picture(IDispatch* d) {
  // A control that is not BW8 is taken to be C24, so callers pass one of these two kinds.
  if (auto* g = ControlOf<BW8ImageControl>(d)) return g->Embedded();
  return ControlOf<C24ImageControl>(d)->Embedded();
}
std::vector<unsigned char> Bytes(IDispatch* d) {
  YGenericROI& p = Picture(d);
  std::vector<unsigned char> out;
  // Goes row by row through the row pointers, so padding between rows stays out; an 8 by 6 grey
  // picture gives 48 bytes.
  for (int y = 0; y < p.GetHeight(); ++y) {
    const auto* row = static_cast<const unsigned char*>(p.GetGenericImagePtr(0, y));
    out.insert(out.end(), row, row + p.GetWidth() * p.GetPlanesPerPixel());
  }
  return out;
}

TEST_F(SequenceCtl, GreyAndColourImagesRecordedAndReplayed) {
  for (int type : {Y_IMAGE_BW8, Y_IMAGE_C24}) {
    SCOPED_TRACE(type);
    // A new control for each type, so that no format or state is carried over from the previous
    // pass.
    seq = Create("YImageSequence");
    SetUpFormat(type);
    const char* stem = type == Y_IMAGE_BW8 ? "YBW8Image" : "YC24Image";
    std::vector<ComPtr<IDispatch>> frames;
    Ok(Call(seq.get(), "StartSaving", {Variant::Str(file.path), Variant::I4(-1)}));
    for (int f = 0; f < 3; ++f) {
      auto img = Create(stem);
      Ok(Call(img.get(), "SetSize", {Variant::I4(8), Variant::I4(6)}));
      YGenericROI& p = Picture(img.get());
      for (int y = 0; y < 6; ++y) {
        auto* row = static_cast<unsigned char*>(p.GetGenericImagePtr(0, y));
        // Frames differ by 40 at each byte, so a swapped or repeated frame shows. The largest
        // value, for frame 2 of a three-plane image, is 80 + 69 + 5 = 154, which fits a byte.
        for (int i = 0; i < 8 * p.GetPlanesPerPixel(); ++i) row[i] = static_cast<unsigned char>(f * 40 + i * 3 + y);
      }
      Ok(Call(seq.get(), "AddImage", {D(img)}));
      frames.push_back(img);
    }
    Ok(Call(seq.get(), "CloseFile"));

    auto back = Create("YImageSequence");
    Ok(Call(back.get(), "StartLoading", {Variant::Str(file.path)}));
    EXPECT_EQ(I(Ok(Get(back.get(), "Count"))), 3);
    // Opened while the control still has the file loaded, so both readers have to manage with the
    // same file at once.
    YImageSequence direct;
    direct.StartLoading(file.c_str());
    EXPECT_EQ(direct.GetCount(), 3);
    for (int f = 0; f < 3; ++f) {
      auto img = Create(stem);
      Ok(Call(img.get(), "SetSize", {Variant::I4(8), Variant::I4(6)}));
      Ok(Call(back.get(), "GetImage", {D(img)}));
      EXPECT_EQ(Bytes(img.get()), Bytes(frames[f].get())) << f;
    }
    // The next pass saves to the same path, so the reader lets go of it first.
    Ok(Call(back.get(), "CloseFile"));
  }
}

TEST_F(SequenceCtl, RawFramesComeFromBufferHandlesOnly) {
  SetUpFormat(Y_IMAGE_BW8);
  Ok(Call(seq.get(), "StartSaving", {Variant::Str(file.path), Variant::I4(-1)}));
  auto img = GreyImageOf(8, 6, [](int x, int y) { return x + y; });
  const Variant handle = Ok(Call(img.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(0)}));
  Ok(Call(seq.get(), "AddImageData", {handle}));
  // An address or a made-up value reaches no memory: the library refuses it.
  EXPECT_NE(Call(seq.get(), "AddImageData", {Variant::I4(0x12345678)}).hr, S_OK);
  YOk();
  Ok(Call(seq.get(), "CloseFile"));
  auto back = Create("YImageSequence");
  Ok(Call(back.get(), "StartLoading", {Variant::Str(file.path)}));
  // The refused value added no frame: the count is that of the one handle.
  EXPECT_EQ(I(Ok(Get(back.get(), "Count"))), 1);
}

TEST_F(SequenceCtl, DamagedFilesRaiseTheLibrarysError) {
  SetUpFormat(Y_IMAGE_BW8);
  Ok(Call(seq.get(), "StartSaving", {Variant::Str(file.path), Variant::I4(-1)}));
  Ok(Call(seq.get(), "AddImage", {D(GreyImageOf(8, 6, [](int x, int) { return x; }))}));
  Ok(Call(seq.get(), "CloseFile"));
  const auto good = testsupport::ReadAll(file.path);
  // Leaves 4 bytes, 40 bytes and half of the file; the whole file is kept in memory, so each cut
  // starts from good data.
  for (std::size_t cut : {std::size_t{4}, std::size_t{40}, good.size() / 2}) {
    testsupport::WriteAll(file.path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
    // The library reads the damaged file first, and its code decides what the control must answer:
    // 0x800A0000 | code on failure, 0 where the file still loads.
    YImageSequence direct;
    direct.StartLoading(file.c_str());
    const int want = YGetError();
    YOk();
    if (cut <= 40) {
      EXPECT_NE(want, 0) << cut;  // a truncated index may still load its frames
    }
    auto back = Create("YImageSequence");
    EXPECT_EQ(Code(Call(back.get(), "StartLoading", {Variant::Str(file.path)})), want ? 0x800A0000u | want : 0u) << cut;
  }
}

}  // namespace
