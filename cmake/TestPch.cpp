// Compiled like every test program so that its precompiled GoogleTest header
// can be reused by all of them; it holds no test of its own.
#include <gtest/gtest.h>
