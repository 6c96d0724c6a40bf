// Reading files whole and writing them through a temporary file, so that an interrupted or failed
// write never leaves a half-written Template, FP code or picture under the target name.
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "temporary_cleanup.h"

namespace quorix::tool {

namespace {

std::string SystemError() { return std::strerror(errno); }

constexpr int kMostLinkHops = 40;  // as the kernel allows before ELOOP
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kSharedFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;

// The umask can only be read by setting it; it is put back at once.
mode_t NewFileMode(NewFileAccess access) {
  const mode_t mask = umask(0);
  umask(mask);
  return (access == NewFileAccess::Private ? kPrivateFileMode : kSharedFileMode) & ~mask;
}

// The mode the finished file gets: an existing target keeps its own (a 0640 Template must not
// become world-readable by being rewritten); a new one gets its access's mode less the umask.
bool FinalMode(const std::string& target, NewFileAccess access, mode_t& mode, std::string& error) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      error = S_ISDIR(existing.st_mode) ? "cannot write: it is a folder"
                                        : "cannot write: it exists and is not a regular file";
      return false;
    }
    mode = existing.st_mode & kPermissionBits;
    return true;
  }
  mode = NewFileMode(access);
  return true;
}

// An empty temporary file in the target's folder, so that the final rename stays within one file
// system and is atomic; entered in the registry that removes it if a signal ends the tool.
bool CreateTemporary(const std::string& target, std::string& temporary, int& slot, std::string& error) {
  const std::filesystem::path path(target);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = ".";
  name += path.filename().string();
  name += ".XXXXXX";
  std::string pattern = (folder / name).string();
  const CleanupSignalsHeld held;  // no signal between making the file and entering it
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot write: " + SystemError();
    return false;
  }
  close(fd);
  temporary = pattern;
  slot = HoldTemporary(temporary);
  return true;
}

void DropTemporary(const std::string& temporary, int slot) {
  unlink(temporary.c_str());
  ReleaseTemporary(slot);
}

bool CommitTemporary(const std::string& temporary, int slot, const std::string& target, mode_t mode,
                     std::string& error) {
  if (chmod(temporary.c_str(), mode) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "cannot write: " + SystemError();
    DropTemporary(temporary, slot);
    return false;
  }
  ReleaseTemporary(slot);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, uint64_t largest) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer; the type is checked before any read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open: " + SystemError();
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = "cannot read: " + SystemError();
    close(fd);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? "cannot read: it is a folder"
                                    : "cannot read: not a regular file (a pipe, socket or device)";
    close(fd);
    return false;
  }
  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > largest) {
    error = "cannot read: " + std::to_string(size) + " bytes, more than such a file can hold (" +
            std::to_string(largest) + ")";
    close(fd);
    return false;
  }
  bytes.assign(static_cast<size_t>(size), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read: " + SystemError();
      close(fd);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  bytes.resize(done);  // a file that shrank while read is taken as it now is
  return true;
}

bool OutputTarget(const std::string& path, std::string& target, std::string& error) {
  std::filesystem::path current(path);
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    std::error_code code;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, code)) || code) {
      target = current.string();
      return true;
    }
    const std::filesystem::path next = std::filesystem::read_symlink(current, code);
    if (code) {
      error = "cannot write: " + code.message();
      return false;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  error = std::string("cannot write: ") + std::strerror(ELOOP);
  return false;
}

bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& write,
                           std::string& error, NewFileAccess access) {
  std::string target, temporary;
  mode_t mode = 0;
  int slot = -1;
  if (!OutputTarget(path, target, error) || !FinalMode(target, access, mode, error) ||
      !CreateTemporary(target, temporary, slot, error)) {
    return false;
  }
  if (!write(temporary, error)) {
    DropTemporary(temporary, slot);
    return false;
  }
  return CommitTemporary(temporary, slot, target, mode, error);
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         NewFileAccess access) {
  return WriteThroughTemporary(
      path,
      [&](const std::string& temporary, std::string& writeError) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr) {
          writeError = "cannot write: " + SystemError();
          return false;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!written || !flushed || !closed) {
          writeError = "cannot write: " + SystemError();
          return false;
        }
        return true;
      },
      error, access);
}

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace quorix::tool
