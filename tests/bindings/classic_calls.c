/* The reference for the Java and C# callers of the classic library: the same calls in the same
 * order on the same prints, printed in the same lines, so that a declaration that reads a result
 * wrongly (an int for a short, a freed string) shows as a difference from this program's output.
 * The Java and C# programs beside it mirror this file line for line.
 *
 * usage: classic_calls FOLDER   (FOLDER holds 101_1.pgm ... 103_1.pgm of a shared set) */
#include <quorixc.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int32_t width;
  int32_t height;
  uint8_t* pixels;
} Print;

/* Binary PGM: "P5", width, height and maximum as text (with # comments), one whitespace, pixels. */
static int ReadNumber(FILE* file, int32_t* value) {
  int c = fgetc(file);
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = fgetc(file);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      c = fgetc(file);
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') return 0;
  *value = 0;
  while (c >= '0' && c <= '9') {
    *value = *value * 10 + (c - '0');
    c = fgetc(file);
  }
  return 1;
}

static Print ReadPrint(const char* folder, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.pgm", folder, name);
  FILE* file = fopen(path, "rb");
  Print print = {0, 0, NULL};
  int32_t maximum = 0;
  if (file == NULL || fgetc(file) != 'P' || fgetc(file) != '5' || !ReadNumber(file, &print.width) ||
      !ReadNumber(file, &print.height) || !ReadNumber(file, &maximum) || maximum != 255) {
    fprintf(stderr, "%s: not a binary PGM\n", path);
    exit(1);
  }
  size_t size = (size_t)print.width * (size_t)print.height;
  print.pixels = malloc(size);
  if (print.pixels == NULL || fread(print.pixels, 1, size, file) != size) {
    fprintf(stderr, "%s: short\n", path);
    exit(1);
  }
  fclose(file);
  return print;
}

/* FNV-1a, 64 bits: short enough to print, the same in every language. */
static uint64_t Hash(const uint8_t* bytes, size_t length) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3u;
  }
  return hash;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: classic_calls FOLDER\n");
    return 2;
  }
  const char* folder = argv[1];
  printf("version %s\n", VersionQuorix());
  printf("init %d\n", InitQuorix(2));

  static const char* const enrollment[] = {"101_1", "101_2", "101_3", "101_4", "101_5", "101_6", "101_7", "101_8"};
  uint8_t template_record[QUORIX_TEMPLATE_SIZE] = {0};
  int16_t counter = 0;
  for (size_t i = 0; i < sizeof enrollment / sizeof enrollment[0]; ++i) {
    Print print = ReadPrint(folder, enrollment[i]);
    int16_t result = CreateTemplate(print.pixels, print.width, print.height, template_record, &counter);
    free(print.pixels);
    printf("enroll %s %d %d\n", enrollment[i], result, counter);
    if (result != 0) break;
  }
  printf("template %d %d %" PRIx64 "\n", GetLengthTemplate(template_record), GetQualityTemplate(template_record),
         Hash(template_record, sizeof template_record));

  static const char* const probes[] = {"101_7", "101_8", "102_1", "103_1"};
  static uint8_t code[QUORIX_FPCODE_MAX_SIZE];
  for (size_t i = 0; i < sizeof probes / sizeof probes[0]; ++i) {
    Print print = ReadPrint(folder, probes[i]);
    int16_t length = CreateFPCode(print.pixels, print.width, print.height, code);
    printf("code %s %d %" PRIx64 "\n", probes[i], length, Hash(code, length > 0 ? (size_t)length : 0));
    printf("verify %s %d\n", probes[i], Verify(print.pixels, print.width, print.height, template_record));
    printf("verify-code %s %d\n", probes[i], VerifyFPCode(code, print.width, print.height, template_record));
    int16_t init = IdentifyInit(print.pixels, print.width, print.height);
    printf("identify %s %d %d\n", probes[i], init, IdentifyFind(template_record));
    free(print.pixels);
  }

  /* Negative results must read as negative: a damaged body (CRC), then a damaged kind byte. */
  template_record[100] ^= 0xff;
  printf("damaged-crc %d %d\n", GetLengthTemplate(template_record), IdentifyFind(template_record));
  template_record[100] ^= 0xff;
  template_record[4] ^= 0xff;
  printf("damaged-kind %d %d\n", GetLengthTemplate(template_record), IdentifyFind(template_record));
  return 0;
}
