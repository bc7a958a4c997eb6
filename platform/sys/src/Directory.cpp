// Shared memory and the object directory.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Sys.h"
#include "objects/Internal.h"

namespace lumarix::sys {

namespace {

struct MappingObject : detail::FdObject {
  explicit MappingObject(int f) : FdObject(detail::Kind::Mapping, f) {}
};

// What Answer needs to describe an object to a client: the Kind as a byte, the reset mode and the
// descriptor to pass on.
struct Published {
  std::uint8_t kind;
  std::uint8_t manual;
  int fd;  // duplicated; closed when the namespace stops
};

// One served namespace. Its thread works on a raw pointer to this struct, so it must be joined
// before the struct is destroyed. The mutex guards objects, which the thread reads while
// PublishObject and UnpublishObject change them.
struct Served {
  int listenFd = -1;
  int stopFd = -1;
  std::thread thread;
  std::mutex m;
  std::map<std::string, Published> objects;
};

// Guards g_namespaces. Where both locks are needed, this one is taken before a namespace's own
// mutex; the serving thread takes only the latter.
std::mutex g_nsLock;
// The user id OpenObject expects of the server; -1 stands for this process's own user.
std::atomic<long long> g_requiredServerUser{-1};
std::map<std::string, std::unique_ptr<Served>> g_namespaces;

// The namespace becomes part of a file name. Without a slash, and with the two dot names refused,
// it cannot lead out of the runtime directory.
bool SafeName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return s != "." && s != "..";
}

// An empty result means failure: no usable directory, an unacceptable name or a path that is too
// long.
std::string SocketPath(const std::string& ns) {
  const std::string dir = RuntimeDirectory();
  if (dir.empty() || !SafeName(ns)) return {};
  const std::string path = dir + "/" + ns + ".sock";
  // The comparison is >= because sun_path must also hold the terminating zero that the callers
  // copy along.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}

// The user id comes from the kernel's record of the connection, not from anything the peer sends.
// A failed query counts as a mismatch.
bool PeerIsUser(int fd, uid_t uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == uid;
}

bool PeerIsUs(int fd) { return PeerIsUser(fd, getuid()); }

uid_t RequiredServerUser() {
  const long long forced = g_requiredServerUser.load();
  return forced >= 0 ? static_cast<uid_t>(forced) : getuid();
}

// One request: the name, answered with {found, kind, manual} and the
// descriptor by SCM_RIGHTS.
void Answer(Served& s, int client) {
  // One thread answers the clients of a namespace in turn, so a client that connects and sends
  // nothing may hold up the others for a second at most.
  timeval tv{1, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (!PeerIsUs(client)) return;
  // Room for 64 bytes, the same limit that PublishObject and OpenObject put on names.
  char name[65] = {};
  const ssize_t n = recv(client, name, 64, 0);
  if (n <= 0) return;
  Published p{0, 0, -1};
  {
    std::lock_guard lock(s.m);
    auto it = s.objects.find(std::string(name, static_cast<std::size_t>(n)));
    if (it != s.objects.end()) p = it->second;
  }
  // An unknown name leaves p.fd at -1, so the reply is {0, 0, 0} and carries no descriptor. A
  // manual-reset event gives {1, kind, 1}.
  std::uint8_t reply[3] = {p.fd >= 0, p.kind, p.manual};
  iovec iov{reply, sizeof reply};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Aligned because it is accessed as a cmsghdr, for which a plain char array guarantees no
  // alignment.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (p.fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    // The kernel gives the receiver its own descriptor for the same open object; the published one
    // stays open here.
    std::memcpy(CMSG_DATA(c), &p.fd, sizeof(int));
  }
  (void)!sendmsg(client, &msg, MSG_NOSIGNAL);
}

// Runs on the namespace's thread until StopNamespace writes to stopFd. The descriptors must stay
// open until this has returned.
void Serve(Served* s) {
  pollfd fds[2] = {{s->listenFd, POLLIN, 0}, {s->stopFd, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    // Tested before the listening socket, so a stop is not put off by clients that keep
    // connecting.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      const int client = accept4(s->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        Answer(*s, client);
        close(client);
      }
    }
  }
}

}  // namespace

std::string RuntimeDirectory() {
  std::string dir;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) dir = std::string(x) + "/lumarix";
  else dir = "/tmp/lumarix-" + std::to_string(getuid());
  // The result is ignored since the directory usually exists already; the checks below decide.
  // They use lstat, so a symbolic link in its place is refused too.
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Ours, a real directory, and nobody else's to write or read.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return {};
  return dir;
}

HANDLE CreateFileMapping(std::size_t size) {
  if (size == 0) return kNullHandle;
  const int fd = memfd_create("lumarix-mapping", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return kNullHandle;
  // The size must be set before the seals go on. After that no holder of the descriptor can shrink
  // the memory, which would make access to a mapped view fault, and F_SEAL_SEAL keeps further
  // seals from being added.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    close(fd);
    return kNullHandle;
  }
  return detail::Insert(std::make_shared<MappingObject>(fd));
}

// Maps the whole object. The size comes from the descriptor, so this works equally for a mapping
// received through OpenObject. The view outlives the handle, and the caller needs the reported
// size for UnmapViewOfFile.
void* MapViewOfFile(HANDLE mapping, std::size_t* size) {
  auto o = detail::Lookup(mapping);
  if (!o || o->kind != detail::Kind::Mapping) return nullptr;
  const int fd = static_cast<MappingObject&>(*o).fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return nullptr;
  void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  if (size) *size = static_cast<std::size_t>(st.st_size);
  return p;
}

