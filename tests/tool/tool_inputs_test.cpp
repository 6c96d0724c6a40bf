// Hostile input files for the quorix tool: pipes and devices, files far larger than any record,
// headers claiming more pixels than the file or the cap allows, pixel data cut short, JPEG tables
// larger than the decoder's, and formats the tool does not offer. Each is
// refused at once with exit status 2 and one message naming the file, before anything is decoded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_io.h"
#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

using tool::Picture;

constexpr rlim_t kAddressLimit = rlim_t{256} << 20;  // well above the tool's needs at start

GreyImage Flat(int32_t width, int32_t height) {
  return GreyImage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 140)};
}

void WriteBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A small picture written by the tool's own writer, in the format the extension names.
std::vector<uint8_t> SmallPicture(const ScratchDir& dir, const std::string& name) {
  Picture picture{16, 16, 1, std::vector<uint8_t>(256, 90)};
  std::string error;
  EXPECT_TRUE(tool::WritePicture(dir / name, picture, error)) << error;
  return ReadBytes(dir / name);
}

// The PNG's header (IHDR) claims another size; the decoder does not check the chunk's CRC before
// reading the size, so a forged header is what an attacker would send.
std::vector<uint8_t> PngClaiming(const ScratchDir& dir, uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = SmallPicture(dir, "small.png");
  WriteBigEndian32(png, 16, width);
  WriteBigEndian32(png, 20, height);
  return png;
}

// A little-endian TIFF whose first directory's width and length fields claim another size.
std::vector<uint8_t> TiffClaiming(const ScratchDir& dir, uint32_t width, uint32_t height) {
  std::vector<uint8_t> tiff = SmallPicture(dir, "small.tif");
  EXPECT_EQ(tiff[0], 'I') << "the writer's byte order changed";
  const auto u16 = [&](size_t at) { return static_cast<uint32_t>(tiff[at] | tiff[at + 1] << 8); };
  const size_t directory = u16(4) | u16(6) << 16;
  for (size_t entry = 0; entry < u16(directory); ++entry) {
    const size_t at = directory + 2 + 12 * entry;
    const uint32_t tag = u16(at);
    if (tag != 256 && tag != 257) continue;
    const uint32_t value = tag == 256 ? width : height;
    tiff[at + 2] = 4;  // LONG, whatever the writer chose: a SHORT cannot hold every claim
    tiff[at + 3] = 0;
    for (int i = 0; i < 4; ++i) tiff[at + 8 + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return tiff;
}

// A baseline JPEG that is all header: a frame of the given size and no scan data.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  return {0xFF,
          0xD8,
          0xFF,
          0xC0,
          0x00,
          0x0B,
          0x08,
          uint8_t(height >> 8),
          uint8_t(height & 0xFF),
          uint8_t(width >> 8),
          uint8_t(width & 0xFF),
          0x01,
          0x01,
          0x11,
          0x00,
          0xFF,
          0xD9};
}

