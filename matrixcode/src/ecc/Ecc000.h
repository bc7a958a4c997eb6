// ECC 000-140: module placement, the randomised bit stream, the
// convolutional codes with their sequential decoding, formats and CRC.
#pragma once
#include <cstdint>

namespace lumarix::mxc {

// Stream bit carried by data-region module (column c, row r) of a symbol
// of side n (odd, 9..49): entry r * (n - 2) + c.
const std::uint32_t* Ecc000Placement(int n);
// First bytes of the master random bit stream (280 bytes).
const unsigned char* MasterRandom();
constexpr int kMasterRandomBytes = 280;

struct ConvCode {
  int headerValue, n, k, R;
  std::uint32_t masks[4];
  int penalty, delta;
  std::uint32_t idealHeader;
};
// Family 1..4 (ECC 050, 080, 100, 140); null for any other.
const ConvCode* CodeOf(int family);
// n code bits of one step for `input` from `state`; the next state.
std::uint32_t EncodeStep(const ConvCode& code, std::uint32_t& state, std::uint32_t input);

int Ecc000Bits(unsigned char* stream, int bytes, unsigned char* grid, int n, int compare);
int FanoDecode(unsigned char* stream, int start, int end, const ConvCode& code, int limit, int& steps);
int DecodeEcc000(unsigned char* stream, unsigned char* reencoded, int N, char* text, unsigned size, int& family,
                 int& steps);

std::uint16_t Crc16(std::uint16_t crc, unsigned char byte);

// Bit helpers over a stream packed most significant bit first.
inline int GetBit(const unsigned char* s, int b) { return (s[b >> 3] >> (7 - (b & 7))) & 1; }
inline void SetBit(unsigned char* s, int b, int v) {
  const unsigned char m = static_cast<unsigned char>(0x80u >> (b & 7));
  s[b >> 3] = static_cast<unsigned char>(v ? (s[b >> 3] | m) : (s[b >> 3] & ~m));
}

}  // namespace lumarix::mxc
