/*
 * Turns gallery ids into file names and back, so that an exported Template imports under the same
 * id: FileNameOfId writes a byte outside its plain set as '%' and two upper-case hex digits, and
 * IdOfFileName reads each such triple back to its byte. For example, the id "a b" becomes "a%20b",
 * and "a%20b" gives "a b" again.
 */
#include "gallery_ids.h"

#include <cctype>
#include <cstdio>

namespace quorix::tool {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FileNameOfId(const std::string& id) {
  std::string name;
  for (size_t i = 0; i < id.size(); ++i) {
    const auto byte = static_cast<unsigned char>(id[i]);
    // A '.' is plain only after the first byte, so an id such as ".x" becomes "%2Ex" and never
    // names a hidden file; '%' itself is escaped, as "%25".
    const bool plain = std::isalnum(byte) != 0 || byte == '-' || byte == '_' || (byte == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
      name += escaped;
    }
  }
  return name;
}

std::string IdOfFileName(const std::string& stem) {
  std::string id;
  for (size_t i = 0; i < stem.size(); ++i) {
    // Both hex digits must be valid; a '%' without them, as in "50%", is kept as it stands.
    if (stem[i] == '%' && i + 2 < stem.size() && HexValue(stem[i + 1]) >= 0 && HexValue(stem[i + 2]) >= 0) {
      id += static_cast<char>(HexValue(stem[i + 1]) * 16 + HexValue(stem[i + 2]));
      i += 2;
    } else {
      id += stem[i];
    }
  }
  return id;
}

}  // namespace quorix::tool
