// Whole-file reading and all-or-nothing writing: every file the tool writes goes to a temporary
// file beside its target and is renamed into place only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorix::tool {

// The largest file the tool reads as an image or record at all (an uncompressed picture at the
// pixel cap of image_io.h fits well within it), and the largest a Template or FP code file can be.
constexpr uint64_t kLargestInputFile = uint64_t{1} << 30;
constexpr uint64_t kLargestRecordFile = 65529;

// Reads the whole of a regular file of at most `largest` bytes; on failure `error` says why
// ("cannot open: No such file or directory"). FIFOs, devices and folders are refused without
// being read, so that neither /dev/zero nor a pipe nobody writes to can hold the tool.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t largest = kLargestInputFile);

// Who may read a file the tool creates. Records and pictures of prints are biometric data: they
// are made for their owner alone (0600 less the umask). Reports of scores are made as any new
// file (0666 less the umask). A file that is replaced keeps its own mode either way.
enum class NewFileAccess { Private, Shared };

// Writes `bytes` to `path` through a temporary file and a rename; nothing is left on failure, nor
// when SIGINT, SIGTERM or SIGHUP end the tool meanwhile. A symbolic link is written through: the
// file it leads to is replaced and the link stays. An existing target that is not a regular file
// (a folder, a device, a pipe) is refused.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         NewFileAccess access = NewFileAccess::Private);

// The same for writers that need a file name of their own (libtiff): `write` fills the temporary
// file named to it and reports failure through its error argument.
bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& write,
                           std::string& error, NewFileAccess access = NewFileAccess::Private);

// The file a write to `path` lands on: `path` itself, or where its chain of symbolic links leads
// (a dangling link leads to the file it names, which the write creates); false on a loop.
bool OutputTarget(const std::string& path, std::string& target, std::string& error);

// Lower-case extension with its dot (".png"), or "" when there is none.
std::string LowerExtension(const std::string& path);

}  // namespace quorix::tool
