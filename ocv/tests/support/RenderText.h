// The recognition tests' FreeType text renderer, shared with these tests.
#pragma once
#include "../../../ocr/tests/support/RenderText.h"
