/*
 * Builds kernel documents: a YKernel is sized, filled from a built-in table, from another open
 * kernel or with ones, and then described in script lines that rebuild it. NewKernelDocument
 * drives the sequence; the constructor runs Fill, which asks PredefinedKernelCoefficient for each
 * cell, and then RecordCreation, which reads the finished kernel back. Filling must come before
 * recording, because the lines are taken from the kernel and not from the spec. The application's
 * openDocs holds pointers to the document and its view, and the destructor takes both out again.
 */
#include "docs/YAccKrnlDoc.h"

#include <algorithm>
#include <array>

#include "docs/YAccKrnlView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

struct KernelTable {
  int size;
  // Room for the largest size, 7 x 7; a smaller table uses only the first size * size entries and
  // the rest stay 0.
  std::array<float, 49> rows;  // size x size, row by row
};

constexpr KernelTable Table3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return {3, {a, b, c, d, e, f, g, h, i}};
}

// Builds a separable table as the product of one vector with itself. For {1, 4, 6, 4, 1} the
// corner is 1 * 1 = 1 and the centre, entry 2 * 5 + 2 = 12, is 6 * 6 = 36.
template <int N>
constexpr KernelTable Outer(const std::array<float, N>& v) {
  KernelTable t{N, {}};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      t.rows[static_cast<std::size_t>(y * N + x)] = v[static_cast<std::size_t>(x)] * v[static_cast<std::size_t>(y)];
  return t;
}

// Maps a kernel code to its table, or to null when the code has none. The tables are function
// statics, so the returned pointer stays valid and callers must not free it.
const KernelTable* FindTable(int code) {
  static const KernelTable kOnes3 = Table3(1, 1, 1, 1, 1, 1, 1, 1, 1);
  // The position in this array is the code minus 4, so entries can't be reordered or inserted
  // without changing the codes: code 8 gives kTables[4], the table with -4 in the middle.
  static const KernelTable kTables[] = {
      Table3(-1, 0, 1, -2, 0, 2, -1, 0, 1),       // 4 SobelX
      Table3(-1, -2, -1, 0, 0, 0, 1, 2, 1),       // 5 SobelY
      Table3(-1, 0, 1, -1, 0, 1, -1, 0, 1),       // 6 PrewittX
      Table3(-1, -1, -1, 0, 0, 0, 1, 1, 1),       // 7 PrewittY
      Table3(0, 1, 0, 1, -4, 1, 0, 1, 0),         // 8 Laplacian4
      Table3(1, 1, 1, 1, -8, 1, 1, 1, 1),         // 9 Laplacian8
      Table3(1, 2, 1, 2, 4, 2, 1, 2, 1),          // 10 Lowpass1
      Table3(1, 1, 1, 1, 0, 1, 1, 1, 1),          // 11 Lowpass2
      Table3(1, 1, 1, 1, 1, 1, 1, 1, 1),          // 12 Lowpass3
      Table3(0, -1, 0, -1, 5, -1, 0, -1, 0),      // 13 Highpass1
      Table3(-1, -1, -1, -1, 9, -1, -1, -1, -1),  // 14 Highpass2
  };
  static const KernelTable kGauss3 = Table3(1, 2, 1, 2, 4, 2, 1, 2, 1);
  static const KernelTable kUniform5 = Outer<5>({1, 1, 1, 1, 1});
  static const KernelTable kGauss5 = Outer<5>({1, 4, 6, 4, 1});
  static const KernelTable kGauss7 = Outer<7>({1, 6, 15, 20, 15, 6, 1});
  static const KernelTable kUniform7 = Outer<7>({1, 1, 1, 1, 1, 1, 1});
  static const KernelTable kLaplacianX = Table3(0, 0, 0, 1, -2, 1, 0, 0, 0);
  static const KernelTable kLaplacianY = Table3(0, 1, 0, 0, -2, 0, 0, 1, 0);
  static const KernelTable kGradientX = Table3(0, 0, 0, -1, 0, 1, 0, 0, 0);
  static const KernelTable kGradientY = Table3(0, -1, 0, 0, 0, 0, 0, 1, 0);
  if (code >= 4 && code <= 14) return &kTables[code - 4];
  switch (code) {
    // These codes share one table of nine ones.
    case 15:
    case 16:
    case 17:
    case 18:
    case 26: return &kOnes3;
    case 19: return &kGauss3;
    case 20: return &kUniform5;
    case 21: return &kGauss5;
    case 22: return &kGauss7;
    case 23: return &kUniform7;
    case 24: return &kLaplacianX;
    case 25: return &kLaplacianY;
    case 27: return &kGradientX;
    case 28: return &kGradientY;
    default: return nullptr;
  }
}

}  // namespace

