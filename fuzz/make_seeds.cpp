// Writes the seed corpora of the fuzz targets into the build folder, from the shared prints and the
// conformance records beside the repository (synthetic stand-ins where they are absent):
//   template_reader/  the conformance Templates and a synthetic one
//   fp_code/          conformance FP codes short enough for the fuzzer's length limit
//   pipeline/         prints cut and halved to at most 200 x 200, in the three conformance modes
//   enhance_fast_paths/  prints cut to at most 100 x 100 with the block fields the stages compute
//   record_formats/   third-party ISO records, an FP code, and hand-made ANSI and .xyt records
//   sdk_api/          conformance FP codes and Templates behind the target's settings bytes
//   pair_records/     pairs of conformance FP codes behind the split where the second starts
//   gallery_file/     gallery files made through the C API (empty, and with conformance Templates),
//                     compacted to small pages, in WAL and in rollback-journal mode
//   image_decoders/   a print cut small as PGM, PPM, PNG, BMP, JPEG and TIFF, and a PGM cut short
// Usage: make_seeds <output folder>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "enhance/stages.h"
#include "enhance/working_set.h"
#include "fuzz_support.h"
#include "image_io.h"
#include "quorix/gallery.h"

namespace {

using namespace quorix::fuzz;

constexpr size_t kMaxTemplates = 40;
constexpr size_t kMaxFPCodes = 60;
constexpr size_t kMaxFPCodeSize = 2200;  // the fp_code target's length limit
constexpr size_t kMaxRecords = 20;
constexpr int32_t kMaxSide = 200;
constexpr int32_t kFPCodeHexColumn = 4;
constexpr int32_t kTemplateHexColumn = 4;
const char* const kSets[] = {"fvc2002_db1_b", "fvc2002_db3_b"};
const char* const kPrints[] = {"101_1.pgm", "102_3.pgm", "104_5.pgm", "107_2.pgm", "109_8.pgm"};

void WriteSeed(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = (folder / name).string();
  if (!WriteWholeFile(path, bytes.data(), bytes.size()))
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Width, height and mode as the pipeline target reads them (sides 1..200 from bytes 0 and 1).
std::vector<uint8_t> PipelineInput(const Image& image, int mode) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(image.width - 1), static_cast<uint8_t>(image.height - 1),
                                static_cast<uint8_t>(mode)};
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  return bytes;
}

Image CentreCut(const Image& image, int32_t maxWidth, int32_t maxHeight) {
  const int32_t width = std::min(maxWidth, image.width);
  const int32_t height = std::min(maxHeight, image.height);
  const int32_t left = (image.width - width) / 2;
  const int32_t top = (image.height - height) / 2;
  Image cut{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      cut.pixels[static_cast<size_t>(y) * width + x] =
          image.pixels[static_cast<size_t>(top + y) * image.width + left + x];
    }
  }
  return cut;
}

// Every second pixel of every second row, then cut to the limit.
Image Halved(const Image& image) {
  Image half{image.width / 2, image.height / 2, {}};
  half.pixels.resize(static_cast<size_t>(half.width) * half.height);
  for (int32_t y = 0; y < half.height; ++y) {
    for (int32_t x = 0; x < half.width; ++x) {
      half.pixels[static_cast<size_t>(y) * half.width + x] =
          image.pixels[static_cast<size_t>(2 * y) * image.width + 2 * x];
    }
  }
  return CentreCut(half, kMaxSide, kMaxSide);
}

size_t WriteTemplates(const std::filesystem::path& folder) {
  std::vector<std::vector<uint8_t>> templates;
  for (const auto& row : ReadTsv(SharedDir() / "conformance" / "templates.tsv")) {
    if (templates.size() == kMaxTemplates) break;
    if (row.size() <= kTemplateHexColumn) continue;
    std::vector<uint8_t> bytes = FromHex(row[kTemplateHexColumn]);
    if (bytes.size() == static_cast<size_t>(kTemplateSize)) templates.push_back(bytes);
  }
  templates.push_back(SoundTemplate("none"));  // the synthetic one
  for (size_t i = 0; i < templates.size(); ++i) WriteSeed(folder, "template_" + std::to_string(i), templates[i]);
  return templates.size();
}

