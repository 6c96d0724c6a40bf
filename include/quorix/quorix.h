/* quorix: the fingerprint library's handle-based C API (libquorix).
 *
 * Images are 8-bit grey, width x height bytes, row by row (row length = width), with width and
 * height in 1..32767; the library only reads them. Records (FP codes and Templates) are byte
 * buffers the caller owns.
 *
 * Threads: every object (engine, enrollment, probe) holds all of its own state and the library
 * keeps nothing process-wide, so any number of objects may be used at once on any threads. One
 * object is used by one thread at a time.
 *
 * Errors: every function that can fail returns a quorix_status; QUORIX_OK (0) is success, each
 * failure has its own negative code and quorix_status_message() describes it. The codes the
 * classic exports of quorixc.h return (-1, -3, -4, -5) keep their values and meanings here. No
 * function crashes on a null pointer or a short buffer: it reports QUORIX_NULL_ARGUMENT,
 * QUORIX_TRUNCATED or QUORIX_BUFFER_TOO_SMALL. Outputs are written only on success unless a
 * function says otherwise.
 *
 * Results: for the same image, mode and records, every FP code, Template and score is byte for
 * byte what the classic exports give.
 *
 * More features live in headers of their own beside this one (quorix/<feature>.h); they share
 * these types and status codes.
 */
#ifndef QUORIX_QUORIX_H
#define QUORIX_QUORIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define QUORIX_API
#else
#define QUORIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The SDK's semantic version (the library's soname carries the major number). */
#define QUORIX_VERSION_MAJOR 1
#define QUORIX_VERSION_MINOR 0
#define QUORIX_VERSION_PATCH 0
#define QUORIX_VERSION_STRING "1.0.0"

/* Status codes. New codes are only ever added at the end, each with its message. */
typedef enum quorix_status {
  QUORIX_OK = 0,
  QUORIX_NO_MEMORY = -1,          /* a heap allocation failed */
  QUORIX_BAD_CRC = -3,            /* the CRC stored in a record does not match its contents */
  QUORIX_BAD_COUNT = -4,          /* a Template's entry count is not 12, or an FP code's count does not fit */
  QUORIX_BAD_KIND = -5,           /* a record's kind byte is not 1 */
  QUORIX_BAD_SIZE = -6,           /* an image width or height outside 1..32767 */
  QUORIX_NULL_ARGUMENT = -7,      /* a pointer that must be given is null */
  QUORIX_BUFFER_TOO_SMALL = -8,   /* an output buffer is smaller than the result; the size needed is reported */
  QUORIX_TRUNCATED = -9,          /* a record (or, in quorix.hpp, an image) is shorter than its size says */
  QUORIX_NO_PROBE = -10,          /* a probe scored before an image was prepared in it successfully */
  QUORIX_CAPTURE_TOO_LARGE = -11, /* a capture has more minutiae than an FP code can hold (8190) */
  QUORIX_BAD_MODE = -12,          /* a processing mode other than 1, 2, 3 or 4 */
  QUORIX_SIZE_MISMATCH = -13,     /* an enrollment capture whose size differs from the first capture's */
  QUORIX_NO_CAPTURE = -14,        /* nothing to show: no capture (or, for a skeleton, none from an image) */
  QUORIX_INCOMPLETE = -15,        /* an enrollment asked for its Template before it completed */
  QUORIX_BAD_RECORD = -16,        /* a minutiae record (ISO, ANSI, .xyt, FP code) is malformed: see its message */
  QUORIX_CANNOT_HOLD = -17,       /* the minutiae do not fit the record format asked for (count, position) */
  QUORIX_DUPLICATE_ID = -18,      /* a gallery holds a Template of this id already */
  QUORIX_UNKNOWN_ID = -19,        /* a gallery holds no Template of this id */
  QUORIX_BAD_ID = -20,            /* an id that is empty or longer than QUORIX_GALLERY_MAX_ID bytes */
  QUORIX_GALLERY_FULL = -21,      /* a gallery cannot hold more Templates */
  QUORIX_STORAGE_FAILED = -22,    /* the gallery file could not be read or written (see its message) */
  QUORIX_NOT_A_GALLERY = -23,     /* the file is not a gallery file (or one of a newer layout) */
  QUORIX_FILE_EXISTS = -24,       /* a new gallery file asked for where a file exists */
  QUORIX_FILE_MISSING = -25,      /* a gallery file that does not exist */
  QUORIX_WRONG_SIZE = -26,        /* a Template to store that is not QUORIX_TEMPLATE_SIZE bytes */
  QUORIX_NOT_A_FINGER = -27,      /* an FP code with more minutiae than a finger gives: never scored */
  QUORIX_BAD_RESOLUTION = -28     /* a sensor resolution outside QUORIX_LOWEST_PPI..QUORIX_HIGHEST_PPI */
} quorix_status;

