// How many failures (codes of 1000 and above) the error code was set to
// since the program started: a program that runs recorded calls ends
// non-zero when one of them failed, reported or not.
#pragma once

long YFailureCount();
