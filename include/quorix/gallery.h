/* quorix/gallery.h: 1:N identification over a gallery of enrolled Templates (libquorix).
 *
 * A quorix_gallery holds Templates in memory under string ids, each checked once when it is added
 * and kept in the form scoring reads, so a search costs about a microsecond per Template on one
 * core and shares out over threads. A quorix_gallery_file is the gallery on disk: one SQLite file
 * with each Template's id, finger label, quality and time of enrollment; a search loads it into a
 * quorix_gallery first.
 *
 * Scores are exactly the classic ones: for an image probe what IdentifyFind (and quorix_verify)
 * gives each Template, for an FP code probe what VerifyFPCode gives. Results are ordered by score,
 * highest first, and equal scores by id (byte order); they do not depend on the thread count.
 *
 * Ids are text of 1 to QUORIX_GALLERY_MAX_ID bytes (given NUL-terminated).
 *
 * Threads: searches may run at the same time on one gallery; a change (add, remove, load) must not
 * overlap anything else on that gallery. A gallery file handle is used by one thread at a time;
 * several handles (also in several processes) may read one file while one of them writes.
 */
#ifndef QUORIX_GALLERY_H
#define QUORIX_GALLERY_H

#include <stddef.h>
#include <stdint.h>

#include "quorix/match.h"
#include "quorix/quorix.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORIX_GALLERY_MAX_ID 1024

/* ---- In memory ------------------------------------------------------------------------------- */

typedef struct quorix_gallery quorix_gallery;

/* A new, empty gallery. *gallery is set to null on failure. */
QUORIX_API quorix_status quorix_gallery_create(quorix_gallery** gallery);
QUORIX_API void quorix_gallery_destroy(quorix_gallery* gallery);

/* Adds a Template (at least QUORIX_TEMPLATE_SIZE bytes) under `id`. Refused, with the gallery
 * unchanged: QUORIX_BAD_ID, QUORIX_DUPLICATE_ID, QUORIX_TRUNCATED, the Template's first failing
 * check (QUORIX_BAD_KIND, QUORIX_BAD_COUNT, QUORIX_BAD_CRC, as quorix_verify reports it),
 * QUORIX_GALLERY_FULL or QUORIX_NO_MEMORY. */
QUORIX_API quorix_status quorix_gallery_add(quorix_gallery* gallery, const char* id, const uint8_t* template_record,
                                            size_t template_size);

/* Removes the Template of this id: QUORIX_OK or QUORIX_UNKNOWN_ID. */
QUORIX_API quorix_status quorix_gallery_remove(quorix_gallery* gallery, const char* id);

/* The number of Templates (0 for null). */
QUORIX_API size_t quorix_gallery_count(const quorix_gallery* gallery);

/* The Template stored under `id`, byte for byte as added (QUORIX_TEMPLATE_SIZE bytes). */
QUORIX_API quorix_status quorix_gallery_template(const quorix_gallery* gallery, const char* id,
                                                 uint8_t* template_record, size_t capacity);

/* A probe for gallery searches, in the engine's mode; it keeps its own state. */
typedef struct quorix_gallery_probe quorix_gallery_probe;

QUORIX_API quorix_status quorix_gallery_probe_create(const quorix_engine* engine, quorix_gallery_probe** probe);
QUORIX_API void quorix_gallery_probe_destroy(quorix_gallery_probe* probe);

/* An image, processed once as quorix_probe_prepare processes it. On failure the probe is empty. */
QUORIX_API quorix_status quorix_gallery_probe_prepare(quorix_gallery_probe* probe, const uint8_t* pixels, int32_t width,
                                                      int32_t height);

/* An FP code (fp_code_size bytes, at least its header's length), checked as quorix_fp_code_check
 * checks it. */
QUORIX_API quorix_status quorix_gallery_probe_prepare_fp_code(quorix_gallery_probe* probe, const uint8_t* fp_code,
                                                              size_t fp_code_size);

/* The search's answer: the best Templates, highest score first, equal scores by id. */
typedef struct quorix_gallery_results quorix_gallery_results;

