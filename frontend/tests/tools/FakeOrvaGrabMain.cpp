// The fake grab program as a process of its own:
//   fake_orvagrab <namespace> <seconds>
// serves the namespace and, for the given time, keeps opening and closing
// its nine sources in turn (a source every few milliseconds), answering
// grab commands meanwhile. Exits 0, or 1 when it could not serve.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "FakeOrvaGrab.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fake_orvagrab <namespace> <seconds>\n");
    return 2;
  }
  lumarix::frontend::testing::FakeOrvaGrab grab(argv[1]);
  if (!grab.Serving()) return 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
  std::mt19937 random(7);
  lumarix::frontend::testing::FakeBoard board;
  while (std::chrono::steady_clock::now() < end) {
    const int i = static_cast<int>(random() % 9);
    if (grab.IsOpen(i)) {
      grab.CloseSlot(i);
    } else {
      board.boardType = 1 + static_cast<int>(random() % 17);
      board.width = 16 + static_cast<int>(random() % 64);
      board.height = 16 + static_cast<int>(random() % 64);
      grab.OpenSlot(i, board);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return 0;
}
