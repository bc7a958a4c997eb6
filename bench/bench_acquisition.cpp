// Acquisition: building one surface's DMA program, and grab latency and
// the time of ten live frames on both drivers (the NT device whose
// interpreter runs the programs, and the multi-board driver under the
// acquisition library).
// Neither has an OpenCV counterpart: the grab rows are set against one
// frame copied by cv::Mat::copyTo, the least any grab costs.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Bt848RiscBuilder.h"
#include "PcDriverSim.h"
#include "Polycap32.h"
#include "SimPolycap.h"
#include "Sys.h"
#include "YAcquisition.h"
#include "bench_common.h"

namespace {

// Times the building of a DMA program and the grabbing of frames through two drivers, with plain
// frame copies as the yardstick. The main function first builds a program over a made-up page
// list, then prepares one NT channel and one acquisition image per frame format, and registers
// rows that use them. On the NT side a finished frame is reported through a callback that bumps a
// shared counter, which the grabbing call waits on. The rows hold raw pointers and references, so
// the objects behind them must live until the suite has run.
std::vector<lumarix::polycap::PageEntry> Pages(std::uint32_t size) {
  std::vector<lumarix::polycap::PageEntry> pages;
  // Pages are 4096 bytes but their addresses step by 0x2000, so no two neighbours are contiguous.
  // The count rounds up: 2304 x 576 = 1327104 bytes gives 324 pages.
  for (std::uint32_t k = 0, covered = 0; covered < size; ++k, covered += 4096)
    pages.push_back({0x10000000u + 0x2000u * k, 4096});
  return pages;
}

// Shared by all NT channels and never reset, so a waiter looks for a change and not for a value.
// This suits one frame in flight at a time. The release increment pairs with the acquire loads in
// Frame.
std::atomic<int> g_records{0};
void OnFrame(void*, const PolycapSignalInfo*) { g_records.fetch_add(1, std::memory_order_release); }

// The NT device with one board; channels acquire into one surface each.
struct NtSystem {
  std::shared_ptr<lumarix::sim::SimPolycap> device = std::make_shared<lumarix::sim::SimPolycap>();
  bool ok = false;
  // The simulated device gets its board and is installed before the system is initialised. The two
  // sources serve the two channels that main creates with source 0 and 1.
  NtSystem() {
    lumarix::sim::SimBoard b;
    b.sources = {{0, 0}, {1, 0}};
    device->AddBoard(b);
    lumarix::sim::InstallPolycap(device);
    ok = PolycapSystemInitialize() == 0 && PolycapSignalRegister(2, OnFrame, nullptr) == 0;
  }
  // Reverse order of the constructor: the system is terminated while its device is still
  // installed.
  ~NtSystem() {
    PolycapSystemTerminate();
    lumarix::sim::InstallPolycap(nullptr);
  }
};

// The surface is given the address of the pixel buffer, so that vector must not be resized once
// the constructor has run. On any early failure ok stays false, and the caller must test it before
// calling Frame.
struct NtChannel {
  NtSystem& nt;
  std::uint32_t channel = 0;
  std::vector<std::uint8_t> pixels;
  bool ok = false;
  NtChannel(NtSystem& system, std::int32_t source, std::int32_t format, std::int32_t width, std::int32_t bytes)
      : nt(system) {
    const std::int32_t h = PolycapChannelCreate(nullptr, "#0", source);
    if (h < 0) return;
    channel = static_cast<std::uint32_t>(h);
    PolycapChannelSetParameterInt(channel, 146, format);
    PolycapChannelSetParameterInt(channel, 18, 2);
    PolycapChannelSetParameterInt(channel, 60, width);
    std::int32_t lines = 0;
    PolycapChannelGetParameterInt(channel, 32, &lines);
    const std::uint32_t pitch = static_cast<std::uint32_t>(width * bytes);
    // The buffer holds twice the line count read back from the channel; with 240 lines reported at
    // 640 bytes each, it would be 640 x 480 = 307200 bytes.
    pixels.assign(std::size_t{pitch} * 2 * static_cast<std::uint32_t>(lines), 0);
    PolycapSurfaceInfo s{
        24, 1, reinterpret_cast<std::uintptr_t>(pixels.data()), static_cast<std::uint32_t>(pixels.size()), pitch, 0};
    const std::int32_t surface = PolycapSurfaceCreate(&s);
    ok = surface >= 0 && PolycapChannelAddSurface(channel, static_cast<std::uint32_t>(surface)) == 0;
  }
  void Frame() {
    // The counter is read before the frame is started. Read afterwards, it could already include
    // this frame's signal, and the loop would spin forever. There is no timeout.
    const int before = g_records.load(std::memory_order_acquire);
    nt.device->Channels().AcquireFrame(nt.device->LastApp(), channel & 0xFFFF, 2);
    while (g_records.load(std::memory_order_acquire) == before) std::this_thread::yield();
  }
};

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  bench::SingleThreadedPeer();
  YSetTraceMode(Y_TRACE_SILENT);

