/*
 * Refuses a command whose output files would overwrite one of its inputs or one another. Paths
 * that exist are compared by device and inode, so a link or another spelling of the same file
 * still counts as the same. Paths not there yet are compared by the absolute path they would
 * resolve to. CheckDistinctOutputs reports the first collision it finds and returns false, and
 * callers stop before writing anything.
 */
#include "distinct_outputs.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli.h"
#include "file_io.h"

namespace quorix::tool {

namespace {

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;  // for a file not there yet: the absolute path it would have
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat info {};
  // stat follows symbolic links, so a link and its target give the same device and inode.
  if (stat(path.c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
  std::string target, ignored;
  if (!OutputTarget(path, target, ignored)) target = path;  // a link loop: the write reports it
  std::error_code code;
  const std::filesystem::path absolute = std::filesystem::absolute(target, code);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, code);
  // If resolving fails, the lexically normalised absolute path is used instead, so "a/../b" and
  // "b" still compare equal.
  identity.resolved = (code ? absolute.lexically_normal() : resolved).string();
  return identity;
}

bool Same(const FileIdentity& a, const FileIdentity& b) {
  // A path that exists never matches one that does not.
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.resolved == b.resolved;
}

}  // namespace

bool CheckDistinctOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::vector<FileIdentity> inputIds;
  for (const std::string& input : inputs) inputIds.push_back(IdentityOf(input));
  std::vector<FileIdentity> outputIds;
  for (size_t o = 0; o < outputs.size(); ++o) {
    const FileIdentity identity = IdentityOf(outputs[o]);
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!Same(identity, inputIds[i])) continue;
      ReportError(outputs[o],
                  "not written: it is also an input of this command (" + inputs[i] + "); name another file");
      return false;
    }
    // Outputs are compared with earlier outputs too: two new paths such as "out" and "./out"
    // resolve alike and are refused.
    for (size_t earlier = 0; earlier < o; ++earlier) {
      if (!Same(identity, outputIds[earlier])) continue;
      ReportError(outputs[o], "not written: it is also another output of this command (" + outputs[earlier] +
                                  "); name another file");
      return false;
    }
    outputIds.push_back(identity);
  }
  return true;
}

}  // namespace quorix::tool
