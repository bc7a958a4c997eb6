// Every operation of the main control against the direct library call: one
// table, a row per member (and per pixel type where a member serves both).
// The host side and the direct side each get the same freshly filled
// objects; afterwards every image and vector, every by-reference output and
// the library's error code must be equal bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "AxTestSupport.h"
#include "TypeLibData.h"
#include "YColor.h"
#include "YDraw.h"
#include "YImage.h"
#include "YMeasure.h"
#include "YObject.h"
#include "roi/RoiControl.h"
#include "tools/ArgumentControls.h"
#include "vector/VectorControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// The objects a call works on: owned by the test on the direct side, the
// controls' own on the host side.
struct World {
  // Both initialisers, Owned::Objects() and the list in MainOperations::SetUp, fill these fields
  // by position, so the order here must match them. Neighbours of one type, such as a8 and b8,
  // would change places without a compile error. The pointers are borrowed: Owned or the controls
  // must outlive a World.
  YROIBW8 *a8, *b8, *d8, *e8, *f8;
  YROIC24 *a24, *b24, *d24;
  YImageBW16 *w16, *x16;
  YBW8Vector *v8, *u8;
  YBW16Vector* v16;
  YBW32Vector* v32;
  YBW8HistogramVector* hist;
  YC24Vector* v24;
  YPathVector* path;
  YBW8PathVector* path8;
  YC24PathVector* path24;
  YPeaksVector* peaks;
  YKernel* kernel;
  YColorLookup* lookup;
};

// Deterministic contents; the destinations start at another size.
void Fill(World& w) {
  // The k term gives each image its own contents, and the product term keeps rows from being plain
  // shifts of one another. For x = 3, y = 2, k = 1 the sum is 21 + 26 + 31 + 6 = 84; larger sums
  // wrap to the low byte.
  auto grey = [](YROIBW8* img, int cx, int cy, int k) {
    img->SetSize(cx, cy);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
        *img->GetImagePtr(x, y) = static_cast<YBW8>((x * 7 + y * 13 + k * 31 + (x * y) % 11) & 0xFF);
  };
  grey(w.a8, 24, 18, 0);
  grey(w.b8, 24, 18, 1);
  grey(w.d8, 5, 3, 2);
  grey(w.e8, 5, 3, 3);
  grey(w.f8, 5, 3, 4);
  // The system is set again on each fill because an earlier call may have changed it and Snapshot
  // records it. At these sizes no component wraps: the last pixel of b24 (x = 23, y = 17, k = 1)
  // is 208, 190, 207.
  auto colour = [](YROIC24* img, int cx, int cy, int k) {
    img->SetSize(cx, cy);
    img->SetColorSystem(Y_COLOR_SYSTEM_RGB);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
        *img->GetImagePtr(x, y) =
            YC24(static_cast<unsigned char>(x * 9 + k), static_cast<unsigned char>(y * 11 + 3 * k),
                 static_cast<unsigned char>((x + y) * 5 + 7 * k));
  };
  colour(w.a24, 24, 18, 0);
  colour(w.b24, 24, 18, 1);
  colour(w.d24, 5, 3, 2);
  // Both 16-bit images get the same contents and already have the size of the large sources, so
  // rows that use them beside a8 need no sizing step. The largest value, at x = 23 and y = 17, is
  // 6900 + 1309 = 8209.
  for (YImageBW16* img : {w.w16, w.x16}) {
    img->SetSize(24, 18);
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 24; ++x) *img->GetImagePtr(x, y) = static_cast<YBW16>(x * 300 + y * 77);
  }
  // Vectors start from no storage, whatever an earlier call left.
  auto reset = [](auto* v) {
    // Emptying comes first, so the capacity is cut to zero on a vector that holds no elements.
    v->Empty();
    v->SetMaxElements(0);
  };
  reset(w.v8), reset(w.u8), reset(w.v16), reset(w.v32), reset(w.hist), reset(w.v24), reset(w.path), reset(w.path8),
      reset(w.path24), reset(w.peaks);
  // With 256 entries, v8 has one for each grey level and serves as an inverting table: entry 10 is
  // 245. The same length makes u8 a rising curve for the profile rows: entry 128 is 16384 >> 8 =
  // 64 and entry 255 is 254.
  w.v8->SetNumElements(256);
  w.u8->SetNumElements(256);
  for (unsigned i = 0; i < 256; ++i) {
    (*w.v8)[i] = static_cast<unsigned char>(255 - i);
    (*w.u8)[i] = static_cast<unsigned char>((i * i) >> 8);
  }
  w.v16->SetNumElements(0);
  // Three elements match neither the 24 columns nor the 18 rows of a8, so if the two sides sized
  // the result of a projection differently, the counts in Snapshot would show it.
  w.v32->SetNumElements(3);
  (*w.v32)[0] = 7;
  w.hist->SetNumElements(256);
  // Counts run from 0 to 100 in a scattered order, for example entry 3 is 111 % 101 = 10, so the
  // histogram rows work on uneven data instead of a flat or steadily rising histogram.
  for (unsigned i = 0; i < 256; ++i) (*w.hist)[i] = (i * 37) % 101;
  w.v24->SetNumElements(0);
  w.path->Empty();
  // The points are (2,3), (3,4), (4,5), (5,3), (6,4), (7,5). The contour rows that measure @path
  // work on exactly these six and not on the result of an earlier Contour row.
  for (short i = 0; i < 6; ++i)
    w.path->AddElement(YPath{static_cast<std::int16_t>(2 + i), static_cast<std::int16_t>(3 + (i % 3))});
  w.path8->Empty();
  w.path8->AddElement(YBW8Path{1, 1, 9, 0});
  w.path8->AddElement(YBW8Path{4, 2, 200, 0});
  w.path24->Empty();
  // The braces zero the members that are not assigned below. Snapshot compares elements byte for
  // byte, so a member left unset could differ between the two sides without any fault of the call.
  YC24Path p{};
  p.x = 2;
  p.y = 1;
  p.colour = YC24(1, 2, 3);
  w.path24->AddElement(p);
  w.peaks->Empty();
  // The nine weights are stored row by row: index 5 goes to column 2, row 1. They sum to zero and
  // are symmetric about the centre, so one kernel serves the Convolution rows as well as the
  // ConvolSymmetric rows. Snapshot does not cover the kernel.
  w.kernel->SetSizeX(3);
  w.kernel->SetSizeY(3);
  const float k[9] = {0, 1, 0, 1, -4, 1, 0, 1, 0};
  for (int i = 0; i < 9; ++i) w.kernel->SetKernelData(i % 3, i / 3, k[i]);
  // Whatever error state the set-up calls leave must not be taken for the outcome of the call
  // under test.
  YOk();
}

