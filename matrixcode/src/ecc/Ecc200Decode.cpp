// ECC 200 data codewords to text: ASCII (digit pairs, upper shift), C40,
// Text, X12, EDIFACT, Base 256 and the function codewords.
#include "ecc/Symbols.h"

namespace lumarix::mxc {

namespace {

// Turns the data codewords of one symbol into zero-terminated text. DecodeEcc200 sets up a
// Decoder, whose Run loop hands each codeword to the current mode: Ascii takes single codewords
// and latches the other modes, Triple takes the three values packed in a codeword pair, and
// EDIFACT and Base 256 are unpacked in Run itself. Mode, shift and upper shift persist between
// codewords, and all output passes through Put. Position matters as well as value, because pads
// and Base 256 bytes are randomised by their 1-based place.
enum class Mode { Ascii, C40, Text, X12, Edifact, Base256 };

struct Decoder {
  const unsigned char* data;
  int count;
  char* text;
  unsigned room;  // characters that may still be stored
  int pos = 0;
  Mode mode = Mode::Ascii;
  int shift = 0;  // C40 / Text shift set, 0 basic
  bool upper = false;
  bool fnc1First = false, fnc1Second = false, appendSeen = false;
  bool macro = false;
  unsigned length = 0;
  int status = 0;

  // Past the end this gives 0 and leaves pos alone, so a sequence cut short reads zeros and pos
  // never exceeds count.
  int Next() {
    if (pos >= count) return 0;
    return data[pos++];
  }
  // The upper shift is spent on one character, even one dropped because the buffer is full.
  void Put(int ch) {
    if (upper) {
      ch = (ch + 128) & 0xFF;
      upper = false;
    }
    if (length < room) text[length++] = static_cast<char>(ch);
  }

  void Ascii(int c) {
    if (c <= 128) {
      Put(c == 0 ? 255 : c - 1);
    } else if (c == 129) {
      for (; pos < count; ++pos) {
        // Undoes the pad's randomising: at p = 2, r = 298 % 253 + 1 = 46, so the expected codeword
        // is 175. A mismatch only sets the status; the text is kept.
        const int p = pos + 1, r = ((149 * p) % 253) + 1;
        if ((data[pos] + 254 - r) % 254 != 129) status = 107;
      }
    } else if (c <= 229) {
      Put('0' + (c - 130) / 10);
      Put('0' + (c - 130) % 10);
    } else if (c == 230) {
      mode = Mode::C40;
      shift = 0;
    } else if (c == 231) {
      mode = Mode::Base256;
    } else if (c == 232) {
      // A structured append header takes four codewords, so an FNC1 at codeword 5 behind one
      // counts as position 1.
      const int p = pos - (appendSeen ? 4 : 0);  // 1-based position of this codeword
      if (p == 1 && !fnc1First && !fnc1Second) fnc1First = true;
      else if (p == 2 && !fnc1First && !fnc1Second) fnc1Second = true;
      else Put(29);
    } else if (c == 233) {
      appendSeen = true;
      Next();
      Next();
      Next();
    } else if (c == 234) {
      pos = count;
    } else if (c == 235) {
      upper = true;
    } else if (c == 236 || c == 237) {
      static const int head[7] = {91, 41, 62, 30, 48, 53, 29};
      for (int k = 0; k < 7; ++k) Put(k == 5 ? (c == 236 ? 53 : 54) : head[k]);
      macro = true;
    } else if (c == 238) {
      mode = Mode::X12;
    } else if (c == 239) {
      mode = Mode::Text;
      shift = 0;
    } else if (c == 240) {
      mode = Mode::Edifact;
    } else if (c == 241) {
      // The first codeword tells the length of the ECI number: one codeword below 128, two below
      // 192, otherwise three. The number is skipped, not stored.
      const int c1 = Next();
      if (c1 >= 128) {
        Next();
        if (c1 >= 192) Next();
      }
    }
  }

