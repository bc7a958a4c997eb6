// Hostile clients against the server program, while an honest client keeps
// grabbing: descriptors that are not events, events made blocking or full
// behind the server's back, too many descriptors, too many records, writes
// to the read-only table. After each probe the honest client still
// receives frames, newcomers are served, and a close request still ends
// the server with code 0.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PolycapServerClient.h"
#include "ServerRig.h"
#include "Spawn.h"
#include "protocol/Server.h"
#include "protocol/Wire.h"

using namespace pcserver_test;

namespace {

constexpr std::uint32_t kRepeatPause = 153, kRepeatCount = 157, kChannelState = 163;
constexpr std::uint32_t kPitch = 768, kFrameBytes = kPitch * 288;
constexpr std::uint64_t kFullCounter = 0xFFFFFFFFFFFFFFFEull;

// A channel on a board source with one surface in its cluster, grabbing
// every few milliseconds once acquisition starts.
bool Grabbing(ServerClient& c, std::uint32_t source) {
  std::uint32_t d[1030] = {0, source};
  if (c.Command(12, d, 16, 16) != 0) return false;
  const std::uint32_t ch = d[3];
  for (int i = 0; i < 2; ++i) {
    std::uint32_t slot = 0;
    void* mem = nullptr;
    if (c.RegisterSurface(kFrameBytes, kPitch, &slot, &mem) != 0) return false;
    std::uint32_t add[2] = {ch, slot};
    if (c.Command(14, add, 8, 0) != 0) return false;
  }
  for (auto [id, v] : {std::pair{kRepeatPause, 3}, {kRepeatCount, -1}, {kChannelState, 1}}) {
    std::uint32_t p[69] = {ch, id, 1, static_cast<std::uint32_t>(v)};
    if (c.Command(11, p, 276, 0) != 0) return false;
  }
  std::uint32_t start[1] = {1};
  return c.Command(0, start, 4, 0) == 0;
}

// Registers an event on a signal; the event descriptor stays the caller's.
std::int32_t Register(ServerClient& c, std::uint32_t handle, int fd, std::uint32_t signal, std::uint32_t capacity = 64,
                      std::uint32_t mode = 1) {
  if (!c.SendEvent(handle, fd)) return -100;
  std::uint32_t d[4] = {handle, signal, capacity, mode};
  return c.Command(1, d, 16, 0);
}

// The honest client: grabs on source 0 and completes every signal-2
// record it is told of.
class Honest {
 public:
  bool Start(const std::string& path) {
    event_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!WaitFor([&] { return c_.Connect(path); }, 10000) || Register(c_, 0x2, event_, 2) != 0 || !Grabbing(c_, 0))
      return false;
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{event_, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        std::uint64_t v;
        [[maybe_unused]] ssize_t n = read(event_, &v, sizeof v);
        for (;;) {
          std::uint32_t d[7] = {2};
          if (c_.Command(2, d, 28, 28) != 0) break;
          std::uint32_t done[1] = {2};
          if (c_.Command(3, done, 4, 0) != 0) break;
          ++frames_;
        }
      }
    });
    return true;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (event_ >= 0) close(event_);
    event_ = -1;
  }
  ~Honest() { Stop(); }
  // True when a few more frames arrive.
  bool Receiving() {
    const long before = frames_;
    return WaitFor([&] { return frames_ >= before + 3; }, 5000);
  }
  const volatile std::uint8_t* Table() const { return c_.PrimaryTable(); }

 private:
  ServerClient c_;
  int event_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<long> frames_{0};
  std::thread thread_;
};

// A client that keeps every descriptor of the greeting: the command and
// acknowledge events and the table.
struct RawClient {
  int sock = -1;
  int fds[wire::kMaxFds] = {-1, -1, -1, -1};
  std::uint8_t* block = nullptr;
  std::uint32_t slot = 0;