size_t WriteFPCodes(const std::filesystem::path& folder) {
  size_t written = 0;
  for (const auto& row : ReadTsv(SharedDir() / "conformance" / "fpcodes.tsv")) {
    if (written == kMaxFPCodes) break;
    if (row.size() <= kFPCodeHexColumn) continue;
    const std::vector<uint8_t> bytes = FromHex(row[kFPCodeHexColumn]);
    if (bytes.size() < static_cast<size_t>(kHeaderSize) || bytes.size() > kMaxFPCodeSize) continue;
    WriteSeed(folder, "fpcode_" + std::to_string(written++), bytes);
  }
  // The empty FP code, and one minutia at (100, 200) pointing at (110, 215).
  WriteSeed(folder, "fpcode_empty", {0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00});
  WriteSeed(folder, "fpcode_one",
            {0x25, 0x4B, 0xF8, 0xE9, 0x01, 0x11, 0x00, 0x01, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x6E, 0x00, 0xD7, 0x00});
  // Longer ones past the counts where relation building changes method (64, 257): minutiae on a
  // grid, where many distances tie, with direction points in every direction.
  for (const int count : {70, 260}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kHeaderSize + kFPCodeRecordSize * count), 0);
    for (int i = 0; i < count; ++i) {
      const int x = 20 + 12 * (i % 17);
      const int y = 30 + 12 * (i / 17);
      const int values[4] = {x, y, x + (i % 5) * 3 - 6, y + (i % 7) * 2 - 6};
      for (int v = 0; v < 4; ++v) {
        bytes[static_cast<size_t>(kHeaderSize + kFPCodeRecordSize * i + 2 * v)] =
            static_cast<uint8_t>(values[v] & 0xFF);
        bytes[static_cast<size_t>(kHeaderSize + kFPCodeRecordSize * i + 2 * v + 1)] =
            static_cast<uint8_t>(values[v] >> 8);
      }
    }
    SealWholeFPCode(bytes, static_cast<size_t>(count));
    WriteSeed(folder, "fpcode_grid_" + std::to_string(count), bytes);
  }
  return written + 4;
}

size_t WritePipelineInputs(const std::filesystem::path& folder) {
  size_t written = 0;
  const int modes[] = {2, 1, 3};
  for (const char* set : kSets) {
    for (size_t p = 0; p < std::size(kPrints); ++p) {
      const Image print = PrintOrRidges(set, kPrints[p]);
      const int mode = modes[p % std::size(modes)];
      WriteSeed(folder, "cut_" + std::to_string(written++), PipelineInput(CentreCut(print, kMaxSide, kMaxSide), mode));
      WriteSeed(folder, "half_" + std::to_string(written++), PipelineInput(Halved(print), mode));
    }
  }
  // Small and thin images.
  WriteSeed(folder, "ridges_40x40", PipelineInput(SyntheticRidges(40, 40), 2));
  WriteSeed(folder, "ridges_12x200", PipelineInput(SyntheticRidges(12, 200), 4));
  WriteSeed(folder, "flat_16x16", PipelineInput(Image{16, 16, std::vector<uint8_t>(256, 128)}, 0));
  return written + 3;
}

// Width, height, the fields a filter pass computes for the contrast-stretched cut, then its pixels,
// as the enhance_fast_paths target reads them.
std::vector<uint8_t> FastPathInput(const Image& cut) {
  quorix::WorkingSet set{};
  if (!quorix::AllocateWorkingSet(set, 2, cut.width, cut.height, 16, 3.0)) return {};
  std::vector<uint8_t> working(cut.pixels.size());
  quorix::enhance::StretchContrast(cut.pixels.data(), working.data(), static_cast<int32_t>(working.size()), 255, 0);
  quorix::enhance::FilterPass(set, working.data());
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(cut.width - 1), static_cast<uint8_t>(cut.height - 1)};
  const int32_t blocks = (cut.width / 16) * (cut.height / 16);
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t frequency = set.frequencyField[b] + 1;
    bytes.push_back(set.blockMask[b] != 0 ? 255 : 0);
    bytes.push_back(static_cast<uint8_t>(set.orientationField[b] + 90));
    bytes.push_back(static_cast<uint8_t>(frequency & 0xFF));
    bytes.push_back(static_cast<uint8_t>(frequency >> 8));
  }
  bytes.insert(bytes.end(), working.begin(), working.end());
  quorix::ReleaseWorkingSet(set);
  return bytes;
}

size_t WriteFastPathInputs(const std::filesystem::path& folder) {
  size_t written = 0;
  const int32_t sides[][2] = {{100, 100}, {64, 48}, {37, 52}, {19, 100}};
  for (const char* set : kSets) {
    for (const char* name : kPrints) {
      const Image print = PrintOrRidges(set, name);
      const auto& side = sides[written % std::size(sides)];
      WriteSeed(folder, "fields_" + std::to_string(written++), FastPathInput(CentreCut(print, side[0], side[1])));
    }
  }
  return written;
}