bool UnmapViewOfFile(void* view, std::size_t size) { return view && munmap(view, size) == 0; }

// Returns true without doing anything when this process already serves the namespace. The lock is
// held throughout, so two callers cannot both set up the same socket.
bool ServeNamespace(const std::string& ns) {
  const std::string path = SocketPath(ns);
  if (path.empty()) return false;
  std::lock_guard lock(g_nsLock);
  if (g_namespaces.count(ns)) return true;
  auto s = std::make_unique<Served>();
  s->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  s->stopFd = eventfd(0, EFD_CLOEXEC);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // A socket file left by an earlier run would make bind fail.
  unlink(path.c_str());
  // listen comes last: until then connections are refused, so no client gets in before the file
  // mode is narrowed.
  if (s->listenFd < 0 || s->stopFd < 0 || bind(s->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(s->listenFd, 16) != 0) {
    if (s->listenFd >= 0) close(s->listenFd);
    if (s->stopFd >= 0) close(s->stopFd);
    return false;
  }
  s->thread = std::thread(Serve, s.get());
  g_namespaces[ns] = std::move(s);
  return true;
}

void StopNamespace(const std::string& ns) {
  std::unique_ptr<Served> s;
  {
    std::lock_guard lock(g_nsLock);
    auto it = g_namespaces.find(ns);
    if (it == g_namespaces.end()) return;
    // Taken out of the table under the lock, then joined without it. From here on PublishObject
    // and UnpublishObject no longer find the namespace.
    s = std::move(it->second);
    g_namespaces.erase(it);
  }
  std::uint64_t one = 1;
  (void)!write(s->stopFd, &one, sizeof one);
  // The thread polls both descriptors and reads objects, so it has to be gone before they are
  // closed.
  s->thread.join();
  close(s->listenFd);
  close(s->stopFd);
  for (auto& [name, p] : s->objects) close(p.fd);
  unlink(SocketPath(ns).c_str());
}

// Only events and mappings can be published. Publishing under a name already in use replaces the
// earlier object.
bool PublishObject(const std::string& ns, const std::string& name, HANDLE object) {
  if (name.empty() || name.size() > 64) return false;
  auto o = detail::Lookup(object);
  if (!o || (o->kind != detail::Kind::Event && o->kind != detail::Kind::Mapping)) return false;
  auto& f = static_cast<detail::FdObject&>(*o);
  std::lock_guard lock(g_nsLock);
  auto it = g_namespaces.find(ns);
  if (it == g_namespaces.end()) return false;
  // The namespace keeps its own descriptor, so the object stays available after the caller closes
  // the handle.
  const int dup = fcntl(f.fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return false;
  f.Share();  // openers in other processes set and reset it too
  std::lock_guard lock2(it->second->m);
  auto& slot = it->second->objects[name];
  // A slot just made by operator[] is all zero, and its fd of 0 would pass the first test. The
  // kind test keeps descriptor 0 from being closed then.
  if (slot.fd >= 0 && slot.kind) close(slot.fd);
  slot = {static_cast<std::uint8_t>(o->kind), static_cast<std::uint8_t>(f.manual), dup};
  return true;
}

// Only stops new lookups: processes that opened the object before hold descriptors of their own.
bool UnpublishObject(const std::string& ns, const std::string& name) {
  std::lock_guard lock(g_nsLock);
  auto it = g_namespaces.find(ns);
  if (it == g_namespaces.end()) return false;
  std::lock_guard lock2(it->second->m);
  auto found = it->second->objects.find(name);
  if (found == it->second->objects.end()) return false;
  close(found->second.fd);
  it->second->objects.erase(found);
  return true;
}

void SetRequiredServerUserForTest(long long uid) { g_requiredServerUser = uid < 0 ? -1 : uid; }

// Asks the serving process for the object and wraps the received descriptor in a local handle. The
// server's user is checked before the name is sent, and the wait for the reply is limited to one
// second. Failures of whatever sort give kNullHandle.
HANDLE OpenObject(const std::string& ns, const std::string& name) {
  const std::string path = SocketPath(ns);
  if (path.empty() || name.empty() || name.size() > 64) return kNullHandle;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNullHandle;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  HANDLE result = kNullHandle;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && PeerIsUser(fd, RequiredServerUser()) &&
      send(fd, name.data(), name.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(name.size())) {
    std::uint8_t reply[3] = {};
    iovec iov{reply, sizeof reply};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    int got = -1;
    // Only a message holding exactly one descriptor is accepted; got stays at -1 otherwise.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
        std::memcpy(&got, CMSG_DATA(c), sizeof(int));
    if (n == 3 && reply[0] == 1 && got >= 0) {
      std::shared_ptr<detail::FdObject> o;
      if (reply[1] == static_cast<std::uint8_t>(detail::Kind::Event)) {
        o = std::make_shared<detail::FdObject>(detail::Kind::Event, got);
        // The descriptor itself does not tell the reset mode, so it travels in the reply.
        o->manual = reply[2] != 0;
      } else if (reply[1] == static_cast<std::uint8_t>(detail::Kind::Mapping)) {
        o = std::make_shared<MappingObject>(got);
      }
      if (o) {
        // The object now owns the descriptor and closes it when destroyed, even if Insert finds no
        // room. Clearing got prevents a second close below.
        got = -1;
        result = detail::Insert(o);
      }
    }
    if (got >= 0) close(got);
  }
  close(fd);
  return result;
}

}  // namespace lumarix::sys
