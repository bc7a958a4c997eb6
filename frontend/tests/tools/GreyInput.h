// A session's grey input image, written and then loaded as a user's Load
// does. Header-only, so that the benchmarks (built without the session
// steps' library) load their inputs the same way.
#pragma once

#include <functional>
#include <string>

#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend::sessions {

// A new grey image document NAME of W x H, loaded (as a user's Load does)
// from DIR/input-NAME.bmp written now with the grey level value(x, y).
inline YAccImgDoc* LoadGreyInput(YAccApp& app, const std::string& dir, const std::string& name, int w, int h,
                                 const std::function<int(int, int)>& value) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.width = w;
  spec.height = h;
  spec.imageType = 1;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  const std::string path = dir + "/input-" + name + ".bmp";
  YImageBW8 img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(static_cast<YBW8>(value(x, y)), x, y);
  YSaveImage(&img, path.c_str(), Y_FILE_FORMAT_BMP);
  doc.LoadFile(path);
  return &doc;
}

}  // namespace lumarix::frontend::sessions