// A JPEG whose Huffman table claims 16 x 32 = 512 codes; the decoder's table holds 256.
std::vector<uint8_t> JpegWithOversizedTable() {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
  jpeg.insert(jpeg.end(), 16, 0x20);
  jpeg.insert(jpeg.end(), 600, 0x11);  // the values it claims, and more
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

class ToolInputs : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(ToolInputs, HostileFilesAreRefusedAtOnceNamingTheFile) {
  WritePgm(dir.path / "flat.pgm", Flat(64, 48));
  const std::vector<uint8_t> pgm = ReadBytes(dir.path / "flat.pgm");
  const size_t header = pgm.size() - 64 * 48;
  WriteBytes(dir.path / "header-only.pgm", std::vector<uint8_t>(pgm.begin(), pgm.begin() + header));
  WriteBytes(dir.path / "half.pgm", std::vector<uint8_t>(pgm.begin(), pgm.begin() + header + 64 * 24));
  WriteBytes(dir.path / "cut.pgm", std::vector<uint8_t>(pgm.begin(), pgm.end() - 64 * 48 / 10));
  std::filesystem::create_directory(dir.path / "set");  // an evaluation set with one impression cut
  WritePgm(dir.path / "set" / "1_1.pgm", Flat(64, 48));
  WriteBytes(dir.path / "set" / "1_2.pgm", std::vector<uint8_t>(pgm.begin(), pgm.end() - 64 * 48 / 10));
  WriteBytes(dir.path / "huge.jpg", JpegClaiming(32767, 32767));
  WriteBytes(dir.path / "lying.jpg", JpegClaiming(4000, 4000));
  WriteBytes(dir.path / "bomb.png", PngClaiming(dir, 32767, 32767));
  WriteBytes(dir.path / "lying.png", PngClaiming(dir, 9000, 9000));
  WriteBytes(dir.path / "huge.tif", TiffClaiming(dir, 32767, 32767));
  WriteBytes(dir.path / "tables.jpg", JpegWithOversizedTable());
  // A 40 x 40 PNG whose compressed-data chunk claims 654 312 912 bytes, of which the file holds 20.
  std::vector<uint8_t> chunk = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,   0,   13,  'I', 'H',
                                'D',  'R', 0,   0,   0,    40,   0,    0,    0,    40,  8,   0,   0,   0,
                                0,    0,   0,   0,   0,    0x27, 0x00, 0x05, 0xD0, 'I', 'D', 'A', 'T'};
  chunk.insert(chunk.end(), 20, 0x78);
  WriteBytes(dir.path / "chunk.png", chunk);
  const std::string longWidth = "P5\n# a print\n2222222222222 40\n255\n";
  WriteBytes(dir.path / "long-width.pgm", std::vector<uint8_t>(longWidth.begin(), longWidth.end()));
  // No maximum value: read as 8-bit samples, 160 bytes of them, but only 100 follow.
  const std::string unfinished = "P5\n# a print\n40 4U";
  std::vector<uint8_t> noMaximum(unfinished.begin(), unfinished.end());
  noMaximum.insert(noMaximum.end(), 100, 0x80);
  WriteBytes(dir.path / "no-maximum.pgm", noMaximum);
  // A 1 x 1 GIF: a format the tool does not offer, whatever its decoder could read.
  WriteBytes(dir.path / "dot.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,  0,
                                    0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1,    0,    ';'});
  ASSERT_EQ(mkfifo((dir.path / "fifo.pgm").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path / "folder.pgm");
  // A sparse file far larger than any Template: refused by its size, never read.
  WriteBytes(dir.path / "sparse.tpl", {});
  ASSERT_EQ(truncate((dir.path / "sparse.tpl").c_str(), off_t{3} << 30), 0);
  const TemplateBytes templ = MakeSyntheticTemplate();
  WriteBytes(dir.path / "good.tpl", std::vector<uint8_t>(templ.begin(), templ.end()));

  struct Case {
    std::vector<std::string> arguments;  // names without a slash are in the scratch folder
    std::string message;                 // "FILE: what is wrong"
  };
  const Case cases[] = {
      {{"extract", "fifo.pgm"}, "fifo.pgm: cannot read: not a regular file"},
      {{"extract", "/dev/zero"}, "/dev/zero: cannot read: not a regular file"},
      {{"extract", "folder.pgm"}, "folder.pgm: cannot read: it is a folder"},
      {{"verify", "/dev/zero", "good.tpl"}, "/dev/zero: cannot read: not a regular file"},
      {{"verify", "flat.pgm", "/dev/zero"}, "/dev/zero: cannot read: not a regular file"},
      {{"verify", "flat.pgm", "fifo.pgm"}, "fifo.pgm: cannot read: not a regular file"},
      {{"verify", "flat.pgm", "sparse.tpl"}, "sparse.tpl: cannot read: 3221225472 bytes, more than"},
      {{"inspect", "sparse.tpl"}, "sparse.tpl: cannot read: 3221225472 bytes, more than"},
      {{"extract", "header-only.pgm"}, "header-only.pgm: damaged image: the pixel data is cut short (0 of 3072 bytes)"},
      {{"extract", "half.pgm"}, "half.pgm: damaged image: the pixel data is cut short (1536 of 3072 bytes)"},
      {{"show", "cut.pgm", "-o", "p.png"}, "cut.pgm: damaged image: the pixel data is cut short"},
      {{"evaluate", "set"},
       "1_2.pgm: damaged image: the pixel data is cut short (2765 of 3072 bytes); nothing evaluated"},
      {{"extract", "huge.jpg"}, "huge.jpg: the image is 32767 x 32767 = 1073676289 pixels, above the cap of 100000000"},
      {{"extract", "lying.jpg"}, "lying.jpg: damaged image: its header claims 4000 x 4000 pixels, far more than its"},
      {{"extract", "bomb.png"}, "bomb.png: the image is 32767 x 32767"},
      {{"extract", "lying.png"}, "lying.png: damaged image: its header claims 9000 x 9000 pixels"},
      {{"extract", "chunk.png"}, "chunk.png: damaged image: a PNG chunk claims 654312912 bytes, more than the 20 left"},
      {{"extract", "long-width.pgm"}, "long-width.pgm: damaged image: a number in its PGM/PPM header has 13 digits"},
      {{"extract", "huge.tif"}, "huge.tif: the image is 32767 x 32767"},
      {{"extract", "tables.jpg"}, "tables.jpg: damaged image: a JPEG Huffman table claims 512 codes, more than 256"},
      {{"extract", "no-maximum.pgm"}, "no-maximum.pgm: damaged image: the pixel data is cut short (100 of 160 bytes)"},
      {{"extract", "dot.gif"}, "dot.gif: not a readable image (PNG, BMP, JPEG, PGM/PPM or TIFF)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {c.arguments[0]};
    for (size_t i = 1; i < c.arguments.size(); ++i) {
      const std::string& word = c.arguments[i];
      arguments.push_back(word[0] == '-' || word[0] == '/' ? word : dir / word);
    }
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = RunTool(arguments);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string what = c.arguments[0] + " " + c.arguments[1];
    EXPECT_EQ(run.exitCode, 2) << what << "\n" << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << what << "\n" << run.err;
    EXPECT_LT(seconds, 5.0) << what << ": refused before any decoding";
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "p.png"));
}