  bool Connect(const std::string& path) {
    sock = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    pollfd p{sock, POLLIN, 0};
    std::uint32_t hello[wire::kMaxWords] = {};
    std::size_t n = wire::kMaxFds;
    if (poll(&p, 1, 10000) != 1 || wire::Receive(sock, hello, wire::kMaxWords, fds, &n) <= 0 || hello[1] != 0 || n != 4)
      return false;
    slot = hello[2];
    void* b = mmap(nullptr, kCommandBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fds[0], 0);
    block = b == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(b);
    return block != nullptr;
  }
  // -100 when no answer comes in time.
  std::int32_t Command(std::uint32_t number, std::uint32_t* data, std::uint32_t in, std::uint32_t out,
                       int waitMs = 3000) {
    const std::uint32_t head[3] = {number, in, out};
    std::memcpy(block, head, sizeof head);
    std::memcpy(block + 16, data, in);
    std::uint64_t v = 1;
    while (read(fds[2], &v, sizeof v) > 0) {
    }
    v = 1;
    if (write(fds[1], &v, sizeof v) != sizeof v) return -100;
    pollfd p{fds[2], POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return -100;
    std::int32_t r;
    std::memcpy(&r, block + 12, 4);
    std::memcpy(data, block + 16, out);
    return r;
  }
  void Close() {
    if (block) munmap(block, kCommandBlockBytes);
    block = nullptr;
    for (int& fd : fds)
      if (fd >= 0) close(fd), fd = -1;
    if (sock >= 0) close(sock);
    sock = -1;
  }
  ~RawClient() { Close(); }
};

void MakeBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

// Fills a non-blocking event counter to the most it takes, then makes it
// blocking. The server may signal the event meanwhile: the counter is
// emptied and filled again until the fill lands, so the test itself never
// blocks on a counter the server raised first.
bool FillThenMakeBlocking(int ev) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::uint64_t drained = 0;
    [[maybe_unused]] ssize_t r = read(ev, &drained, sizeof drained);
    if (write(ev, &kFullCounter, sizeof kFullCounter) == 8) {
      MakeBlocking(ev);
      return true;
    }
  }
  return false;
}

// User plus system time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

class PcServerHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
    path = dir + "/s.sock";
  }
  // Starts the server, optionally under a descriptor limit, and the honest
  // client.
  void Serve(int descriptorLimit = 0) {
    std::vector<std::string> args{SERVER_EXE, path};
    if (descriptorLimit > 0)
      args = {"/bin/sh", "-c", "ulimit -n " + std::to_string(descriptorLimit) + " && exec \"$0\" \"$1\"", SERVER_EXE,
              path};
    pid = Spawn(args, nullptr, {"LUMARIX_PCSERVER_BOARDS=2"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(honest.Start(path));
    ASSERT_TRUE(honest.Receiving());
  }
  void TearDown() override {
    if (pid > 0) {
      // A close request ends the server whatever its clients did.
      honest.Stop();
      kill(pid, SIGTERM);
      EXPECT_EQ(Join(pid, 15000), 0);
    }
    std::system(("rm -rf " + dir).c_str());
  }
  bool Alive() { return waitpid(pid, nullptr, WNOHANG) == 0; }
  // A newcomer is greeted and can run a command.
  bool Served() {
    ServerClient n;
    if (!n.Connect(path)) return false;
    std::uint32_t d[2] = {3, 1};
    const bool ok = n.Command(4, d, 8, 0, 3000) == 0;
    n.Disconnect();
    return ok;
  }
  std::uint32_t MappingEntry(std::uint32_t slot) {
    std::uint32_t v;
    std::memcpy(&v, const_cast<const std::uint8_t*>(honest.Table()) + 512 + 4 * slot, 4);
    return v;
  }

  std::string dir, path;
  pid_t pid = -1;
  Honest honest;
};

TEST_F(PcServerHostile, PipesAreRefusedAsEvents) {
  Serve();
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  {
    // The read end: completing its signal once made the command thread
    // wait on the pipe with the queue locked.
    ServerClient c;
    ASSERT_TRUE(c.Connect(path));
    EXPECT_EQ(Register(c, 0x40, p[0], 4), -100);
    std::uint32_t d[4] = {0x40, 4, 4, 0};
    EXPECT_EQ(c.Command(1, d, 16, 0), -2);
    std::uint32_t trig[6] = {4, 1, 2, 3, 4, 5};
    EXPECT_EQ(c.Command(7, trig, 24, 0), -2);
    std::uint32_t done[1] = {4};
    EXPECT_EQ(c.Command(3, done, 4, 0), -2);
  }
  EXPECT_TRUE(Served());
  // The write end with its reader gone: a write would raise SIGPIPE.
  close(p[0]);
  {
    ServerClient c;
    ASSERT_TRUE(c.Connect(path));
    EXPECT_EQ(Register(c, 0x60, p[1], 6), -100);
    std::uint32_t trig[6] = {6};
    EXPECT_EQ(c.Command(7, trig, 24, 0), -2);
    c.Disconnect();
  }
  close(p[1]);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(Served());
  EXPECT_TRUE(honest.Receiving());
}

TEST_F(PcServerHostile, BlockingAndSemaphoreEventsAreRefused) {
  Serve();
  for (int flags : {0, EFD_SEMAPHORE | EFD_NONBLOCK}) {
    const int ev = eventfd(0, EFD_CLOEXEC | flags);
    {
      ServerClient c;
      ASSERT_TRUE(c.Connect(path));
      EXPECT_EQ(Register(c, 0x40, ev, 4), -100) << flags;
      std::uint32_t trig[6] = {4};
      EXPECT_EQ(c.Command(7, trig, 24, 0), -2);
      std::uint32_t done[1] = {4};
      EXPECT_EQ(c.Command(3, done, 4, 0), -2);
    }  // gone without a word
    close(ev);
    EXPECT_TRUE(Served()) << flags;
  }
  EXPECT_TRUE(honest.Receiving());
}

TEST_F(PcServerHostile, AnEventMadeBlockingAndFullNeverStopsTheServer) {
  Serve();
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  const std::uint32_t slot = c.Slot();
  const int ev = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_EQ(Register(c, 0x40, ev, 4), 0);
  // Behind the server's back: blocking, and a counter that takes no more.
  ASSERT_TRUE(FillThenMakeBlocking(ev));
  std::uint32_t trig[6] = {4};
  EXPECT_EQ(c.Command(7, trig, 24, 0, 3000), 0);
  std::uint32_t done[1] = {4};
  EXPECT_EQ(c.Command(3, done, 4, 0, 3000), 0);  // the event read empty
  EXPECT_EQ(c.Command(3, done, 4, 0, 3000), -2);
  // Empty and blocking: a reset must not wait for it.
  EXPECT_EQ(c.Command(7, trig, 24, 0, 3000), 0);
  std::uint64_t v;
  ASSERT_EQ(read(ev, &v, sizeof v), 8);
  EXPECT_EQ(c.Command(3, done, 4, 0, 3000), 0);
  // Racing the server for the event while it sets and resets it: whatever
  // the command thread is caught in, the client is reaped when it goes.
  std::atomic<bool> stop{false}, ended{false};
  std::thread racer([&] {
    while (!stop) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t w = write(ev, &one, sizeof one);
      [[maybe_unused]] ssize_t r = read(ev, &v, sizeof v);
    }
    ended = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < end) {
    c.Command(7, trig, 24, 0, 200);
    c.Command(3, done, 4, 0, 200);
  }
  stop = true;
  while (!ended) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = write(ev, &one, sizeof one);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  racer.join();
  c.Disconnect();
  EXPECT_TRUE(WaitFor([&] { return MappingEntry(slot) == 0; }, 5000));
  EXPECT_TRUE(Served());
  EXPECT_TRUE(honest.Receiving());
  close(ev);
}

TEST_F(PcServerHostile, ACommandEventMadeBlockingOnlyHurtsItsClient) {
  Serve();
  RawClient raw;
  ASSERT_TRUE(raw.Connect(path));
  MakeBlocking(raw.fds[1]);
  std::uint32_t d[2] = {3, 1};
  EXPECT_EQ(raw.Command(4, d, 8, 0), 0);
  // Reading the command event before the server does leaves the server's
  // read waiting, until the client is reaped.
  std::atomic<bool> stop{false}, ended{false};
  std::thread racer([&] {
    while (!stop) {
      std::uint64_t v = 1;
      [[maybe_unused]] ssize_t w = write(raw.fds[1], &v, sizeof v);
      pollfd p{raw.fds[1], POLLIN, 0};
      if (poll(&p, 1, 1) == 1) {
        [[maybe_unused]] ssize_t r = read(raw.fds[1], &v, sizeof v);
      }
    }
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  // The racer itself may be waiting in its read now.
  while (!ended) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = write(raw.fds[1], &one, sizeof one);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  racer.join();
  const std::uint32_t slot = raw.slot;
  raw.Close();
  EXPECT_TRUE(WaitFor([&] { return MappingEntry(slot) == 0; }, 5000));
  EXPECT_TRUE(Served());
  EXPECT_TRUE(honest.Receiving());
}

TEST_F(PcServerHostile, AFullEventOnGrabDoneStopsNoOtherClientsFrames) {
  Serve();
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  const int ev = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_EQ(Register(c, 0x20, ev, 2), 0);
  ASSERT_TRUE(Grabbing(c, 2));
  ASSERT_TRUE(FillThenMakeBlocking(ev));
  // The board's call-back thread serves both channels: it must never be
  // the one that writes this client's event.
  EXPECT_TRUE(honest.Receiving());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(honest.Receiving());
  std::uint32_t d[2] = {3, 1};
  EXPECT_EQ(c.Command(4, d, 8, 0, 3000), 0);
  EXPECT_TRUE(Served());
  // Left connected: the close request in the teardown must still end the
  // server.
  close(ev);
}

TEST_F(PcServerHostile, AClientHoldsABoundedNumberOfDescriptors) {
  Serve();
  const std::size_t before = DescriptorLinks(pid).size();
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  std::vector<int> events;
  for (std::uint32_t i = 0; i < kMaxPendingEvents + 5; ++i) {
    events.push_back(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    EXPECT_EQ(c.SendEvent(0x100 + i, events.back()), i < kMaxPendingEvents) << i;
  }
  for (std::uint32_t s = 0; s < kSignals; ++s) {
    std::uint32_t d[4] = {0x100 + s, s, 4, 0};
    EXPECT_EQ(c.Command(1, d, 16, 0), 0) << s;
    ASSERT_TRUE(c.SendEvent(0x200 + s, events[s]));  // pending again, up to the cap
  }
  // Surface buffers cost the server no descriptor.
  for (int i = 0; i < 100; ++i) {
    std::uint32_t slot;
    void* mem;
    ASSERT_EQ(c.RegisterSurface(4096, 64, &slot, &mem), 0);
  }
  const auto links = DescriptorLinks(pid);
  EXPECT_LE(links.size(), before + kClientDescriptors) << ::testing::PrintToString(links);
  c.Disconnect();
  EXPECT_TRUE(WaitFor([&] { return DescriptorLinks(pid).size() <= before; }));
  for (int fd : events) close(fd);
  EXPECT_TRUE(honest.Receiving());
}

TEST_F(PcServerHostile, NewcomersAreRefusedWhenDescriptorsRunShortWithoutSpinning) {
  // Room for the server and a handful of clients only.
  Serve(192);
  std::vector<std::unique_ptr<ServerClient>> clients;
  std::vector<int> events;
  for (int i = 0; i < 64; ++i) {
    auto c = std::make_unique<ServerClient>();
    if (!c->Connect(path)) break;
    for (std::uint32_t e = 0; e < kMaxPendingEvents; ++e) {
      events.push_back(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
      EXPECT_TRUE(c->SendEvent(e, events.back()));
    }
    clients.push_back(std::move(c));
  }
  ASSERT_GE(clients.size(), 1u);
  EXPECT_LT(clients.size(), 64u);
  // Refused at once, again and again, and the server stays idle meanwhile.
  for (int i = 0; i < 20; ++i) {
    ServerClient late;
    EXPECT_FALSE(late.Connect(path));
  }
  const long ticks = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(CpuTicks(pid) - ticks, sysconf(_SC_CLK_TCK) / 4);  // a spinning loop would take about 50
  EXPECT_TRUE(honest.Receiving());
  clients.pop_back();
  EXPECT_TRUE(WaitFor([&] { return Served(); }));
  for (int fd : events) close(fd);
}

TEST_F(PcServerHostile, QueueCapacityIsBounded) {
  Serve();
  ServerClient c;
  ASSERT_TRUE(c.Connect(path));
  const int ev = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_EQ(Register(c, 0x60, ev, 6, 0xFFFFFFFFu, 0), 0);
  std::uint32_t accepted = 0;
  for (std::uint32_t i = 0; i < kMaxQueueRecords + 50; ++i) {
    std::uint32_t trig[6] = {6, i};
    if (c.Command(7, trig, 24, 0) == 0) ++accepted;
  }
  EXPECT_EQ(accepted, kMaxQueueRecords);
  close(ev);
}

TEST_F(PcServerHostile, TheTableCannotBeWrittenThroughAnyDescriptor) {
  Serve();
  RawClient raw;
  ASSERT_TRUE(raw.Connect(path));
  std::vector<std::string> paths{"/proc/self/fd/" + std::to_string(raw.fds[3])};
  for (const std::string& link : DescriptorLinks(pid))
    if (link.find("lumarix-primary") != std::string::npos) paths.push_back(link.substr(0, link.find(' ')));
  ASSERT_GE(paths.size(), 2u);  // ours and the server's own
  for (const std::string& p : paths) {
    const int fd = open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;  // refused outright
    EXPECT_EQ(mmap(nullptr, kPrimaryTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED) << p;
    const std::uint32_t pidWord = 1;
    EXPECT_EQ(pwrite(fd, &pidWord, 4, 4), -1) << p;
    close(fd);
  }
  void* ro = mmap(nullptr, kPrimaryTableBytes, PROT_READ, MAP_SHARED, raw.fds[3], 0);
  ASSERT_NE(ro, MAP_FAILED);
  EXPECT_NE(mprotect(ro, kPrimaryTableBytes, PROT_READ | PROT_WRITE), 0);
  munmap(ro, kPrimaryTableBytes);
  // The honest client's slot still reads its own process.
  std::uint32_t v;
  std::memcpy(&v, const_cast<const std::uint8_t*>(honest.Table()), 4);
  EXPECT_EQ(v, static_cast<std::uint32_t>(getpid()));
}

}  // namespace