size_t WriteRecordSeeds(const std::filesystem::path& folder) {
  size_t written = 0;
  const std::filesystem::path records = SharedDir() / "data" / "iso19794-2" / "fvc2002_db1_b";
  std::error_code missing;
  for (std::filesystem::directory_iterator it(records, missing), end; !missing && it != end; it.increment(missing)) {
    if (written == kMaxRecords) break;
    WriteSeed(folder, "iso_" + std::to_string(written++), ReadFile(it->path()));
  }
  // One ANSI record (two minutiae, one view, 400 x 300 at 197 pixels per cm) and .xyt text.
  WriteSeed(folder, "ansi_two", {'F',  'M',  'R',  0,    ' ',  '2', '0',  0,    0,    44,   0,  0, 0, 0, 0,
                                 0,    0x01, 0x90, 0x01, 0x2C, 0,   197,  0,    197,  1,    0,  1, 0, 0, 2,
                                 0x41, 0x2C, 0x00, 0x32, 0,    0,   0x80, 0x64, 0x00, 0x3C, 45, 0, 0, 0});
  const std::string xyt = "300 250 0 0\n100 240 90 0\n80 50 180 0\n350 100 315 0\n";
  WriteSeed(folder, "xyt_four", std::vector<uint8_t>(xyt.begin(), xyt.end()));
  WriteSeed(folder, "fpcode_one",
            {0x25, 0x4B, 0xF8, 0xE9, 0x01, 0x11, 0x00, 0x01, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x6E, 0x00, 0xD7, 0x00});
  return written + 3;
}

std::vector<std::vector<uint8_t>> ConformanceRecords(const char* file, size_t limit, size_t maxSize) {
  std::vector<std::vector<uint8_t>> records;
  for (const auto& row : ReadTsv(SharedDir() / "conformance" / file)) {
    if (records.size() == limit) break;
    if (row.size() <= kFPCodeHexColumn) continue;
    std::vector<uint8_t> bytes = FromHex(row[kFPCodeHexColumn]);
    if (bytes.size() >= static_cast<size_t>(kHeaderSize) && bytes.size() <= maxSize) records.push_back(bytes);
  }
  return records;
}

// Settings (flags: image, enrollment, bad arguments; capacity; image sides; nothing cut), then a
// record, which also serves as the image's pixels.
size_t WriteSdkSeeds(const std::filesystem::path& folder) {
  size_t written = 0;
  std::vector<std::vector<uint8_t>> records = ConformanceRecords("fpcodes.tsv", 12, 1200);
  for (auto& templ : ConformanceRecords("templates.tsv", 6, static_cast<size_t>(kTemplateSize)))
    records.push_back(templ);
  records.push_back(SoundTemplate("none"));
  for (const auto& record : records) {
    const uint8_t flags = static_cast<uint8_t>(written % 8);
    std::vector<uint8_t> bytes = {flags, static_cast<uint8_t>(2 + 4 * (written % 3)), 39, 31, 0};
    bytes.insert(bytes.end(), record.begin(), record.end());
    WriteSeed(folder, "sdk_" + std::to_string(written++), bytes);
  }
  const Image print = CentreCut(PrintOrRidges(kSets[0], kPrints[0]), 40, 40);
  std::vector<uint8_t> image = {7, 3, 39, 39, 0};
  image.insert(image.end(), print.pixels.begin(), print.pixels.end());
  WriteSeed(folder, "sdk_print", image);
  return written + 1;
}

// Two FP codes back to back, the split (little-endian) where the second starts, a damage byte.
size_t WritePairSeeds(const std::filesystem::path& folder) {
  const std::vector<std::vector<uint8_t>> codes = ConformanceRecords("fpcodes.tsv", 16, 1400);
  size_t written = 0;
  for (size_t i = 0; i + 1 < codes.size(); i += 2) {
    const size_t split = codes[i].size();
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(split & 0xFF), static_cast<uint8_t>(split >> 8),
                                  static_cast<uint8_t>(written * 37)};
    bytes.insert(bytes.end(), codes[i].begin(), codes[i].end());
    bytes.insert(bytes.end(), codes[i + 1].begin(), codes[i + 1].end());
    WriteSeed(folder, "pair_" + std::to_string(written++), bytes);
  }
  return written;
}

