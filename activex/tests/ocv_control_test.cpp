// The character-verification controls as a host sees them: inspection and
// the records' parameters against the verifier called directly, the words
// read as enumBooleanValues, argument checks, drawing over an image control
// and the context file.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YOCV.h"
#include "ocv/OcvControls.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// True is 0 in this enumeration, so a plain C++ truth test would read these values backwards.
// Compare them with the constants. ToBool is for the properties that hold a real BOOL, such as
// QualityArea.
constexpr std::int32_t kTrue = 0, kFalse = 1, kUndefined = 2;

// Three bright bars on dark; `missing` leaves one out, `dx` shifts them.
int Bars(int x, int y, int dx, int missing) {
  // Each bar has a cell 14 columns wide and fills columns 6 to 10 of it. With dx 0 the bars cover
  // x 6-10, 20-24 and 34-38. In a 48-pixel image the last u values, 42 to 47, give remainders 0 to
  // 5, so no fourth bar begins.
  const int u = x - dx;
  const int bar = u / 14;
  // A `missing` of -1 matches no bar, because u is at least 0 here and the bar number starts at 0.
  return (y >= 6 && y < 18 && u >= 0 && (u % 14) >= 6 && (u % 14) < 11 && bar != missing) ? 220 : 20;
}

class OcvCtl : public Registered {
 protected:
  // The model is built with direct library calls, not through the control under test. Each step
  // feeds on the one before: blobs become template objects, these become characters, the
  // characters form a text, and Learn then measures them on the image. The tests share only the
  // saved file.
  void SetUp() override {
    Registered::SetUp();
    // One text of three characters learnt by the library and saved.
    YImageBW8 img(48, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) *img.GetImagePtr(x, y) = static_cast<YBW8>(Bars(x, y, 0, -1));
    YCodedImage coded;
    // 120 lies between the dark 20 and the bright 220, so each bar comes out as one object. The
    // inspections below pass the same threshold.
    coded.SetThreshold(120);
    coded.BuildObjects(&img);
    YOCV model;
    model.SetTemplateImage(&img);
    model.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
    // Separate creation turns each object into a character of its own, which gives the three that
    // NumTextChars is checked against.
    model.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_SEPARATE);
    model.CreateTemplateTexts(Y_SELECTED_ANY);
    // The samples inspected later are shifted by 1, well inside this tolerance of 4.
    model.m_Texts[0].m_f32ShiftXTolerance = 4;
    model.m_Texts[0].m_f32ShiftYTolerance = 4;
    model.Learn(&img, Y_SELECTED_ANY, Y_SELECTED_ANY);
    model.Save(file.c_str());
    // A fatal failure in SetUp keeps the test body from running, so no test starts with a context
    // file that was not written properly.
    ASSERT_EQ(YGetError(), 0);
    // The verifier is left empty on purpose: tests that need the model load the file themselves,
    // and WordsReadAsBooleanValues depends on the initial state.
    verifier = Create("YOCV");
    text = Create("YOCVText");
    ch = Create("YOCVChar");
  }
  // Reads a property as a 32-bit integer. `args` carries the index of a parameterised property, as
  // in NumTextChars(0).
  std::int32_t L(IDispatch* d, const char* name, std::vector<Variant> args = {}) {
    return I(Ok(Get(d, name, std::move(args))));
  }
  float R(IDispatch* d, const char* name) { return ToR4(Ok(Get(d, name))); }
  // Declared before the controls, so it is destroyed after they are released.
  testsupport::TempFile file{".ocv"};
  ComPtr<IDispatch> verifier, text, ch;
};

