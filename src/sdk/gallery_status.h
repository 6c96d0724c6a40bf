// The gallery's and the gallery file's own results as C API statuses.
#pragma once

#include <cstdint>

#include "quorix/quorix.h"

namespace quorix::sdk {

quorix_status GalleryStatus(int16_t result);

}  // namespace quorix::sdk