// A gallery file of the given Templates (ids "t0", "t1", ...; the first with one FP code beside it),
// rewritten with 1 KiB pages (the library makes 64 KiB ones) so that a seed stays small.
std::vector<uint8_t> GalleryFile(const std::filesystem::path& path, const std::vector<std::vector<uint8_t>>& templates,
                                 bool writeAheadLog) {
  std::filesystem::remove(path);
  quorix_gallery_file* file = nullptr;
  if (quorix_gallery_file_create(path.c_str(), &file) != QUORIX_OK) return {};
  const std::vector<uint8_t> code = {0x25, 0x4B, 0xF8, 0xE9, 0x01, 0x11, 0x00, 0x01, 0x00,
                                     0x64, 0x00, 0xC8, 0x00, 0x6E, 0x00, 0xD7, 0x00};
  const uint8_t* codes[] = {code.data()};
  const size_t codeSizes[] = {code.size()};
  for (size_t i = 0; i < templates.size(); ++i) {
    const std::string id = "t" + std::to_string(i);
    const quorix_gallery_file_entry entry{id.c_str(), "left index", templates[i].data(), templates[i].size(),
                                          codes,      codeSizes,    i == 0 ? 1u : 0u};
    quorix_gallery_file_add(file, &entry, 1);
  }
  quorix_gallery_file_close(file);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 1024; VACUUM;", nullptr, nullptr, nullptr);
    if (writeAheadLog) sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  std::vector<uint8_t> bytes = ReadFile(path);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return bytes;
}

size_t WriteGallerySeeds(const std::filesystem::path& folder) {
  std::vector<std::vector<uint8_t>> templates =
      ConformanceRecords("templates.tsv", 3, static_cast<size_t>(kTemplateSize));
  if (templates.empty()) templates.push_back(SoundTemplate("none"));
  const std::filesystem::path scratch = ScratchFile("make_seeds_gallery", ".db");
  WriteSeed(folder, "gallery_empty", GalleryFile(scratch, {}, true));
  WriteSeed(folder, "gallery_wal", GalleryFile(scratch, templates, true));
  WriteSeed(folder, "gallery_rollback", GalleryFile(scratch, templates, false));
  return 3;
}

// A small cut of a print in every format the tool's reader takes: binary PGM and PPM by hand, the
// rest through the tool's own picture writer; and a PGM cut short in its pixels.
size_t WriteImageSeeds(const std::filesystem::path& folder) {
  const Image print = CentreCut(PrintOrRidges(kSets[0], kPrints[1]), 40, 40);
  const std::string header = "P5\n# a print\n40 40\n255\n";
  std::vector<uint8_t> pgm(header.begin(), header.end());
  pgm.insert(pgm.end(), print.pixels.begin(), print.pixels.end());
  WriteSeed(folder, "print.pgm", pgm);
  WriteSeed(folder, "cut.pgm", std::vector<uint8_t>(pgm.begin(), pgm.end() - 600));
  std::vector<uint8_t> ppm = {'P', '6', ' ', '4', '0', ' ', '4', '0', ' ', '2', '5', '5', '\n'};
  for (const uint8_t grey : print.pixels) ppm.insert(ppm.end(), {grey, grey, static_cast<uint8_t>(255 - grey)});
  WriteSeed(folder, "colour.ppm", ppm);
  quorix::tool::Picture picture{print.width, print.height, 1, print.pixels};
  size_t written = 3;
  for (const char* name : {"print.png", "print.bmp", "print.jpg", "print.tif"}) {
    std::string error;
    if (!quorix::tool::WritePicture((folder / name).string(), picture, error)) {
      std::fprintf(stderr, "make_seeds: %s: %s\n", name, error.c_str());
      continue;
    }
    ++written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <output folder>\n");
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  const std::filesystem::path folders[] = {out / "template_reader",    out / "fp_code",        out / "pipeline",
                                           out / "enhance_fast_paths", out / "record_formats", out / "sdk_api",
                                           out / "pair_records",       out / "gallery_file",   out / "image_decoders"};
  for (const auto& folder : folders) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  const size_t templates = WriteTemplates(folders[0]);
  const size_t fpCodes = WriteFPCodes(folders[1]);
  const size_t images = WritePipelineInputs(folders[2]) + WriteFastPathInputs(folders[3]);
  const size_t records = WriteRecordSeeds(folders[4]) + WriteSdkSeeds(folders[5]) + WritePairSeeds(folders[6]);
  const size_t files = WriteGallerySeeds(folders[7]) + WriteImageSeeds(folders[8]);
  std::printf("seeds: %zu Templates, %zu FP codes, %zu images, %zu other records, %zu files (shared data %s)\n",
              templates, fpCodes, images, records, files,
              std::filesystem::is_directory(SharedDir()) ? "present" : "absent: synthetic only");
  return 0;
}