// Runs the same file and the same pixels along two paths, through IDispatch and through a YOCV on
// the stack, and compares the results. Floats are compared exactly, since both paths should end in
// the same library computation and the control should pass the value on unchanged.
TEST_F(OcvCtl, InspectionAndRecordsEqualTheVerifierCalledDirectly) {
  // The first pass has all three bars, the second lacks the middle one. With the shift of 1 that
  // bar would have covered x 21 to 25.
  for (int missing : {-1, 1}) {
    SCOPED_TRACE(missing);
    auto sample = GreyImageOf(48, 24, [&](int x, int y) { return Bars(x, y, 1, missing); });
    // The control is reused in the second pass while `direct` is new each time. The equal
    // statistics counts below therefore also need Load to drop what the first pass gathered.
    Ok(Call(verifier.get(), "Load", {Variant::Str(file.path)}));
    Ok(Call(verifier.get(), "Inspect", {D(sample), Variant::I4(120)}));
    // Must follow Inspect, whose results it adds to the statistics, and must be matched by one
    // call on `direct`, or the counts differ.
    Ok(Call(verifier.get(), "UpdateStatistics"));
    Ok(Call(verifier.get(), "GetTextParameters", {D(text), Variant::I4(0)}));
    Ok(Call(verifier.get(), "GetTextCharParameters", {D(ch), Variant::I4(0), Variant::I4(1)}));

    YOCV direct;
    direct.Load(file.c_str());
    // Hands over the region held by the sample control itself, so both verifiers read the same
    // pixels.
    direct.Inspect(RegionOf<BW8Traits>(sample.get()), 120);
    direct.UpdateStatistics();
    YOCVText t;
    direct.GetTextParameters(t, 0);
    YOCVChar c;
    direct.GetTextCharParameters(c, 0, 1);
    ASSERT_EQ(YGetError(), 0);

    EXPECT_EQ(L(verifier.get(), "NumTexts"), 1);
    EXPECT_EQ(L(verifier.get(), "NumTextChars", {Variant::I4(0)}), 3);
    EXPECT_EQ(L(verifier.get(), "StatisticsCount"), static_cast<std::int32_t>(direct.GetStatisticsCount()));
    EXPECT_EQ(ToR4(Ok(Call(verifier.get(), "GetSampleContrast"))), direct.GetSampleContrast());
    // Each diagnostic property stands for one bit of this word. A word of 0x09, for example, has
    // to read kTrue for CharNotFound and CharUnderprinting and kFalse for the other seven.
    const std::uint32_t word = direct.GetDiagnostics();
    struct Bit {
      const char* name;
      std::uint32_t bit;
    };
    for (const Bit& b : {Bit{"DiagnosticCharNotFound", 0x01}, Bit{"DiagnosticTextNotFound", 0x02},
                         Bit{"DiagnosticCharOverprinting", 0x04}, Bit{"DiagnosticCharUnderprinting", 0x08},
                         Bit{"DiagnosticCharMismatch", 0x10}, Bit{"DiagnosticTextOverprinting", 0x20},
                         Bit{"DiagnosticTextUnderprinting", 0x40}, Bit{"DiagnosticTextMismatch", 0x80},
                         Bit{"DiagnosticBadContrast", 0x100}})
      EXPECT_EQ(L(verifier.get(), b.name), (word & b.bit) ? kTrue : kFalse) << b.name;
    // Without this, a pass in which the word is zero could hide a getter that answers kFalse
    // whatever the bit.
    if (missing >= 0) {
      EXPECT_NE(word, 0u);  // a bar short: some defect
    }

    struct Field {
      const char* name;
      float direct;
    };
    for (const Field& f :
         {Field{"ShiftX", t.m_f32ShiftX}, Field{"ShiftY", t.m_f32ShiftY},
          Field{"SampleLocationScore", t.m_f32SampleLocationScore}, Field{"Correlation", t.m_f32Correlation},
          Field{"SampleForegroundSum", t.m_f32SampleForegroundSum}, Field{"ScaleX", t.m_f32ScaleX},
          Field{"ShiftXTolerance", t.m_f32ShiftXTolerance}})
      EXPECT_EQ(R(text.get(), f.name), f.direct) << "text " << f.name;
    EXPECT_EQ(L(text.get(), "SampleForegroundArea"), static_cast<std::int32_t>(t.m_un32SampleForegroundArea));
    for (const Field& f : {Field{"ShiftX", c.m_f32ShiftX}, Field{"Correlation", c.m_f32Correlation},
                           Field{"SampleBackgroundSum", c.m_f32SampleBackgroundSum}})
      EXPECT_EQ(R(ch.get(), f.name), f.direct) << "char " << f.name;
    EXPECT_EQ(L(ch.get(), "LearntTemplateForegroundArea"),
              static_cast<std::int32_t>(c.m_un32LearntTemplateForegroundArea));
  }
  // A record's parameters go back into the verifier.
  Ok(Put(text.get(), "ShiftXTolerance", Variant::R4(2.5f)));
  // The record still holds everything GetTextParameters put there in the last pass, so writing it
  // back changes the one tolerance edited above.
  Ok(Call(verifier.get(), "SetTextParameters", {D(text), Variant::I4(0)}));
  // Looks at the embedded verifier directly, so the check does not lean on the control's own
  // getters.
  EXPECT_EQ(ControlOf<OcvControl>(verifier.get())->Embedded().m_Texts[0].m_f32ShiftXTolerance, 2.5f);
  // Past the texts: the library's error.
  EXPECT_NE(Code(Call(verifier.get(), "GetTextParameters", {D(text), Variant::I4(5)})), 0u);
}

