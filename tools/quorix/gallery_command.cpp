// quorix gallery: the SQLite gallery file. create makes an empty one; list shows what it holds;
// remove takes Templates out by id; import stores a folder of .tpl files (their names give the
// ids), each with the captures of the finger record (.qfr) of its name when there is one, and
// export writes every Template back as one, with its finger record when captures were kept. Each
// change is one transaction: an import with any unreadable or damaged file stores nothing.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "distinct_outputs.h"
#include "file_io.h"
#include "gallery_ids.h"
#include "gallery_opening.h"
#include "pair_prints.h"
#include "quorix/match.hpp"
#include "records.h"

namespace quorix::tool {

namespace {

int ReportFileFailure(const std::string& path, const GalleryFile& file, Status status) {
  const std::string message = file.message();
  ReportError(path, (message.empty() ? std::string(StatusMessage(status)) : message) + "; the gallery is unchanged");
  return kExitError;
}

int Create(const std::string& path) {
  Result<GalleryFile> created = GalleryFile::Create(path);
  if (!created.ok()) {
    ReportError(path, std::string("cannot create the gallery: ") + StatusMessage(created.status));
    return kExitError;
  }
  // The library makes a new gallery file for its owner alone, as the tool's other records are.
  std::printf("Gallery %s created (empty)\n", path.c_str());
  return kExitOk;
}

int List(const std::string& path) {
  GalleryFile file;
  if (!OpenGalleryFile(path, true, file)) return kExitError;
  const Result<std::vector<GalleryFileRow>> rows = file.List();
  if (!rows.ok()) return ReportFileFailure(path, file, rows.status);
  if (!rows.value.empty()) {
    std::printf("%-24s %-16s %7s  %-20s  %s\n", "id", "finger", "quality", "enrolled (UTC)", "captures");
  }
  for (const GalleryFileRow& row : rows.value) {
    std::printf("%-24s %-16s %7d  %-20s  %8d\n", row.id.c_str(), row.finger.c_str(), row.quality,
                row.enrolledAt.c_str(), row.captures);
  }
  std::printf("%zu Template(s) in %s\n", rows.value.size(), path.c_str());
  return kExitOk;
}

int Remove(const std::vector<std::string>& ids, const std::string& path) {
  GalleryFile file;
  if (!OpenGalleryFile(path, false, file)) return kExitError;
  int failures = 0;
  for (const std::string& id : ids) {
    const Status status = file.Remove(id);
    if (status == Status::Ok) {
      std::printf("removed %s\n", id.c_str());
    } else {
      ReportError(path, file.message().empty() ? StatusMessage(status) : file.message());
      ++failures;
    }
  }
  return failures == 0 ? kExitOk : kExitError;
}

// The captures of the finger record beside a Template file, when there is one; false after
// reporting a record that cannot be read or is damaged.
bool ReadCaptures(const std::filesystem::path& recordPath, GalleryFileEntry& entry) {
  std::error_code problem;
  if (!std::filesystem::exists(recordPath, problem)) return true;
  std::vector<uint8_t> record;
  std::string error;
  if (!ReadWholeFile(recordPath.string(), record, error)) {
    ReportError(recordPath.string(), error);
    return false;
  }
  Result<std::vector<std::vector<uint8_t>>> codes = FingerRecordFPCodes(record);
  if (!codes.ok()) {
    ReportError(recordPath.string(), std::string("not a sound finger record: ") + StatusMessage(codes.status));
    return false;
  }
  entry.fpCodes = std::move(codes.value);
  return true;
}

int Import(const std::string& dir, const std::string& path) {
  std::error_code problem;
  if (!std::filesystem::is_directory(dir, problem)) {
    ReportError(dir, "not a folder (give a folder of Template files)");
    return kExitError;
  }
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(dir, problem), end; !problem && it != end; it.increment(problem)) {
    // Every *.tpl entry is taken, whatever it is, so that one that is no readable Template (a
    // folder, a pipe, a dangling link) is named and stops the import like a damaged one.
    if (LowerExtension(it->path().string()) == kTemplateExtension) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  if (problem || files.empty()) {
    ReportError(dir, problem ? "cannot read the folder: " + problem.message() : "no Template files (*.tpl) here");
    return kExitError;
  }
  GalleryFile file;
  if (!OpenGalleryFile(path, false, file)) return kExitError;
  // Every file is read and checked before anything is stored: one bad file stores nothing.
  std::vector<GalleryFileEntry> entries;
  int problems = 0;
  for (const auto& templatePath : files) {
    GalleryFileEntry entry;
    std::string error;
    if (!LoadTemplateFile(templatePath.string(), entry.templ, error)) {
      ReportError(templatePath.string(), error);
      ++problems;
      continue;
    }
    entry.id = IdOfFileName(templatePath.stem().string());
    if (!ReadCaptures(std::filesystem::path(templatePath).replace_extension(kFingerRecordExtension), entry)) {
      ++problems;
      continue;
    }
    entries.push_back(std::move(entry));
  }
  if (problems > 0) {
    ReportError(dir, std::to_string(problems) + " of " + std::to_string(files.size()) +
                         " files refused (see above); nothing imported");
    return kExitError;
  }
  const Status status = file.Add(entries);
  if (status != Status::Ok) return ReportFileFailure(path, file, status);
  const std::size_t withCaptures = static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const GalleryFileEntry& e) { return !e.fpCodes.empty(); }));
  std::printf("%zu Template(s) imported from %s into %s", entries.size(), dir.c_str(), path.c_str());
  if (withCaptures > 0) std::printf(", %zu with the captures of their finger record", withCaptures);
  std::printf("\n");
  return kExitOk;
}

