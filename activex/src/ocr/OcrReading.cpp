// The characters found, recognition and reading into strings, the font and
// the drawing of the OCR control.
#include <string>

#include "module/DrawOnImage.h"
#include "ocr/OcrControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
constexpr const char* kSource = "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)";
// The longest text a host may ask for: the buffer is allocated before the
// library reads.
constexpr std::int32_t kMaxTextChars = 32767;

// A null region ends in TypeMismatch, so callers hand the result to the library without a null
// test of their own.
YROIBW8* Source(const Args& a, std::size_t i) {
  YROIBW8* roi = RegionOf<BW8Traits>(a.Disp(i));
  if (!roi) TypeMismatch(kSource);
  return roi;
}

// A class mask that travels as a 16-bit value, sign-extended: 32768 (class
// 15) becomes the mask of classes 15 to 31, -1 every class.
unsigned Mask16(const Args& a, std::size_t i) {
  // Read at 32 bits so that the signed and the unsigned spelling of a 16-bit mask both fit: 65535
  // and -1 give the same mask, while 65536 and -32769 raise the overflow error.
  const std::int32_t v = a.I4(i);
  if (v < -32768 || v > 65535) ThrowError(DISP_E_OVERFLOW, "Overflow");
  // The cast through int16_t does the sign extension: 40000 is 0x9C40, becomes -25536 and ends as
  // 0xFFFF9C40, while 5 stays 5.
  return static_cast<unsigned>(static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFF)));
}
}  // namespace