// Covers how stored words turn into property values. Several words are planted straight into the
// embedded objects, because an inspection would not yield these exact values on demand.
TEST_F(OcvCtl, WordsReadAsBooleanValues) {
  // A fresh verifier: quality word 0x0F, no diagnostics.
  for (const char* q : {"QualityLocation", "QualityArea", "QualitySum", "QualityCorrelation"})
    EXPECT_TRUE(ToBool(Ok(Get(verifier.get(), q)))) << q;
  EXPECT_FALSE(ToBool(Ok(Get(verifier.get(), "QualityContrast"))));
  EXPECT_EQ(L(verifier.get(), "DiagnosticTextNotFound"), kFalse);
  Ok(Put(verifier.get(), "QualityArea", Variant::Bool(false)));
  // Clearing the area bit, 0x02, in 0x0F leaves 0x0D; the other three indicators must survive the
  // put.
  EXPECT_EQ(ControlOf<OcvControl>(verifier.get())->Embedded().m_un32UsedQualityIndicators, 0x0Du);
  Ok(Put(verifier.get(), "SampleThreshold", Variant::I2(300)));
  // The threshold keeps its low eight bits: 300 - 256 = 44. The put itself succeeds.
  EXPECT_EQ(L(verifier.get(), "SampleThreshold"), 44);

  // A word no inspection set reads undefined.
  ControlOf<OcvControl>(verifier.get())->Embedded().m_un32Diagnostics = 0xFFFFFFFFu;
  // All bits are set here, the one for this diagnostic included, yet the answer is not kTrue. The
  // getter has to recognise the whole word as unset before it tests a single bit.
  EXPECT_EQ(L(verifier.get(), "DiagnosticTextNotFound"), kUndefined);
  EXPECT_EQ(L(verifier.get(), "DiagnosticBadContrast"), kUndefined);
  ControlOf<OcvTextControl>(text.get())->Embedded().m_un32Diagnostics = 0xFFFFFFFFu;
  EXPECT_EQ(L(text.get(), "DiagnosticTextMismatch"), kUndefined);
  // One bit alone, so the two reads below tell a set bit from a clear one in the same word.
  ControlOf<OcvCharControl>(ch.get())->Embedded().m_un32Diagnostics = 0x04;
  EXPECT_EQ(L(ch.get(), "DiagnosticCharOverprinting"), kTrue);
  EXPECT_EQ(L(ch.get(), "DiagnosticCharMismatch"), kFalse);

  // The contrast word both ways; a value outside the enumeration stores nothing.
  for (std::int32_t v : {kTrue, kFalse, kUndefined}) {
    Ok(Put(ch.get(), "WhiteOnBlack", Variant::I4(v)));
    EXPECT_EQ(L(ch.get(), "WhiteOnBlack"), v);
    // Read a second time to show that reading leaves the stored word as it is.
    EXPECT_EQ(L(ch.get(), "WhiteOnBlack"), v);
  }
  // The put reports success although the value is ignored. The loop ended on kUndefined, so that
  // is what must still be there.
  Ok(Put(ch.get(), "WhiteOnBlack", Variant::I4(7)));
  EXPECT_EQ(L(ch.get(), "WhiteOnBlack"), kUndefined);

  // Selection words of both records: -1 is undefined, not selected.
  struct Sel {
    std::int32_t word, reads;
  };
  // The word 1 reads 0, the word 0 reads 1 and -1 reads 2. A simple nonzero test would take -1 for
  // selected.
  for (const Sel& s : {Sel{1, kTrue}, Sel{0, kFalse}, Sel{-1, kUndefined}}) {
    ControlOf<OcvTextControl>(text.get())->Embedded().m_bSelected = s.word;
    ControlOf<OcvCharControl>(ch.get())->Embedded().m_bSelected = s.word;
    EXPECT_EQ(L(text.get(), "Selected"), s.reads) << s.word;
    EXPECT_EQ(L(ch.get(), "Selected"), s.reads) << s.word;
  }
  // Learnt areas keep their 32 bits.
  ControlOf<OcvCharControl>(ch.get())->Embedded().m_un32LearntTemplateForegroundArea = 70000;
  // 70000 does not fit in 16 bits; a getter cutting it down would give 4464.
  EXPECT_EQ(L(ch.get(), "LearntTemplateForegroundArea"), 70000);
  EXPECT_EQ(ToR4(Ok(Call(ch.get(), "ShiftMax"))), 0.0f);
  Ok(Put(text.get(), "IsotropicScaling", Variant::Bool(false)));
  EXPECT_EQ(ControlOf<OcvTextControl>(text.get())->Embedded().m_bIsotropicScaling, 0);
  EXPECT_EQ(Put(text.get(), "ShiftX", Variant::R4(1)).hr, DISP_E_EXCEPTION);  // a result: read-only
}

