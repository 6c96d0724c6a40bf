// quorix enroll: captures of one finger, in order, until the library answers that enrollment is
// complete; then the Template is written.
#include <cstdio>
#include <string>

#include "commands.h"
#include "file_io.h"
#include "image_io.h"
#include "records.h"

namespace quorix::tool {

namespace {

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

int RunEnroll(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.empty()) return UsageError(command, "no IMAGE given");
  const std::string* output = arguments.Value("--output");
  if (output == nullptr) return UsageError(command, "no Template named: give -o TEMPLATE");
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;

  FingerprintEngine engine(mode);
  engine.StartEnrollment();
  int32_t width = 0, height = 0;
  const std::vector<std::string>& images = arguments.positionals;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string& path = images[i];
    LoadedImage loaded;
    std::string error;
    if (!LoadGreyImage(path, loaded, error)) {
      ReportError(path, error + "; nothing written");
      return kExitError;
    }
    if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
    if (i == 0) {
      width = loaded.image.width;
      height = loaded.image.height;
    } else if (loaded.image.width != width || loaded.image.height != height) {
      ReportError(path, "the image is " + SizeText(loaded.image.width, loaded.image.height) +
                            " pixels but the first capture was " + SizeText(width, height) +
                            "; all captures of an enrollment have one size; nothing written");
      return kExitError;
    }
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(loaded.image.view());
    if (!step.ok()) {
      ReportError(path, ProcessingProblem(step.status) + "; nothing written");
      return kExitError;
    }
    const size_t found = engine.Minutiae().size();
    std::printf("capture %d (%s): %zu minutiae, %s\n", step.value.capture, path.c_str(), found,
                step.value.complete ? "enrollment complete" : "needs another capture");
    if (!step.value.complete) continue;

    if (!WriteFileAtomically(*output, step.value.templ, error)) {
      ReportError(*output, error);
      return kExitError;
    }
    std::printf("Template: %s (%zu bytes, quality %d)\n", output->c_str(), step.value.templ.size(),
                TemplateQuality(step.value.templ).value);
    if (i + 1 < images.size()) {
      std::printf("  %zu image(s) after %s not needed\n", images.size() - i - 1, path.c_str());
    }
    return kExitOk;
  }
  ReportError(*output, "not written: enrollment did not complete after " + std::to_string(images.size()) +
                           " capture(s); it completes when three captures in a row after the first agree "
                           "with the ones before (at the earliest on the fourth): give more captures of the "
                           "same finger");
  return kExitError;
}

}  // namespace

const Command kEnrollCommand{
    "enroll",
    "make a finger's Template from several captures",
    "quorix enroll IMAGE... -o TEMPLATE [--mode N]",
    "Feeds the captures of one finger to the library in the order given, printing each answer,\n"
    "until enrollment is complete; then writes the Template (825 bytes: the finger's twelve most\n"
    "stable minutiae with their mutual distances and angles; no positions, no image). It\n"
    "completes when three captures in a row after the first each agree with the ones before,\n"
    "so at the earliest on the fourth capture. All captures must have the first one's size.\n"
    "If the images run out first, nothing is written and the exit status is 2.\n",
    "  -o, --output TEMPLATE  the Template file to write (.tpl by custom)\n",
    "  quorix enroll 101_1.pgm 101_2.pgm 101_3.pgm 101_4.pgm 101_5.pgm -o 101.tpl\n",
    {kModeOption, kOutputOption},
    RunEnroll,
};

}  // namespace quorix::tool