/* A short English sentence for any status, also for the classic exports' negative results; never
 * null, static storage. */
QUORIX_API const char* quorix_status_message(int status);

/* "1.0.0" (QUORIX_VERSION_STRING of the library actually loaded). */
QUORIX_API const char* quorix_version(void);
/* The classic library's text, "Version 1.01.02 quorixc.dll". */
QUORIX_API const char* quorix_legacy_version(void);

/* Record sizes. A Template is always 825 bytes; an FP code of n minutiae is 9 + 8 * n bytes. */
#define QUORIX_TEMPLATE_SIZE 825
#define QUORIX_TEMPLATE_ENTRIES 12
#define QUORIX_TEMPLATE_RELATIONS 11
#define QUORIX_FP_CODE_HEADER_SIZE 9
#define QUORIX_FP_CODE_MINUTIA_SIZE 8
#define QUORIX_FP_CODE_MAX_MINUTIAE 8190
#define QUORIX_FP_CODE_MAX_SIZE 65529
/* The most minutiae an FP code may hold to be scored. FP code minutiae carry no type and match
 * either type, so a code crowded with minutiae reaches any Template by number alone; real prints
 * give far fewer. Larger codes are valid records but are refused as probes (QUORIX_NOT_A_FINGER). */
#define QUORIX_FP_CODE_PROBE_MAX_MINUTIAE 96
#define QUORIX_MAX_IMAGE_SIDE 32767

/* Processing modes: 2 (one enhancement pass) is the default; 1 and 4 run two passes with a
 * stricter (1) or looser (4) foreground; 3 inverts the grey levels first and runs two passes.
 * Templates and what is scored against them should be made in the same mode. */
#define QUORIX_DEFAULT_MODE 2

/* Minutia types. FP codes store no type: their minutiae read back as QUORIX_MINUTIA_UNKNOWN. */
#define QUORIX_MINUTIA_UNKNOWN 0
#define QUORIX_MINUTIA_ENDING 1
#define QUORIX_MINUTIA_BIFURCATION 3

/* One minutia in image coordinates (x: column from the left, y: row from the top). Its direction
 * is the vector from (x, y) to the direction point (dir_x, dir_y). */
typedef struct quorix_minutia {
  int32_t x;
  int32_t y;
  int32_t type; /* QUORIX_MINUTIA_* */
  int32_t dir_x;
  int32_t dir_y;
} quorix_minutia;

/* ---- Sensor resolution ------------------------------------------------------------------------ */

/* Every stage is tuned for 500 pixels per inch. A capture of another resolution is resampled to it
 * first (bilinear over pixel centres, integer arithmetic: the same pixels on every platform); at
 * 500 ppi the image is passed on unchanged, so scores and records are exactly those of the image. */
#define QUORIX_NATIVE_PPI 500
#define QUORIX_LOWEST_PPI 200
#define QUORIX_HIGHEST_PPI 2000

/* The size of a width x height capture of `ppi` once at 500 ppi: each side x 500 / ppi, rounded.
 * QUORIX_BAD_RESOLUTION, QUORIX_BAD_SIZE (either size outside 1..QUORIX_MAX_IMAGE_SIDE). */
QUORIX_API quorix_status quorix_resampled_size(int32_t width, int32_t height, int32_t ppi, int32_t* out_width,
                                               int32_t* out_height);

/* Resamples a capture of `ppi` to 500 ppi into out (capacity bytes, at least *out_width x
 * *out_height as quorix_resampled_size gives them, which it also sets here). Statuses as there,
 * and QUORIX_BUFFER_TOO_SMALL (nothing written). */
QUORIX_API quorix_status quorix_resample_to_500ppi(const uint8_t* pixels, int32_t width, int32_t height, int32_t ppi,
                                                   uint8_t* out, size_t capacity, int32_t* out_width,
                                                   int32_t* out_height);

/* ---- Engine: FP codes, verification and the newest capture ---------------------------------- */

typedef struct quorix_engine quorix_engine;

/* A new engine in `mode` (1..4). *engine is set to null on failure. */
QUORIX_API quorix_status quorix_engine_create(int32_t mode, quorix_engine** engine);
/* Releases the engine and all it holds; null is ignored. */
QUORIX_API void quorix_engine_destroy(quorix_engine* engine);
/* Chooses another mode; releases the newest capture. */
QUORIX_API quorix_status quorix_engine_set_mode(quorix_engine* engine, int32_t mode);
/* The engine's mode, or 0 for null. */
QUORIX_API int32_t quorix_engine_mode(const quorix_engine* engine);