float PredefinedKernelCoefficient(int code, int x, int y, YAccKrnlDoc* source) {
  // A code with a table wins over the source, which is then not looked at.
  if (const KernelTable* t = FindTable(code)) {
    if (x < 0 || y < 0 || x >= t->size || y >= t->size) return 0.0f;
    return t->rows[static_cast<std::size_t>(y * t->size + x)];
  }
  // Stays 0 when there is no source or the cell lies beyond the source's own size.
  float value = 0.0f;
  if (source && x < source->Kernel().GetSizeX() && y < source->Kernel().GetSizeY())
    source->Kernel().GetKernelData(x, y, value);
  return value;
}

YAccKrnlDoc::YAccKrnlDoc(YAccApp& app, const NewDocumentSpec& p) : YAccDocument(app, Kind::Kernel) {
  m_Name = p.name;
  m_CreationCode = p.kernelCode;
  // A source that has been closed since it was chosen is no source.
  YAccKrnlDoc* source = p.copyFrom;
  // The pointer is looked up among the open documents before anything is read through it; Fill may
  // then use it freely.
  if (!app.openDocs.IsOpen(source)) source = nullptr;
  // Needs m_CreationCode, which is why the code is stored first.
  Fill(p, source);
  app.openDocs.kernels.push_back(this);
  ++app.names.counters[kCountKernels];
  RecordCreation();
  SetTitle(m_Name);
}

YAccKrnlDoc::~YAccKrnlDoc() {
  YAccApp& app = App();
  // The comparison has to precede the reset, after which m_View no longer holds the pointer to
  // compare with.
  if (m_View && app.openDocs.lastKernelView == m_View.get()) app.openDocs.lastKernelView = nullptr;
  m_View.reset();
  // The document leaves the list before the hook runs, so a listener that walks the list doesn't
  // meet it.
  std::erase(app.openDocs.kernels, this);
  if (app.hooks.onKernelListChanged) app.hooks.onKernelListChanged();
}

void YAccKrnlDoc::Fill(const NewDocumentSpec& p, YAccKrnlDoc* source) {
  // Sizes are forced into 1 to 7, the range the form's grid can show; a requested width of 9
  // becomes 7 and 0 becomes 1.
  const int w = std::clamp(p.kernelWidth, 1, 7), h = std::clamp(p.kernelHeight, 1, 7);
  m_Kernel.SetSizeX(static_cast<short>(w));
  m_Kernel.SetSizeY(static_cast<short>(h));
  // Compares the sizes as requested, before clamping. If the user asked for a size other than the
  // copied one, neither table nor source applies and each cell gets 1.
  const bool fromTable = p.copiedWidth == p.kernelWidth && p.copiedHeight == p.kernelHeight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m_Kernel.SetKernelData(x, y, fromTable ? PredefinedKernelCoefficient(m_CreationCode, x, y, source) : 1.0f);
  // Only code 0 takes over the source's parameters, and it does so even when the sizes differ and
  // the coefficients were set to 1.
  if (m_CreationCode == 0 && source) {
    m_Kernel.SetGain(source->Kernel().GetGain());
    m_Kernel.SetOffset(source->Kernel().GetOffset());
    m_Kernel.SetOutsideValue(source->Kernel().GetOutsideValue());
    m_Kernel.SetRectifier(source->Kernel().GetRectifier());
  }
}

