// The SDK's own version and the classic library's version text.
#include "engine/export_sequences.h"
#include "quorix/quorix.h"

extern "C" {

QUORIX_API const char* quorix_version(void) { return QUORIX_VERSION_STRING; }

QUORIX_API const char* quorix_legacy_version(void) { return quorix::kVersionText; }

}  // extern "C"
