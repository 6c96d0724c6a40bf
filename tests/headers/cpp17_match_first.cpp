// quorix/match.hpp included first and alone must give the gallery's pair search and the
// pair matcher's prints together, as quorix.hpp first does.
#include "quorix/match.hpp"

std::size_t PairsFoundWithMatchHeaderFirst(const std::vector<uint8_t>& fpCode) {
  quorix::Gallery gallery;
  quorix::Result<quorix::PreparedPrint> probe = quorix::PreparePrint(fpCode);
  if (!probe.ok() || gallery.AddPairRecord("a", fpCode) != quorix::Status::Ok) return 0;
  return gallery.IdentifyPairs(probe.value, 5).value.size();
}
