#include <fmt/format.h>
#include <fmt/xchar.h>
#include <windows.h>

#include <chrono>
#include <cwctype>
#include <thread>

#include "platform/folders.hpp"
#include "platform/single_instance.hpp"
#include "platform/text_encoding.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_handle.hpp"
#include "util/log.hpp"

namespace orvane::platform {
namespace {

constexpr std::string_view kShowMessage = "show\n";

// The mutex and the pipe are named after the folder (FNV-1a of its name,
// letter case aside, as Windows compares paths): one place, one launcher.
std::wstring placeName(const std::filesystem::path& folder) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : folder.lexically_normal().native()) {
    hash = (hash ^ static_cast<std::uint64_t>(std::towlower(c))) * 1099511628211ull;
  }
  return fmt::format(L"Orvane-{:016x}", hash);
}

// Asks the launcher that holds the mutex to show its window. It may still be
// starting up, or answering another start, so it is tried again for a few
// seconds.
Result<> askFirstToShow(const std::wstring& pipe) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    OwnedHandle connection(
        ::CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (connection) {
      DWORD written = 0;
      if (!::WriteFile(connection.get(), kShowMessage.data(), kShowMessage.size(), &written,
                       nullptr)) {
        return Fail(LastWindowsError("write", Utf8FromUtf16(pipe)));
      }
      return {};
    }
    const DWORD code = ::GetLastError();
    if ((code != ERROR_FILE_NOT_FOUND && code != ERROR_PIPE_BUSY) ||
        std::chrono::steady_clock::now() > deadline) {
      return Fail(WindowsError("connect", Utf8FromUtf16(pipe), code));
    }
    if (code == ERROR_PIPE_BUSY) {
      ::WaitNamedPipeW(pipe.c_str(), 200);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// Waits for an overlapped call on `pipe` to finish or `stop` to be set; a
// call that is not done in `limit` (or is stopped) is cancelled. Whether it
// finished, with what it moved in `moved`.
bool finish(HANDLE pipe, OVERLAPPED& call, HANDLE stop, DWORD limit, DWORD& moved) {
  const HANDLE waits[2] = {stop, call.hEvent};
  if (::WaitForMultipleObjects(2, waits, FALSE, limit) != WAIT_OBJECT_0 + 1) {
    ::CancelIo(pipe);
    ::GetOverlappedResult(pipe, &call, &moved, TRUE);
    return false;
  }
  return ::GetOverlappedResult(pipe, &call, &moved, FALSE) != 0;
}

class Second final : public SingleInstance {
 public:
  bool First() const override { return false; }
  void OnShowRequested(std::function<void()>) override {}
};

class Primary final : public SingleInstance {
 public:
  Primary(OwnedHandle mutex, OwnedHandle pipe)
      : mutex_(std::move(mutex)),
        pipe_(std::move(pipe)),
        stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Primary() override {
    ::SetEvent(stop_.get());
    if (listener_.joinable()) listener_.join();
  }

  bool First() const override { return true; }

  void OnShowRequested(std::function<void()> show) override {
    if (listener_.joinable() || !stop_) return;
    listener_ = std::thread([this, show = std::move(show)] { listen(show); });
  }

 private:
  // One client at a time: the pipe has a single instance, so no other
  // process can take its name.
  void listen(const std::function<void()>& show) {
    const HANDLE pipe = pipe_.get();
    const OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return;
    for (;;) {
      OVERLAPPED call{};
      call.hEvent = event.get();
      DWORD moved = 0;
      if (!::ConnectNamedPipe(pipe, &call)) {
        const DWORD code = ::GetLastError();
        const bool connected =
            code == ERROR_PIPE_CONNECTED ||
            (code == ERROR_IO_PENDING && finish(pipe, call, stop_.get(), INFINITE, moved));
        if (!connected) {
          ::DisconnectNamedPipe(pipe);
          // A client that came and went is normal; anything else is not
          // tried again at once.
          const DWORD pause = code == ERROR_NO_DATA || code == ERROR_IO_PENDING ? 0 : 100;
          if (::WaitForSingleObject(stop_.get(), pause) == WAIT_OBJECT_0) return;
          continue;
        }
      }
      // A short message from a local process: bounded in size and time.
      char buffer[16];
      DWORD got = 0;
      call = OVERLAPPED{};
      call.hEvent = event.get();
      bool read = ::ReadFile(pipe, buffer, sizeof buffer, &got, &call) != 0;
      if (!read && ::GetLastError() == ERROR_IO_PENDING)
        read = finish(pipe, call, stop_.get(), 1000, got);
      if (read && std::string_view(buffer, got) == kShowMessage) {
        log::Info("another start of the launcher: showing the window");
        show();
      }
      ::DisconnectNamedPipe(pipe);
      if (::WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
    }
  }

  OwnedHandle mutex_;
  OwnedHandle pipe_;
  OwnedHandle stop_;
  std::thread listener_;
};

}  // namespace

// The mutex goes with the process that holds it, so a crashed launcher never
// blocks a start; the folder itself holds nothing on Windows.
Result<std::unique_ptr<SingleInstance>> ClaimSingleInstance(const std::filesystem::path& folder) {
  const std::wstring name = placeName(folder);
  const std::wstring pipeName = L"\\\\.\\pipe\\" + name;
  OwnedHandle mutex(::CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str()));
  if (!mutex) return Fail(LastWindowsError("create mutex", Utf8FromUtf16(name)));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    if (auto asked = askFirstToShow(pipeName); !asked) return Fail(asked.error());
    return std::unique_ptr<SingleInstance>(std::make_unique<Second>());
  }
  OwnedHandle pipe(::CreateNamedPipeW(
      pipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64, 0,
      nullptr));
  if (!pipe) return Fail(LastWindowsError("create pipe", Utf8FromUtf16(pipeName)));
  return std::unique_ptr<SingleInstance>(
      std::make_unique<Primary>(std::move(mutex), std::move(pipe)));
}

Result<std::filesystem::path> InstanceFolder(std::string_view name) {
  auto cache = UserCacheDir();
  if (!cache) return Fail(cache.error());
  return *cache / PathFromUtf8(std::string(name) + "-runtime");
}

}  // namespace orvane::platform
