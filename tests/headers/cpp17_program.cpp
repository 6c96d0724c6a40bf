// The C++ header as a C++17 program sees it (no std::span), linked against libquorix only.
#include <cstdio>
#include <vector>

#include "quorix/formats.hpp"
#include "quorix/match.hpp"
#include "quorix/quorix.hpp"

// Defined by translation units that include one header first (cpp17_*_first.cpp).
std::size_t PairsFoundWithMatchHeaderFirst(const std::vector<uint8_t>& fpCode);
std::size_t PairsFoundWithGalleryHeaderFirst(const std::vector<uint8_t>& fpCode);

int main() {
  const std::vector<uint8_t> pixels(64 * 48, 120);
  quorix::FingerprintEngine engine;
  const quorix::Result<std::vector<uint8_t>> code = engine.CreateFPCode(quorix::ImageView{pixels, 64, 48});
  const quorix::Result<quorix::FPCodeInfo> info = quorix::InspectFPCode(code.value);
  quorix::Probe probe(engine);
  const bool ok = code.ok() && code.value.size() == 9 && info.ok() && engine.Minutiae().empty() &&
                  probe.Score(code.value).status == quorix::Status::NoProbe &&
                  engine.IdentifyFind(code.value).status == quorix::Status::NoProbe;
  const quorix::RecordBytes xyt =
      quorix::ExportMinutiae({{30, 20, quorix::MinutiaType::Ending, 51, 20}}, 64, 48, quorix::MinutiaFormat::Xyt);
  const bool formatsOk = xyt.ok() && quorix::ImportMinutiae(xyt.bytes).minutiae.size() == 1;
  // The pair matcher: a finger record of the empty FP code, compared with the code itself.
  const quorix::Result<std::vector<uint8_t>> finger = quorix::MakeFingerRecord({code.value, code.value});
  quorix::Result<quorix::PreparedPrint> prints[2] = {quorix::PreparePrint(code.value),
                                                     quorix::PreparePrint(finger.value)};
  quorix::PairComparer comparer;
  const quorix::Result<int> similarity = comparer.Compare(prints[0].value, prints[1].value);
  const bool paired = finger.ok() && prints[1].ok() && prints[1].value.captures() == 2 && similarity.ok() &&
                      similarity.value == 0 && PairsFoundWithMatchHeaderFirst(code.value) == 1 &&
                      PairsFoundWithGalleryHeaderFirst(code.value) == 1;
  std::printf("%s %s\n", quorix::SdkVersion(), ok && formatsOk && paired ? "ok" : "FAILED");
  return ok && formatsOk && paired ? 0 : 1;
}