void YAccKrnlDoc::RecordCreation() {
  YAccApp& app = App();
  const Code name{m_Name};
  app.Declare(RecordedText<"YKernel %s;  // YKernel class instance", "'%s (YKernel) YKernel Object instance">(name));
  app.RecordStatement(RecordedText<"// Initialize %s", "' Initialize %s">(name));
  app.Record(RecordedCall<"%s.SetSizeX(%d)", "%s.SizeX = %d">(name, m_Kernel.GetSizeX()));
  app.Record(RecordedCall<"%s.SetSizeY(%d)", "%s.SizeY = %d">(name, m_Kernel.GetSizeY()));
  app.Declare(CppDecl::LoopIndexI, VbDecl::LoopIndexI);
  app.Declare(CppDecl::LoopIndexJ, VbDecl::LoopIndexJ);
  // The loops use the declared indexes and stop before the size, so the
  // recorded script runs as it reads.
  app.RecordStatement(
      RecordedText<"for( un32LoopI=0; un32LoopI<%s.GetSizeX(); un32LoopI++)", "For lngLoopI=0 To %s.SizeX - 1">(name));
  app.RecordStatement(
      RecordedText<"  for( un32LoopJ=0; un32LoopJ<%s.GetSizeY(); un32LoopJ++)", "  For lngLoopJ=0 To %s.SizeY - 1">(
          name));
  app.RecordStatement(
      RecordedText<"    %s.SetKernelData(un32LoopI,un32LoopJ,1.f) ;", "    %s.SetKernelData lngLoopI,lngLoopJ,1# ">(
          name));
  // Only the Basic script needs lines to close its loops; the C++ text is left empty because the
  // loops there have a single statement as their body.
  app.RecordStatement({{}, "  Next lngLoopJ"});
  app.RecordStatement({{}, "Next lngLoopI"});
  // The loop sets every coefficient to 1: the ones a table or a source
  // kernel gave otherwise, and a source's parameters, follow, so the script
  // builds the kernel the session has.
  for (int y = 0; y < m_Kernel.GetSizeY(); ++y)
    for (int x = 0; x < m_Kernel.GetSizeX(); ++x) {
      float v = 1.0f;
      m_Kernel.GetKernelData(x, y, v);
      // Cells equal to 1 are already right after the loop. The 3 x 3 table of code 8 thus adds
      // five lines: four for the zero corners and one for the -4.
      if (v != 1.0f)
        app.Record(RecordedCall<"%s.SetKernelData(%d, %d, %2.3ff)", "%s.SetKernelData %d, %d, %2.3f#">(
            name, x, y, static_cast<double>(v)));
    }
  YKernel& k = m_Kernel;
  // The parameters below are recorded only when they differ from 1, 0, 0 and keep positive, so the
  // script leaves those values to the state a new YKernel starts in.
  if (k.GetGain() != 1.0f)
    app.Record(RecordedCall<"%s.SetGain(%2.3ff)", "%s.Gain = %2.3f#">(name, static_cast<double>(k.GetGain())));
  if (k.GetOffset() != 0) app.Record(RecordedCall<"%s.SetOffset(%ld)", "%s.Offset = %ld#">(name, k.GetOffset()));
  if (k.GetOutsideValue() != 0)
    app.Record(RecordedCall<"%s.SetOutsideValue(%ld)", "%s.OutsideValue = %ld#">(name, k.GetOutsideValue()));
  if (k.GetRectifier() != RECTIFY_KEEP_POSITIVE) RecordRectifier(app, m_Name, k.GetRectifier());
}

YAccKrnlView& YAccKrnlDoc::MakeView() {
  // Made at most once; later calls return the same view.
  if (!m_View) m_View = std::make_unique<YAccKrnlView>(*this);
  return *m_View;
}

YAccKrnlDoc& NewKernelDocument(YAccApp& app, const NewDocumentSpec& spec) {
  // The application takes ownership here, so the reference is good only as long as the application
  // keeps the document.
  auto& doc = static_cast<YAccKrnlDoc&>(app.AdoptDocument(std::make_unique<YAccKrnlDoc>(app, spec)));
  YAccKrnlView& view = doc.MakeView();
  // The form must be created by the first update before the paint fills its controls.
  view.OnInitialUpdate();
  view.OnActivate();
  view.OnPaint();
  return doc;
}

}  // namespace lumarix::frontend
