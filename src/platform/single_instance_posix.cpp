/*
 * Claims the launcher's place with flock on a file, then uses a Unix socket beside it to pass
 * later starts to the holder. ClaimSingleInstance checks the folder before touching anything in it
 * and tries the lock without waiting. The loser sends one fixed message through askFirstToShow and
 * gets a Second; the winner replaces the socket and gets a Primary, which keeps both descriptors
 * open. Connections queue in the kernel from listen onwards, so a request sent before
 * OnShowRequested starts the accepting thread is answered once that thread runs.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/file_system.hpp"
#include "platform/folders.hpp"
#include "platform/single_instance.hpp"
#include "util/log.hpp"

namespace orvane::platform {
namespace {

// Sender and reader compare this text whole, so both ends must change together.
constexpr std::string_view kShowMessage = "show\n";

// Closes its descriptor when it goes out of scope; -1 or any negative number means there is
// nothing to close.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, the second time perhaps hitting a file opened since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<sockaddr_un> socketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating NUL must fit too: where sun_path has 108 bytes, a path of 107 bytes passes and
  // one of 108 is refused.
  if (text.size() >= sizeof(address.sun_path)) {
    return Fail("the launcher's socket path {:?} is too long", text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Asks the launcher that holds the lock to show its window. It may still be
// starting up, so a missing socket is tried again for a few seconds.
Result<> askFirstToShow(const sockaddr_un& address) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Each try takes a new socket, since the state of one whose connect failed is unspecified.
    Descriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) return Fail(SystemError("socket", "", errno));
    if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        0) {
      // MSG_NOSIGNAL turns a connection closed by the other side into an EPIPE error; without it
      // SIGPIPE would end this process.
      if (send(connection.get(), kShowMessage.data(), kShowMessage.size(), MSG_NOSIGNAL) < 0) {
        return Fail(SystemError("send", address.sun_path, errno));
      }
      return {};
    }
    const int code = errno;
    // ENOENT means the socket is not bound yet, ECONNREFUSED that it exists but nobody listens on
    // it. Both can pass while the holder starts; any other error fails at once.
    if ((code != ENOENT && code != ECONNREFUSED) || std::chrono::steady_clock::now() > deadline) {
      return Fail(SystemError("connect", address.sun_path, code));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

class Second final : public SingleInstance {
 public:
  bool First() const override { return false; }
  void OnShowRequested(std::function<void()>) override {}
};

class Primary final : public SingleInstance {
 public:
  // Takes ownership of both descriptors; the caller must not close them afterwards.
  Primary(int lock, int listener) : lock_(lock), listener_(listener) {}
  ~Primary() override {
    // Wakes the accepting thread, which owns nothing of this object.
    shutdown(listener_.get(), SHUT_RDWR);
    // The thread must end before the members go: it uses the listener's number, and destroying a
    // joinable std::thread terminates the program.
    if (acceptor_.joinable()) acceptor_.join();
  }

  bool First() const override { return true; }

  void OnShowRequested(std::function<void()> show) override {
    // One thread serves the object's whole life, so a later call keeps the first callback.
    if (acceptor_.joinable()) return;
    acceptor_ = std::thread([listener = listener_.get(), show = std::move(show)] {
      for (;;) {
        Descriptor connection(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          return;
        }
        // A short message from a local process: bounded in size and time.
        const timeval limit{1, 0};
        // Clients are served one by one, so a silent one may hold up the next for a second at
        // most.
        setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[16];
        const ssize_t got = recv(connection.get(), buffer, sizeof buffer, 0);
        // The sign is tested first because -1 would become a huge length. One recv has to bring
        // exactly the five bytes; a part of them or anything longer is ignored.
        if (got > 0 && std::string_view(buffer, got) == kShowMessage) {
          log::Info("another start of the launcher: showing the window");
          show();
        }
      }
    });
  }

 private:
  // Members are destroyed in reverse order, so the socket closes before the lock is released to
  // the next start.
  Descriptor lock_;
  Descriptor listener_;
  std::thread acceptor_;
};

// The folder must be this user's own: anyone else who can write to it could
// take the lock first or answer at the socket, and a link could lead anywhere.
Result<> checkOwnFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and the test below could never match.
  if (lstat(folder.c_str(), &st) != 0) return Fail(SystemError("stat", folder.string(), errno));
  if (S_ISLNK(st.st_mode)) return Fail("the launcher's folder {} is a link", folder.string());
  if (!S_ISDIR(st.st_mode))
    return Fail("the launcher's folder {} is not a folder", folder.string());
  if (st.st_uid != geteuid())
    return Fail("the launcher's folder {} belongs to another user", folder.string());
  // Mode 0755 passes, while 0775 is refused for its group write bit (0775 & 0022 = 0020).
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Fail("the launcher's folder {} can be written by other users (mode {:o})",
                folder.string(), st.st_mode & 07777);
  return {};
}

}  // namespace

Result<std::unique_ptr<SingleInstance>> ClaimSingleInstance(const std::filesystem::path& folder) {
  if (auto made = MakeDirs(folder, 0700); !made) return Fail(made.error());
  if (auto own = checkOwnFolder(folder); !own) return Fail(own.error());
  const std::filesystem::path lockPath = folder / "launcher.lock";
  auto address = socketAddress(folder / "launcher.sock");
  if (!address) return Fail(address.error());

  // A flock lasts as long as any copy of the descriptor, so O_CLOEXEC keeps a started program from
  // holding it after the launcher ends. O_NOFOLLOW makes the open fail on a link.
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return Fail(SystemError("open", lockPath.string(), errno));
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may change errno.
    const int code = errno;
    close(lock);
    if (code != EWOULDBLOCK) return Fail(SystemError("flock", lockPath.string(), code));
    if (auto asked = askFirstToShow(*address); !asked) return Fail(asked.error());
    return std::unique_ptr<SingleInstance>(std::make_unique<Second>());
  }

  // Holding the lock, any socket left here is a crashed launcher's.
  unlink(address->sun_path);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    close(lock);
    return Fail(SystemError("socket", "", errno));
  }
  // From here the object owns both descriptors, so each failed return below closes them and gives
  // up the lock.
  auto primary = std::make_unique<Primary>(lock, listener);
  // The folder is the owner's alone; the socket is made owner-only as well.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return Fail(SystemError("bind", address->sun_path, errno));
  }
  if (chmod(address->sun_path, 0600) != 0 || listen(listener, 8) != 0) {
    return Fail(SystemError("listen", address->sun_path, errno));
  }
  return std::unique_ptr<SingleInstance>(std::move(primary));
}

Result<std::filesystem::path> InstanceFolder(std::string_view name) {
  // An unset, empty or relative value falls through to the cache folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    return std::filesystem::path(runtime) / name;
  }
  auto cache = UserCacheDir();
  if (!cache) return Fail(cache.error());
  return *cache / (std::string(name) + "-runtime");
}

}  // namespace orvane::platform