  void Triple(int v) {
    if (mode == Mode::X12) {
      if (v == 0) Put(13);
      else if (v == 1) Put('*');
      else if (v == 2) Put('>');
      else if (v == 3) Put(' ');
      else if (v <= 13) Put(v + 44);
      else if (v <= 39) Put(v + 51);
      return;
    }
    const bool isText = mode == Mode::Text;
    const int s = shift;
    // Cleared before the switch because a shift covers one value; case 0 may set it again, and it
    // then carries over into the next triple.
    shift = 0;
    switch (s) {
      case 0:
        if (v <= 2) shift = v + 1;
        else if (v == 3) Put(' ');
        else if (v <= 13) Put(v + 44);
        else if (v <= 39) Put(v + (isText ? 83 : 51));
        break;
      case 1: Put(v); break;
      case 2:
        if (v <= 14) Put(v + 33);
        else if (v <= 21) Put(v + 43);
        else if (v <= 26) Put(v + 69);
        else if (v == 30) upper = true;
        break;
      default:
        if (!isText) Put(v + 96);
        else if (v == 0) Put(96);
        else if (v <= 26) Put(v + 64);
        else if (v <= 31) Put(v + 96);
        break;
    }
  }

  void Run() {
    while (pos < count) {
      const int c1 = Next();
      switch (mode) {
        case Mode::Ascii: Ascii(c1); break;
        case Mode::C40:
        case Mode::Text:
        case Mode::X12: {
          if (c1 == 254) {
            mode = Mode::Ascii;
            break;
          }
          // A lone last codeword cannot form a pair and is read as ASCII.
          if (pos >= count) {
            mode = Mode::Ascii;
            Ascii(c1);
            break;
          }
          const int c2 = Next();
          // Example: 89, 191 gives 22974 = 14 * 1600 + 14 * 40 + 14, which is "AAA" in C40.
          const int v = c1 * 256 + c2 - 1;
          Triple(v / 1600);
          Triple((v % 1600) / 40);
          Triple(v % 40);
          break;
        }
        case Mode::Edifact: {
          if (count - pos < 2) {
            mode = Mode::Ascii;
            Ascii(c1);
            break;
          }
          const int c2 = Next(), c3 = Next();
          const long bits = (static_cast<long>(c1) << 16) | (c2 << 8) | c3;
          for (int k = 0; k < 4; ++k) {
            const int v = static_cast<int>((bits >> (18 - 6 * k)) & 63);
            if (v == 31) {
              mode = Mode::Ascii;
              // Gives back the whole codewords after the one in which the unlatch value ends: two
              // for the first value, one for the second, none later.
              if (k == 0) pos -= 2;
              else if (k == 1) pos -= 1;
              break;
            }
            Put(v < 32 ? v + 64 : v);
          }
          break;
        }
        case Mode::Base256: {
          auto unrandom = [](int c, int p) { return (c - (((149 * p) % 255) + 1) + 256) % 256; };
          // Next has already advanced pos, so it is the 1-based position of c1.
          const int l = unrandom(c1, pos);
          long n;
          if (l == 0) {
            n = count - pos;
          } else if (l <= 249) {
            n = l;
          } else {
            if (pos >= count) {
              mode = Mode::Ascii;
              break;
            }
            const int c2 = Next();
            // Two-codeword length: 251 then 10, once unrandomised, give 2 * 250 + 10 = 510.
            n = static_cast<long>(l - 249) * 250 + unrandom(c2, pos);
          }
          for (long k = 0; k < n && pos < count; ++k) {
            const int c = Next();
            Put(unrandom(c, pos));
          }
          mode = Mode::Ascii;
          break;
        }
      }
    }
    if (macro) {
      Put(30);
      Put(4);
    }
  }
};

}  // namespace

int DecodeEcc200(const unsigned char* data, int count, char* text, unsigned size) {
  if (size == 0 || text == nullptr) return 0;
  // One character is held back for the terminating zero.
  Decoder d{data, count, text, size - 1};
  d.Run();
  text[d.length] = 0;
  return d.status;
}

}  // namespace lumarix::mxc