// Everything a call may change, flattened.
std::vector<std::uint8_t> Snapshot(const World& w) {
  // Sizes and counts are written ahead of the contents, so objects of different shape cannot
  // flatten to the same bytes by having the same pixels. The kernel and the lookup are left out,
  // which means a call that changed one of them would not be noticed here.
  std::vector<std::uint8_t> out;
  auto add = [&](const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  // A void image adds just its two dimensions, because there is no pixel memory to read. Otherwise
  // rows are copied one at a time, width times column pitch, so bytes between the end of one row
  // and the start of the next stay out of the comparison.
  auto image = [&](YGenericROI* img) {
    const int cx = img->GetWidth(), cy = img->GetHeight();
    add(&cx, sizeof cx);
    add(&cy, sizeof cy);
    if (img->Void()) return;
    const auto cs = img->GetColorSystem();
    add(&cs, sizeof cs);
    for (int y = 0; y < cy; ++y) add(img->GetGenericImagePtr(0, y), static_cast<std::size_t>(cx) * img->GetColPitch());
  };
  // The order is arbitrary but shared by both sides, since one function flattens both. It does
  // decide where an object sits in the buffer, which helps when Check reports the offset of the
  // first difference.
  for (YGenericROI* img :
       std::initializer_list<YGenericROI*>{w.a8, w.b8, w.d8, w.e8, w.f8, w.a24, w.b24, w.d24, w.w16, w.x16})
    image(img);
  // An empty vector adds its count alone; its data pointer is not used. The element size comes
  // from the pointer's type, so the same lambda serves bytes, words and path structures.
  auto vec = [&](auto* v) {
    const unsigned n = v->GetNumElements();
    add(&n, sizeof n);
    if (n) add(v->GetDataPtr(), n * sizeof(*v->GetDataPtr()));
  };
  vec(w.v8);
  vec(w.u8);
  vec(w.v16);
  vec(w.v32);
  vec(w.hist);
  vec(w.v24);
  vec(w.path);
  vec(w.path8);
  vec(w.path24);
  vec(w.peaks);
  return out;
}

// The host side: controls by name, with their embedded objects as a World.
struct Controls {
  // These references keep the controls alive, and with them the embedded objects that world points
  // into. Dropping an entry would leave its pointer in world dangling.
  std::map<std::string, ComPtr<IDispatch>> byName;
  World world{};
  // at() throws for an unknown name, so a mistyped "@name" in a row stops the test instead of
  // passing a null control.
  IDispatch* operator[](const std::string& n) const { return byName.at(n).get(); }
};

// The direct side's own objects.
struct Owned {
  // Full images and vectors with their own storage. World refers to the images through their ROI
  // base types, which lets the same Fill and row functions run on these and on the controls'
  // objects.
  YImageBW8 a8, b8, d8, e8, f8;
  YImageC24 a24, b24, d24;
  YImageBW16 w16, x16;
  YBW8Vector v8, u8;
  YBW16Vector v16;
  YBW32Vector v32;
  YBW8HistogramVector hist;
  YC24Vector v24;
  YPathVector path;
  YBW8PathVector path8;
  YC24PathVector path24;
  YPeaksVector peaks;
  YKernel kernel;
  YColorLookup lookup{5, 0};
  // The result points into this Owned, so it is valid as long as the object stays where it is. It
  // is cheap to build, and Check takes a new one for each row while the contents live on between
  // rows until Fill resets them.
  World Objects() {
    return {&a8, &b8,  &d8,  &e8,   &f8,  &a24,  &b24,   &d24,    &w16,   &x16,    &v8,
            &u8, &v16, &v32, &hist, &v24, &path, &path8, &path24, &peaks, &kernel, &lookup};
  }
};

// Outputs of a call: the host's by-reference slots, the direct call's values.
using Outs = std::vector<double>;

// One call written twice: args for the automation side and direct for the C++ side. Nothing ties
// the constants in the two together, so changing a number in one means changing it in the other,
// or the row fails.
struct Row {
  std::string member;
  // Arguments in order; "@name" is the control of that name, "&" a
  // by-reference output slot, anything else a number (float when it has a
  // point, else long) or a VARIANT_BOOL ("#t", "#f").
  std::vector<std::string> args;
  // Has to do by hand what the control does for its caller, such as sizing the destination, and
  // must append its outputs in the order of the "&" entries in args, because Check pairs them by
  // index.
  std::function<void(World&, Outs&)> direct;
  double result = 0;  // unused
};

// The marked forms are tested before the numbers, because std::stoi would throw on "@a8" or "#t".
// For example "@a8" becomes the dispatch pointer of that control, "1.5" a float and "300" a long.
Variant Arg(const std::string& s, const Controls& c, std::vector<Variant>& slots) {
  if (s[0] == '@') return Variant::Dispatch(c[s.substr(1)]);
  // The argument refers to an element inside slots, so the vector must not reallocate while the
  // arguments are in use. A caller with "&" entries has to reserve enough room beforehand.
  if (s == "&") return Variant::Ref(&slots.emplace_back());
  if (s == "#t") return Variant::Bool(true);
  if (s == "#f") return Variant::Bool(false);
  // The decimal point alone decides the type: "2.0" is sent as a float and "2" as a long. A row
  // for a float parameter therefore writes the point even for whole values.
  if (s.find('.') != std::string::npos) return Variant::R4(std::stof(s));
  return Variant::I4(std::stoi(s));
}

// Holds both sides for the life of a test: the main control, one control for each name used in the
// rows, and the direct objects. Check runs a row on both and also keeps the tally that the first
// test uses at its end to find members without a row.
class MainOperations : public Registered {
 protected:
  void SetUp() override {
    // The base class sets itself up before the first Create call below.
    Registered::SetUp();
    main_ = Create("OrvaMain");
    // The left names are what rows write after "@", the right ones are the stems given to Create.
    // A new World field needs an entry here, a pointer in the list below and a member in Owned.
    const std::pair<const char*, const char*> kControls[] = {
        {"a8", "YBW8Image"},          {"b8", "YBW8Image"},       {"d8", "YBW8Image"},
        {"e8", "YBW8Image"},          {"f8", "YBW8Image"},       {"a24", "YC24Image"},
        {"b24", "YC24Image"},         {"d24", "YC24Image"},      {"w16", "YBW16Image"},
        {"x16", "YBW16Image"},        {"v8", "YBW8Vector"},      {"u8", "YBW8Vector"},
        {"v16", "YBW16Vector"},       {"v32", "YBW32Vector"},    {"hist", "YBW8HistogramVector"},
        {"v24", "YC24Vector"},        {"path", "YPathVector"},   {"path8", "YBW8PathVector"},
        {"path24", "YC24PathVector"}, {"peaks", "YPeaksVector"}, {"kernel", "YKernel"},
        {"lookup", "YColorLookup"}};
    for (auto [name, stem] : kControls) host_.byName[name] = Create(stem);
    // The pointer leads to the object inside the control, so the test can fill and read pixels
    // directly without going through the automation interface that is being tested.
    auto bw8 = [&](const char* n) -> YROIBW8* { return &ControlOf<BW8ImageControl>(host_[n])->Embedded(); };
    auto c24 = [&](const char* n) -> YROIC24* { return &ControlOf<C24ImageControl>(host_[n])->Embedded(); };
    // The first argument is a null pointer that carries nothing but its type. It is not
    // dereferenced; V is taken from it to name the control template.
    auto vec = [&](auto* tag, const char* n) {
      using V = std::remove_pointer_t<decltype(tag)>;
      return &ControlOf<VectorControl<V>>(host_[n])->Embedded();
    };
    // Positional, in the order of World's fields. All controls were created by the loop above,
    // since the lookups by name would throw otherwise.
    host_.world = {bw8("a8"),
                   bw8("b8"),
                   bw8("d8"),
                   bw8("e8"),
                   bw8("f8"),
                   c24("a24"),
                   c24("b24"),
                   c24("d24"),
                   &ControlOf<BW16ImageControl>(host_["w16"])->Embedded(),
                   &ControlOf<BW16ImageControl>(host_["x16"])->Embedded(),
                   vec((YBW8Vector*)nullptr, "v8"),
                   vec((YBW8Vector*)nullptr, "u8"),
                   vec((YBW16Vector*)nullptr, "v16"),
                   vec((YBW32Vector*)nullptr, "v32"),
                   vec((YBW8HistogramVector*)nullptr, "hist"),
                   vec((YC24Vector*)nullptr, "v24"),
                   vec((YPathVector*)nullptr, "path"),
                   vec((YBW8PathVector*)nullptr, "path8"),
                   vec((YC24PathVector*)nullptr, "path24"),
                   vec((YPeaksVector*)nullptr, "peaks"),
                   &ControlOf<KernelControl>(host_["kernel"])->Embedded(),
                   &ControlOf<ColorLookupControl>(host_["lookup"])->Embedded()};
    // The lookups only ever read: set up once.
    host_.world.lookup->ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
    // The direct side's table gets the same conversion as the control's, so rows that pass @lookup
    // start from equal tables.
    owned_.lookup.ConvertFromRGB(Y_COLOR_SYSTEM_YUV);
  }

  // Runs one row both ways and compares everything.
  void Check(const Row& row) {
    SCOPED_TRACE(row.member);
    // Just a set of pointers into owned_; the two fills below then bring the host objects and the
    // direct objects to the same starting contents.
    World direct = owned_.Objects();
    Fill(host_.world);
    Fill(direct);
    // Taken after the fill and before the call, because the direct function of a row may resize
    // its destination and then be refused. This is the state the host has to show in that case.
    const auto directBefore = Snapshot(direct);
    std::vector<Variant> slots;
    // Arg hands out references to elements of slots. There can be at most one slot for each
    // argument, so this capacity rules out a reallocation that would leave earlier references
    // dangling.
    slots.reserve(row.args.size());
    std::vector<Variant> args;
    for (const auto& s : row.args) args.push_back(Arg(s, host_, slots));
    YOk();
    const CallResult r = Call(main_.get(), row.member, std::move(args));
    // The library's code travels in the low 16 bits of the scode: 0x800A057B gives 0x057B = 1403.
    // A successful call counts as 0, the same value the direct side uses for no error.
    const int hostError = r.hr == S_OK ? 0 : static_cast<int>(static_cast<std::uint32_t>(r.excep.scode) & 0xFFFF);
    // A wrong argument count or an unknown member means the row does not fit the control at all.
    // The assertion ends this row before that can be compared as if it were a library error.
    ASSERT_NE(r.hr, DISP_E_BADPARAMCOUNT);
    ASSERT_NE(r.hr, DISP_E_MEMBERNOTFOUND);
    // The low word of this scode would read as library error 5, so it is ruled out before the
    // codes are compared.
    ASSERT_NE(static_cast<std::uint32_t>(r.excep.scode), 0x800A0005u) << ToNarrow(r.excep.bstrDescription);
    YOk();
    Outs expected;
    row.direct(direct, expected);
    // The error is read straight after the direct call, since the snapshot below calls into the
    // library again and could disturb it.
    const int directError = YFailure() ? YGetError() : 0;
    YOk();
    // Expected rather than asserted, so a differing code still lets the comparison of the objects
    // run and show what the call did to them.
    EXPECT_EQ(hostError, directError) << ToNarrow(r.excep.bstrDescription);
    // A refused call leaves the objects as they were (the direct side sized
    // its destination before the call).
    const auto hostState = Snapshot(host_.world), directState = directError ? directBefore : Snapshot(direct);
    // Finds the offset of the first difference for the message. If one buffer is a prefix of the
    // other, the loop stops at the shorter length, and the two sizes printed beside it tell the
    // rest.
    std::size_t at = 0;
    while (at < hostState.size() && at < directState.size() && hostState[at] == directState[at]) ++at;
    EXPECT_TRUE(hostState == directState)
        << "objects differ at byte " << at << " of " << hostState.size() << "/" << directState.size();
    // Asserted because the loop below indexes expected by slot number. A mismatch means the row's
    // "&" entries and its direct function disagree on how many outputs there are.
    ASSERT_EQ(slots.size(), expected.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      Variant v;
      // Slots may come back as integers or floats; converting to double lets one comparison serve
      // both. A float converts to double without rounding, so the equality below is still exact.
      ASSERT_EQ(ChangeType(v, slots[i], VT_R8), S_OK);
      EXPECT_EQ(v.dblVal, expected[i]) << "output " << i;
    }
    if (r.value.vt != VT_EMPTY) {
      // A member's own result is the last expected value.
      Variant v;
      ASSERT_EQ(ChangeType(v, r.value, VT_R8), S_OK);
      EXPECT_EQ(v.dblVal, row.result);
    }
    // Reached when no assertion has ended the row early. A row cut short is therefore missing from
    // both the count and the set of members seen.
    ++checked_;
    seen_.insert(row.member);
  }

  ComPtr<IDispatch> main_;
  Controls host_;
  // Reused from row to row. Fill gives the images, vectors and kernel their starting contents
  // again, so rows do not depend on the order they run in.
  Owned owned_;
  int checked_ = 0;
  // Member names that got through Check or the list of valued members. The first test compares
  // them with the type library's own list.
  std::set<std::string> seen_;
};

// Gives the direct side's destination the dimensions of the source, for instance d8 goes from 5 x
// 3 to 24 x 18. A void source leaves the destination at its own size. The type parameter keeps the
// destination's concrete class, on which SetSize is called.
template <class R>
void Size(R* dst, YGenericROI* src) {
  if (!src->Void()) dst->SetSize(src->GetWidth(), src->GetHeight());
}

// The rows. Dispatcher members appear once per pixel type.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  // Adds two rows for a member that serves both pixel types: a8 into d8 and a24 into d24, with the
  // extra arguments after them. The generic fn is instantiated once for each type and copied into
  // the row, because the rows outlive this lambda. Members that take the destination elsewhere
  // than second cannot use it.
  auto both = [&](const std::string& member, std::vector<std::string> extra, auto fn) {
    std::vector<std::string> g = {"@a8", "@d8"}, c = {"@a24", "@d24"};
    g.insert(g.end(), extra.begin(), extra.end());
    c.insert(c.end(), extra.begin(), extra.end());
    rows.push_back({member, g, [fn](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      fn(w.a8, w.d8, w);
                    }});
    rows.push_back({member, c, [fn](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      fn(w.a24, w.d24, w);
                    }});
  };
// A macro because f names a set of overloads, which cannot be passed as a function argument.
// Inside the lambda the pointer types are known and select the overload.
#define PLAIN(m, f) both(m, {}, [](auto* s, auto* d, World&) { f(s, d); })
  PLAIN("Highpass1", ImgConvolHighpass1);
  PLAIN("Highpass2", ImgConvolHighpass2);
  PLAIN("Lowpass1", ImgConvolLowpass1);
  PLAIN("Lowpass2", ImgConvolLowpass2);
  PLAIN("Lowpass3", ImgConvolLowpass3);
  PLAIN("SobelX", ImgConvolSobelX);
  PLAIN("SobelY", ImgConvolSobelY);
  PLAIN("Sobel", ImgConvolSobel);
  PLAIN("PrewittX", ImgConvolPrewittX);
  PLAIN("PrewittY", ImgConvolPrewittY);
  PLAIN("Prewitt", ImgConvolPrewitt);
  PLAIN("Laplacian4", ImgConvolLaplacian4);
  PLAIN("Laplacian8", ImgConvolLaplacian8);
  PLAIN("LaplacianX", ImgConvolLaplacianX);
  PLAIN("LaplacianY", ImgConvolLaplacianY);
  PLAIN("Roberts", ImgConvolRoberts);
  PLAIN("Gradient", ImgConvolGradient);
  PLAIN("GradientX", ImgConvolGradientX);
  PLAIN("GradientY", ImgConvolGradientY);
#undef PLAIN
  // The direct call takes the kernel from the World it is given, so each side convolves with its
  // own copy of the same nine weights.
  both("Convolution", {"@kernel"}, [](auto* s, auto* d, World& w) { ImgConvolKernel(s, d, w.kernel); });
  both("ConvolSymmetric", {"@kernel"}, [](auto* s, auto* d, World& w) { ImgConvolSymmetricKernel(s, d, w.kernel); });
  // The two sizes differ on purpose here: had they been equal, a control that exchanged them would
  // still pass.
  both("Uniform", {"2", "1"}, [](auto* s, auto* d, World&) { ImgConvolUniform(s, d, 2, 1); });
  both("Gaussian", {"2", "1"}, [](auto* s, auto* d, World&) { ImgConvolGaussian(s, d, 2, 1); });
  // The member name carries the full width while the direct call takes n: n = 1, 2, 3 gives 3x3,
  // 5x5 and 7x7. The lambdas capture n by value because they run long after the loop has ended.
  for (unsigned n = 1; n <= 3; ++n) {
    const std::string k = std::to_string(2 * n + 1);
    both("Uniform" + k + "x" + k, {}, [n](auto* s, auto* d, World&) { ImgConvolUniform(s, d, n, 0xFFFFFFFFu); });
    both("Gaussian" + k + "x" + k, {}, [n](auto* s, auto* d, World&) { ImgConvolGaussian(s, d, n, 0xFFFFFFFFu); });
  }
  // The colour overload takes one more argument than the grey one, and the member exposes neither.
  // The type test has to be made at compile time, as the call in the other branch would not fit
  // the pointer type.
  both("Median", {}, [](auto* s, auto* d, World&) {
    if constexpr (std::is_same_v<decltype(s), YROIBW8*>) ImgMedian(s, d);
    else ImgMedian(s, d, YGray24);
  });
  // The grey version yields an int and the colour version a colour constant. The return type can
  // differ between instantiations because the branch not taken is discarded.
  auto white = [](auto* s) {
    if constexpr (std::is_same_v<decltype(s), YROIBW8*>) return 255;
    else return YWhite24;
  };
  auto black = [](auto* s) {
    if constexpr (std::is_same_v<decltype(s), YROIBW8*>) return 0;
    else return YBlack24;
  };
  // The members accept the size alone, so the direct calls spell out the remaining values: white
  // then black for Open and WhiteTopHat, black then white for Close and BlackTopHat, and a single
  // one for Erode and Dilate. Exchanging a pair would make the direct result a different reference
  // from the one the control is held to.
  both("Open", {"2"}, [=](auto* s, auto* d, World&) { ImgOpen(s, d, 2, white(s), black(s)); });
  both("Close", {"2"}, [=](auto* s, auto* d, World&) { ImgClose(s, d, 2, black(s), white(s)); });
  both("Erode", {"2"}, [=](auto* s, auto* d, World&) { ImgErode(s, d, 2, white(s)); });
  both("Dilate", {"2"}, [=](auto* s, auto* d, World&) { ImgDilate(s, d, 2, black(s)); });
  both("BlackTopHat", {"1"}, [=](auto* s, auto* d, World&) { ImgBlackTopHat(s, d, 1, black(s), white(s)); });
  both("WhiteTopHat", {"1"}, [=](auto* s, auto* d, World&) { ImgWhiteTopHat(s, d, 1, white(s), black(s)); });
// Unequal sizes, 2 and 1, let exchanged arguments show up in the result.
#define BOX(m, f) both(m, {"2", "1"}, [](auto* s, auto* d, World&) { f(s, d, 2, 1); })
  BOX("OpenBox", ImgOpenBox);
  BOX("CloseBox", ImgCloseBox);
  BOX("ErodeBox", ImgErodeBox);
  BOX("DilateBox", ImgDilateBox);
  BOX("BlackTopHatBox", ImgBlackTopHatBox);
  BOX("WhiteTopHatBox", ImgWhiteTopHatBox);
  BOX("MorphoGradientBox", ImgMorphoGradientBox);
#undef BOX
#define DISK(m, f) both(m, {"2"}, [](auto* s, auto* d, World&) { f(s, d, 2); })
  DISK("OpenDisk", ImgOpenDisk);
  DISK("CloseDisk", ImgCloseDisk);
  DISK("ErodeDisk", ImgErodeDisk);
  DISK("DilateDisk", ImgDilateDisk);
  DISK("BlackTopHatDisk", ImgBlackTopHatDisk);
  DISK("WhiteTopHatDisk", ImgWhiteTopHatDisk);
  DISK("MorphoGradientDisk", ImgMorphoGradientDisk);
#undef DISK
  // The count is passed as a variable, and whatever the call leaves in it is not compared, as the
  // row has no "&" entry. The rotation goes to the host as a plain number, 1 here and 0 in the
  // Thick row, which has to equal the enumerator used on the direct side.
  both("Thin", {"@kernel", "1", "2"}, [](auto* s, auto* d, World& w) {
    int n = 2;
    ImgThin(s, d, w.kernel, KERNEL_ROTATE_CLOCKWISE, n);
  });
  both("Thick", {"@kernel", "0", "3"}, [](auto* s, auto* d, World& w) {
    int n = 3;
    ImgThick(s, d, w.kernel, KERNEL_NO_ROTATION, n);
  });
  both("RebuildFrame", {"1"}, [](auto* s, auto* d, World&) { ImgRebuildFrame(s, d, 1); });
  both("RealignFrame", {"2", "0"}, [](auto* s, auto* d, World&) { ImgRealignFrame(s, d, 2, 0); });
  // Shrink keeps the destination's own size.
  rows.push_back({"Shrink", {"@a8", "@d8"}, [](World& w, Outs&) { ImgShrink(w.a8, w.d8); }});
  // Neither Shrink row calls Size: the 24 x 18 source goes into a 5 x 3 destination, and enlarging
  // that first would leave nothing to shrink.
  rows.push_back({"Shrink", {"@a24", "@d24"}, [](World& w, Outs&) { ImgShrink(w.a24, w.d24); }});

  // Point operations.
  const std::vector<int> ops = {IMG_ADD, IMG_SUBTRACT, IMG_MIN, IMG_BITWISE_XOR, IMG_GREATER, IMG_SCALED_ADD};
  // Thirteen rows for each of the six operators, 78 in all. Both sides derive the operator from
  // the same integer, as text for the host and as the enumerator for the direct call.
  for (int op : ops) {
    const std::string o = std::to_string(op);
    const auto c = static_cast<ARITH_LOGIC_OPERATIONS>(op);
    // The host sends 300 while the direct call uses 44, which is 300 - 256: a constant beyond the
    // byte range is expected to keep its low byte. There is no source image, so the destination
    // stays at 5 x 3 on both sides.
    rows.push_back({"OpBW8Cst2", {o, "300", "@d8"}, [c](World& w, Outs&) { ImgOper(c, YBW8(44), w.d8); }});
    rows.push_back({"OpBW8Cst23", {o, "17", "@a8", "@d8"}, [c](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      ImgOper(c, YBW8(17), w.a8, w.d8);
                    }});
    // The constant is the second operand here and the first in the row above. For subtraction the
    // two give different results, so an exchange of operands in the control would be caught.
    rows.push_back({"Op1BW8Cst3", {o, "@a8", "17", "@d8"}, [c](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      ImgOper(c, w.a8, YBW8(17), w.d8);
                    }});
    // The same reduction for one colour component: 256 becomes 0, while 2 and 3 pass unchanged.
    rows.push_back(
        {"OpC24Cst2", {o, "256", "2", "3", "@d24"}, [c](World& w, Outs&) { ImgOper(c, YC24(0, 2, 3), w.d24); }});
    rows.push_back({"OpC24Cst23", {o, "1", "2", "3", "@a24", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      ImgOper(c, YC24(1, 2, 3), w.a24, w.d24);
                    }});
    rows.push_back({"Op1C24Cst3", {o, "@a24", "1", "2", "3", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      ImgOper(c, w.a24, YC24(1, 2, 3), w.d24);
                    }});
    rows.push_back({"Op12", {o, "@a8", "@d8"}, [c](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      ImgOper(c, w.a8, w.d8);
                    }});
    rows.push_back({"Op12", {o, "@a24", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      ImgOper(c, w.a24, w.d24);
                    }});
    // A grey source with a colour destination. The member is the same as in the two rows above, so
    // the control has to choose the library overload from the kinds of objects it receives.
    rows.push_back({"Op12", {o, "@a8", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a8);
                      ImgOper(c, w.a8, w.d24);
                    }});
    rows.push_back({"Op123", {o, "@a8", "@b8", "@d8"}, [c](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      ImgOper(c, w.a8, w.b8, w.d8);
                    }});
    rows.push_back({"Op123", {o, "@a24", "@b24", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      ImgOper(c, w.a24, w.b24, w.d24);
                    }});
    // One grey and one colour source, here in this order and in the next row reversed, because the
    // library has a separate overload for each order.
    rows.push_back({"Op123", {o, "@a8", "@b24", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a8);
                      ImgOper(c, w.a8, w.b24, w.d24);
                    }});
    rows.push_back({"Op123", {o, "@a24", "@b8", "@d24"}, [c](World& w, Outs&) {
                      Size(w.d24, w.a24);
                      ImgOper(c, w.a24, w.b8, w.d24);
                    }});
  }
  // Stands outside the loop because it combines two grey sources with a colour destination, which
  // the loop does not do. The literal 34 sent by the host has to equal IMG_OVERLAY.
  rows.push_back({"Op123", {"34", "@a8", "@b8", "@d24"}, [](World& w, Outs&) {
                    Size(w.d24, w.a8);
                    ImgOper(IMG_OVERLAY, w.a8, w.b8, w.d24);
                  }});
  rows.push_back({"Convert", {"@a8", "@d24"}, [](World& w, Outs&) {
                    Size(w.d24, w.a8);
                    ImgConvert(w.a8, w.d24);
                  }});
  rows.push_back({"Convert", {"@a24", "@d8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a24);
                    ImgConvert(w.a24, w.d8);
                  }});
  // One member covers both directions; the order of the two image kinds decides which conversion
  // runs. The 16-bit images already have the size of the grey sources.
  rows.push_back({"ConvertBW16", {"@a8", "@x16", "4"}, [](World& w, Outs&) {
                    Size(w.x16, w.a8);
                    ImgConvert(w.a8, w.x16, 4);
                  }});
  rows.push_back({"ConvertBW16", {"@w16", "@d8", "8"}, [](World& w, Outs&) {
                    Size(w.d8, w.w16);
                    ImgConvert(w.w16, w.d8, 8);
                  }});
  rows.push_back({"GainOffset", {"@a8", "@d8", "1.5", "-3.0"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgGainOffset(w.a8, w.d8, 1.5f, -3.0f);
                  }});
  // Six separate floats on the host side become two colour values on the direct side, the first
  // three for the gain and the last three for the offset.
  rows.push_back({"GainOffsetC24", {"@a24", "@d24", "1.0", "2.0", "1.0", "0.0", "0.0", "0.0"}, [](World& w, Outs&) {
                    Size(w.d24, w.a24);
                    ImgGainOffset(w.a24, w.d24, YColor(1, 2, 1), YColor(0, 0, 0));
                  }});
  // v8 comes from Fill as the inverting table, so a pixel of 10 should come out as 245.
  rows.push_back({"Lut", {"@a8", "@d8", "@v8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgLut(w.a8, w.d8, w.v8);
                  }});
  rows.push_back({"Normalize", {"@a8", "@d8", "100.0", "20.0"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgNormalize(w.a8, w.d8, 100, 20);
                  }});
  rows.push_back({"Uniformize1", {"@a8", "200", "@b8", "@d8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgUniformize(w.a8, 200, w.b8, w.d8);
                  }});
  // e8 is not sized and stays at 5 x 3 beside sources of 24 x 18. The row holds either way: if the
  // library refuses the mixture, both sides must give the same code and the host objects must be
  // untouched.
  rows.push_back({"Uniformize2", {"@a8", "200", "@b8", "10", "@e8", "@d8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgUniformize(w.a8, 200, w.b8, 10, w.e8, w.d8);
                  }});
  rows.push_back({"SetRecursiveAverageLUT", {"@v16", "0.5", "8.0"}, [](World& w, Outs&) {
                    ImgSetRecursiveAverageLUT(w.v16, 0.5f, 8.0f);
                  }});
  // v16 is empty at this point. The table written by the row above does not carry over, because
  // Fill resets the vectors before each row.
  rows.push_back({"RecursiveAverage", {"@a8", "@w16", "@d8", "@v16"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgRecursiveAverage(w.a8, w.w16, w.d8, w.v16);
                  }});
  // Covers values inside the byte range as well as 256, just beyond it, and -3, which the direct
  // call receives as the unsigned 4294967293. The final 0.5f has no counterpart among the member's
  // arguments.
  for (int t : {0, 100, 256 + 0, -3}) {
    rows.push_back({"ThresholdBW8", {"@a8", "@d8", std::to_string(t), "10", "250"}, [t](World& w, Outs&) {
                      Size(w.d8, w.a8);
                      ImgThreshold(w.a8, w.d8, static_cast<unsigned>(t), 10, 250, 0.5f);
                    }});
  }
  rows.push_back({"DoubleThreshold", {"@a8", "@d8", "60", "180", "0", "128", "255"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgDoubleThreshold(w.a8, w.d8, 60, 180, 0, 128, 255);
                  }});
  // The same library function as in the lookup row that follows; a null table here stands for the
  // member that takes none.
  rows.push_back(
      {"ThresholdC24", {"@a24", "@d8", "10", "20", "30", "200", "210", "220", "0", "255"}, [](World& w, Outs&) {
         Size(w.d8, w.a24);
         ImgThreshold(w.a24, w.d8, YC24(10, 20, 30), YC24(200, 210, 220), nullptr, 0, 255);
       }});
  rows.push_back({"ThresholdC24Lookup",
                  {"@a24", "@d8", "10", "20", "30", "200", "210", "220", "@lookup", "0", "255"},
                  [](World& w, Outs&) {
                    Size(w.d8, w.a24);
                    ImgThreshold(w.a24, w.d8, YC24(10, 20, 30), YC24(200, 210, 220), w.lookup, 0, 255);
                  }});
  // The direct function returns its result, while the member delivers it through the by-reference
  // slot, so the returned value is appended as the expected output.
  rows.push_back({"IsodataThreshold", {"@hist", "0", "255", "&"}, [](World& w, Outs& o) {
                    o.push_back(ImgIsodataThreshold(w.hist, 0, 255));
                  }});
  // The member has no arguments for the two output levels, so the direct call states 0 and 255.
  rows.push_back({"AutoThreshold", {"@a8", "@d8", "-4", "0.5"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgThreshold(w.a8, w.d8, static_cast<unsigned>(-4), 0, 255, 0.5f);
                  }});
  // The histogram already holds the counts from Fill, so a call that failed to replace them would
  // be visible in the comparison.
  rows.push_back({"Histogram", {"@a8", "@hist"}, [](World& w, Outs&) { ImgHistogram(w.a8, w.hist); }});
  rows.push_back({"Equalize", {"@a8", "@d8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgEqualize(w.a8, w.d8);
                  }});
  rows.push_back({"SetupEqualize", {"@hist", "@u8"}, [](World& w, Outs&) { ImgSetupEqualize(w.hist, w.u8); }});
  rows.push_back({"SignalNoiseRatio", {"@a8", "@b8", "1"}, [](World& w, Outs&) {
                    ImgSignalNoiseRatio(w.a8, w.b8, IMG_NOISE_SAME_AS_IMAGE);
                  }});
  rows.push_back({"SignalNoiseRatioAveraged", {"@a8", "@w16", "4", "1"}, [](World& w, Outs&) {
                    ImgSignalNoiseRatio(w.a8, w.w16, 4, IMG_NOISE_SAME_AS_IMAGE);
                  }});

  // Colour.
  rows.push_back({"Compose", {"@a8", "@b8", "@e8", "@d24", "@lookup"}, [](World& w, Outs&) {
                    // d24 is the one image sized here; e8 stays at 5 x 3 against 24 x 18 for the
                    // other two sources. If the call is refused, d24 has already been enlarged on
                    // this side, which is why Check then falls back to the state taken before.
                    Size(w.d24, w.a8);
                    ClrCompose(w.a8, w.b8, w.e8, w.d24, w.lookup);
                  }});
  rows.push_back({"ComposeRGB", {"@a8", "@b8", "@e8", "@d24"}, [](World& w, Outs&) {
                    Size(w.d24, w.a8);
                    ClrCompose(w.a8, w.b8, w.e8, w.d24, nullptr);
                  }});
  rows.push_back({"Decompose", {"@a24", "@d8", "@e8", "@f8", "@lookup"}, [](World& w, Outs&) {
                    // All three component images are destinations and need the size of the source;
                    // sizing d8 alone would leave e8 and f8 at 5 x 3.
                    for (auto* d : {w.d8, w.e8, w.f8}) Size(d, w.a24);
                    ClrDecompose(w.a24, w.d8, w.e8, w.f8, w.lookup);
                  }});
  rows.push_back({"DecomposeRGB", {"@a24", "@d8", "@e8", "@f8"}, [](World& w, Outs&) {
                    for (auto* d : {w.d8, w.e8, w.f8}) Size(d, w.a24);
                    ClrDecompose(w.a24, w.d8, w.e8, w.f8, nullptr);
                  }});
  rows.push_back({"SetComponent", {"@a8", "@d24", "1"}, [](World& w, Outs&) {
                    Size(w.d24, w.a8);
                    ClrSetComponent(w.a8, w.d24, 1);
                  }});
  rows.push_back({"GetComponent", {"@a24", "@d8", "2"}, [](World& w, Outs&) {
                    Size(w.d8, w.a24);
                    ClrGetComponent(w.a24, w.d8, 2, nullptr);
                  }});
  rows.push_back({"GetComponentLookup", {"@a24", "@d8", "0", "@lookup"}, [](World& w, Outs&) {
                    Size(w.d8, w.a24);
                    ClrGetComponent(w.a24, w.d8, 0, w.lookup);
                  }});
  rows.push_back({"TransformLookup", {"@a24", "@d24", "@lookup"}, [](World& w, Outs&) {
                    Size(w.d24, w.a24);
                    ClrTransform(w.a24, w.d24, w.lookup);
                  }});
  // A true VARIANT_BOOL is -1 in COM, while the direct call is given 1. Mixing true and false in
  // the flags also lets exchanged arguments be noticed.
  rows.push_back({"C24ToBayer", {"@a24", "@d8", "#t", "#f"}, [](World& w, Outs&) {
                    Size(w.d8, w.a24);
                    ClrC24ToBayer(w.a24, w.d8, 1, 0);
                  }});
  rows.push_back({"BayerToC24", {"@a8", "@d24", "#t", "#t", "#t", "#f"}, [](World& w, Outs&) {
                    Size(w.d24, w.a8);
                    ClrBayerToC24(w.a8, w.d24, 1, 1, 1, 0);
                  }});
  rows.push_back({"TransformBayer", {"@a8", "@d8", "@lookup", "#f", "#t"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ClrTransformBayer(w.a8, w.d8, w.lookup, 0, 1);
                  }});
  // std::to_string writes six decimals, so 0.25 becomes "0.250000". The point makes Arg send a
  // float, and for the short fractions used here the text reads back as the same float.
  auto triple = [](float a, float b, float c) {
    return std::vector<std::string>{std::to_string(a), std::to_string(b), std::to_string(c)};
  };
  auto outs3 = std::vector<std::string>{"&", "&", "&"};
  // Appends three by-reference slots after the inputs, for members that return one colour as three
  // separate values. These calls work on numbers alone, so the images should come out of them
  // unchanged.
  auto add = [&](const std::string& m, std::vector<std::string> in, std::function<void(World&, Outs&)> f) {
    in.insert(in.end(), outs3.begin(), outs3.end());
    rows.push_back({m, in, std::move(f)});
  };
  // Reads the colour structure as three consecutive floats, because the component names differ
  // between the systems. The size check stops the build if a structure is not exactly three floats
  // long.
  auto put3 = [](Outs& o, const auto& t) {
    float v[3];
    static_assert(sizeof t == sizeof v);
    std::memcpy(v, &t, sizeof v);
    for (float x : v) o.push_back(x);
  };
  auto put24 = [](Outs& o, const YC24& c) {
    o.push_back(c.C0());
    o.push_back(c.C1());
    o.push_back(c.C2());
  };
