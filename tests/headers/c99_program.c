/* The C API header as a strict C99 program sees it, linked against libquorix: an engine, an FP
 * code, a probe and the checks, with nothing but the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorix/formats.h"
#include "quorix/match.h"
#include "quorix/quorix.h"

/* Returns 1 for a failed check and 0 otherwise, after printing the label to stderr on failure, so
   main can add up the results to count failures. */
static int Expect(int condition, const char* what) {
  if (!condition) fprintf(stderr, "c99_program: %s\n", what);
  return condition ? 0 : 1;
}

int main(void) {
  /* An enum makes the 64 by 48 size a constant expression, which C99 needs for the static array
     size on the next line. */
  enum { kWidth = 64, kHeight = 48 };
  /* Static storage keeps the 3072 bytes off the stack. */
  static uint8_t pixels[kWidth * kHeight];
  uint8_t code[QUORIX_FP_CODE_MAX_SIZE];
  quorix_engine* engine = NULL;
  quorix_probe* probe = NULL;
  quorix_fp_code_info info;
  size_t length = 0;
  int32_t score = 0;
  int failures = 0;
  /* Every pixel is 120, so the image is flat, which is why the FP code below is expected to be
     only its header. */
  memset(pixels, 120, sizeof pixels);
  /* No check returns early: every later call runs even after a failure, and failures counts them
     all. */
  failures += Expect(quorix_engine_create(QUORIX_DEFAULT_MODE, &engine) == QUORIX_OK, "engine");
  failures +=
      Expect(quorix_fp_code(engine, pixels, kWidth, kHeight, code, sizeof code, &length) == QUORIX_OK, "FP code");
  /* A length equal to the header size means no minutia bytes follow the header. */
  failures += Expect(length == QUORIX_FP_CODE_HEADER_SIZE, "a flat image has no minutiae");
  /* The check parses the code back, and its total_length must agree with the length quorix_fp_code
     reported. */
  failures += Expect(quorix_fp_code_check(code, length, &info) == QUORIX_OK && info.total_length == length, "check");
  failures += Expect(quorix_probe_create(engine, &probe) == QUORIX_OK, "probe");
  /* The probe has been created but given no capture, so scoring must report QUORIX_NO_PROBE
     instead of a score. */
  failures += Expect(quorix_probe_score(probe, code, length, &score) == QUORIX_NO_PROBE, "no probe yet");
  failures += Expect(strcmp(quorix_version(), QUORIX_VERSION_STRING) == 0, "version");
  {
    const quorix_minutia one = {30, 20, QUORIX_MINUTIA_ENDING, 51, 20};
    uint8_t record[64];
    size_t recordLength = 0;
    failures += Expect(quorix_minutiae_export(&one, 1, kWidth, kHeight, QUORIX_FORMAT_ISO19794_2, NULL, record,
                                              sizeof record, &recordLength, NULL, 0) == QUORIX_OK,
                       "ISO record");
    failures += Expect(quorix_format_detect(record, recordLength) == QUORIX_FORMAT_ISO19794_2, "ISO detected");
  }
  /* Both quorix_legacy_version and quorix_status_message are called here, so both must link
     through the public headers alone. */
  printf("%s: %s\n", quorix_legacy_version(), quorix_status_message(QUORIX_NO_PROBE));
  {
    /* The pair matcher: a finger record of the empty FP code, compared with the code itself. */
    const uint8_t* codes[2];
    size_t sizes[2];
    uint8_t finger[64];
    size_t finger_length = 0;
    quorix_pair_print* first = NULL;
    quorix_pair_print* second = NULL;
    quorix_pair_comparer* comparer = NULL;
    int32_t similarity = -1;
    /* Both entries point at the same empty FP code, so the finger record holds two captures and no
       minutiae. */
    codes[0] = code;
    codes[1] = code;
    sizes[0] = length;
    sizes[1] = length;
    failures += Expect(quorix_finger_record(codes, sizes, 2, finger, sizeof finger, &finger_length) == QUORIX_OK,
                       "finger record");
    failures += Expect(quorix_pair_print_create(code, length, &first) == QUORIX_OK, "pair print");
    failures += Expect(quorix_pair_print_create(finger, finger_length, &second) == QUORIX_OK, "finger print");
    failures += Expect(quorix_pair_comparer_create(&comparer) == QUORIX_OK, "comparer");
    /* similarity starts at -1, so a 0 here proves the comparer wrote it; with no minutiae on
       either side the comparison must still succeed. */
    failures += Expect(quorix_pair_compare(comparer, first, second, &similarity) == QUORIX_OK && similarity == 0,
                       "no minutiae, no similarity");
    /* The pair objects are freed in reverse order of creation; the probe and engine outlive this
       block and are freed after it. */
    quorix_pair_comparer_destroy(comparer);
    quorix_pair_print_destroy(second);
    quorix_pair_print_destroy(first);
  }
  quorix_probe_destroy(probe);
  quorix_engine_destroy(engine);
  /* The exit status only reports whether any check failed, not which one. */
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
