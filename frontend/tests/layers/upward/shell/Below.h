// A shell header that reaches up into the documents (the layer check must fail on it).
#pragma once
#include "docs/Above.h"