// Passes the wrong kind of object in each position and expects the message to name the parameter.
// The two record controls are swapped for each other, since they are the easiest to mix up.
TEST_F(OcvCtl, ArgumentsAreCheckedBeforeAnythingHappens) {
  auto colour = Create("YC24Image");
  auto grey = GreyImageOf(48, 24, [](int x, int y) { return Bars(x, y, 0, -1); });
  Ok(Call(verifier.get(), "Load", {Variant::Str(file.path)}));
  // A marker value that a call writing into the record before its checks could overwrite.
  Ok(Put(text.get(), "ShiftXBias", Variant::R4(9)));
  // Type mismatches must be raised with library exceptions switched on or off, so every call is
  // made under both settings.
  for (bool on : {true, false}) {
    SetExceptionsEnabled(on);
    EXPECT_EQ(Text(Call(verifier.get(), "GetTextParameters", {D(ch), Variant::I4(0)})),
              "Type mismatch (YOCVText.Object expected as OCVText)");
    EXPECT_EQ(Text(Call(verifier.get(), "SetTextCharParameters", {D(text), Variant::I4(0), Variant::I4(0)})),
              "Type mismatch (YOCVChar.Object expected as OCVChar)");
    // A null object gets the same message as one of the wrong class.
    EXPECT_EQ(Text(Call(verifier.get(), "GatherTextsParameters", {Variant::Dispatch(nullptr), Variant::I4(2)})),
              "Type mismatch (YOCVText.Object expected as OCVText)");
    EXPECT_EQ(Text(Call(verifier.get(), "Inspect", {D(colour), Variant::I4(120)})),
              "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SampleImage)");
    // The image is a valid one here, so the complaint has to be about the second argument.
    EXPECT_EQ(Text(Call(verifier.get(), "DrawText", {D(grey), D(ch)})),
              "Type mismatch (YOCVText.Object expected as OCVText)");
  }
  // The setting is not tied to one control, so it is switched back on before the remaining calls.
  SetExceptionsEnabled(true);
  EXPECT_EQ(R(text.get(), "ShiftXBias"), 9.0f);  // the record is as it was
  EXPECT_EQ(L(verifier.get(), "StatisticsCount"), 0);
  // No display: nothing drawn, nothing raised.
  Ok(Call(verifier.get(), "DrawTexts", {D(colour), Variant::I4(2)}));
  Ok(Call(verifier.get(), "DrawTextsChars", {Variant::Dispatch(nullptr), Variant::I4(0), Variant::I4(0)}));
}