int Export(const std::string& dir, const std::string& path) {
  GalleryFile file;
  if (!OpenGalleryFile(path, true, file)) return kExitError;
  const Result<std::vector<GalleryFileRow>> rows = file.List();
  if (!rows.ok()) return ReportFileFailure(path, file, rows.status);
  // Each Template, and beside it the finger record of the rows stored with captures.
  struct Output {
    std::string target;
    const std::vector<uint8_t>* bytes;
  };
  std::vector<Output> outputs;
  std::deque<std::vector<uint8_t>> records;  // a deque keeps the outputs' pointers valid as it grows
  for (const GalleryFileRow& row : rows.value) {
    const std::filesystem::path base = std::filesystem::path(dir) / FileNameOfId(row.id);
    outputs.push_back({base.string() + kTemplateExtension, &row.templ});
    if (row.captures == 0) continue;
    Result<std::vector<uint8_t>> record = file.FingerRecord(row.id);
    if (!record.ok()) return ReportFileFailure(path, file, record.status);
    records.push_back(std::move(record.value));
    outputs.push_back({base.string() + kFingerRecordExtension, &records.back()});
  }
  std::vector<std::string> targets;
  for (const Output& output : outputs) targets.push_back(output.target);
  if (!CheckDistinctOutputs({path}, targets)) return kExitError;
  std::error_code problem;
  std::filesystem::create_directories(dir, problem);
  if (problem) {
    ReportError(dir, "cannot make the folder: " + problem.message());
    return kExitError;
  }
  for (const Output& output : outputs) {
    std::string error;
    if (!WriteFileAtomically(output.target, *output.bytes, error)) {
      ReportError(output.target, error);
      return kExitError;
    }
  }
  const std::size_t withCaptures = records.size();
  std::printf("%zu Template(s) exported from %s into %s", rows.value.size(), path.c_str(), dir.c_str());
  if (withCaptures > 0) std::printf(", %zu with the finger record of their captures", withCaptures);
  std::printf("\n");
  return kExitOk;
}

int RunGallery(const Command& command, const Arguments& arguments) {
  const std::vector<std::string>& words = arguments.positionals;
  if (words.size() < 2) return UsageError(command, "give an action (create, list, remove, import, export) and G.db");
  const std::string& action = words[0];
  const std::string& path = words.back();
  if (action == "create" && words.size() == 2) return Create(path);
  if (action == "list" && words.size() == 2) return List(path);
  if (action == "remove" && words.size() >= 3) return Remove({words.begin() + 1, words.end() - 1}, path);
  if (action == "import" && words.size() == 3) return Import(words[1], path);
  if (action == "export" && words.size() == 3) return Export(words[1], path);
  return UsageError(command, "'" + action + "' with " + std::to_string(words.size() - 1) +
                                 " argument(s) is not an action; see the usage");
}

}  // namespace

const Command kGalleryCommand{
    "gallery",
    "keep Templates in a gallery file (SQLite) for identification",
    "quorix gallery create G.db | list G.db | remove ID... G.db | import DIR G.db | export DIR G.db",
    "A gallery file holds enrolled Templates under ids, with a finger label, the Template's quality\n"
    "and the time of enrollment. 'quorix enroll ... --gallery G.db --id ID' adds one, 'quorix\n"
    "identify PROBE --gallery G.db' searches it. Every change is one transaction: it is stored\n"
    "whole or not at all, also if the program is killed, and readers are never blocked.\n"
    "  create  makes an empty gallery file (refused if the file exists)\n"
    "  list    shows every Template: id, finger, quality, time of enrollment, and how many\n"
    "          captures' FP codes were kept with it (enroll --keep-captures) for --matcher pairs\n"
    "  remove  takes the Templates of these ids out\n"
    "  import  stores every Template file (*.tpl) of DIR, its name without .tpl as the id\n"
    "          (%XX stands for a byte), with the captures of the finger record of the same name\n"
    "          (*.qfr, from 'quorix enroll --keep-captures') when there is one; if any file is\n"
    "          unreadable, damaged or its id taken, nothing is stored\n"
    "  export  writes every Template to DIR as ID.tpl (bytes other than letters, digits, '-',\n"
    "          '_' and '.' as %XX), and the captures kept with it as ID.qfr, as import reads\n"
    "          them back\n",
    "",
    "  quorix gallery create people.db\n  quorix gallery import templates/ people.db\n",
    {},
    RunGallery,
};

}  // namespace quorix::tool
