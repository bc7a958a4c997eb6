// The score of the four correlation modes and three contrast modes from the
// sums over N paired bytes: image sum and sum of squares, pattern sum and
// sum of squares, and the sum of products. Shared by the run correlation,
// the direct scoring of the matcher and the profile matching.
#pragma once
#include "YMatch.h"

namespace lumarix::match {

// -1.0 when nothing is paired, in modes 1 to 3 when either side has no
// variance, and for a mode outside 0 to 3; the contrast mode is not applied
// to -1.0.
double ScoreFromSums(Y_CORRELATION_MODE mode, MCH_CONTRAST_MODE contrast, double n, double si, double sii, double sp,
                     double spp, double sip);

}  // namespace lumarix::match
