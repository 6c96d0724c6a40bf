// Loads the shared prints once and derives the records the benchmarks feed to the library, with the
// library itself on an engine of its own (mode 2).
#include "bench_data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "enhance/enhance.h"
#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/shared_data.h"

namespace quorix::bench {
namespace {

// The two shared sets, read in this order; a set whose folder is absent is passed over, so the
// prints may come from one set or from none.
constexpr const char* kSets[] = {"fvc2002_db1_b", "fvc2002_db3_b"};
// The most captures fed to CreateTemplate for one finger; a finger that has not completed by its
// eighth print gets no Template.
constexpr int32_t kMaxEnrollmentCaptures = 8;

// The environment may point elsewhere; otherwise the folder beside the repository.
std::filesystem::path SharedDir() {
  const char* override = std::getenv("QUORIX_SHARED_DIR");
  return std::filesystem::path(override != nullptr ? override : QUORIX_SHARED_DIR);
}

// For each set, collects the .pgm names and sorts them, because directory order is unspecified. A
// file that LoadPgm rejects is dropped, so a print's index is its place in the returned vector and
// not in the folder.
std::vector<Print> LoadSharedPrints() {
  std::vector<Print> prints;
  for (const char* set : kSets) {
    const std::filesystem::path dir = SharedDir() / "data" / "fingerprints" / set;
    if (!std::filesystem::is_directory(dir)) continue;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".pgm") names.push_back(entry.path().filename().string());
    }
    // Name order puts each finger's impressions next to each other, and Enroll relies on that when
    // it groups consecutive prints.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      Print print;
      print.set = set;
      print.name = name;
      // The finger is the set plus the name up to its first '_', e.g. "101_3.pgm" in fvc2002_db1_b
      // gives "fvc2002_db1_b 101"; a name without '_' keeps its whole text.
      print.finger = std::string(set) + " " + name.substr(0, name.find('_'));
      test::GreyImage image;
      if (!test::LoadPgm(dir / name, image)) continue;
      print.width = image.width;
      print.height = image.height;
      print.pixels = std::move(image.pixels);
      prints.push_back(std::move(print));
    }
  }
  return prints;
}

// An engine of the benchmarks' own, released at exit.
struct OwnEngine {
  Engine engine{};
  // The engine is built on the first DerivingEngine call and released at program exit, so Records
  // and Enroll share one engine.
  OwnEngine() { InitEngine(engine, kBenchMode); }
  ~OwnEngine() { ReleaseEngine(engine); }
};

Engine& DerivingEngine() {
  static OwnEngine own;
  return own.engine;
}

struct PrintRecords {
  std::vector<std::vector<uint8_t>> skeletons;
  std::vector<std::vector<Minutia>> minutiae;
  std::vector<std::vector<uint8_t>> fpCodes;
};

// Fills the three vectors with one entry per shared print, in SharedPrints order, so index p
// refers to the same print in Skeletons, PrintMinutiae and FPCodes.
PrintRecords DerivePrintRecords() {
  PrintRecords records;
  Engine& engine = DerivingEngine();
  // One buffer of the largest code size is reused for every print; only the first `size` bytes are
  // copied out.
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  for (const Print& print : SharedPrints()) {
    std::vector<uint8_t> skeleton(print.pixels.size());
    WorkingSet set{};
    if (AllocateWorkingSet(set, kBenchMode, print.width, print.height, kBlockSize,
                           SegmentationThresholdForMode(kBenchMode))) {
      // If the working set cannot be allocated, the skeleton stays all zeros but is still pushed,
      // so the indices stay aligned.
      EnhanceImage(set, print.pixels.data(), skeleton.data());
    }
    ReleaseWorkingSet(set);
    records.skeletons.push_back(std::move(skeleton));

    const int16_t length = CreateFPCode(engine, print.pixels.data(), print.width, print.height, code.data());
    // A non-positive length from CreateFPCode gives size 0, so that print's FP code and minutiae
    // are both empty; BM_VerifyFPCode skips such prints.
    const int32_t size = length > 0 ? static_cast<uint16_t>(length) : 0;
    records.fpCodes.emplace_back(code.begin(), code.begin() + size);
    // The minutiae are read from the engine state that the CreateFPCode call just above left
    // behind, so this has to follow that call.
    records.minutiae.emplace_back(engine.currentMinutiae,
                                  engine.currentMinutiae + (size > 0 ? engine.currentMinutiaCount : 0));
  }
  return records;
}

const PrintRecords& Records() {
  // A function-local static: it is derived once, on the first call to any of Skeletons,
  // PrintMinutiae or FPCodes.
  static const PrintRecords records = DerivePrintRecords();
  return records;
}

struct Enrollments {
  std::vector<std::vector<uint8_t>> templates;
  std::vector<size_t> templateOfPrint;
};

