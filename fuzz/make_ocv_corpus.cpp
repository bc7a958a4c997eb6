// Writes the verifier seeds through the library itself, each file behind
// the byte that picks its loader:
//   fuzz_make_ocv_corpus fuzz/corpus/ocv
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "YOCV.h"

namespace {

// Shared by every seed: each Save replaces its content, so Emit has to follow before the next
// Save. main removes it at the end.
const std::string kScratch = "/tmp/lumarix_make_ocv_corpus.tmp";

// Copies the whole scratch file behind the kind byte. Binary mode on both streams keeps the bytes
// unchanged.
void Emit(const std::string& path, unsigned char kind) {
  std::ifstream in(kScratch, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(kind));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  // Three bright bars on dark, learnt as one text of three characters.
  YImageBW8 img(48, 24);
  // Columns 6 to 10, 20 to 24 and 34 to 38 are bright in rows 6 to 17. The next bar would start at
  // column 48, just past the image, so there are exactly three.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x)
      *img.GetImagePtr(x, y) = (y >= 6 && y < 18 && (x % 14) >= 6 && (x % 14) < 11) ? 220 : 20;
  YCodedImage coded;
  // Lies between the dark level 20 and the bright level 220, so it separates the bars from the
  // background.
  coded.SetThreshold(120);
  coded.BuildObjects(&img);
  YOCV model;
  model.SetTemplateImage(&img);
  model.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
  model.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_SEPARATE);
  model.CreateTemplateTexts(Y_SELECTED_ANY);
  // The shift tolerances are set before Learn and the save, so the model seed is learnt and stored
  // with them.
  for (unsigned t = 0; t < model.GetNumTexts(); ++t) {
    model.m_Texts[t].m_f32ShiftXTolerance = 4;
    model.m_Texts[t].m_f32ShiftYTolerance = 4;
  }
  model.Learn(&img, Y_SELECTED_ANY, Y_SELECTED_ANY);
  model.Save(kScratch.c_str());
  Emit(dir + "/model", 0);
  YOCV empty;
  empty.Save(kScratch.c_str());
  Emit(dir + "/empty_model", 0);
  YObjectsVector objects;
  objects.AddElement(YOCVObject{nullptr, 1, 3});
  objects.Save(kScratch.c_str());
  Emit(dir + "/objects", 1);
  // Indexing the first text relies on CreateTemplateTexts having made at least one.
  model.m_Texts[0].m_Chars.Save(kScratch.c_str());
  Emit(dir + "/chars", 2);
  model.m_Texts.Save(kScratch.c_str());
  Emit(dir + "/texts", 3);
  YVectorTemplate<char*> strings;
  strings.AddElement(nullptr);
  strings.Save(kScratch.c_str());
  Emit(dir + "/strings", 4);
  std::remove(kScratch.c_str());
  return YGetError() == 0 ? 0 : 1;
}
