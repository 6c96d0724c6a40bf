// quorix enroll: captures of one finger, in order, until the library answers that enrollment is
// complete; then the Template is written.
#include <cstdio>
#include <string>

#include "capture_resolution.h"
#include "commands.h"
#include "distinct_outputs.h"
#include "file_io.h"
#include "gallery_opening.h"
#include "image_io.h"
#include "pair_prints.h"
#include "records.h"

namespace quorix::tool {

namespace {

// For example "388 x 374", used in the size-mismatch message.
std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// --keep-captures: the FP codes of the captures judged good, gathered as they come.
struct KeptCaptures {
  // Set from --keep-captures before the first capture. When false, KeepCapture is never called and
  // `codes` stays empty.
  bool wanted = false;
  std::vector<std::vector<uint8_t>> codes;
};

// Keeps the capture's FP code (made on an engine of its own, so the enrollment is untouched) or
// says why it is left out; false after reporting a failure.
bool KeepCapture(FingerprintEngine& engine, const std::string& path, const ImageView& image, KeptCaptures& kept) {
  // Runs on the engine passed in (captureEngine in RunEnroll), never on the enrolling one.
  const Result<std::vector<uint8_t>> code = engine.CreateFPCode(image);
  if (!code.ok()) {
    ReportError(path, ProcessingProblem(code.status) + "; nothing written");
    return false;
  }
  // ReportCapture takes no image, so it describes this engine's latest processing: the capture
  // just coded. It must therefore follow CreateFPCode directly.
  const Result<CaptureReport> report = ReportCapture(engine);
  // Both a failed report and a verdict other than Good only leave the capture out. The function
  // returns true and enrollment goes on. Only a failed FP code stops the command.
  if (!report.ok() || report.value.verdict != CaptureVerdict::Good) {
    ReportNote(path, std::string("left out of the finger record: ") +
                         (report.ok() ? CaptureVerdictMessage(report.value.verdict) : StatusMessage(report.status)));
    return true;
  }
  // Codes are kept in capture order.
  kept.codes.push_back(code.value);
  return true;
}

// Writes the finger record beside the Template; false after reporting.
bool WriteFingerRecord(const std::string& templatePath, const KeptCaptures& kept) {
  // The same derivation RunEnroll uses for its output clash check, so the record's path was
  // already checked against the inputs.
  const std::string path = FingerRecordPathFor(templatePath);
  // By the time this runs the Template has already been written, so this error leaves a Template
  // without its finger record and exits with an error.
  if (kept.codes.empty()) {
    ReportError(path, "not written: no capture was good enough to keep");
    return false;
  }
  const Result<std::vector<uint8_t>> record = MakeFingerRecord(kept.codes);
  std::string error;
  if (!record.ok()) {
    ReportError(path, ProcessingProblem(record.status));
    return false;
  }
  // The Template is written with the same call, so each file is written through
  // WriteFileAtomically.
  if (!WriteFileAtomically(path, record.value, error)) {
    ReportError(path, error);
    return false;
  }
  std::printf("Finger record: %s (%zu bytes, %zu captures) for 'quorix compare' and --matcher pairs\n", path.c_str(),
              record.value.size(), kept.codes.size());
  return true;
}

// Checks the options and output clashes, opens the gallery, then feeds captures one by one to the
// enrollment. It returns as soon as one capture completes the Template. Running out of images is
// an error, and nothing is written.
int RunEnroll(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.empty()) return UsageError(command, "no IMAGE given");
  const std::string* output = arguments.Value("--output");
  const std::string* galleryPath = arguments.Value("--gallery");
  const std::string* id = arguments.Value("--id");
  const std::string* finger = arguments.Value("--finger");
  // At least one destination is needed. -o and --gallery may both be given, and then the Template
  // goes to both.
  if (output == nullptr && galleryPath == nullptr) {
    return UsageError(command, "no Template named: give -o TEMPLATE or --gallery G.db --id ID");
  }
  // Either both or neither: the inequality is true when exactly one of the two is missing.
  if ((galleryPath == nullptr) != (id == nullptr)) return UsageError(command, "--gallery and --id go together");
  // The gallery counts as an input because it is updated in place, so -o naming the gallery file
  // is refused.
  std::vector<std::string> inputs = arguments.positionals;
  if (galleryPath != nullptr) inputs.push_back(*galleryPath);
  std::vector<std::string> outputs;
  if (output != nullptr) outputs.push_back(*output);
  // The finger record is a file only next to a -o Template. With --gallery alone, the kept codes
  // go into the gallery entry instead.
  if (output != nullptr && arguments.Has("--keep-captures")) outputs.push_back(FingerRecordPathFor(*output));
  // Runs before the gallery is opened or any image is read, so a clash costs no work.
  if (!CheckDistinctOutputs(inputs, outputs)) return kExitError;
  // The gallery is opened first, so that a missing or wrong file is reported before any capture.
  GalleryFile gallery;
  if (galleryPath != nullptr && !OpenGalleryFile(*galleryPath, false, gallery)) return kExitError;
  // Names the destination in the final "did not complete" error: the Template file if given, else
  // the gallery.
  const std::string& target = output != nullptr ? *output : *galleryPath;
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  int ppi = kNativePpi;
  if (!ReadSensorDpiOption(command, arguments, ppi)) return kExitError;

