// Named white-balance settings: the gammas of the usual video standards and
// their compensations, and the red, green and blue values of the white of
// the CIE illuminants, for YColorLookup::WhiteBalance.
#pragma once

inline constexpr float CLR_PAL_GAMMA = 2.8f;
inline constexpr float CLR_NTSC_GAMMA = 2.2f;
inline constexpr float CLR_SMPTE_GAMMA = 2.2222223f;
inline constexpr float CLR_COMPENSATE_PAL_GAMMA = 0.35714287f;
inline constexpr float CLR_COMPENSATE_NTSC_GAMMA = 0.45454544f;
inline constexpr float CLR_COMPENSATE_SMPTE_GAMMA = 0.45f;

inline constexpr float CLR_CIE_A_R = 146.13f, CLR_CIE_A_G = 90.747f, CLR_CIE_A_B = 26.491f;
inline constexpr float CLR_CIE_D50_R = 106.938f, CLR_CIE_D50_G = 102.691f, CLR_CIE_D50_B = 67.766f;
inline constexpr float CLR_CIE_D55_R = 102.742f, CLR_CIE_D55_G = 103.161f, CLR_CIE_D55_B = 76.352f;
inline constexpr float CLR_CIE_D65_R = 96.673f, CLR_CIE_D65_G = 103.334f, CLR_CIE_D65_B = 91.381f;
inline constexpr float CLR_CIE_F_R = 105.405f, CLR_CIE_F_G = 104.676f, CLR_CIE_F_B = 61.568f;