TEST_F(OcvCtl, DrawingLandsOnTheDisplayAndSurvivesAReleasedSample) {
  auto sample = GreyImageOf(48, 24, [](int x, int y) { return Bars(x, y, 1, -1); });
  Site site(48, 24);
  Host(sample.get(), site);
  // Painted before the drawing, so that the overlay lands on top of the image and is not covered
  // by it.
  site.Paint();
  Ok(Call(verifier.get(), "Load", {Variant::Str(file.path)}));
  Ok(Call(verifier.get(), "Inspect", {D(sample), Variant::I4(120)}));
  Ok(Call(verifier.get(), "DrawTextsChars", {D(sample), Variant::I4(0), Variant::I4(0)}));
  // Every device context taken for the drawing has been given back.
  EXPECT_EQ(site.dcs, 0);
  const auto drawn = Raster(site, 48, 24);
  int red = 0;
  for (COLORREF c : drawn) red += c == RGB(255, 0, 0);
  // A loose lower bound that merely shows something was drawn; the exact picture is compared
  // further down.
  EXPECT_GT(red, 40);

  // The verifier drawing itself with the same pen.
  auto same = GreyImageOf(48, 24, [](int x, int y) { return Bars(x, y, 1, -1); });
  Site direct(48, 24);
  Host(same.get(), direct);
  direct.Paint();
  HPEN pen = CreatePen(0, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(direct.Dc(), pen);
  SetROP2(direct.Dc(), 13);
  // The control was called with 0 for both selections, and the rasters can be equal only if that
  // draws the same as Y_SELECTED_ANY.
  ControlOf<OcvControl>(verifier.get())->Embedded().DrawTextsChars(direct.Dc(), Y_SELECTED_ANY, Y_SELECTED_ANY);
  // The old pen goes back in first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(direct.Dc(), old);
  DeleteObject(pen);
  EXPECT_EQ(drawn, Raster(direct, 48, 24));

  // Over a ROI control: the image control above it.
  auto roi = Create("YBW8ROI");
  // The ROI has no site of its own. The lines must appear on the site of its parent image, which
  // is where green is counted.
  Ok(Put(roi.get(), "ParentImage", D(sample)));
  // Pure green reads the same whether red or blue is the low byte, so byte order plays no part
  // here.
  Ok(Put(verifier.get(), "DrawColor", Variant::I4(0x00FF00)));
  Ok(Call(verifier.get(), "DrawTexts", {D(roi), Variant::I4(0)}));
  int green = 0;
  for (COLORREF c : Raster(site, 48, 24)) green += c == RGB(0, 255, 0);
  EXPECT_GT(green, 20);

  // The sample and the records go while the verifier keeps its results:
  // later calls reach nothing freed.
  roi = nullptr;
  sample = nullptr;
  text = nullptr;
  auto other = GreyImageOf(48, 24, [](int x, int y) { return Bars(x, y, 0, -1); });
  // `other` has no site, so there is nothing to draw on; the call must still succeed with the old
  // sample gone.
  Ok(Call(verifier.get(), "DrawTextsChars", {D(other), Variant::I4(0), Variant::I4(0)}));
  auto record = Create("YOCVText");
  Ok(Call(verifier.get(), "GetTextParameters", {D(record), Variant::I4(0)}));
  Ok(Call(verifier.get(), "Inspect", {D(other), Variant::I4(120)}));
  EXPECT_EQ(L(verifier.get(), "DiagnosticTextNotFound"), kFalse);
  // Taken while the control is alive. Once the control is released the number must stop resolving,
  // so that a host that kept it gets a refusal and not a dangling pointer.
  const auto handle = static_cast<std::uint32_t>(L(verifier.get(), "EmbeddedObject"));
  verifier = nullptr;
  EXPECT_FALSE(ResolveHandle(handle, HandleTag::Object));
}

TEST_F(OcvCtl, DamagedContextFilesGiveTheLibrarysErrorAndChangeNothing) {
  // A good context is loaded first, so each refused load has something to keep: one text with
  // three characters.
  Ok(Call(verifier.get(), "Load", {Variant::Str(file.path)}));
  const auto good = testsupport::ReadAll(file.path);
  testsupport::TempFile cut(".ocv");
  // The cuts run from an empty file to one that lacks just its last byte.
  for (std::size_t n : {std::size_t{0}, std::size_t{5}, good.size() / 3, good.size() / 2, good.size() - 1}) {
    testsupport::WriteAll(cut.path, std::vector<unsigned char>(good.begin(), good.begin() + n));
    YOCV direct;
    direct.Load(cut.c_str());
    // Fetched before YOk clears it. The clearing keeps this error from being mistaken for one
    // raised by the control's own load.
    const int want = YGetError();
    YOk();
    // With no error from the library the code expected below would be a bare 0x800A0000, so the
    // comparison would mean nothing.
    ASSERT_NE(want, 0) << n;
    EXPECT_EQ(Code(Call(verifier.get(), "Load", {Variant::Str(cut.path)})), 0x800A0000u | want) << n;
    EXPECT_EQ(L(verifier.get(), "NumTexts"), 1) << n;
    EXPECT_EQ(L(verifier.get(), "NumTextChars", {Variant::I4(0)}), 3) << n;
  }
  EXPECT_NE(Code(Call(verifier.get(), "Load", {Variant::Str(cut.path + ".missing")})), 0u);
  // Saved and loaded again through the control, it inspects as before.
  testsupport::TempFile again(".ocv");
  // Done after all the refused loads, so it also shows that the context they left behind is still
  // complete enough to save.
  Ok(Call(verifier.get(), "Save", {Variant::Str(again.path)}));
  auto back = Create("YOCV");
  Ok(Call(back.get(), "Load", {Variant::Str(again.path)}));
  EXPECT_EQ(L(back.get(), "NumTextChars", {Variant::I4(0)}), 3);
}

}  // namespace