  FingerprintEngine engine(mode);
  // Both engines use the same mode, so a kept FP code is made with the enrollment's settings.
  FingerprintEngine captureEngine(mode);
  KeptCaptures kept;
  kept.wanted = arguments.Has("--keep-captures");
  // Must come before the first AddEnrollmentCapture. Captures are then added in command-line
  // order, and that order decides when enrollment completes.
  engine.StartEnrollment();
  int32_t width = 0, height = 0;
  const std::vector<std::string>& images = arguments.positionals;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string& path = images[i];
    LoadedImage loaded;
    std::string error;
    if (!LoadCapture(path, ppi, loaded, error)) {
      ReportError(path, error + "; nothing written");
      return kExitError;
    }
    if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
    // The first capture fixes the size. A later 256 x 364 capture after a 388 x 374 first one
    // stops the command before it reaches the engine.
    if (i == 0) {
      width = loaded.image.width;
      height = loaded.image.height;
    } else if (loaded.image.width != width || loaded.image.height != height) {
      ReportError(path, "the image is " + SizeText(loaded.image.width, loaded.image.height) +
                            " pixels but the first capture was " + SizeText(width, height) +
                            "; all captures of an enrollment have one size; nothing written");
      return kExitError;
    }
    // The capture is kept, or left out, before it is added to the enrollment, so the record never
    // holds codes of captures after the completing one.
    if (kept.wanted && !KeepCapture(captureEngine, path, loaded.image.view(), kept)) return kExitError;
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(loaded.image.view());
    if (!step.ok()) {
      ReportError(path, ProcessingProblem(step.status) + "; nothing written");
      return kExitError;
    }
    // The minutiae the enrolling engine found in the capture just added.
    const size_t found = engine.Minutiae().size();
    std::printf("capture %d (%s): %zu minutiae, %s\n", step.value.capture, path.c_str(), found,
                step.value.complete ? "enrollment complete" : "needs another capture");
    // Incomplete: go on to the next image. Complete: the code below writes the results and
    // returns, whatever images remain.
    if (!step.value.complete) continue;

    // The order is Template, finger record, then gallery entry. A failure at a later step returns
    // an error but leaves the earlier files written.
    if (output != nullptr) {
      if (!WriteFileAtomically(*output, step.value.templ, error)) {
        ReportError(*output, error);
        return kExitError;
      }
      std::printf("Template: %s (%zu bytes, quality %d)\n", output->c_str(), step.value.templ.size(),
                  TemplateQuality(step.value.templ).value);
      if (kept.wanted && !WriteFingerRecord(*output, kept)) return kExitError;
    }
    if (galleryPath != nullptr) {
      // The entry takes a std::vector<uint8_t>, so the Template bytes are copied into one here.
      const std::vector<uint8_t> templ(step.value.templ.begin(), step.value.templ.end());
      // The finger label is empty without --finger, and the kept codes are empty without
      // --keep-captures.
      const Status stored = gallery.Add({GalleryFileEntry{*id, finger != nullptr ? *finger : "", templ, kept.codes}});
      if (stored != Status::Ok) {
        ReportError(*galleryPath, gallery.message() + "; not stored");
        return kExitError;
      }
      std::printf("Template stored in %s as '%s' (quality %d)\n", galleryPath->c_str(), id->c_str(),
                  TemplateQuality(step.value.templ).value);
    }
    // With 6 images and completion on the fourth (i = 3), this prints "2 image(s) after ... not
    // needed".
    if (i + 1 < images.size()) {
      std::printf("  %zu image(s) after %s not needed\n", images.size() - i - 1, path.c_str());
    }
    return kExitOk;
  }
  // Reached only when every image was added and none completed the enrollment.
  ReportError(target, "not written: enrollment did not complete after " + std::to_string(images.size()) +
                          " capture(s); it completes when three captures in a row after the first agree "
                          "with the ones before (at the earliest on the fourth): give more captures of the "
                          "same finger");
  return kExitError;
}

}  // namespace

// Registers the command: name, summary, usage, help text, option help, examples, the accepted
// options and RunEnroll as the handler.
const Command kEnrollCommand{
    "enroll",
    "make a finger's Template from several captures",
    "quorix enroll IMAGE... (-o TEMPLATE | --gallery G.db --id ID [--finger LABEL]) [--mode N] [--keep-captures] "
    "[--dpi N]",
    "Feeds the captures of one finger to the library in the order given, printing each answer,\n"
    "until enrollment is complete; then writes the Template (825 bytes: the finger's twelve most\n"
    "stable minutiae with their mutual distances and angles; no positions, no image). It\n"
    "completes when three captures in a row after the first each agree with the ones before,\n"
    "so at the earliest on the fourth capture. All captures must have the first one's size.\n"
    "If the images run out first, nothing is written and the exit status is 2.\n"
    "With --keep-captures, the FP codes of the captures used are also written beside the Template\n"
    "as a finger record (TEMPLATE with .qfr) for the pair matcher, and stored with it in a\n"
    "gallery; captures judged unusable (no fingerprint, too little of the finger, too few\n"
    "reliable minutiae) are left out of it, each named.\n",
    "  -o, --output TEMPLATE  the Template file to write (.tpl by custom)\n"
    "  --keep-captures        also write the finger record (TEMPLATE.qfr)\n"
    "  --gallery G.db         store the Template in this gallery file (quorix gallery create)\n"
    "  --id ID                ... under this id (refused if the gallery holds it already)\n"
    "  --finger LABEL         ... with this finger label (e.g. 'left index')\n"
    "  --dpi N                the sensor's resolution (200 to 2000 ppi, default 500): the images\n"
    "                         are resampled to 500 ppi before processing\n",
    "  quorix enroll 101_1.pgm 101_2.pgm 101_3.pgm 101_4.pgm 101_5.pgm -o 101.tpl\n",
    {kModeOption,
     kOutputOption,
     {"--keep-captures", nullptr, false},
     {"--gallery", nullptr, true},
     {"--id", nullptr, true},
     {"--finger", nullptr, true},
     kDpiOption},
    RunEnroll,
};

}  // namespace quorix::tool
