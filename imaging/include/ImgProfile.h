// Peaks of a grey-level profile: runs of elements beyond a low or a high
// threshold, with their amplitude, area and weighted centre.
#pragma once
#include "ImgVectors.h"
#include "YPlotVectors.h"

// Replaces the content of `peaks` by the runs of `profile` above
// `highThreshold` (positive excesses) and below `lowThreshold` (negative
// excesses) whose |amplitude| and |area| reach the two minimums. Runs that
// touch either end of the profile are never reported. Low above high: 1007,
// trace "ImgGetProfilePeaks", peaks unchanged.
void ImgGetProfilePeaks(YBW8Vector* profile, YPeaksVector* peaks, unsigned int lowThreshold,
                        unsigned int highThreshold, unsigned int minAmplitude, unsigned int minArea);