// The cap is the documented default and moves with QUORIX_MAX_PIXELS, both ways.
TEST_F(ToolInputs, PixelCapFollowsTheEnvironment) {
  WritePgm(dir.path / "flat.pgm", Flat(64, 48));
  const std::string image = dir / "flat.pgm";
  ASSERT_EQ(setenv("QUORIX_MAX_PIXELS", "3000", 1), 0);
  const ToolRun lowered = RunTool({"extract", image});
  ASSERT_EQ(setenv("QUORIX_MAX_PIXELS", "3072", 1), 0);
  const ToolRun atCap = RunTool({"extract", image});
  ASSERT_EQ(setenv("QUORIX_MAX_PIXELS", "2000000000", 1), 0);
  WriteBytes(dir.path / "huge.jpg", JpegClaiming(32767, 32767));
  const ToolRun raised = RunTool({"extract", dir / "huge.jpg"});
  unsetenv("QUORIX_MAX_PIXELS");
  EXPECT_EQ(lowered.exitCode, 2);
  EXPECT_NE(lowered.err.find("64 x 48 = 3072 pixels, above the cap of 3000 (set QUORIX_MAX_PIXELS"), std::string::npos)
      << lowered.err;
  EXPECT_EQ(atCap.exitCode, 0) << atCap.err;
  // Above the cap the header is still held against the file's size.
  EXPECT_EQ(raised.exitCode, 2);
  EXPECT_NE(raised.err.find("far more than its 17 bytes can hold"), std::string::npos) << raised.err;
}

// Anything thrown ends the tool with one line and status 2, never an abort: under an address-space
// limit, reading a large (sparse) image cannot allocate its bytes.
TEST(ToolMain, AFailedAllocationIsOneMessageAndStatusTwo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
  ScratchDir dir;
  const std::string header = "P5\n20000 20000\n255\n";
  WriteBytes(dir.path / "big.pgm", std::vector<uint8_t>(header.begin(), header.end()));
  ASSERT_EQ(truncate((dir / "big.pgm").c_str(), off_t{20000} * 20000 + off_t(header.size())), 0);
  const std::string errPath = dir / "stderr";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{kAddressLimit, kAddressLimit};
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (setrlimit(RLIMIT_AS, &limit) != 0 || err < 0 || dup2(err, 2) < 0) _exit(99);
    execl(QUORIX_TOOL, QUORIX_TOOL, "extract", (dir / "big.pgm").c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::vector<uint8_t> bytes = ReadBytes(errPath);
  const std::string err(bytes.begin(), bytes.end());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
  EXPECT_EQ(WEXITSTATUS(status), 2) << err;
  EXPECT_EQ(err.rfind("quorix: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A picture the encoders cannot address is refused before any encoding (the pixels are never
// touched, so none are needed here), and show refuses before drawing it.
TEST(PictureWriter, RefusesPicturesOfTwoGibibytesOrMore) {
  ScratchDir dir;
  const Picture huge{30000, 24000, 3, {}};
  std::string error;
  for (const char* name : {"p.png", "p.bmp", "p.jpg"}) {
    EXPECT_FALSE(tool::WritePicture(dir / name, huge, error)) << name;
    EXPECT_NE(error.find("2 GiB or more"), std::string::npos) << error;
  }
  EXPECT_TRUE(dir.Names().empty());
  // show asks before it processes the print: 3400 x 3400 at scale 8 is a 2.2 GB picture.
  WritePgm(dir.path / "big.pgm", Flat(3400, 3400));
  const auto start = std::chrono::steady_clock::now();
  const ToolRun run = RunTool({"show", dir / "big.pgm", "-o", dir / "p.png", "--scale", "8"});
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("p.png: the picture would be 27200 x 27200 pixels, 2 GiB or more"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.pgm"});
}

}  // namespace
}  // namespace quorix::test