/* The best top_k Templates for the probe (all of them when top_k is at least the gallery's count),
 * searched on `threads` threads (at least 1; the calling thread is one of them). *results is set
 * to null on failure. QUORIX_NO_PROBE when the probe holds nothing. */
QUORIX_API quorix_status quorix_gallery_identify(const quorix_gallery* gallery, const quorix_gallery_probe* probe,
                                                 size_t top_k, int32_t threads, quorix_gallery_results** results);
QUORIX_API void quorix_gallery_results_destroy(quorix_gallery_results* results);
/* The number of results (0 for null). */
QUORIX_API size_t quorix_gallery_results_count(const quorix_gallery_results* results);
/* The id at `rank` (from 0), NUL-terminated, valid until the results are destroyed; null when
 * rank is out of range. */
QUORIX_API const char* quorix_gallery_results_id(const quorix_gallery_results* results, size_t rank);
/* The score at `rank`, 0..100; -1 when rank is out of range. */
QUORIX_API int32_t quorix_gallery_results_score(const quorix_gallery_results* results, size_t rank);

/* ---- Prints for the pair matcher (quorix/match.h) ----------------------------------------------
 * Beside its Templates a gallery holds prints for the pair matcher, under ids of their own: finger
 * records or FP codes, each prepared once when it is added, then searched with the pair matcher.
 * An id may name a Template, a print, or both; the two kinds are added, removed and searched apart.
 * Results are ranked by similarity (0..100, see quorix/match.h), equal similarities by id, the same
 * for any thread count. */

/* Adds a finger record or an FP code (`size` bytes) under `id`. Refused, with the gallery
 * unchanged: QUORIX_BAD_ID, QUORIX_DUPLICATE_ID, the record's failing check as
 * quorix_pair_print_create reports it, QUORIX_GALLERY_FULL or QUORIX_NO_MEMORY. */
QUORIX_API quorix_status quorix_gallery_add_pair_record(quorix_gallery* gallery, const char* id, const uint8_t* record,
                                                        size_t size);

/* Removes the print of this id: QUORIX_OK or QUORIX_UNKNOWN_ID. */
QUORIX_API quorix_status quorix_gallery_remove_pair_record(quorix_gallery* gallery, const char* id);

/* The number of prints (0 for null). */
QUORIX_API size_t quorix_gallery_pair_count(const quorix_gallery* gallery);

/* The best top_k prints for a prepared probe (an FP code or a finger record), compared on `threads`
 * threads (at least 1; the calling thread is one of them). *results is set to null on failure. */
QUORIX_API quorix_status quorix_gallery_identify_pairs(const quorix_gallery* gallery, const quorix_pair_print* probe,
                                                       size_t top_k, int32_t threads, quorix_gallery_results** results);

/* ---- On disk: the SQLite gallery file ---------------------------------------------------------- */

typedef struct quorix_gallery_file quorix_gallery_file;

/* A new, empty gallery file at `path` (QUORIX_FILE_EXISTS when the path is taken, a link included).
 * It holds biometric data, so it is made readable and writable by its owner alone (0600 less the
 * umask), as are its -wal and -shm companions; opening an existing file never changes its mode. */
QUORIX_API quorix_status quorix_gallery_file_create(const char* path, quorix_gallery_file** file);
/* An existing gallery file (QUORIX_FILE_MISSING, QUORIX_NOT_A_GALLERY); read_only 1 refuses changes. */
QUORIX_API quorix_status quorix_gallery_file_open(const char* path, int32_t read_only, quorix_gallery_file** file);
QUORIX_API void quorix_gallery_file_close(quorix_gallery_file* file);

/* The last failure of this handle in words: which id, which check, what SQLite said ("" when none). */
QUORIX_API const char* quorix_gallery_file_message(const quorix_gallery_file* file);

/* One Template to store. fp_codes (the captures it was enrolled from) may be null with count 0. */
typedef struct quorix_gallery_file_entry {
  const char* id;
  const char* finger; /* a label of the caller's choosing; null for none */
  const uint8_t* template_record;
  size_t template_size; /* must be QUORIX_TEMPLATE_SIZE */
  const uint8_t* const* fp_codes;
  const size_t* fp_code_sizes;
  size_t fp_code_count;
} quorix_gallery_file_entry;

