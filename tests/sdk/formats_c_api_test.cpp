// The C API of the interchange formats: sizes asked first, null pointers and short buffers
// reported, refusals explained in the caller's message buffer (cut to fit), zeros as defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "quorix/formats.h"

namespace {

// Minutia 0 has x = 300, which lies inside a 400-wide image but outside the 200-wide one that
// RefusalsAndArguments uses to provoke a refusal.
const quorix_minutia kTwo[] = {{300, 50, QUORIX_MINUTIA_ENDING, 321, 50},
                               {100, 60, QUORIX_MINUTIA_BIFURCATION, 100, 39}};

TEST(FormatsCApi, SizesFirstThenTheRecordAndBack) {
  size_t length = 0;
  // With no output buffer, the call returns QUORIX_BUFFER_TOO_SMALL and still writes the size it
  // needs to length.
  EXPECT_EQ(quorix_minutiae_export(kTwo, 2, 400, 300, QUORIX_FORMAT_ANSI378, nullptr, nullptr, 0, &length, nullptr, 0),
            QUORIX_BUFFER_TOO_SMALL);
  // The ANSI/INCITS 378 layout gives a 26-byte record header, a 4-byte finger view header, 6 bytes
  // for each of the two minutiae and a 2-byte extended data length.
  ASSERT_EQ(length, 26u + 4 + 12 + 2);
  std::vector<uint8_t> record(length);
  // An all-zero settings struct asks for every default.
  const quorix_export_settings defaults{};
  ASSERT_EQ(quorix_minutiae_export(kTwo, 2, 400, 300, QUORIX_FORMAT_ANSI378, &defaults, record.data(), record.size(),
                                   &length, nullptr, 0),
            QUORIX_OK);
  // Bytes 20 and 21 hold the resolution big-endian, so this reads as 0 * 256 + 197.
  EXPECT_EQ(record[20], 0);  // 500 ppi: 197 pixels per cm
  EXPECT_EQ(record[21], 197);
  // Byte 30 is the first byte of the first minutia, 26 + 4 header bytes into the record, and its
  // top two bits carry the minutia type.
  EXPECT_EQ(record[30] >> 6, 2) << "mode 2: the library's ending is a ridge bifurcation";
  // The format is recognised from the bytes alone, with no hint from the caller.
  EXPECT_EQ(quorix_format_detect(record.data(), record.size()), QUORIX_FORMAT_ANSI378);

  size_t count = 0;
  quorix_record_facts facts{};
  // A null minutia array with capacity 0 asks only for the count and the record facts, and returns
  // QUORIX_BUFFER_TOO_SMALL.
  EXPECT_EQ(quorix_minutiae_import(record.data(), record.size(), nullptr, nullptr, 0, &count, &facts, nullptr, 0),
            QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, 2u);
  quorix_minutia back[2] = {};
  ASSERT_EQ(quorix_minutiae_import(record.data(), record.size(), nullptr, back, 2, &count, &facts, nullptr, 0),
            QUORIX_OK);
  EXPECT_EQ(facts.format, QUORIX_FORMAT_ANSI378);
  EXPECT_EQ(facts.width, 400);
  EXPECT_EQ(facts.view_count, 1);
  EXPECT_EQ(back[0].x, 300);
  EXPECT_EQ(back[0].type, QUORIX_MINUTIA_ENDING);
  EXPECT_EQ(back[1].type, QUORIX_MINUTIA_BIFURCATION);

  std::vector<uint8_t> code(64);
  // The ANSI record converts straight into an FP code without going through a minutiae array.
  ASSERT_EQ(quorix_record_convert(record.data(), record.size(), nullptr, QUORIX_FORMAT_FP_CODE, nullptr, code.data(),
                                  code.size(), &length, nullptr, 0),
            QUORIX_OK);
  // An FP code is a 9-byte head plus 8 bytes per minutia, so two minutiae give 9 + 16 bytes.
  EXPECT_EQ(length, 9u + 16);
}

TEST(FormatsCApi, RefusalsAndArguments) {
  // These twelve bytes are far shorter than any record header, so the import must stop as
  // truncated.
  const uint8_t junk[] = {'F', 'M', 'R', 0, ' ', '2', '0', 0, 0, 0, 0, 40};
  char message[QUORIX_FORMAT_MESSAGE_SIZE];
  size_t count = 0;
  EXPECT_EQ(quorix_minutiae_import(junk, sizeof junk, nullptr, nullptr, 0, &count, nullptr, message, sizeof message),
            QUORIX_BAD_RECORD);
  EXPECT_NE(std::string(message).find("truncated"), std::string::npos) << message;
  // A six-byte buffer holds only five characters and the terminator, so the message is cut to fit
  // rather than overrun.
  char tiny[6];
  // The status is ignored here; only the cut message is checked.
  quorix_minutiae_import(junk, sizeof junk, nullptr, nullptr, 0, &count, nullptr, tiny, sizeof tiny);
  EXPECT_EQ(std::strlen(tiny), 5u);

  size_t length = 0;
  // Null data with a non-zero size is a null argument rather than an empty record.
  EXPECT_EQ(quorix_minutiae_import(nullptr, 4, nullptr, nullptr, 0, &count, nullptr, nullptr, 0), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_minutiae_export(nullptr, 1, 400, 300, QUORIX_FORMAT_XYT, nullptr, nullptr, 0, &length, nullptr, 0),
            QUORIX_NULL_ARGUMENT);
  // The 200-wide image puts minutia 0, at x = 300, outside it, and the message names the minutia,
  // its position and the image size.
  EXPECT_EQ(quorix_minutiae_export(kTwo, 2, 200, 300, QUORIX_FORMAT_XYT, nullptr, nullptr, 0, &length, message,
                                   sizeof message),
            QUORIX_CANNOT_HOLD);
  EXPECT_NE(std::string(message).find("minutia 0 at (300, 50) lies outside the 200x300 image"), std::string::npos)
      << message;
  // A format value the library does not know is refused with QUORIX_CANNOT_HOLD, not with a
  // null-argument status.
  EXPECT_EQ(quorix_minutiae_export(kTwo, 2, 400, 300, 9, nullptr, nullptr, 0, &length, nullptr, 0), QUORIX_CANNOT_HOLD);
  // A name maps to its format and back to the same text.
  EXPECT_STREQ(quorix_format_name(quorix_format_from_name("iso19794-2")), "iso19794-2");
  // Only a full name is recognised, so a prefix gives QUORIX_FORMAT_UNKNOWN.
  EXPECT_EQ(quorix_format_from_name("iso"), QUORIX_FORMAT_UNKNOWN);
  EXPECT_EQ(quorix_format_from_name(nullptr), QUORIX_FORMAT_UNKNOWN);
}

// Each allocation of each format call made to fail in turn: QUORIX_NO_MEMORY, and nothing held.
TEST(FormatsCApi, EveryFailedAllocationIsReportedAndNothingLeaks) {
  using quorix::AllocationsSoFar;
  using quorix::ArmAllocationFailure;
  using quorix::BlocksHeld;
  // This XYT text feeds import and convert, so those two calls do not depend on export's output.
  const std::string xyt = "300 250 0 0\n100 240 90 0\n";
  // This is the baseline of blocks held, so any block left behind after a failed run shows as
  // growth.
  const int64_t heldBefore = BlocksHeld();
  // n is the allocation to fail, counting from 1 across all three calls of one run.
  for (int64_t n = 1;; ++n) {
    ArmAllocationFailure(n);
    std::vector<quorix_status> statuses;
    std::vector<uint8_t> out(256);
    quorix_minutia back[2] = {};
    size_t length = 0;
    statuses.push_back(quorix_minutiae_export(kTwo, 2, 400, 300, QUORIX_FORMAT_ISO19794_2, nullptr, out.data(),
                                              out.size(), &length, nullptr, 0));
    statuses.push_back(quorix_minutiae_import(reinterpret_cast<const uint8_t*>(xyt.data()), xyt.size(), nullptr, back,
                                              2, &length, nullptr, nullptr, 0));
    statuses.push_back(quorix_record_convert(reinterpret_cast<const uint8_t*>(xyt.data()), xyt.size(), nullptr,
                                             QUORIX_FORMAT_ANSI378, nullptr, out.data(), out.size(), &length, nullptr,
                                             0));
    // This counts the allocation requests made by the three calls in this run.
    const int64_t requests = AllocationsSoFar();
    // Failure is disarmed before the checks, so nothing after the calls is made to fail.
    ArmAllocationFailure(0);
    EXPECT_EQ(BlocksHeld(), heldBefore) << "failure at allocation " << n;
    int failures = 0;
    for (const quorix_status status : statuses) {
      EXPECT_TRUE(status == QUORIX_OK || status == QUORIX_NO_MEMORY) << n << ": " << quorix_status_message(status);
      failures += status == QUORIX_OK ? 0 : 1;
    }
    // Fewer requests than n means the nth allocation never happened. Every call then ran
    // unhindered, and the sweep ends.
    if (requests < n) {
      EXPECT_EQ(failures, 0);
      // The sweep must end at n = 4, which means exactly three allocations in total across the
      // three calls.
      EXPECT_EQ(n, 4) << "one set per call";
      break;
    }
    // Exactly one call meets the failed allocation, and it must report it as QUORIX_NO_MEMORY.
    EXPECT_EQ(failures, 1) << "allocation " << n << " failed unreported";
  }
}

}  // namespace
