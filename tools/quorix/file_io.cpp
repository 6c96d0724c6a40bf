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

namespace quorix::tool {

namespace {

std::string SystemError() { return std::strerror(errno); }

// Creates an empty temporary file in the target's folder, so that the final rename stays within
// one file system and is atomic.
bool CreateTemporary(const std::string& path, std::string& temporary, std::string& error) {
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string pattern = (folder / name).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot write: " + SystemError();
    return false;
  }
  close(fd);
  temporary = pattern;
  return true;
}

bool CommitTemporary(const std::string& temporary, const std::string& path, std::string& error) {
  // mkstemp makes the file private; give it the permissions a plain new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temporary.c_str(), 0666 & ~mask);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write: " + SystemError();
    std::remove(temporary.c_str());
    return false;
  }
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

bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& write,
                           std::string& error) {
  std::string temporary;
  if (!CreateTemporary(path, temporary, error)) return false;
  if (!write(temporary, error)) {
    std::remove(temporary.c_str());
    return false;
  }
  return CommitTemporary(temporary, path, error);
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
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
      error);
}

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace quorix::tool
