// The AVX2 bodies of the automatic digitizing (AutoDigitize in
// location/Candidates.cpp), apart so that their object sees no inline
// function of the library's headers: a row of module centres, eight a
// step, mapped or blended, read on a pyramid level and set ink or paper.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc::simd_avx2 {

// The level the modules are read on and how they are told apart: a module
// is ink when (its pixel < threshold) == inkBelow, and is written as `ink`
// or `paper`.
struct ModuleLevel {
  const unsigned char* base;
  std::ptrdiff_t pitch;
  int w, h, shift;  // shift: the level (full-resolution points >> shift)
  unsigned threshold;
  bool inkBelow;
  unsigned char ink, paper;
};

// Whether the bodies can read this level: offsets in 31 bits, rows of at
// least four bytes.
bool ModuleLevelFits(const ModuleLevel& level);

// The first modules of a row, a multiple of eight, through the projective
// map: module k at ((ux[k] + vx) + c) / ((uw[k] + vw) + 1) and the same for
// y (Projective::Map with the row's terms v), each truncated to an
// integer, shifted, clamped to the level and read. Writes out[k], adds the
// ink modules to inkCount; returns how many modules it did.
int MappedModules(const ModuleLevel& level, const double* ux, const double* uy, const double* uw, double vx, double vy,
                  double vw, double c, double f, int n, unsigned char* out, unsigned& inkCount);

// The same between the points of the top and bottom sides: module k at
// (up * tx[k] + fi * bx[k]) / dh and (up * ty[k] + fi * by[k]) / dh, in
// single precision.
int BlendedModules(const ModuleLevel& level, const float* tx, const float* ty, const float* bx, const float* by,
                   float up, float fi, float dh, int n, unsigned char* out, unsigned& inkCount);

}  // namespace lumarix::mxc::simd_avx2
