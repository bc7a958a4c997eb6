// The grab link's transfer: a 1024x768 colour frame from the grab program's
// image block into an image document, against a memcpy of the same block
// into a matrix of the same layout. The fake grab program serves the block
// from this process; the transfer's checks and its one copy are timed, not
// the grab command's round trip.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeOrvaGrab.h"
#include "Orva.h"
#include "Settings.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "shell/YAccApp.h"
#include "shell/YAccGrabberLink.h"

namespace {

using namespace lumarix::frontend;

class Destination : public GrabTarget {
 public:
  Destination() { image.SetTitle("YC24Image1"); }
  std::string Title() const override { return "YC24Image1"; }
  int GetImageType() const override { return 2; }
  YGenericROI* Image() override { return &image; }
  void ImageSizeChanged() override {}
  void RefreshViews() override {}
  void SetModified() override {}
  void MakeCurrent() override {}
  YImageC24 image{1024, 768};
};

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-grab";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();

  const std::string ns = "orvagrab-bench-" + std::to_string(getpid());
  testing::FakeOrvaGrab grab(ns);
  testing::FakeBoard board;
  board.width = 1024;
  board.height = 768;
  board.version = 3;
  board.boardType = 6;
  board.pixelFormat = 13;
  grab.OpenSlot(0, board);
  grab.FillPattern(0, 5);

  Destination dest;
  YAccGrabberLink link(app, ns);
  link.SetTargets([&dest] { return std::vector<GrabTarget*>{&dest}; });
  link.Refresh();
  link.FillBoardList();
  link.SetDestination(0, &dest);

  const std::size_t bytes = grab.ImageBlockSize(0);
  const int pitch = 1024 * 3;
  cv::Mat peer(768, 1024, CV_8UC3);
  suite.Row("Grab transfer", bench::Size("C24", dest.image))
      .Ours([&] { link.Transfer(); })
      .Peer("memcpy", [&] { std::memcpy(peer.data, grab.ImageBlock(0), static_cast<std::size_t>(pitch) * 768); })
      .Bytes(bytes)
      .Identical(dest.image, peer);
  return suite.Run();
}