// Two rows for each of the eleven systems. The name is pasted into the structure type and turned
// into text for the member, so both must follow the same spelling. Dequantize again sends 300
// where the direct call uses 44, and the type of r selects the overload.
#define SYSTEM(S)                                                       \
  add("Dequantize" #S, {"300", "20", "250"}, [=](World&, Outs& o) {     \
    Y##S r{};                                                           \
    ClrDequantize(YC24(44, 20, 250), r);                                \
    put3(o, r);                                                         \
  });                                                                   \
  add("Quantize" #S, triple(0.25f, 0.5f, 0.75f), [=](World&, Outs& o) { \
    YC24 r(0, 0, 0);                                                    \
    ClrQuantize(Y##S{0.25f, 0.5f, 0.75f}, r);                           \
    put24(o, r);                                                        \
  });
  // The expansions, laid out as a table.
  // clang-format off
  SYSTEM(RGB) SYSTEM(XYZ) SYSTEM(YUV) SYSTEM(YIQ) SYSTEM(LSH) SYSTEM(VSH) SYSTEM(ISH) SYSTEM(YSH) SYSTEM(LAB)
  SYSTEM(LCH) SYSTEM(LUV)
  // clang-format on
#undef SYSTEM
#define CONV(A, B, name)                                                   \
  add("Unquantized" name, triple(0.2f, 0.4f, 0.6f), [=](World&, Outs& o) { \
    Y##B r{};                                                              \
    Clr##A##To##B(Y##A{0.2f, 0.4f, 0.6f}, r);                              \
    put3(o, r);                                                            \
  });                                                                      \
  add("Quantized" name, {"256", "100", "200"}, [=](World&, Outs& o) {      \
    YC24 r(0, 0, 0);                                                       \
    Clr##A##To##B(YC24(0, 100, 200), r);                                   \
    put24(o, r);                                                           \
  });
      // clang-format off
  CONV(RGB, XYZ, "RGBToXYZ") CONV(XYZ, RGB, "XYZToRGB") CONV(RGB, YUV, "RGBToYUV") CONV(YUV, RGB, "YUVToRGB")
  CONV(RGB, YIQ, "RGBToYIQ") CONV(YIQ, RGB, "YIQToRGB") CONV(RGB, LSH, "RGBToLSH") CONV(LSH, RGB, "LSHToRGB")
  CONV(RGB, VSH, "RGBToVSH") CONV(VSH, RGB, "VSHToRGB") CONV(RGB, ISH, "RGBToISH") CONV(ISH, RGB, "ISHToRGB")
  CONV(RGB, YSH, "RGBToYSH") CONV(YSH, RGB, "YSHToRGB") CONV(RGB, LAB, "RGBToLAB") CONV(LAB, RGB, "LABToRGB")
  CONV(XYZ, LAB, "XYZToLAB") CONV(LAB, XYZ, "LABToXYZ") CONV(RGB, LCH, "RGBToLCH") CONV(LCH, RGB, "LCHToRGB")
  CONV(RGB, LUV, "RGBToLUV") CONV(LUV, RGB, "LUVToRGB") CONV(XYZ, LUV, "XYZToLUV") CONV(LUV, XYZ, "LUVToXYZ")
  // clang-format on
