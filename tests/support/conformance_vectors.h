// The conformance vectors of the shared prints, compared with what this build makes: FP codes,
// enrollments (results and Template bytes) and scores (Verify and VerifyFPCode) in the modes the
// vector files list. Free of the test framework: the gtest suite and the standalone runner of the
// cross builds both use it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorix::test {

struct VectorTally {
  int compared = 0;
  std::vector<std::string> differences;  // one line for each vector this build does not reproduce
};

// The vectors of a file that one comparison takes: lines first, first + step, first + 2 step, ...
// A data stride is {0, stride}; the runner splits a file into parts that run side by side.
struct VectorSlice {
  size_t first = 0;
  size_t step = 1;
};

// Both shared sets and the vector files are present.
bool HaveConformanceVectors();

VectorTally CompareFPCodes(VectorSlice slice);
VectorTally CompareEnrollments(VectorSlice slice);
// Verify of the probe image, and VerifyFPCode of the probe's FP code as the FP code vectors give
// it (the bytes CreateFPCode must make, which CompareFPCodes checks).
VectorTally CompareScores(VectorSlice slice);

}  // namespace quorix::test