// Walks the prints in runs of equal finger [first, end) and feeds each run's prints in order to
// CreateTemplate, sharing one counter, until it returns 1. For example, a finger that completes on
// its third print never has prints four to eight fed.
Enrollments Enroll() {
  Enrollments result;
  Engine& engine = DerivingEngine();
  const std::vector<Print>& prints = SharedPrints();
  std::vector<std::string> fingers;
  std::vector<size_t> templateOfFinger;
  for (size_t first = 0; first < prints.size();) {
    size_t end = first;
    while (end < prints.size() && prints[end].finger == prints[first].finger) ++end;
    std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
    // The counter restarts at 0 for each finger and is passed by address, so CreateTemplate
    // carries its progress from one capture to the next.
    int16_t counter = 0;
    bool complete = false;
    for (size_t p = first; p < end && p < first + kMaxEnrollmentCaptures && !complete; ++p) {
      complete = CreateTemplate(engine, prints[p].pixels.data(), prints[p].width, prints[p].height, templ.data(),
                                &counter) == 1;
    }
    fingers.push_back(prints[first].finger);
    // SIZE_MAX marks a finger without a Template; otherwise this is the index the Template is
    // about to take in result.templates.
    templateOfFinger.push_back(complete ? result.templates.size() : SIZE_MAX);
    if (complete) result.templates.push_back(std::move(templ));
    first = end;
  }
  for (const Print& print : prints) {
    // Every print's finger was pushed by its own run, so find always succeeds and f is in range.
    const size_t f = static_cast<size_t>(std::find(fingers.begin(), fingers.end(), print.finger) - fingers.begin());
    // If no finger completed at all, index 0 names no Template; SkipWithoutPrints checks
    // EnrolledTemplates before any benchmark indexes it.
    result.templateOfPrint.push_back(templateOfFinger[f] != SIZE_MAX ? templateOfFinger[f] : 0);
  }
  return result;
}

const Enrollments& EnrollmentsOnce() {
  static const Enrollments enrollments = Enroll();
  return enrollments;
}

}  // namespace

const std::vector<Print>& SharedPrints() {
  static const std::vector<Print> prints = LoadSharedPrints();
  return prints;
}

bool HaveSharedPrints() { return !SharedPrints().empty(); }

const std::vector<std::vector<uint8_t>>& Skeletons() { return Records().skeletons; }
const std::vector<std::vector<Minutia>>& PrintMinutiae() { return Records().minutiae; }
const std::vector<std::vector<uint8_t>>& FPCodes() { return Records().fpCodes; }
const std::vector<std::vector<uint8_t>>& EnrolledTemplates() { return EnrollmentsOnce().templates; }
const std::vector<size_t>& TemplateOfPrint() { return EnrollmentsOnce().templateOfPrint; }

// Cycles through the Templates: size 5 with two Templates gives t0, t1, t0, t1, t0. With no
// Templates the gallery is empty whatever the size.
std::vector<std::vector<uint8_t>> Gallery(size_t size) {
  const auto& templates = EnrolledTemplates();
  std::vector<std::vector<uint8_t>> gallery;
  for (size_t i = 0; i < size && !templates.empty(); ++i) gallery.push_back(templates[i % templates.size()]);
  return gallery;
}

bool SkipWithoutPrints(benchmark::State& state) {
  // Prints present but no completed enrollment also skips, because the benchmarks index the
  // Templates.
  if (HaveSharedPrints() && !EnrolledTemplates().empty()) return false;
  state.SkipWithError("skipped: shared prints absent (QUORIX_SHARED_DIR)");
  return true;
}

// The vector is taken by value, so sorting leaves the caller's copy alone. For example, {3, 1, 2}
// gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<double> ItemTimer::ItemMedians() const {
  std::vector<double> medians;
  for (const auto& item : samples_) {
    // Items that were never timed are left out, so "items" can be below the count given to the
    // constructor, e.g. captures after a finger completed, or prints without an FP code.
    if (!item.empty()) medians.push_back(Median(item));
  }
  std::sort(medians.begin(), medians.end());
  return medians;
}

void ItemTimer::Report(benchmark::State& state) const {
  const std::vector<double> medians = ItemMedians();
  state.counters["median_us"] = Median(medians);
  state.counters["items"] = static_cast<double>(medians.size());
}

void ItemTimer::ReportSpread(benchmark::State& state) const {
  Report(state);
  const std::vector<double> medians = ItemMedians();
  if (medians.empty()) return;
  // Picks index floor(share × (n − 1)) without interpolation: with five medians, q1 is index 1 and
  // q3 is index 3; with one median all four counters are equal.
  const auto at = [&](double share) {
    return medians[static_cast<size_t>(share * static_cast<double>(medians.size() - 1))];
  };
  state.counters["fastest_us"] = medians.front();
  state.counters["q1_us"] = at(0.25);
  state.counters["q3_us"] = at(0.75);
  state.counters["slowest_us"] = medians.back();
}

}  // namespace quorix::bench