#undef CONV
                                      add("UnquantizedRGBToReducedXYZ", triple(0.2f, 0.4f, 0.6f), [=](World&, Outs& o) {
                                        // Written out by hand because the function name says
                                        // ReducedXYZ while the result type is YXYZ. CONV pastes
                                        // one name into both places and would not fit.
                                        YXYZ r{};
                                        ClrRGBToReducedXYZ(YRGB{0.2f, 0.4f, 0.6f}, r);
                                        put3(o, r);
                                      });
  // The first component is sent as 256 and arrives as 0 in the direct call, the same reduction to
  // the low byte as in the constant operator rows.
  add("QuantizedRGBToReducedXYZ", {"256", "100", "200"}, [=](World&, Outs& o) {
    YC24 r(0, 0, 0);
    ClrRGBToReducedXYZ(YC24(0, 100, 200), r);
    put24(o, r);
  });

  // Geometry and frames.
  rows.push_back({"Distance", {"@a8", "@w16", "0"}, [](World& w, Outs&) {
                    // w16 has the dimensions of a8 from the start, so no sizing step comes first.
                    ImgDistance(w.a8, static_cast<YImageBW16*>(w.w16), 0);
                  }});
  rows.push_back({"LocalAverage", {"@a8", "@d8", "2", "1"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgLocalAverage(w.a8, w.d8, 2, 1);
                  }});
  rows.push_back({"LocalDeviation", {"@a8", "@d8", "1", "2"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    ImgLocalDeviation(w.a8, w.d8, 1, 2);
                  }});
  for (const char* s : {"@a8", "@a24"}) {
    // The third character tells the names apart: "@a8" has '8' there and "@a24" has '2'. The flag
    // is captured by value for the rows built in this turn of the loop.
    const bool grey = s[2] == '8';
    rows.push_back({"MatchFrames", {s, "0", "-2", "2", "&"}, [grey](World& w, Outs& o) {
                      int best = 0;
                      if (grey) ImgMatchFrames(w.a8, 0, -2, 2, best);
                      else ImgMatchFrames(w.a24, 0, -2, 2, best);
                      o.push_back(best);
                    }});
    // The mirrors work in place. The source image is itself the result, and it is compared because
    // Snapshot includes the sources as well as the destinations.
    rows.push_back({"VerticalMirror", {s}, [grey](World& w, Outs&) {
                      if (grey) ImgVerticalMirror(w.a8);
                      else ImgVerticalMirror(w.a24);
                    }});
    rows.push_back({"HorizontalMirror", {s}, [grey](World& w, Outs&) {
                      if (grey) ImgHorizontalMirror(w.a8);
                      else ImgHorizontalMirror(w.a24);
                    }});
  }
  both("RegisterTranslate", {"3.5", "2.0", "4.0", "1.0", "4"},
       [](auto* s, auto* d, World&) { ImgRegister(s, d, 3.5f, 2.0f, 4.0f, 1.0f, 4); });
  both("Register", {"3.0", "2.0", "20.0", "15.0", "4.0", "1.0", "19.0", "16.0", "4", "#f"},
       [](auto* s, auto* d, World&) { ImgRegister(s, d, 3, 2, 20, 15, 4, 1, 19, 16, 4, 0); });
  // The destination is the ninth argument here, so the helper that puts it second does not apply
  // and the two pixel types get a row each. The destination is not sized and keeps its 5 x 3
  // pixels on both sides.
  rows.push_back({"ScaleRotate",
                  {"@a8", "12.0", "9.0", "2.0", "1.0", "0.5", "0.5", "0.3", "@d8", "4"},
                  [](World& w, Outs&) { ImgScaleRotate(w.a8, 12, 9, 2, 1, 0.5f, 0.5f, 0.3f, w.d8, 4); }});
  rows.push_back({"ScaleRotate",
                  {"@a24", "12.0", "9.0", "2.0", "1.0", "0.5", "0.5", "0.3", "@d24", "4"},
                  [](World& w, Outs&) { ImgScaleRotate(w.a24, 12, 9, 2, 1, 0.5f, 0.5f, 0.3f, w.d24, 4); }});
  // The two 16-bit images are outputs in this row. The Warp row below reads the same pair but with
  // the contents from Fill, not what is computed here.
  rows.push_back({"SetCircleWarp",
                  {"12.0", "9.0", "5", "1.0", "8.0", "16", "0.0", "6.28", "@w16", "@x16"},
                  [](World& w, Outs&) { ImgSetCircleWarp(12, 9, 5, 1, 8, 16, 0, 6.28f, w.w16, w.x16); }});
  rows.push_back({"Warp", {"@a8", "@d8", "@w16", "@x16", "0", "0"}, [](World& w, Outs&) {
                    // Both maps are brought to the size of the destination, 5 x 3, instead of the
                    // destination to the source. Snapshot covers the maps too, so after a
                    // successful call the host's maps must have ended at the same size.
                    w.w16->SetSize(w.d8->GetWidth(), w.d8->GetHeight());
                    w.x16->SetSize(w.d8->GetWidth(), w.d8->GetHeight());
                    ImgWarp(w.a8, w.d8, w.w16, w.x16, 0, 0);
                  }});
  rows.push_back({"Render3DBW8", {"@a8", "@d8", "0.5", "0.3", "1.0", "1.0", "0.2", "1"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    YRender3D(w.a8, w.d8, 0.5f, 0.3f, 1, 1, 0.2f, 1);
                  }});
  rows.push_back({"Render3DC24", {"@a24", "@b8", "@d24", "0.5", "0.3", "1.0", "1.0", "0.2", "1"}, [](World& w, Outs&) {
                    Size(w.d24, w.a24);
                    YRender3D(w.a24, w.b8, w.d24, 0.5f, 0.3f, 1, 1, 0.2f, 1);
                  }});
  rows.push_back({"RenderColorHistogram", {"@a24", "@d24", "0.5", "0.3", "1.0", "1.0", "1.0"}, [](World& w, Outs&) {
                    Size(w.d24, w.a24);
                    YRenderColorHistogram(w.a24, w.d24, 0.5f, 0.3f, 1, 1, 1);
                  }});

  // Statistics, profiles, contours.
  rows.push_back({"PixelMin", {"@a8", "&"}, [](World& w, Outs& o) {
                    // The direct function writes to a byte; it is widened to double when stored,
                    // which is how every output is compared.
                    unsigned char v = 0;
                    ImgPixelMin(w.a8, v);
                    o.push_back(v);
                  }});
  rows.push_back({"PixelMax", {"@a8", "&"}, [](World& w, Outs& o) {
                    unsigned char v = 0;
                    ImgPixelMax(w.a8, v);
                    o.push_back(v);
                  }});
  rows.push_back({"PixelAverageBW8", {"@a8", "&"}, [](World& w, Outs& o) {
                    float v = 0;
                    ImgPixelAverage(w.a8, v);
                    o.push_back(v);
                  }});
  rows.push_back({"PixelAverageC24", {"@a24", "&", "&", "&"}, [](World& w, Outs& o) {
                    float m[3];
                    ImgPixelAverage(w.a24, m[0], m[1], m[2]);
                    o.assign(m, m + 3);
                  }});
  rows.push_back({"PixelStat", {"@a8", "&", "&", "&"}, [](World& w, Outs& o) {
                    unsigned char lo = 0, hi = 0;
                    float avg = 0;
                    ImgPixelStat(w.a8, lo, hi, avg);
                    // The casts are needed because a braced list does not accept the narrowing
                    // from an integer variable to double. The float beside them converts without
                    // one.
                    o = {double(lo), double(hi), avg};
                  }});
  rows.push_back({"PixelStdDevBW8", {"@a8", "&", "&"}, [](World& w, Outs& o) {
                    float sd = 0, avg = 0;
                    ImgPixelStdDev(w.a8, sd, avg);
                    o = {sd, avg};
                  }});
  // One source and nine outputs, shared by the deviation and variance rows. The nine values are
  // expected in the order of the library's parameters, so an exchange of two outputs in the
  // control would fail the row.
  std::vector<std::string> nine = {"@a24", "&", "&", "&", "&", "&", "&", "&", "&", "&"};
  rows.push_back({"PixelStdDevC24", nine, [](World& w, Outs& o) {
                    float v[9];
                    ImgPixelStdDev(w.a24, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
                    o.assign(v, v + 9);
                  }});
  rows.push_back({"PixelVarianceC24", nine, [](World& w, Outs& o) {
                    float v[9];
                    ImgPixelVariance(w.a24, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
                    o.assign(v, v + 9);
                  }});
  rows.push_back({"PixelVarianceBW8", {"@a8", "&", "&"}, [](World& w, Outs& o) {
                    float var = 0, mean = 0;
                    ImgPixelVariance(w.a8, var, mean);
                    o = {var, mean};
                  }});
  rows.push_back({"PixelCount", {"@a8", "50", "200", "&", "&", "&"}, [](World& w, Outs& o) {
                    int a = 0, b = 0, c = 0;
                    ImgPixelCount(w.a8, 50, 200, a, b, c);
                    o = {double(a), double(b), double(c)};
                  }});
  rows.push_back({"Area", {"@a8", "128", "&"}, [](World& w, Outs& o) {
                    int n = 0;
                    ImgArea(w.a8, static_cast<unsigned char>(128), n);
                    o = {double(n)};
                  }});
  rows.push_back({"AreaDoubleThreshold", {"@a8", "64", "192", "&"}, [](World& w, Outs& o) {
                    int n = 0;
                    ImgAreaDoubleThreshold(w.a8, 64, 192, n);
                    o = {double(n)};
                  }});
  rows.push_back({"GravityCenter", {"@a8", "100", "&", "&"}, [](World& w, Outs& o) {
                    float x = 0, y = 0;
                    ImgGravityCenter(w.a8, 100, x, y);
                    o = {x, y};
                  }});
  rows.push_back({"BinaryMoments1", {"@a8", "100", "&", "&", "&"}, [](World& w, Outs& o) {
                    float m[3];
                    ImgBinaryMoments(w.a8, 100, m[0], m[1], m[2]);
                    o.assign(m, m + 3);
                  }});
  // The same library function name as in the row above; three or six output variables select the
  // overload, where the control has two separate members.
  rows.push_back({"BinaryMoments2", {"@a8", "100", "&", "&", "&", "&", "&", "&"}, [](World& w, Outs& o) {
                    float m[6];
                    ImgBinaryMoments(w.a8, 100, m[0], m[1], m[2], m[3], m[4], m[5]);
                    o.assign(m, m + 6);
                  }});
  rows.push_back({"WeighedMoments1", {"@a8", "&", "&", "&"}, [](World& w, Outs& o) {
                    float m[3];
                    ImgWeighedMoments(w.a8, m[0], m[1], m[2]);
                    o.assign(m, m + 3);
                  }});
  rows.push_back({"WeighedMoments2", {"@a8", "&", "&", "&", "&", "&", "&"}, [](World& w, Outs& o) {
                    float m[6];
                    ImgWeighedMoments(w.a8, m[0], m[1], m[2], m[3], m[4], m[5]);
                    o.assign(m, m + 6);
                  }});
  rows.push_back({"ProjectOnARow", {"@a8", "@v32"}, [](World& w, Outs&) { ImgProjectOnARow(w.a8, w.v32); }});
  rows.push_back({"ProjectOnAColumn", {"@a8", "@v32"}, [](World& w, Outs&) { ImgProjectOnAColumn(w.a8, w.v32); }});
  rows.push_back({"ImageToLineSegment", {"@a8", "@v8", "1", "2", "20", "15"}, [](World& w, Outs&) {
                    ImgImageToLineSegment(w.a8, w.v8, 1, 2, 20, 15);
                  }});
  rows.push_back({"ImageToLineSegment", {"@a24", "@v24", "1", "2", "20", "15"}, [](World& w, Outs&) {
                    ImgImageToLineSegment(w.a24, w.v24, 1, 2, 20, 15);
                  }});
  // Here the image is the destination and the vector the source. The segment runs down column 3
  // from row 0 to row 17, the last row of a8, and takes its values from the falling sequence in
  // v8.
  rows.push_back({"LineSegmentToImage", {"@a8", "@v8", "3", "0", "3", "17"}, [](World& w, Outs&) {
                    ImgLineSegmentToImage(w.a8, w.v8, 3, 0, 3, 17);
                  }});
  rows.push_back({"ImageToPath", {"@a8", "@path8"}, [](World& w, Outs&) { ImgImageToPath(w.a8, w.path8); }});
  rows.push_back({"ImageToPath", {"@a24", "@path24"}, [](World& w, Outs&) { ImgImageToPath(w.a24, w.path24); }});
  // Fill placed the path points well inside the images, at (1,1) and (4,2) for path8, so writing
  // them back touches valid pixels. The changed image is caught by Snapshot.
  rows.push_back({"PathToImage", {"@a8", "@path8"}, [](World& w, Outs&) { ImgPathToImage(w.a8, w.path8); }});
  rows.push_back({"PathToImage", {"@a24", "@path24"}, [](World& w, Outs&) { ImgPathToImage(w.a24, w.path24); }});
  rows.push_back({"ProfileDerivative", {"@u8", "@v8"}, [](World& w, Outs&) { ImgProfileDerivative(w.u8, w.v8); }});
  rows.push_back({"GetProfilePeaks", {"@u8", "@peaks", "50", "200", "1", "1"}, [](World& w, Outs&) {
                    ImgGetProfilePeaks(w.u8, w.peaks, 50, 200, 1, 1);
                  }});
  rows.push_back({"VectorUniform", {"@u8", "@v8", "2"}, [](World& w, Outs&) { ImgConvolUniform(w.u8, w.v8, 2); }});
  // The plain numbers 0, 0 and 1 on the host side have to equal the direction, threshold and
  // connexity enumerators used in the direct call.
  rows.push_back({"Contour", {"@a8", "0", "5", "5", "0", "100", "1", "@path"}, [](World& w, Outs&) {
                    ImgContour(w.a8, IMG_CONTOUR_CLOCKWISE, 5, 5, IMG_CONTOUR_ABOVE_THRESHOLD, 100,
                               IMG_CONTOUR_CONNEXITY_8, w.path);
                  }});
  // Same trace as above with a path that also holds pixel values. The direct overload takes one
  // more argument, 0, which the member does not expose.
  rows.push_back({"ContourBW8", {"@a8", "0", "5", "5", "0", "100", "1", "@path8"}, [](World& w, Outs&) {
                    ImgContour(w.a8, IMG_CONTOUR_CLOCKWISE, 5, 5, IMG_CONTOUR_ABOVE_THRESHOLD, 100,
                               IMG_CONTOUR_CONNEXITY_8, w.path8, 0);
                  }});
  rows.push_back({"ContourArea", {"@path", "&"}, [](World& w, Outs& o) {
                    int a = 0;
                    ObjContourArea(w.path, a);
                    o = {double(a)};
                  }});
  // The area comes first and is an integer, followed by two floats; the expected list must keep
  // that order because outputs are paired by position.
  rows.push_back({"ContourGravityCenter", {"@path", "&", "&", "&"}, [](World& w, Outs& o) {
                    int a = 0;
                    float x = 0, y = 0;
                    ObjContourGravityCenter(w.path, a, x, y);
                    o = {double(a), x, y};
                  }});
  rows.push_back({"ContourInertia", {"@path", "&", "&", "&", "&", "&", "&"}, [](World& w, Outs& o) {
                    int a = 0;
                    float v[5] = {};
                    ObjContourInertia(w.path, a, v[0], v[1], v[2], v[3], v[4]);
                    o = {double(a), v[0], v[1], v[2], v[3], v[4]};
                  }});
  // No calibration is passed on either side: it is process-wide state that both calls share, so
  // nothing in the row has to set it up.
  rows.push_back({"LinearCalibrationImg", {"@a8", "@d8"}, [](World& w, Outs&) {
                    Size(w.d8, w.a8);
                    MsrLinearCalibration(w.a8, w.d8);
                  }});
  return rows;
}

// Works in three stages that build on each other: the table through Check, then the members that
// return a value, then a walk over the type library. The last stage relies on the names the first
// two have recorded.
TEST_F(MainOperations, EveryOperationEqualsTheDirectCall) {
  const auto rows = Rows();
  for (const auto& row : rows) Check(row);
  // Guards against a table that has shrunk by accident, and against rows ended early by an
  // assertion, which are not counted.
  EXPECT_GT(checked_, 250) << checked_;
  // Members with a result of their own.
  struct Valued {
    const char* member;
    std::vector<std::string> args;
    // Returns the expected value instead of appending to a list, and all results are compared as
    // floats.
    std::function<float(World&)> direct;
  };
  const Valued valued[] = {
      {"AutoThresholdLevel",
       {"@a8", "-4", "0.5"},
       [](World& w) { return float(ImgAutoThreshold(w.a8, static_cast<IMG_THRESHOLD_MODES>(-4), 0.5f)); }},
      {"AnalyseHistogram",
       {"@hist", "0", "0", "255"},
       [](World& w) { return ImgAnalyseHistogram(w.hist, yImgMostFrequentPixelValue, 0, 255); }},
      {"Focusing", {"@a8"}, [](World& w) { return ImgFocusing(w.a8); }},
      {"Focusing", {"@a24"}, [](World& w) { return ImgFocusing(w.a24); }},
      {"RmsNoise", {"@a8", "@b8", "1"}, [](World& w) { return ImgRmsNoise(w.a8, w.b8, IMG_NOISE_SAME_AS_IMAGE); }},
      {"RmsNoiseAveraged",
       {"@a8", "@w16", "4", "0"},
       [](World& w) { return ImgRmsNoise(w.a8, w.w16, 4, IMG_NOISE_NONE); }},
  };
  // Compares the returned value alone. Neither the objects nor the error codes are checked here,
  // unlike in Check.
  for (const auto& v : valued) {
    SCOPED_TRACE(v.member);
    World direct = owned_.Objects();
    Fill(host_.world);
    Fill(direct);
    // None of these argument lists contains "&", so slots stays empty and needs no reserved
    // capacity. A list with an output would have to reserve first, as Check does.
    std::vector<Variant> slots, args;
    for (const auto& s : v.args) args.push_back(Arg(s, host_, slots));
    const Variant got = Ok(Call(main_.get(), v.member, std::move(args)));
    Variant f;
    // An integer result such as a threshold level is converted as well, so one exact float
    // comparison serves all the entries.
    ASSERT_EQ(ChangeType(f, got, VT_R4), S_OK);
    EXPECT_EQ(f.fltVal, v.direct(direct));
    seen_.insert(v.member);
  }
  // Every operation of the main control has a row (the settings, timing,
  // angle, overlay and context members are another family's).
  const std::set<std::string> elsewhere = {
      "TraceMode", "Version", "Error", "ErrorText", "JpegQuality", "TiffThreshold", "Obj", "AngleUnit", "MMX",
      "TrueTimingResolution", "EnableExceptions", "StartTiming", "StopTiming", "FromRadians", "ToRadians",
      "OpenImageBW8DC", "OpenImageC24DC", "CloseImageBW8DC", "CloseImageC24DC", "SetOverlayColor", "GetOverlayColor",
      "AboutBox",
      // Process-wide calibration and host procedures have tests of their own.
      "EmptyCalibrationPointPairs", "AddCalibrationPointPair", "SetupLinearCalibration", "SetupPerspectiveCalibration",
      "GetCalibration", "GetInvCalibration", "GetCalibrationAngles", "LinearCalibration", "InvLinearCalibration",
      "PerspectiveCalibration", "InvPerspectiveCalibration", "InvLinearCalibrationImg", "PerspectiveCalibrationImg",
      "InvPerspectiveCalibrationImg", "Transform", "TransformQuantized", "TransformUnquantized"};
  // Walks the members the type library lists for the main control. A newly listed member fails
  // here until it has a row or is named in the set above, so the table cannot fall behind
  // unnoticed.
  for (const auto& c : lumarix::activex::tlb::kCoclasses) {
    if (std::string(c.stem) != "OrvaMain") continue;
    for (int i = 0; i < c.listed; ++i) {
      const std::string name = c.members[i].name;
      if (elsewhere.count(name)) continue;
      EXPECT_TRUE(seen_.count(name)) << "no row for " << name;
    }
  }
}

// A refused operation leaves every destination as it was, size and pixels.
// Every row whose destination the call sizes (d8, d24: they start smaller
// than the sources) runs again with one argument spoiled: an image source
// of another size, or an operator that does not exist. Whatever the
// library refuses must leave every object as it was.
TEST_F(MainOperations, ARefusedSizedOperationLeavesEveryDestinationAsItWas) {
  // Names of members refused at least once. They show at the end that the test really met
  // refusals, as a call that succeeds is skipped without a check.
  std::set<std::string> refused;
  for (const Row& row : Rows()) {
    // Rows that mention neither d8 nor d24 are passed over, for example the statistics and the
    // colour conversions.
    bool sized = false;
    for (const auto& arg : row.args) sized = sized || arg == "@d8" || arg == "@d24";
    if (!sized) continue;
    // One argument is spoiled at a time, so a refusal can be traced to that argument; the trace
    // message names its position.
    for (std::size_t i = 0; i < row.args.size(); ++i) {
      std::vector<std::string> spoilers;
      const std::string& arg = row.args[i];
      // The replacements are 5 x 3 where the originals are 24 x 18. In a row that already writes
      // to @d24, source and destination then become the same control. Images are tested before the
      // "Op" prefix, because Open and its relatives share that prefix but start with an image
      // instead of an operator.
      if (arg == "@a8" || arg == "@b8") spoilers = {"@e8"};
      else if (arg == "@a24" || arg == "@b24") spoilers = {"@d24"};
      else if (i == 0 && row.member.rfind("Op", 0) == 0) spoilers = {"99"};  // no such operator
      for (const auto& spoiler : spoilers) {
        auto args = row.args;
        args[i] = spoiler;
        SCOPED_TRACE(row.member + " argument " + std::to_string(i) + " = " + spoiler);
        Fill(host_.world);
        const auto before = Snapshot(host_.world);
        std::vector<Variant> slots, values;
        // Needed for the same reason as in Check: by-reference arguments point into this vector.
        slots.reserve(args.size());
        for (const auto& s : args) values.push_back(Arg(s, host_, slots));
        const CallResult r = Call(main_.get(), row.member, std::move(values));
        YOk();
        // The library may accept the changed argument, and then the destination is allowed to
        // change. The comparison applies to refusals alone.
        if (r.hr == S_OK) continue;
        refused.insert(row.member);
        EXPECT_TRUE(Snapshot(host_.world) == before) << ToNarrow(r.excep.bstrDescription);
      }
    }
  }
  // The operation the report named: a 4 x 4 and a 6 x 6 added into 10 x 10.
  auto image = [&](const char* stem, int cx, int cy) {
    // Sizes the image through the control's own SetSize, as a host would, not through the embedded
    // object.
    auto d = Create(stem);
    EXPECT_EQ(Call(d.get(), "SetSize", {Variant::I4(cx), Variant::I4(cy)}).hr, S_OK);
    return d;
  };
  auto small = image("YBW8Image", 4, 4), other = image("YBW8Image", 6, 6), dst = image("YBW8Image", 10, 10);
  auto* pixels = &ControlOf<BW8ImageControl>(dst.get())->Embedded();
  // The values 0 to 99 are all different, for example 43 at x = 3, y = 4, so a moved, cleared or
  // overwritten pixel would be noticed.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) *pixels->GetImagePtr(x, y) = static_cast<YBW8>(x + 10 * y);
  const CallResult r = Call(main_.get(), "Op123",
                            {Variant::I4(IMG_ADD), Variant::Dispatch(small.get()), Variant::Dispatch(other.get()),
                             Variant::Dispatch(dst.get())});
  // The complete scode is checked here, 0x800A0000 combined with 1403, that is 0x800A057B. Check
  // looks at the low word alone.
  EXPECT_EQ(r.excep.scode, static_cast<std::int32_t>(0x800A0000u | 1403));
  // The size is asserted before the pixels are read, since the loop below would run past the edge
  // if the image had become smaller.
  ASSERT_EQ(pixels->GetWidth(), 10);
  ASSERT_EQ(pixels->GetHeight(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(*pixels->GetImagePtr(x, y), x + 10 * y) << x << "," << y;
  YOk();
  // Without a lower bound the test would pass even if no call had been refused. The members named
  // below must each have been refused at least once.
  EXPECT_GE(refused.size(), 20u) << refused.size();
  for (const char* member : {"Op123", "Op12", "OpBW8Cst23", "Op1C24Cst3", "Compose"})
    EXPECT_TRUE(refused.count(member)) << member;
}

}  // namespace
