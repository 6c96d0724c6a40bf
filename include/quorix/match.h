/* quorix pair matcher: the second matcher, over FP codes, beside the exact Template matcher.
 *
 * The exact matcher (quorix_verify and friends) scores a probe against a stored Template with the
 * classic scores. The pair matcher is for deployments that keep the FP codes of each finger's
 * enrollment captures (a finger record): it pairs the minutiae of two prints along the edges
 * between neighbouring minutiae and is far more accurate. Its similarity does not depend on where
 * the finger lay or how it was turned, and is the same on every platform (integer arithmetic).
 *
 * A record is prepared once (quorix_pair_print_create) and compared any number of times; a
 * comparer holds the working memory of comparisons and is used by one thread at a time. Prepared
 * prints are only read by comparisons, so any number of threads may compare the same ones.
 *
 * Similarity 0..100: the edges that agree between the paired minutiae per minutia of the area both
 * prints share, times 25, capped at 100. The thresholds below were measured on the impostor
 * comparisons of the shared test sets.
 *
 * Finger record bytes (little-endian): CRC-32 of bytes 4..end (4 bytes), kind 2 (1 byte), total
 * length (4 bytes), number of FP codes (2 bytes), then the FP codes back to back.
 */
#ifndef QUORIX_MATCH_H
#define QUORIX_MATCH_H

#include <stddef.h>
#include <stdint.h>

#include "quorix/quorix.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORIX_PAIR_THRESHOLD_FMR100 23   /* about 1 % of impostor comparisons accepted */
#define QUORIX_PAIR_THRESHOLD_FMR1000 31  /* about 0.1 % */
#define QUORIX_PAIR_THRESHOLD_FMR10000 39 /* about 0.01 % */
#define QUORIX_PAIR_MAX_MINUTIAE 1024     /* per FP code */
#define QUORIX_FINGER_RECORD_MAX_CAPTURES 64

typedef struct quorix_pair_print quorix_pair_print;
typedef struct quorix_pair_comparer quorix_pair_comparer;

/* Prepares an FP code (kind 1) or a finger record (kind 2) of `size` bytes. QUORIX_BAD_KIND,
 * QUORIX_BAD_CRC, QUORIX_BAD_COUNT (a count that does not fit the length, or more than
 * QUORIX_PAIR_MAX_MINUTIAE minutiae in one FP code), QUORIX_TRUNCATED (fewer bytes than the record
 * says), QUORIX_NO_MEMORY. *print is null on failure. */
QUORIX_API quorix_status quorix_pair_print_create(const uint8_t* record, size_t size, quorix_pair_print** print);
QUORIX_API void quorix_pair_print_destroy(quorix_pair_print* print);
/* FP codes held (1 for an FP code) and minutiae over all of them; 0 for null. */
QUORIX_API int32_t quorix_pair_print_captures(const quorix_pair_print* print);
QUORIX_API int32_t quorix_pair_print_minutiae(const quorix_pair_print* print);

QUORIX_API quorix_status quorix_pair_comparer_create(quorix_pair_comparer** comparer);
QUORIX_API void quorix_pair_comparer_destroy(quorix_pair_comparer* comparer);

/* The similarity 0..100 of two prepared prints; a finger record compares as its best FP code. */
QUORIX_API quorix_status quorix_pair_compare(quorix_pair_comparer* comparer, const quorix_pair_print* probe,
                                             const quorix_pair_print* gallery, int32_t* similarity);

/* The finger record of `count` FP codes (fp_codes[i] of sizes[i] bytes, each checked as
 * quorix_pair_print_create checks it; at most QUORIX_FINGER_RECORD_MAX_CAPTURES) into record
 * (capacity bytes); *length receives its size. When capacity is too small: QUORIX_BUFFER_TOO_SMALL,
 * nothing written, *length the size needed (record may be null when capacity is 0). */
QUORIX_API quorix_status quorix_finger_record(const uint8_t* const* fp_codes, const size_t* sizes, size_t count,
                                              uint8_t* record, size_t capacity, size_t* length);

/* The FP codes a finger record of `size` bytes holds, in capture order: their number into *count
 * and, for the first `capacity` of them, where each lies inside `record` (fp_codes[i]) and its
 * length (sizes[i]). The record is checked whole (kind, length, CRC, each FP code's place in it) as
 * quorix_pair_print_create checks it; the FP codes themselves are checked where they are used.
 * QUORIX_BUFFER_TOO_SMALL when capacity is below *count (the first `capacity` are given; fp_codes
 * and sizes may be null when capacity is 0). */
QUORIX_API quorix_status quorix_finger_record_fp_codes(const uint8_t* record, size_t size, const uint8_t** fp_codes,
                                                       size_t* sizes, size_t capacity, size_t* count);

/* ---- Capture feedback: is a capture worth keeping? ------------------------------------------ */

/* Verdicts, in the order a user must act on them. */
#define QUORIX_CAPTURE_GOOD 0
#define QUORIX_CAPTURE_NO_FINGERPRINT 1        /* hardly any ridges: no finger on the sensor, a smudge */
#define QUORIX_CAPTURE_TOO_LITTLE_FOREGROUND 2 /* a print, but only a small part of the image: place it again */
#define QUORIX_CAPTURE_TOO_FEW_MINUTIAE 3      /* too few reliable minutiae to match on: press, clean */

typedef struct quorix_capture_report {
  int32_t verdict;           /* QUORIX_CAPTURE_* */
  int32_t blocks;            /* blocks of the image */
  int32_t foreground_blocks; /* blocks kept as print */
  int32_t ridge_blocks;      /* print blocks with a measured ridge frequency */
  int32_t minutiae;
} quorix_capture_report;

/* The report on the engine's newest capture made from an image (its last quorix_fp_code or
 * quorix_verify); QUORIX_NO_CAPTURE when that operation made no capture from an image. The pair
 * matcher's enrollment should keep only QUORIX_CAPTURE_GOOD captures. */
QUORIX_API quorix_status quorix_capture_report_of(const quorix_engine* engine, quorix_capture_report* report);

/* A short English sentence for a verdict; never null. */
QUORIX_API const char* quorix_capture_verdict_message(int32_t verdict);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_MATCH_H */
