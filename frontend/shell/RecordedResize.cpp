/*
 * Resizes an image and, when its title passes CheckVariableName, records a matching SetSize line;
 * any other image of 1 or 3 planes is resized unrecorded.
 */
#include "shell/RecordedResize.h"

#include "Orva.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

std::int16_t RecordImageSetSize(YAccApp& app, YGenericROI* image, int width, int height) {
  if (!image) return 0;
  const int planes = image->GetPlanesPerPixel();
  if (planes != 1 && planes != 3) return 0;
  const char* title = image->GetTitle();
  // Only a name that can stand in a script is recorded.
  if (title && *title && CheckVariableName(title, {}) == NameCheck::Ok) {
    // Code goes in unescaped, which the name check above allows.
    app.Record(RecordedCall<"%s.SetSize(%d, %d)", "%s.SetSize %d, %d">(Code{title}, width, height));
  }
  image->SetSize(width, height);
  return static_cast<std::int16_t>(YGetError());
}

}  // namespace lumarix::frontend
