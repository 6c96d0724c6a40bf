// Enroll, verify and identify over a folder of prints with the quorix C++ API.
//
// Usage: identify_folder_cpp FOLDER [MODE]
//
// FOLDER holds binary PGM images named FINGER_IMPRESSION.pgm. Each finger is enrolled from its
// impressions in order until the enrollment completes; its last impression is then verified
// against its Template and identified against every Template with one probe.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <quorix/quorix.hpp>

namespace {

// A binary PGM (P5, maxval 255); width 0 when the file is not one.
quorix::GreyImage ReadPgm(const std::filesystem::path& path) {
  quorix::GreyImage image;
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(file >> magic >> image.width >> image.height >> maxval) || magic != "P5" || maxval != 255) return {};
  file.get();
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  if (!file.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()))) {
    return {};
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: identify_folder_cpp FOLDER [MODE]\n");
    return EXIT_FAILURE;
  }
  const std::filesystem::path folder = argv[1];
  const int16_t mode = static_cast<int16_t>(argc > 2 ? std::atoi(argv[2]) : quorix::kDefaultMode);

  std::map<std::string, std::vector<std::filesystem::path>> impressions;  // by finger, in name order
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".pgm") continue;
    const std::string stem = entry.path().stem().string();
    impressions[stem.substr(0, stem.find('_'))].push_back(entry.path());
  }
  for (auto& [finger, paths] : impressions) std::sort(paths.begin(), paths.end());

  quorix::FingerprintEngine engine(mode);
  if (!engine.valid()) {
    std::fprintf(stderr, "identify_folder_cpp: %s\n", quorix::StatusMessage(engine.creationStatus()));
    return EXIT_FAILURE;
  }
  std::map<std::string, quorix::TemplateRecord> templates;
  for (const auto& [finger, paths] : impressions) {
    quorix::Enrollment enrollment(engine);
    for (const auto& path : paths) {
      const quorix::Result<quorix::EnrollmentStep> step = enrollment.Add(ReadPgm(path).view());
      if (!step.ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), quorix::StatusMessage(step.status));
        return EXIT_FAILURE;
      }
      if (step.value.complete) {
        templates[finger] = step.value.templ;
        break;
      }
    }
  }

  int found = 0, probes = 0;
  quorix::Probe probe(engine);
  for (const auto& [finger, paths] : impressions) {
    const auto enrolled = templates.find(finger);
    if (enrolled == templates.end()) {
      std::printf("%s: not enrolled\n", finger.c_str());
      continue;
    }
    const quorix::TemplateRecord& templ = enrolled->second;
    const quorix::GreyImage image = ReadPgm(paths.back());
    const quorix::Result<int> verified = engine.Verify(image.view(), templ);
    if (!verified.ok() || probe.Prepare(image.view()) != quorix::Status::Ok) return EXIT_FAILURE;
    std::string best;
    int bestScore = -1;
    for (const auto& [candidate, candidateTemplate] : templates) {
      const quorix::Result<int> score = probe.Score(candidateTemplate);
      if (score.ok() && score.value > bestScore) {
        bestScore = score.value;
        best = candidate;
      }
    }
    ++probes;
    found += best == finger ? 1 : 0;
    std::printf("%s: verify %d, best match %s (%d)\n", finger.c_str(), verified.value, best.c_str(), bestScore);
  }
  std::printf("found first: %d of %d\n", found, probes);
  return probes > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