/* Makes the FP code of an image into fp_code (capacity bytes) and its length into *length. When
 * capacity is too small: QUORIX_BUFFER_TOO_SMALL, nothing written to fp_code, *length the size
 * needed (fp_code may be null when capacity is 0). QUORIX_FP_CODE_MAX_SIZE bytes always suffice.
 * The capture stays the engine's newest (quorix_minutiae), also when the buffer was too small. */
QUORIX_API quorix_status quorix_fp_code(quorix_engine* engine, const uint8_t* pixels, int32_t width, int32_t height,
                                        uint8_t* fp_code, size_t capacity, size_t* length);

/* Scores an image against a Template: *score is the percentage (0..100) of the Template's twelve
 * minutiae found again. The caller chooses the threshold. The Template is checked first. */
QUORIX_API quorix_status quorix_verify(quorix_engine* engine, const uint8_t* pixels, int32_t width, int32_t height,
                                       const uint8_t* template_record, size_t template_size, int32_t* score);

/* Scores a stored FP code (fp_code_size bytes, at least its header's length) against a Template,
 * as quorix_verify scores the image it was made from. FP codes from untrusted sources are scored
 * only up to QUORIX_FP_CODE_PROBE_MAX_MINUTIAE minutiae: a larger one gives QUORIX_NOT_A_FINGER. */
QUORIX_API quorix_status quorix_verify_fp_code(quorix_engine* engine, const uint8_t* fp_code, size_t fp_code_size,
                                               const uint8_t* template_record, size_t template_size, int32_t* score);

/* The minutiae of the engine's newest capture (the image or FP code of its last quorix_fp_code,
 * quorix_verify or quorix_verify_fp_code), in the library's order. *count receives their number;
 * when capacity is smaller: QUORIX_BUFFER_TOO_SMALL and nothing written (minutiae may be null when
 * capacity is 0). QUORIX_NO_CAPTURE when the last operation made no capture. */
QUORIX_API quorix_status quorix_minutiae(const quorix_engine* engine, quorix_minutia* minutiae, size_t capacity,
                                         size_t* count);

/* The working image after the newest capture's extraction: nonzero pixels are the ridge skeleton
 * (their values are extraction labels), 0 elsewhere. *width and *height receive its size; pixels
 * needs width * height bytes (QUORIX_BUFFER_TOO_SMALL otherwise, sizes still set).
 * QUORIX_NO_CAPTURE when the newest capture did not come from an image. */
QUORIX_API quorix_status quorix_skeleton(const quorix_engine* engine, uint8_t* pixels, size_t capacity, int32_t* width,
                                         int32_t* height);

/* ---- Enrollment: several captures of one finger become one Template ------------------------- */

typedef struct quorix_enrollment quorix_enrollment;

/* The answer to one capture. A capture "consolidates" when the Template can be written from the
 * captures so far; enrollment completes on the third consolidating capture in a row, so at the
 * earliest on the fourth capture. */
typedef struct quorix_enrollment_step {
  int32_t capture;      /* number of this capture in the enrollment, from 1 */
  int32_t complete;     /* 1 when the enrollment is complete: quorix_enrollment_template */
  int32_t consolidated; /* 1 when this capture consolidated */
  int32_t run;          /* consolidating captures in a row, ending with this one */
  int32_t broken_by;    /* number of the latest capture that ended a run of consolidations, 0 if none */
} quorix_enrollment_step;

/* A new, empty enrollment in the engine's mode. It keeps its own state: the engine is not used
 * again and may be destroyed first. */
QUORIX_API quorix_status quorix_enrollment_create(const quorix_engine* engine, quorix_enrollment** enrollment);
QUORIX_API void quorix_enrollment_destroy(quorix_enrollment* enrollment);
/* Forgets every capture: the next one starts a new enrollment. */
QUORIX_API void quorix_enrollment_restart(quorix_enrollment* enrollment);

/* Adds one capture. Every capture must have the first one's size (QUORIX_SIZE_MISMATCH). A capture
 * that fails (QUORIX_NO_MEMORY) still counts and ends the run; *step is filled then too. Captures
 * after completion continue the enrollment; each consolidating one rewrites the Template. */
QUORIX_API quorix_status quorix_enrollment_add(quorix_enrollment* enrollment, const uint8_t* pixels, int32_t width,
                                               int32_t height, quorix_enrollment_step* step);

/* Copies the Template (QUORIX_TEMPLATE_SIZE bytes) of a complete enrollment. */
QUORIX_API quorix_status quorix_enrollment_template(const quorix_enrollment* enrollment, uint8_t* template_record,
                                                    size_t capacity);

