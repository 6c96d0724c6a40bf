// One sentence per status code, for logs and exceptions of the bindings.
#include "quorix/quorix.h"

// Returns a string literal for each known code, so the pointer has static storage: the caller must
// not free it, and it stays valid for the life of the program.
extern "C" QUORIX_API const char* quorix_status_message(int status) {
  switch (status) {
    // Success has its own sentence too, so a binding can log every result the same way without
    // testing for QUORIX_OK first.
    case QUORIX_OK: return "success";
    case QUORIX_NO_MEMORY: return "out of memory";
    case QUORIX_BAD_CRC: return "the record's checksum does not match its contents";
    case QUORIX_BAD_COUNT: return "the record's entry or minutia count is wrong";
    case QUORIX_BAD_KIND: return "the record's kind byte is not 1: not a Template or FP code";
    case QUORIX_BAD_SIZE: return "an image width or height is outside 1..32767";
    case QUORIX_NULL_ARGUMENT: return "a required pointer is null";
    case QUORIX_BUFFER_TOO_SMALL: return "the output buffer is too small for the result";
    case QUORIX_TRUNCATED: return "a record or image is shorter than its size or header says";
    case QUORIX_NO_PROBE: return "no probe image has been prepared";
    case QUORIX_CAPTURE_TOO_LARGE: return "the capture has more minutiae than an FP code can hold";
    case QUORIX_BAD_MODE: return "the processing mode is not 1, 2, 3 or 4";
    case QUORIX_SIZE_MISMATCH: return "the capture's size differs from the enrollment's first capture";
    case QUORIX_NO_CAPTURE: return "there is no capture to show";
    case QUORIX_INCOMPLETE: return "the enrollment is not complete";
    case QUORIX_BAD_RECORD: return "the minutiae record is malformed";
    case QUORIX_CANNOT_HOLD: return "the minutiae do not fit the record format";
    case QUORIX_DUPLICATE_ID: return "the gallery holds a Template of this id already";
    case QUORIX_UNKNOWN_ID: return "the gallery holds no Template of this id";
    case QUORIX_BAD_ID: return "the id is empty or too long";
    case QUORIX_GALLERY_FULL: return "the gallery cannot hold more Templates";
    case QUORIX_STORAGE_FAILED: return "the gallery file could not be read or written";
    case QUORIX_NOT_A_GALLERY: return "the file is not a quorix gallery file";
    case QUORIX_FILE_EXISTS: return "a file of this name exists already";
    case QUORIX_FILE_MISSING: return "there is no such gallery file";
    case QUORIX_WRONG_SIZE: return "a Template is not 825 bytes";
    case QUORIX_NOT_A_FINGER: return "the FP code holds more minutiae than a fingerprint gives and cannot be scored";
    case QUORIX_BAD_RESOLUTION: return "the sensor resolution is outside 200..2000 pixels per inch";
  }
  // The switch has no default. Any int that no case names, a negative one included, reaches this
  // line, so the function never returns null and bindings can print its result without a check.
  return "unknown status";
}
