// quorix show: the picture people look at first, the print with its minutiae drawn on it.
#include <cstdio>
#include <string>

#include "commands.h"
#include "distinct_outputs.h"
#include "drawing.h"
#include "image_io.h"
#include "records.h"

namespace quorix::tool {

namespace {

// Each image pixel becomes a 2 x 2 block in the picture unless --scale says otherwise.
constexpr int64_t kDefaultScale = 2;

// Argument checks come first, then the input/output check, loading and the size check, all before
// the engine runs. A bad picture size therefore fails without the cost of extraction. Every
// failure returns kExitError after one report.
int RunShow(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.size() != 1) {
    return UsageError(command, arguments.positionals.empty() ? "no IMAGE given" : "show takes one IMAGE");
  }
  const std::string* output = arguments.Value("--output");
  if (output == nullptr) return UsageError(command, "no picture named: give -o PICTURE.png");
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  int64_t scale = kDefaultScale;
  // Without --scale the default stays. Otherwise the value must lie in 1..kLargestScale.
  if (const std::string* text = arguments.Value("--scale");
      text != nullptr && !ParseInteger(*text, 1, kLargestScale, scale)) {
    return UsageError(command, "--scale takes a whole number from 1 to " + std::to_string(kLargestScale));
  }
  const bool withSkeleton = arguments.Has("--skeleton");

  const std::string& path = arguments.positionals[0];
  // The image and the picture path are compared before anything is read or written.
  if (!CheckDistinctOutputs({path}, {*output})) return kExitError;
  LoadedImage loaded;
  std::string error;
  if (!LoadGreyImage(path, loaded, error)) {
    ReportError(path, error);
    return kExitError;
  }
  if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
  // Widths are multiplied in 64 bits so that large image sizes times the scale cannot overflow
  // int. For example, 400 x 300 at scale 8 is checked as 3200 x 2400.
  if (!PictureEncodable(*output, int64_t{loaded.image.width} * scale, int64_t{loaded.image.height} * scale,
                        kPictureChannels, error)) {
    ReportError(*output, error);
    return kExitError;
  }
  FingerprintEngine engine(mode);
  // Only the status of the FP code is used. Minutiae and Skeleton are read from the engine
  // afterwards, so they must follow this call on the same engine.
  const Result<std::vector<uint8_t>> code = engine.CreateFPCode(loaded.image.view());
  if (!code.ok()) {
    ReportError(path, ProcessingProblem(code.status));
    return kExitError;
  }
  const std::vector<MinutiaPoint> minutiae = engine.Minutiae();
  // Without --skeleton an empty GreyImage is passed, and no skeleton is drawn.
  const GreyImage skeleton = withSkeleton ? engine.Skeleton() : GreyImage{};
  // The narrowing cast cannot lose anything, since the scale was limited to kLargestScale above.
  const Picture picture = DrawMinutiae(loaded.image, minutiae, skeleton, static_cast<int32_t>(scale));
  if (!WritePicture(*output, picture, error)) {
    ReportError(*output, error);
    return kExitError;
  }
  size_t endings = 0;
  // Anything not an ending is counted as a bifurcation. For example, 30 minutiae with 18 endings
  // print 12 bifurcations.
  for (const MinutiaPoint& m : minutiae) endings += m.type == MinutiaType::Ending ? 1 : 0;
  std::printf("%s: %zu minutiae: %zu endings (red circles), %zu bifurcations (blue squares);\n", path.c_str(),
              minutiae.size(), endings, minutiae.size() - endings);
  std::printf("  each line points along its minutia's direction%s\n",
              withSkeleton ? "; green: the skeleton they were found on" : "");
  std::printf("picture: %s (%d x %d pixels, %lldx)\n", output->c_str(), picture.width, picture.height,
              static_cast<long long>(scale));
  return kExitOk;
}

}  // namespace

// The help text states the scale range 1 to 8 and default 2 in words; they must be kept equal to
// kLargestScale and kDefaultScale.
const Command kShowCommand{
    "show",
    "draw an image's minutiae into a picture",
    "quorix show IMAGE -o PICTURE.png [--skeleton] [--scale N] [--mode N]",
    "Finds the minutiae of IMAGE and draws them over it: ridge endings as red circles,\n"
    "bifurcations as blue squares, each with a short line along the minutia's direction (for\n"
    "an ending into its ridge, for a bifurcation into the gap between its two closer branches).\n"
    "With --skeleton, the one-pixel skeleton the minutiae were found on is drawn in green.\n"
    "The library traces the light lines of an image (in mode 3 the dark ones): on a print with\n"
    "dark ridges those are the valleys between them, so the marks sit where valleys end or fork.\n"
    "The picture is written in the format its name ends with: .png, .bmp, .jpg or .tif.\n",
    "  -o, --output PICTURE  the picture to write\n"
    "  --skeleton   draw the skeleton too\n"
    "  --scale N    enlarge the picture N times (1 to 8; default 2)\n",
    "  quorix show 101_1.pgm -o 101_1-minutiae.png --skeleton\n",
    {kModeOption, kOutputOption, {"--skeleton", nullptr, false}, {"--scale", nullptr, true}},
    RunShow,
};

}  // namespace quorix::tool