void OcrControl::BindCharacters(Binder& b) {
  using IntAt = int (YOCR::*)(int) const;
  // The index goes to the library as given, without a range test here; the check stands between
  // the call and the return so that a failed lookup is reported before its value is used.
  auto at = [this, &b](const char* name, IntAt get) {
    b.Fn(name, [this, get](Args& a) {
      const int v = (ocr_.*get)(a.I4(0));
      CheckLibraryError();
      return Variant::I4(v);
    });
  };
  at("GetFirstCharCode", &YOCR::GetFirstCharCode);
  at("GetSecondCharCode", &YOCR::GetSecondCharCode);
  at("CharOrgX", &YOCR::CharGetOrgX);
  at("CharOrgY", &YOCR::CharGetOrgY);
  at("CharDstX", &YOCR::CharGetDstX);
  at("CharDstY", &YOCR::CharGetDstY);
  at("CharTotalOrgX", &YOCR::CharGetTotalOrgX);
  at("CharTotalOrgY", &YOCR::CharGetTotalOrgY);
  at("CharTotalDstX", &YOCR::CharGetTotalDstX);
  at("CharTotalDstY", &YOCR::CharGetTotalDstY);
  at("CharWidth", &YOCR::CharGetWidth);
  at("CharHeight", &YOCR::CharGetHeight);
  using FloatAt = float (YOCR::*)(int) const;
  // The same pattern as for the integer getters, repeated because the member pointer has another
  // return type.
  auto distance = [this, &b](const char* name, FloatAt get) {
    b.Fn(name, [this, get](Args& a) {
      const float v = (ocr_.*get)(a.I4(0));
      CheckLibraryError();
      return Variant::R4(v);
    });
  };
  distance("GetFirstCharDistance", &YOCR::GetFirstCharDistance);
  distance("GetSecondCharDistance", &YOCR::GetSecondCharDistance);

  // The source is resolved before the library is entered, so an argument of the wrong type leaves
  // the reader's objects as they were. This and FindAllChars are the two steps that the Recognize
  // methods run together, in this order.
  b.Fn("BuildObjects", [this](Args& a) {
    ocr_.BuildObjects(Source(a, 0));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("FindAllChars", [this](Args& a) {
    ocr_.FindAllChars(Source(a, 0));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("EmptyChars", [this](Args&) {
    ocr_.EmptyChars();
    return Variant();
  });
  // The library's status is returned as well as checked, so a host can still look at it when no
  // error was raised.
  b.Fn("AddChars", [this](Args& a) {
    const short status = ocr_.AddChar(a.I4(0), a.I4(1), a.I4(2), a.I4(3));
    CheckLibraryError();
    return Variant::I2(status);
  });
  // The host's zoom and pan; CharIndex is written on a hit only.
  b.Fn("HitChars", [this](Args& a) {
    // Starts at 0 but reaches the host only on a hit, so its value after a miss does not matter.
    unsigned index = 0;
    // The position arrives as floats and is cut toward zero: 12.9 becomes 12. Argument 2 is the
    // output slot, which is why zoom and pan start at argument 3.
    const int hit =
        ocr_.HitChars(static_cast<int>(a.R4(0)), static_cast<int>(a.R4(1)), index, a.R4(3), a.R4(4), a.R4(5), a.R4(6));
    CheckLibraryError();
    if (hit) a.Out(2) = Variant::I4(static_cast<std::int32_t>(index));
    return Variant::Bool(hit != 0);
  });
  b.Fn("DrawChar", [this](Args& a) {
    // Converted before the drawing starts, so a bad index argument fails before any drawing is set
    // up.
    const unsigned index = static_cast<unsigned>(a.I4(1));
    DrawOnGreyImage(
        a.Disp(0), draw_,
        [&](HDC dc, float zx, float zy, float px, float py) { ocr_.DrawChar(dc, index, zx, zy, px, py); }, false);
    return Variant();
  });
  b.Fn("DrawChars", [this](Args& a) {
    DrawOnGreyImage(a.Disp(0), draw_,
                    [&](HDC dc, float zx, float zy, float px, float py) { ocr_.DrawChars(dc, zx, zy, px, py); });
    return Variant();
  });
}

// Two local helpers serve four methods: the Recognize pair segments the image and then reads,
// while the ReadText pair reads the characters the reader already holds. The methods capture the
// helpers by value, because the locals end with this function.
void OcrControl::BindReading(Binder& b) {
  b.Fn("AddClasses", [this](Args& a) {
    // The order of the calls matters, since the position in the list is the character position.
    // The full 32 bits are kept, unlike the masks that pass through Mask16, so -1 selects every
    // class bit.
    classes_.push_back(static_cast<unsigned>(a.I4(0)));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("EmptyClasses", [this](Args&) {
    classes_.clear();
    CheckLibraryError();
    return Variant();
  });
  // Reads into a buffer of MaxChars + 1 characters, all spaces, that the
  // library ends with a NUL after the characters read; the whole buffer
  // becomes the string. A MaxChars without room for the NUL or beyond the
  // longest text (1012), or a class-mask list shorter than the characters
  // to read (1011), fails and leaves the string as it was.
  auto read = [this](Args& a, YROIBW8* src, std::int32_t maxChars, const unsigned* mask, std::size_t out) {
    // Zero is accepted and gives a buffer of one character, just enough for the NUL. A refused
    // value sets the library's own error code, so it is reported the same way as a failure inside
    // the library.
    if (maxChars < 0 || maxChars > kMaxTextChars) {
      YSetError(1012);
      CheckLibraryError();
      return;
    }
    // With MaxChars 5 the buffer has 6 characters; if the library reads AB, the string is A, B, a
    // NUL and three remaining spaces.
    std::string text(static_cast<std::size_t>(maxChars) + 1, ' ');
    if (mask) {
      ocr_.ReadText(src, maxChars, *mask, text.data());
    } else {
      // Only characters that will be read need a mask: with 8 found and MaxChars 5, five masks are
      // enough. A negative count is taken as 0.
      const std::size_t needed = static_cast<std::size_t>(std::min(maxChars, std::max(ocr_.GetNumChars(), 0)));
      if (classes_.size() < needed) {
        YSetError(1011);
        CheckLibraryError();
        return;
      }
      // Padding is done on a copy so that the host's list stays as entered. An empty list,
      // possible only when nothing is needed, gets one full mask so that data() points at a real
      // element.
      std::vector<unsigned> masks = classes_;
      masks.resize(std::max<std::size_t>(masks.size(), 1), 0xFFFFFFFFu);
      ocr_.ReadText(src, maxChars, masks.data(), text.data());
    }
    CheckLibraryError();
    // Written after the check, so that a failure is reported before the host's string is replaced.
    a.Out(out) = Variant::Str(text);
    SetModifiedFlag();
  };
  // The objects must be built before the characters are looked for, and the check between the
  // steps reports a failed build before the search begins.
  auto segment = [this](YROIBW8* src) {
    ocr_.BuildObjects(src);
    CheckLibraryError();
    ocr_.FindAllChars(src);
    CheckLibraryError();
  };
  // The image and the mask are resolved before segmenting, so a bad one leaves the earlier
  // characters in place. MaxChars is tested later, inside read, when the new segmentation already
  // exists.
  b.Fn("RecognizeClass", [this, read, segment](Args& a) {
    YROIBW8* src = Source(a, 0);
    const unsigned mask = Mask16(a, 2);
    segment(src);
    read(a, src, a.I4(1), &mask, 3);
    return Variant();
  });
  b.Fn("RecognizeClasses", [read, segment](Args& a) {
    YROIBW8* src = Source(a, 0);
    segment(src);
    read(a, src, a.I4(1), nullptr, 2);
    return Variant();
  });
  b.Fn("ReadTextClass", [read](Args& a) {
    YROIBW8* src = Source(a, 0);
    const unsigned mask = Mask16(a, 2);
    read(a, src, a.I4(1), &mask, 3);
    return Variant();
  });
  // Without a mask argument the output string moves from slot 3 to slot 2, and the null mask
  // selects the per-position list.
  b.Fn("ReadTextClasses", [read](Args& a) {
    read(a, Source(a, 0), a.I4(1), nullptr, 2);
    return Variant();
  });
}

void OcrControl::BindFont(Binder& b) {
  b.Fn("LoadFont", [this](Args& a) {
    // The temporary string lives until the end of this statement, so the pointer holds for the
    // whole call.
    ocr_.Load(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("SaveFont", [this](Args& a) {
    ocr_.Save(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("NewFont", [this](Args& a) {
    ocr_.NewFont(static_cast<unsigned>(a.I4(0)), static_cast<unsigned>(a.I4(1)));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetPatternCode", [this](Args& a) {
    const int code = ocr_.GetPatternCode(a.I4(0));
    CheckLibraryError();
    return Variant::I4(code);
  });
  b.Fn("GetPatternClass", [this](Args& a) {
    const unsigned mask = ocr_.GetPatternClass(a.I4(0));
    CheckLibraryError();
    // The mask returns in full as a signed number: one with all 32 bits set reads as -1.
    return Variant::I4(static_cast<std::int32_t>(mask));
  });
  b.Fn("AddPatternFromImage", [this](Args& a) {
    // Resolved on its own line so that a wrong source is reported before the remaining arguments
    // are converted.
    YROIBW8* src = Source(a, 0);
    ocr_.AddPatternFromImage(src, a.I4(1), a.I4(2), a.I4(3), a.I4(4), a.I4(5), Mask16(a, 6));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("LearnPattern", [this](Args& a) {
    YROIBW8* src = Source(a, 0);
    ocr_.LearnPattern(src, static_cast<unsigned>(a.I4(1)), a.I4(2), Mask16(a, 3));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
