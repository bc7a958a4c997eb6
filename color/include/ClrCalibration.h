// Lookup calibration and white balance. They are members of YColorLookup
// (declared with the class): Calibrate with one, three or four pairs of a
// measured colour and its true XYZ colour fits a gain, a matrix or an affine
// map and bakes it into the node table; WhiteBalance builds the three
// component tables from a measured white, a gain and a gamma.
#pragma once
#include "ClrLookup.h"