/* The minutiae of the newest capture of the enrollment, as quorix_minutiae. */
QUORIX_API quorix_status quorix_enrollment_minutiae(const quorix_enrollment* enrollment, quorix_minutia* minutiae,
                                                    size_t capacity, size_t* count);

/* ---- Identification: one probe image processed once, scored against many Templates ---------- */

typedef struct quorix_probe quorix_probe;

/* A new probe in the engine's mode, with no image yet. Like an enrollment it keeps its own state. */
QUORIX_API quorix_status quorix_probe_create(const quorix_engine* engine, quorix_probe** probe);
QUORIX_API void quorix_probe_destroy(quorix_probe* probe);

/* Processes the probe image, replacing any earlier one. On failure the probe holds no image. */
QUORIX_API quorix_status quorix_probe_prepare(quorix_probe* probe, const uint8_t* pixels, int32_t width,
                                              int32_t height);

/* Scores the prepared image against one Template: the score quorix_verify gives for that image.
 * Nothing else changes what a probe scores. QUORIX_NO_PROBE before a successful prepare. */
QUORIX_API quorix_status quorix_probe_score(quorix_probe* probe, const uint8_t* template_record, size_t template_size,
                                            int32_t* score);

/* The minutiae of the prepared image, as quorix_minutiae. */
QUORIX_API quorix_status quorix_probe_minutiae(const quorix_probe* probe, quorix_minutia* minutiae, size_t capacity,
                                               size_t* count);

/* ---- Records: checks and fields -------------------------------------------------------------- */

typedef struct quorix_template_relation {
  int16_t distance;        /* averaged distance in pixels to the other minutia */
  int16_t angle_at_owner;  /* averaged relative angle 1..360 at this minutia */
  int16_t angle_at_target; /* and at the other one */
} quorix_template_relation;

typedef struct quorix_template_entry {
  uint8_t score; /* percentage of the enrollment's captures that showed this minutia */
  uint8_t type;  /* QUORIX_MINUTIA_* */
  quorix_template_relation relations[QUORIX_TEMPLATE_RELATIONS]; /* to the other entries, in order */
} quorix_template_entry;

typedef struct quorix_template_info {
  uint32_t stored_crc;
  uint32_t computed_crc; /* over body_length body bytes, 0 when they are not all given */
  uint8_t kind;
  uint8_t reserved;
  uint8_t entry_count;
  uint16_t body_length;
  int32_t length;       /* the classic GetLengthTemplate's result: 825, or its negative status */
  int32_t quality;      /* the classic GetQualityTemplate's result: mean entry score, or its negative status */
  int32_t entries_read; /* entries decoded below, as far as the bytes go (0..12) */
  quorix_template_entry entries[QUORIX_TEMPLATE_ENTRIES];
} quorix_template_info;

/* Checks a Template as quorix_verify does and, when info is not null, takes it apart: the fields
 * are filled as far as the bytes go, whatever the checks say (length and quality only from 825
 * bytes). Status: QUORIX_TRUNCATED below 825 bytes, else the first failing check (kind, entry
 * count, CRC), else QUORIX_OK. */
QUORIX_API quorix_status quorix_template_check(const uint8_t* template_record, size_t size, quorix_template_info* info);

typedef struct quorix_fp_code_info {
  uint32_t stored_crc;
  uint32_t computed_crc; /* from byte 4 over total_length - 4 bytes, 0 when they are not all given */
  uint8_t kind;
  uint16_t total_length;
  int16_t minutia_count;
} quorix_fp_code_info;

/* Checks an FP code as quorix_verify_fp_code does and, when info is not null, reads its header
 * (from 9 bytes on, whatever the checks say). Status: QUORIX_TRUNCATED below 9 bytes or below
 * total_length, QUORIX_BAD_KIND, QUORIX_BAD_COUNT (total_length below 9, or a count that is
 * negative or does not fit total_length), QUORIX_BAD_CRC, QUORIX_NOT_A_FINGER (more minutiae than
 * QUORIX_FP_CODE_PROBE_MAX_MINUTIAE: a sound record that cannot be scored), else QUORIX_OK. */
QUORIX_API quorix_status quorix_fp_code_check(const uint8_t* fp_code, size_t size, quorix_fp_code_info* info);

/* The minutiae records of an FP code, as many as its count asks and its bytes (up to total_length)
 * hold, whatever the checks say; *count receives that number and the rest is as quorix_minutiae.
 * QUORIX_TRUNCATED below 9 bytes. */
QUORIX_API quorix_status quorix_fp_code_minutiae(const uint8_t* fp_code, size_t size, quorix_minutia* minutiae,
                                                 size_t capacity, size_t* count);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_QUORIX_H */