  // The DMA program of a 768x576 RGB24 surface (pitch 2304, interleaved).
  std::vector<lumarix::polycap::PageEntry> pages = Pages(2304 * 576);
  std::vector<std::uint32_t> program(32768);
  lumarix::polycap::CBt848RiscBuilder builder;
  builder.colorFormat = 2, builder.width = 768, builder.pitch = 2304, builder.fieldMode = 2;
  builder.firstFieldLines = builder.secondFieldLines = 288;
  // The last page is an inclusive index, 323 for 324 pages. The builder keeps raw pointers, so the
  // page list and the program buffer must not be reallocated while it is in use.
  builder.pages = pages.data(), builder.lastPage = static_cast<std::uint32_t>(pages.size() - 1);
  builder.program = program.data(), builder.capacity = 32768;
  // Built once before the row is registered because the byte count below needs builder.length, in
  // 32-bit words.
  builder.BuildNewProgram();
  suite.Row("RISC program build", "768x576 C24")
      .Ours([&] { builder.BuildNewProgram(); })
      .Bytes(builder.length * 4u)
      .NotComparable("no DMA program builder in OpenCV; the memcpy column gives the scale");

  struct Case {
    const char* label;
    const char* model;
    std::int32_t ntFormat, width, height, bytes;
  };
  const Case cases[] = {{"640x480 BW8", "SyncEIA", 0, 640, 480, 1}, {"768x576 C24", "SyncCCIRColor", 2, 768, 576, 3}};
  NtSystem nt;
  PcSimReset();
  // The board is added before OPCOpen, so it is already there when the library opens.
  const PcSimBoard board{5, 1, "B", "ID", 1};
  PcSimAddBoard(&board);
  PcSimSetFramePeriod(0);
  OPCOpen();
  std::vector<std::unique_ptr<NtChannel>> channels;
  std::vector<std::unique_ptr<OPCCluster>> images;
  // Sized up front and not grown later, since the lambdas below keep references to the elements.
  std::vector<cv::Mat> frames(2), copies(2);
  for (int k = 0; k < 2; ++k) {
    const Case& c = cases[k];
    // A single-channel matrix of width x bytes columns makes the copy move as many bytes as a
    // frame: 768 x 3 = 2304 per row for C24.
    frames[k] = cv::Mat(c.height, c.width * c.bytes, CV_8UC1, cv::Scalar(7));
    channels.push_back(std::make_unique<NtChannel>(nt, k, c.ntFormat, c.width, c.bytes));
    if (!nt.ok || !channels.back()->ok) {
      std::fprintf(stderr, "NT channel not ready\n");
      return 1;
    }
    if (c.bytes == 1) images.push_back(std::make_unique<OPCImageBW8>());
    else images.push_back(std::make_unique<OPCImageC24>());
    images.back()->AssignSourceByIndex("a.cam", c.model, 0);
    // The assignment's result is not taken from the call, so failure is read from the library's
    // error code.
    if (YGetError() != 0) {
      std::fprintf(stderr, "acquisition image not ready\n");
      return 1;
    }
  }
  for (int k = 0; k < 2; ++k) {
    NtChannel* ch = channels[k].get();
    OPCCluster* cluster = images[k].get();
    cv::Mat& frame = frames[k];
    cv::Mat& copy = copies[k];
    suite.Row("Grab, NT device", cases[k].label)
        .Ours([ch] { ch->Frame(); })
        .Peer("cv::Mat::copyTo, 1 frame", [&frame, &copy] { frame.copyTo(copy); })
        .NotComparable("DMA program run on a synthetic frame + signal");
    suite.Row("Live 10 frames, NT device", cases[k].label)
        .Ours([ch] {
          // Frame returns only after its signal, so the ten frames run strictly one after another.
          for (int i = 0; i < 10; ++i) ch->Frame();
        })
        .Peer("cv::Mat::copyTo, 10 frames",
              [&frame, &copy] {
                for (int i = 0; i < 10; ++i) frame.copyTo(copy);
              })
        .NotComparable("ten program runs, each signalled");
    suite.Row("Grab, YOpc", cases[k].label)
        .Ours([cluster] { cluster->Grab(); })
        .Peer("cv::Mat::copyTo, 1 frame", [&frame, &copy] { frame.copyTo(copy); })
        .NotComparable("driver thread writes a synthetic frame + signal");
    suite.Row("Live 10 frames, YOpc", cases[k].label)
        .Ours([cluster] {
          // The live run proceeds on its own, so the loop after EndLive waits for the channel to
          // leave state 2. Without it, the row would stop timing too early and the next repeat
          // could start on a busy channel.
          cluster->Live(10);
          cluster->EndLive(-1);
          while (cluster->GetChannelState() == 2) std::this_thread::yield();
        })
        .Peer("cv::Mat::copyTo, 10 frames",
              [&frame, &copy] {
                for (int i = 0; i < 10; ++i) frame.copyTo(copy);
              })
        .NotComparable("frames written by the driver's thread");
  }
  const int result = suite.Run();
  // The images go only after Run, which uses their raw pointers, and before OPCClose shuts the
  // library they belong to.
  images.clear();
  OPCClose();
  return result;
}
