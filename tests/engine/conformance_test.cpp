// End-to-end conformance: FP codes, enrollments and scores of the shared prints, byte for byte as an
// independent implementation of the same design computed them.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/conformance_vectors.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

// Expected values we are sure are wrong, one line each with the sentence that decides it.
// (none)

VectorSlice EveryNth() { return VectorSlice{0, static_cast<size_t>(DataStride())}; }

class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveConformanceVectors()) GTEST_SKIP() << "conformance vectors or shared prints absent";
  }

  static void ExpectAllReproduced(const char* what, const VectorTally& tally) {
    ASSERT_GT(tally.compared, 0) << what << ": no vectors read";
    for (const std::string& difference : tally.differences) ADD_FAILURE() << difference;
    std::printf("%s: %d compared, %zu differing\n", what, tally.compared, tally.differences.size());
  }
};

TEST_F(Conformance, FPCodes) { ExpectAllReproduced("FP codes", CompareFPCodes(EveryNth())); }
TEST_F(Conformance, Enrollments) { ExpectAllReproduced("Enrollments", CompareEnrollments(EveryNth())); }
TEST_F(Conformance, Scores) { ExpectAllReproduced("Scores", CompareScores(EveryNth())); }

}  // namespace
}  // namespace quorix::test
