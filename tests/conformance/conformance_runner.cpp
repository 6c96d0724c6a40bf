// The conformance vectors without the test framework, for builds that have no GoogleTest for their
// target (the cross builds run it under emulation). Whatever the data stride, every vector is
// compared: these are the bytes the platforms must agree on.
//
//   conformance_runner [fpcodes|enrollments|scores [PART PARTS]]
//
// With no argument it compares all three files; PART of PARTS (from 1) takes every PARTS-th vector
// of the file, so that parts run side by side. Exit status 0 when every vector is reproduced, 1 when
// one is not, 2 on bad arguments, 77 (a skip for ctest) when the shared data is absent.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/sse2.h"
#include "support/conformance_vectors.h"

namespace {

using namespace quorix::test;

constexpr int kDifferent = 1;
constexpr int kBadArguments = 2;
constexpr int kSkipped = 77;
constexpr size_t kDifferencesShown = 20;

struct Comparison {
  const char* name;
  const char* what;
  VectorTally (*compare)(VectorSlice);
};

constexpr Comparison kComparisons[] = {
    {"fpcodes", "FP codes", CompareFPCodes},
    {"enrollments", "Enrollments", CompareEnrollments},
    {"scores", "Scores", CompareScores},
};

bool Run(const Comparison& comparison, VectorSlice slice) {
  const VectorTally tally = comparison.compare(slice);
  std::printf("%s: %d compared, %zu differing\n", comparison.what, tally.compared, tally.differences.size());
  for (size_t i = 0; i < tally.differences.size() && i < kDifferencesShown; ++i) {
    std::printf("  %s\n", tally.differences[i].c_str());
  }
  return tally.compared > 0 && tally.differences.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const Comparison* only = nullptr;
  VectorSlice slice;
  if (argc == 2 || argc == 4) {
    for (const Comparison& comparison : kComparisons) {
      if (argv[1] == std::string(comparison.name)) only = &comparison;
    }
    if (argc == 4) {
      const int part = std::atoi(argv[2]);
      const int parts = std::atoi(argv[3]);
      if (parts < 1 || part < 1 || part > parts) only = nullptr;
      slice = VectorSlice{static_cast<size_t>(part - 1), static_cast<size_t>(parts)};
    }
  }
  if (argc != 1 && only == nullptr) {
    std::fprintf(stderr, "usage: conformance_runner [fpcodes|enrollments|scores [PART PARTS]]\n");
    return kBadArguments;
  }
  if (!HaveConformanceVectors()) {
    std::printf("conformance vectors or shared prints absent: skipped\n");
    return kSkipped;
  }
  std::printf("%s-endian, SSE2 paths %s\n", std::endian::native == std::endian::big ? "big" : "little",
              QUORIX_SSE2 ? "on" : "off");
  bool same = true;
  for (const Comparison& comparison : kComparisons) {
    if (only == nullptr || only == &comparison) same = Run(comparison, slice) && same;
  }
  return same ? 0 : kDifferent;
}
