/* quorix formats: minutiae in the standard interchange records, out and in (libquorix).
 *
 *   QUORIX_FORMAT_ISO19794_2  ISO/IEC 19794-2:2005 finger minutiae record
 *   QUORIX_FORMAT_ANSI378     ANSI INCITS 378-2004 finger minutiae record
 *   QUORIX_FORMAT_XYT         NIST .xyt text ("x y theta quality" lines, as the NBIS tools use)
 *   QUORIX_FORMAT_FP_CODE     the library's own FP code
 *
 * Conventions, the same both ways:
 * - Positions are image pixels: x from the left, y from the top in the FP code and the two binary
 *   records; in .xyt y counts rows up from the bottom (y = height - row).
 * - Angles: the minutia's direction (from its position to its direction point), counter-clockwise
 *   from the +x axis as seen on the screen, rounded to units of 360/256 degrees (ISO), 2 degrees
 *   (ANSI) or 1 degree (.xyt), halves up. Reading places the direction point 21 pixels out (the
 *   median length of the library's own direction vectors) on the pixel closest in angle, so a
 *   record read and written again is the same bytes.
 * - Types: the records speak of ridges. In modes 1, 2 and 4 the library traces the light lines, so
 *   its endings are written as ridge bifurcations and its bifurcations as ridge endings; in mode 3
 *   it traces the dark ridges and writes the types as they are. Unknown types (FP codes have none)
 *   are written as "other" (0). Reading maps the types back for the mode given.
 * - Quality: minutia and finger quality are written as 0, "not reported".
 * - Resolution: written as the dpi given, in pixels per centimetre (500 ppi: 197). Records at
 *   another resolution are scaled to 500 ppi on reading (positions and image size, rounded).
 * - Reading takes one finger view (the first unless another is chosen), skips extended data, and
 *   refuses (QUORIX_BAD_RECORD, with a message naming the field) records that are truncated, whose
 *   length or counts disagree with their bytes, whose minutiae lie outside the image, or that hold
 *   no minutiae. No byte beyond `size` is read.
 *
 * Every function that can fail may write one sentence naming the field at fault into `message`
 * (capacity bytes, NUL-terminated, cut to fit; may be null with capacity 0).
 */
#ifndef QUORIX_FORMATS_H
#define QUORIX_FORMATS_H

#include <stddef.h>
#include <stdint.h>

#include "quorix/quorix.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORIX_FORMAT_UNKNOWN 0
#define QUORIX_FORMAT_FP_CODE 1
#define QUORIX_FORMAT_ISO19794_2 2
#define QUORIX_FORMAT_ANSI378 3
#define QUORIX_FORMAT_XYT 4

/* Room that always holds a format message. */
#define QUORIX_FORMAT_MESSAGE_SIZE 160

/* Writing. All zeros (or a null pointer) means: 500 ppi, mode 2, finger and impression 0. */
typedef struct quorix_export_settings {
  int32_t dpi;             /* the resolution ISO and ANSI records state, 2..16000; 0: 500 */
  int32_t mode;            /* the mode the minutiae were found in (decides the ridge types); 0: 2 */
  uint8_t finger_position; /* 0: unknown finger */
  uint8_t impression_type; /* 0: live-scan plain */
} quorix_export_settings;

/* Reading. All zeros (or a null pointer) means: format from the content, first view, no image
 * size given, types given back for mode 2. */
typedef struct quorix_import_settings {
  int32_t format; /* QUORIX_FORMAT_*; QUORIX_FORMAT_UNKNOWN: recognised from the content */
  int32_t view;   /* finger view of a standard record, from 0 */
  int32_t width;  /* image size for formats that store none: needed for an FP code, optional for */
  int32_t height; /* .xyt (without it, the smallest image holding the minutiae) */
  int32_t mode;   /* the mode the types are given back in; 0: 2 */
} quorix_import_settings;

/* What a record said besides its minutiae. */
typedef struct quorix_record_facts {
  int32_t format; /* the format read (or tried, on failure) */
  int32_t width;  /* image size at 500 ppi */
  int32_t height;
  int32_t view_count; /* finger views of a standard record, 0 for the other formats */
} quorix_record_facts;

/* The format of a record from its content alone (never from a name): QUORIX_FORMAT_*. */
QUORIX_API int32_t quorix_format_detect(const uint8_t* bytes, size_t size);
/* "fpc", "iso19794-2", "ansi378", "xyt"; "unknown" for anything else. */
QUORIX_API const char* quorix_format_name(int32_t format);
/* The format of one of those names, QUORIX_FORMAT_UNKNOWN for any other text or null. */
QUORIX_API int32_t quorix_format_from_name(const char* name);

/* Writes `count` minutiae (found in settings->mode, e.g. from quorix_minutiae) of a width x height
 * image as a record of `format` into out (capacity bytes); *length receives its size. When the
 * capacity is too small: QUORIX_BUFFER_TOO_SMALL, nothing written, *length the size needed.
 * QUORIX_CANNOT_HOLD when the minutiae do not fit the format. */
QUORIX_API quorix_status quorix_minutiae_export(const quorix_minutia* minutiae, size_t count, int32_t width,
                                                int32_t height, int32_t format, const quorix_export_settings* settings,
                                                uint8_t* out, size_t capacity, size_t* length, char* message,
                                                size_t message_capacity);

/* The minutiae of the engine's newest capture (its last quorix_fp_code or quorix_verify image) as
 * a record of `format`, with the engine's mode and image size; settings->mode is not used.
 * QUORIX_NO_CAPTURE when the newest capture did not come from an image. Output as above. */
QUORIX_API quorix_status quorix_engine_export(const quorix_engine* engine, int32_t format,
                                              const quorix_export_settings* settings, uint8_t* out, size_t capacity,
                                              size_t* length, char* message, size_t message_capacity);

/* Reads a record into minutiae (capacity entries); *count receives their number (the size needed
 * with QUORIX_BUFFER_TOO_SMALL; minutiae may be null when capacity is 0). facts may be null. */
QUORIX_API quorix_status quorix_minutiae_import(const uint8_t* bytes, size_t size,
                                                const quorix_import_settings* settings, quorix_minutia* minutiae,
                                                size_t capacity, size_t* count, quorix_record_facts* facts,
                                                char* message, size_t message_capacity);

/* A record of one format as another (QUORIX_FORMAT_FP_CODE gives a probe for
 * quorix_verify_fp_code); ridge types pass through unchanged. The minutiae are read at 500 ppi; an
 * ISO or ANSI record written at another writing->dpi holds them scaled to it (positions and image
 * size rounded, angles kept), so that reading it back gives the same positions when the dpi is
 * 500 or more. Output as quorix_minutiae_export. */
QUORIX_API quorix_status quorix_record_convert(const uint8_t* bytes, size_t size, const quorix_import_settings* reading,
                                               int32_t to, const quorix_export_settings* writing, uint8_t* out,
                                               size_t capacity, size_t* length, char* message, size_t message_capacity);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_FORMATS_H */
