#include "sync/update/applier.hpp"

#include <openssl/evp.h>

#include <thread>
#include <vector>

#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "sync/update/bspatch.hpp"
#include "util/hex.hpp"
#include "util/log.hpp"

namespace orvane::sync::update {

namespace fs = std::filesystem;

namespace {

Result<std::vector<std::uint8_t>> readWhole(const fs::path& path) {
  auto file = platform::File::Open(path, platform::File::Access::Read);
  if (!file) return Fail(file.error());
  std::vector<std::uint8_t> data;
  if (auto size = file->Size(); size && *size > 0) data.resize(static_cast<std::size_t>(*size));
  std::size_t got = 0;
  for (;;) {
    // Read straight into place; a file that grew meanwhile is read to its end.
    if (got == data.size()) data.resize(got + 64 * 1024);
    auto n =
        file->Read(std::span<char>(reinterpret_cast<char*>(data.data()) + got, data.size() - got));
    if (!n) return Fail(n.error());
    if (*n == 0) break;
    got += *n;
  }
  data.resize(got);
  return data;
}

// Created or truncated with mode 0755. The mode is set again on the open file
// because a stale new file keeps its old mode through truncation (and the
// mask narrows a created one); the data reaches the disk before the swap.
Result<> writeNew(const fs::path& path, std::span<const std::uint8_t> data) {
  auto file = platform::File::Open(path, platform::File::Access::Truncate, 0755);
  if (!file) return Fail(file.error());
  if (auto set = file->SetMode(0755); !set) return set;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (auto written = file->Write(bytes); !written) return written;
  if (auto synced = file->Sync(); !synced) return synced;
  return file->Close();
}

// Puts the old executable back after a failed swap; the error is the swap's,
// carrying the rollback's own failure when that fails too.
Error restore(const Error& failed, const ApplyOptions& options) {
  auto restored = options.ops.rename(BackupPath(options.target), options.target);
  if (restored) return failed;
  return Error::Wrapping(failed, failed.Message()).With(RollbackFailed{restored.error()});
}

// One rename of the new file over the executable: the path never goes missing.
Result<> swapByRenameOver(const ApplyOptions& options) {
  const fs::path& target = options.target;
  const fs::path newPath = StagingPath(target), oldPath = BackupPath(target);
  const fs::path folder = target.parent_path();
  if (auto kept = options.ops.keep(target, oldPath); !kept) {
    (void)options.ops.remove(newPath);
    return Fail(kept.error());
  }
  if (auto placed = options.ops.rename(newPath, target); !placed) {
    // Nothing happened to the executable.
    (void)options.ops.remove(newPath);
    (void)options.ops.remove(oldPath);
    return Fail(placed.error());
  }
  if (auto synced = options.ops.syncDir(folder); !synced) {
    return Fail(restore(synced.error(), options));
  }
  return {};
}

// Windows cannot rename over a running executable: move it aside, then put
// the new file in its place.
Result<> swapByMovingAside(const ApplyOptions& options) {
  const fs::path& target = options.target;
  const fs::path newPath = StagingPath(target), oldPath = BackupPath(target);
  if (auto moved = options.ops.rename(target, oldPath); !moved) return Fail(moved.error());
  if (auto placed = options.ops.rename(newPath, target); !placed) {
    return Fail(restore(placed.error(), options));
  }
  return options.ops.syncDir(target.parent_path());
}

}  // namespace

FileOps FileOps::Real() {
  FileOps ops;
  ops.rename = [](const fs::path& from, const fs::path& to) -> Result<> {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return Fail("rename {} {}: {}", from.string(), to.string(), ec.message());
    return {};
  };
  ops.keep = [](const fs::path& from, const fs::path& to) -> Result<> {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (!ec) return {};
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail("keep {} as {}: {}", from.string(), to.string(), ec.message());
    return {};
  };
  ops.syncDir = [](const fs::path& folder) { return platform::SyncFolder(folder); };
  ops.remove = [](const fs::path& path) -> Result<> {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) return Fail("remove {}: {}", path.string(), ec.message());
    return {};
  };
  ops.hide = [](const fs::path& path) { return platform::HideFile(path); };
  return ops;
}

fs::path StagingPath(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".new");
}

fs::path BackupPath(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".old");
}

std::string Sha256(std::span<const std::uint8_t> data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), len);
}

bool RemoveReplacedExecutable(const fs::path& target, std::chrono::milliseconds patience,
                              const FileOps& ops) {
  const fs::path old = BackupPath(target);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto removed = ops.remove(old);
    if (removed) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      log::Warning("unable to remove the replaced executable: {}", removed.error());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

Result<> ApplyUpdate(ByteReader& patch, const ApplyOptions& options) {
  const fs::path& target = options.target;
  std::vector<std::uint8_t> content;
  {
    auto old = readWhole(target);
    if (!old) return Fail(old.error());
    auto patched = ApplyPatch(*old, patch);
    if (!patched) return Fail(patched.error());
    content = std::move(*patched);
  }  // the old content is released before the new one is written

  const std::string digest = Sha256(content);
  if (digest != options.checksum) {
    return Fail(Errorf("Updated file has wrong checksum. Expected: {}, got: {}",
                       ToHex(options.checksum), ToHex(digest))
                    .With(ChecksumMismatch{}));
  }

  const fs::path newPath = StagingPath(target);
  const fs::path oldPath = BackupPath(target);
  if (auto written = writeNew(newPath, content); !written) return Fail(written.error());
  (void)options.ops.remove(oldPath);  // left over from an earlier update
  auto swapped =
      options.traits.renameOverExecutable ? swapByRenameOver(options) : swapByMovingAside(options);
  if (!swapped) return Fail(swapped.error());
  if (auto removed = options.ops.remove(oldPath); !removed) {
    // A running executable cannot be removed on Windows: hide it until the
    // next update removes it.
    if (options.traits.hideOldExecutable) {
      (void)options.ops.hide(oldPath);
    } else {
      log::Warning("unable to remove the replaced executable: {}", removed.error());
    }
  }
  return {};
}

}  // namespace orvane::sync::update
