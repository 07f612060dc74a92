#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/process.hpp"
#include "platform/process_replace.hpp"
#include "platform/text_encoding.hpp"
#include "platform/windows_command_line.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_handle.hpp"
#include "util/log.hpp"

namespace orvane::platform {

namespace {

// The hidden per-drive entries ("=C:=C:\games") begin with "=", which belongs
// to their name.
std::wstring_view nameOf(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

int compareNames(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

// "NAME=value" entries, each ending in a NUL, sorted by name without regard to
// case as Windows wants them, and an empty entry last. A program cannot start
// networking without SystemRoot, so ours is added when the list has none.
std::wstring environmentBlock(const std::vector<std::string>& environment) {
  std::vector<std::wstring> entries;
  for (const auto& entry : environment) {
    if (!entry.empty()) entries.push_back(Utf16FromUtf8(entry));
  }
  const bool hasRoot = std::ranges::any_of(
      entries, [](const auto& e) { return compareNames(nameOf(e), L"SystemRoot") == CSTR_EQUAL; });
  wchar_t root[MAX_PATH];
  const DWORD rootLength = ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
  if (!hasRoot && rootLength > 0 && rootLength < MAX_PATH)
    entries.push_back(L"SystemRoot=" + std::wstring(root, rootLength));
  std::ranges::stable_sort(entries, [](const auto& a, const auto& b) {
    return compareNames(nameOf(a), nameOf(b)) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// An inheritable copy of one of our standard handles; none when we have none.
OwnedHandle inheritableCopy(DWORD which) {
  const HANDLE own = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return OwnedHandle(copy);
}

// Errors are dropped: a closed console or a full disk must not stop the game.
void writeAll(HANDLE to, const char* data, DWORD size) {
  while (to != nullptr && to != INVALID_HANDLE_VALUE && size > 0) {
    DWORD written = 0;
    if (!::WriteFile(to, data, size, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

// Copies the child's output pipes to our own handles and to the file until
// both pipes end. Anonymous pipes cannot be waited on, so they are looked at
// between short waits for the child. Once it has ended, what is still
// readable is taken and the copy stops, so a process the child left behind
// cannot keep us waiting. Returns whether the child has ended.
bool copyOutput(HANDLE child, OwnedHandle (&pipes)[2], HANDLE file) {
  const HANDLE own[2] = {::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE)};
  constexpr std::size_t kAfterExitLimit = 1 << 20;
  std::vector<char> buffer(64 * 1024);
  bool ended = false;
  std::size_t afterExit = 0;
  while (pipes[0] || pipes[1]) {
    bool got = false;
    for (int i = 0; i < 2; ++i) {
      DWORD available = 0;
      if (!pipes[i]) continue;
      if (!::PeekNamedPipe(pipes[i].get(), nullptr, 0, nullptr, &available, nullptr)) {
        pipes[i].reset();  // every writer is gone
        continue;
      }
      if (available == 0) continue;
      DWORD read = 0;
      const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
      if (!::ReadFile(pipes[i].get(), buffer.data(), wanted, &read, nullptr) || read == 0) {
        pipes[i].reset();
        continue;
      }
      writeAll(own[i], buffer.data(), read);
      writeAll(file, buffer.data(), read);
      got = true;
      if (ended) afterExit += read;
    }
    if (ended && (!got || afterExit > kAfterExitLimit)) break;
    if (!got && !ended) ended = ::WaitForSingleObject(child, 50) == WAIT_OBJECT_0;
  }
  return ended;
}

class AttributeList {
 public:
  // Lets the child inherit `handles` and nothing else, whatever other
  // threads make inheritable meanwhile.
  explicit AttributeList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    ok_ = ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                      handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~AttributeList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
};

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return out;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
    out.push_back(Utf8FromUtf16(entry));
  ::FreeEnvironmentStringsW(block);
  return out;
}

// The C library keeps its own copy for getenv; _wputenv_s changes both it
// and the process's block, which the started processes inherit.
void SetEnvironmentValue(const std::string& name, const std::string& value) {
  const std::wstring wideName = Utf16FromUtf8(name);
  const std::wstring wideValue = Utf16FromUtf8(value);
  if (value.empty()) {
    // An empty value would remove the variable from the C library's copy.
    ::SetEnvironmentVariableW(wideName.c_str(), L"");
    return;
  }
  ::_wputenv_s(wideName.c_str(), wideValue.c_str());
}

void ClearEnvironmentValue(const std::string& name) {
  const std::wstring wideName = Utf16FromUtf8(name);
  ::_wputenv_s(wideName.c_str(), L"");
  ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

// The C library's argv holds the arguments in the ANSI code page; the wide
// command line holds them as they were given.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> out;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return out;
  for (int i = 1; i < count; ++i) out.push_back(Utf8FromUtf16(arguments[i]));
  ::LocalFree(arguments);
  return out;
}

namespace {

// What CreateProcessW is given for `process`: its quoted command line and its
// environment block; made before anything else so that a program that cannot
// be named leaves nothing behind.
struct ChildCommand {
  std::wstring line;
  std::wstring environment;
};

Result<ChildCommand> childCommand(const ProcessOptions& process) {
  const std::string program = process.program.string();
  auto line = WindowsCommandLine(program, process.arguments);
  if (!line)
    return Fail(
        Wrap(line.error(), "fork/exec {}: {}", program, line.error()).With(ProcessNotStarted{}));
  return ChildCommand{Utf16FromUtf8(*line), environmentBlock(process.environment)};
}

// Starts the child with `startup`'s handles; its process handle.
Result<OwnedHandle> createProcess(const ProcessOptions& process, ChildCommand& command,
                                  STARTUPINFOEXW& startup, bool inheritHandles, DWORD flags) {
  const wchar_t* folder = process.workingDir.empty() ? nullptr : process.workingDir.c_str();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(process.program.c_str(), command.line.data(), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE,
                        flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                        command.environment.data(), folder, &startup.StartupInfo, &started)) {
    return Fail(LastWindowsError("fork/exec", process.program.string()).With(ProcessNotStarted{}));
  }
  ::CloseHandle(started.hThread);
  return OwnedHandle(started.hProcess);
}

// A started child: its process, and while its output is copied, the file and
// the read ends of its output pipes.
struct Started {
  OwnedHandle child;
  OwnedHandle file;
  OwnedHandle readEnds[2];
};

Result<Started> start(const ProcessOptions& process) {
  const std::string program = process.program.string();
  auto command = childCommand(process);
  if (!command) return Fail(command.error());

  // The child's ends of its standard handles, inheritable; the copy's file and
  // the read ends of the output pipes stay ours.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const bool copying = !process.outputCopy.empty();
  Started out;
  OwnedHandle input, output, error;
  if (process.inheritInput) {
    input = inheritableCopy(STD_INPUT_HANDLE);
  } else {
    input = OwnedHandle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr));
  }
  if (copying) {
    out.file = OwnedHandle(::CreateFileW(process.outputCopy.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.file)
      return Fail(LastWindowsError("open", process.outputCopy.string()).With(ProcessNotStarted{}));
    OwnedHandle* writeEnds[2] = {&output, &error};
    for (int i = 0; i < 2; ++i) {
      HANDLE readEnd = nullptr, writeEnd = nullptr;
      if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return Fail(LastWindowsError("pipe", "").With(ProcessNotStarted{}));
      out.readEnds[i] = OwnedHandle(readEnd);
      *writeEnds[i] = OwnedHandle(writeEnd);
      ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    }
  } else {
    output = inheritableCopy(STD_OUTPUT_HANDLE);
    error = inheritableCopy(STD_ERROR_HANDLE);
  }

  std::vector<HANDLE> inherited;
  for (const OwnedHandle* handle : {&input, &output, &error}) {
    if (*handle) inherited.push_back(handle->get());
  }
  AttributeList attributes(inherited);
  if (!inherited.empty() && !attributes.ok())
    return Fail(LastWindowsError("fork/exec", program).With(ProcessNotStarted{}));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = error.get();
  startup.lpAttributeList = inherited.empty() ? nullptr : attributes.get();
  // A launcher without a console starts a console program without opening one.
  const DWORD flags = ::GetConsoleWindow() == nullptr ? CREATE_NO_WINDOW : 0;
  auto child = createProcess(process, *command, startup, !inherited.empty(), flags);
  if (!child) return Fail(child.error());
  out.child = std::move(*child);
  return out;
}

}  // namespace

Result<int> RunProcess(const ProcessOptions& process) {
  auto started = start(process);
  if (!started) return Fail(started.error());
  const std::string program = process.program.string();
  const HANDLE child = started->child.get();
  const bool ended =
      !process.outputCopy.empty() && copyOutput(child, started->readEnds, started->file.get());
  if (!ended && ::WaitForSingleObject(child, INFINITE) != WAIT_OBJECT_0)
    return Fail(LastWindowsError("wait", program));
  DWORD code = 0;
  if (!::GetExitCodeProcess(child, &code)) return Fail(LastWindowsError("wait", program));
  return static_cast<int>(code);
}

namespace {

// The C runtime's record of the descriptors a child inherits, passed in
// STARTUPINFO's lpReserved2: their count, one flag byte each, then one
// handle each, packed. Descriptors 0 to 2 are left to the standard handles.
std::vector<unsigned char> inheritedDescriptors(HANDLE three, HANDLE four) {
  constexpr unsigned char kOpen = 0x01, kPipe = 0x08;
  constexpr int kCount = 5;
  const unsigned char flags[kCount] = {0, 0, 0, kOpen | kPipe, kOpen | kPipe};
  const HANDLE handles[kCount] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                                  three, four};
  std::vector<unsigned char> record(sizeof(int) + sizeof flags + sizeof handles);
  std::memcpy(record.data(), &kCount, sizeof(int));
  std::memcpy(record.data() + sizeof(int), flags, sizeof flags);
  std::memcpy(record.data() + sizeof(int) + sizeof flags, handles, sizeof handles);
  return record;
}

class WindowsPipedProcess : public PipedProcess {
 public:
  WindowsPipedProcess(OwnedHandle child, OwnedHandle toChild, OwnedHandle fromChild)
      : child_(std::move(child)), toChild_(std::move(toChild)), fromChild_(std::move(fromChild)) {}
  ~WindowsPipedProcess() override { Terminate(); }

  Result<> Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!::WriteFile(toChild_.get(), bytes.data(), size, &written, nullptr))
        return Fail(LastWindowsError("send", "to the child"));
      bytes.remove_prefix(written);
    }
    return {};
  }

  Result<std::size_t> Receive(std::span<char> buffer) override {
    DWORD read = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1 << 20));
    if (::ReadFile(fromChild_.get(), buffer.data(), size, &read, nullptr)) return read;
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return Fail(LastWindowsError("receive", "from the child"));
  }

  Result<int> Wait() override {
    if (::WaitForSingleObject(child_.get(), INFINITE) != WAIT_OBJECT_0)
      return Fail(LastWindowsError("wait", "child"));
    DWORD code = 0;
    if (!::GetExitCodeProcess(child_.get(), &code)) return Fail(LastWindowsError("wait", "child"));
    return static_cast<int>(code);
  }

  // The handle keeps the process's number from being reused, so ending it
  // after it has ended does nothing.
  void Terminate() override { ::TerminateProcess(child_.get(), 1); }

 private:
  OwnedHandle child_, toChild_, fromChild_;
};

}  // namespace

Result<std::unique_ptr<PipedProcess>> StartPipedProcess(const ProcessOptions& process) {
  const std::string program = process.program.string();
  auto command = childCommand(process);
  if (!command) return Fail(command.error());

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  OwnedHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
  OwnedHandle output, error;
  if (!process.outputCopy.empty()) {
    output =
        OwnedHandle(::CreateFileW(process.outputCopy.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output)
      return Fail(LastWindowsError("open", process.outputCopy.string()).With(ProcessNotStarted{}));
  } else {
    output = inheritableCopy(STD_OUTPUT_HANDLE);
    error = inheritableCopy(STD_ERROR_HANDLE);
  }
  const HANDLE errorHandle = process.outputCopy.empty() ? error.get() : output.get();

  // The child reads from the first pipe and writes to the second.
  HANDLE childReads = nullptr, toChild = nullptr, fromChild = nullptr, childWrites = nullptr;
  if (!::CreatePipe(&childReads, &toChild, &inheritable, 0))
    return Fail(LastWindowsError("pipe", "").With(ProcessNotStarted{}));
  OwnedHandle childReadEnd(childReads), ourWriteEnd(toChild);
  if (!::CreatePipe(&fromChild, &childWrites, &inheritable, 0))
    return Fail(LastWindowsError("pipe", "").With(ProcessNotStarted{}));
  OwnedHandle ourReadEnd(fromChild), childWriteEnd(childWrites);
  ::SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);

  std::vector<HANDLE> inherited = {childReads, childWrites};
  for (const HANDLE handle : {input.get(), output.get(), error.get()}) {
    if (handle != nullptr) inherited.push_back(handle);
  }
  AttributeList attributes(inherited);
  if (!attributes.ok())
    return Fail(LastWindowsError("fork/exec", program).With(ProcessNotStarted{}));
  auto descriptors = inheritedDescriptors(childReads, childWrites);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = errorHandle;
  startup.StartupInfo.cbReserved2 = static_cast<WORD>(descriptors.size());
  startup.StartupInfo.lpReserved2 = descriptors.data();
  startup.lpAttributeList = attributes.get();
  auto child = createProcess(process, *command, startup, true, 0);
  if (!child) return Fail(child.error());
  return std::unique_ptr<PipedProcess>(
      new WindowsPipedProcess(std::move(*child), std::move(ourWriteEnd), std::move(ourReadEnd)));
}

// A running program cannot become another one here: the new one is started
// with this process's standard streams, and this one is left to end.
Result<> ReplaceProcess(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  auto started = start({program, arguments, environment, {}, true});
  if (!started) return Fail(started.error());
  return {};
}

}  // namespace orvane::platform
