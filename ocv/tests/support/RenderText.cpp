// The recognition tests' FreeType text renderer, shared with these tests.
#if __has_include(<ft2build.h>)
#include "../../../ocr/tests/support/RenderText.cpp"
#endif