/* Stores the entries in one transaction: all of them or, on any refusal, none. Refused: QUORIX_BAD_ID,
 * QUORIX_WRONG_SIZE, a damaged Template (QUORIX_BAD_KIND, QUORIX_BAD_COUNT, QUORIX_BAD_CRC), an FP
 * code the pair matcher refuses (the same statuses, or QUORIX_TRUNCATED; more than
 * QUORIX_FINGER_RECORD_MAX_CAPTURES of them: QUORIX_BAD_COUNT),
 * QUORIX_DUPLICATE_ID (also within the entries), QUORIX_STORAGE_FAILED; the message names the id. */
QUORIX_API quorix_status quorix_gallery_file_add(quorix_gallery_file* file, const quorix_gallery_file_entry* entries,
                                                 size_t count);

/* Removes the Template of this id (and its FP codes): QUORIX_OK or QUORIX_UNKNOWN_ID. */
QUORIX_API quorix_status quorix_gallery_file_remove(quorix_gallery_file* file, const char* id);

QUORIX_API quorix_status quorix_gallery_file_count(quorix_gallery_file* file, size_t* count);

/* The Template stored under `id` (QUORIX_TEMPLATE_SIZE bytes). */
QUORIX_API quorix_status quorix_gallery_file_template(quorix_gallery_file* file, const char* id,
                                                      uint8_t* template_record, size_t capacity);

/* The FP codes stored with the Template of `id` (its enrollment captures), in capture order, as one
 * finger record (quorix/match.h) into `record` (capacity bytes); *length receives its size, 0 when
 * the Template was stored without captures. When capacity is too small: QUORIX_BUFFER_TOO_SMALL,
 * nothing written, *length the size needed (record may be null when capacity is 0). Also
 * QUORIX_UNKNOWN_ID, or the failing check of a stored FP code changed behind the library's back
 * (the message names the id). */
QUORIX_API quorix_status quorix_gallery_file_finger_record(quorix_gallery_file* file, const char* id, uint8_t* record,
                                                           size_t capacity, size_t* length);

/* One stored Template as a listing shows it; the pointers last until the visitor returns. */
typedef struct quorix_gallery_file_row {
  const char* id;
  const char* finger;
  const char* enrolled_at; /* UTC, "YYYY-MM-DDTHH:MM:SSZ" */
  int32_t quality;
  const uint8_t* template_record;
  size_t template_size;
  int32_t captures; /* FP codes of enrollment captures kept with it (for the pair matcher) */
} quorix_gallery_file_row;

/* Calls visit for every stored Template in the order they were stored; a visit returning 0 stops. */
QUORIX_API quorix_status quorix_gallery_file_list(quorix_gallery_file* file,
                                                  int (*visit)(void* context, const quorix_gallery_file_row* row),
                                                  void* context);

/* Adds every Template of the file to the gallery, checked and decoded on `threads` threads. A
 * stored row damaged behind the library's back (or whose id the gallery holds already) is left out
 * and counted in *refused, the message naming the first; on failure the gallery is unchanged. */
QUORIX_API quorix_status quorix_gallery_load(quorix_gallery* gallery, quorix_gallery_file* file, int32_t threads,
                                             size_t* refused);

/* Adds, as prints for the pair matcher, the finger record of every enrollee the file holds with
 * the FP codes of its captures ('quorix enroll --keep-captures --gallery'), each under the
 * enrollee's id and prepared on `threads` threads. Enrollees stored without captures are skipped
 * and counted in *without_captures. An enrollee whose stored FP codes fail their checks (changed
 * behind the library's back), or whose id the gallery's prints hold already, is left out and
 * counted in *refused, the message naming the first; on failure the gallery is unchanged. */
QUORIX_API quorix_status quorix_gallery_load_pair_records(quorix_gallery* gallery, quorix_gallery_file* file,
                                                          int32_t threads, size_t* refused, size_t* without_captures);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_GALLERY_H */
