/* Enroll, verify and identify over a folder of prints with the quorix C API.
 *
 * Usage: identify_folder_c FOLDER [MODE]
 *
 * FOLDER holds binary PGM images named FINGER_IMPRESSION.pgm (101_1.pgm, 101_2.pgm, ...). Each
 * finger is enrolled from its impressions in order until the enrollment completes; its last
 * impression is then verified against its Template, and identified against every Template (one
 * probe, prepared once). Prints one line per finger and the share of fingers found first. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quorix/quorix.h>

enum { kMaxFiles = 4096, kNameLength = 256 };

typedef struct Image {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
} Image;

typedef struct Finger {
  char name[kNameLength];
  int first; /* index of its first impression in the sorted file list */
  int count;
  int enrolled;
  uint8_t templ[QUORIX_TEMPLATE_SIZE];
} Finger;

static char files[kMaxFiles][kNameLength];

static int CompareNames(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

/* A binary PGM (P5, maxval 255); pixels null when the file is not one. */
static Image ReadPgm(const char* folder, const char* name) {
  Image image = {NULL, 0, 0};
  char path[2 * kNameLength + 2];
  int maxval = 0;
  snprintf(path, sizeof path, "%s/%s", folder, name);
  FILE* file = fopen(path, "rb");
  if (file == NULL) return image;
  if (fscanf(file, "P5 %d %d %d", &image.width, &image.height, &maxval) == 3 && maxval == 255 && fgetc(file) != EOF &&
      image.width > 0 && image.height > 0) {
    const size_t size = (size_t)image.width * (size_t)image.height;
    image.pixels = malloc(size);
    if (image.pixels != NULL && fread(image.pixels, 1, size, file) != size) {
      free(image.pixels);
      image.pixels = NULL;
    }
  }
  fclose(file);
  return image;
}

static int Fail(const char* what, quorix_status status) {
  fprintf(stderr, "identify_folder_c: %s: %s\n", what, quorix_status_message(status));
  return EXIT_FAILURE;
}

/* Enrolls one finger from its impressions; the Template stays in the finger's record. */
static quorix_status Enroll(const quorix_engine* engine, const char* folder, Finger* finger) {
  quorix_enrollment* enrollment = NULL;
  quorix_status status = quorix_enrollment_create(engine, &enrollment);
  quorix_enrollment_step step = {0, 0, 0, 0, 0};
  for (int i = 0; status == QUORIX_OK && i < finger->count && !step.complete; ++i) {
    Image image = ReadPgm(folder, files[finger->first + i]);
    if (image.pixels == NULL) continue;
    status = quorix_enrollment_add(enrollment, image.pixels, image.width, image.height, &step);
    free(image.pixels);
  }
  if (status == QUORIX_OK && step.complete) {
    status = quorix_enrollment_template(enrollment, finger->templ, sizeof finger->templ);
    finger->enrolled = status == QUORIX_OK;
  }
  quorix_enrollment_destroy(enrollment);
  return status;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: identify_folder_c FOLDER [MODE]\n");
    return EXIT_FAILURE;
  }
  const char* folder = argv[1];
  const int32_t mode = argc > 2 ? atoi(argv[2]) : QUORIX_DEFAULT_MODE;
  DIR* dir = opendir(folder);
  if (dir == NULL) {
    fprintf(stderr, "identify_folder_c: cannot open %s\n", folder);
    return EXIT_FAILURE;
  }
  int fileCount = 0;
  for (struct dirent* entry = readdir(dir); entry != NULL && fileCount < kMaxFiles; entry = readdir(dir)) {
    const size_t length = strlen(entry->d_name);
    if (length > 4 && length < kNameLength && strcmp(entry->d_name + length - 4, ".pgm") == 0) {
      memcpy(files[fileCount++], entry->d_name, length + 1);
    }
  }
  closedir(dir);
  qsort(files, (size_t)fileCount, kNameLength, CompareNames);

  /* Fingers: runs of files sharing the name before '_'. */
  static Finger fingers[kMaxFiles];
  int fingerCount = 0;
  for (int f = 0; f < fileCount; ++f) {
    char name[kNameLength];
    memcpy(name, files[f], kNameLength);
    char* underscore = strchr(name, '_');
    if (underscore != NULL) *underscore = '\0';
    if (fingerCount == 0 || strcmp(fingers[fingerCount - 1].name, name) != 0) {
      memset(&fingers[fingerCount], 0, sizeof fingers[fingerCount]);
      memcpy(fingers[fingerCount].name, name, kNameLength);
      fingers[fingerCount++].first = f;
    }
    fingers[fingerCount - 1].count++;
  }

  quorix_engine* engine = NULL;
  quorix_status status = quorix_engine_create(mode, &engine);
  if (status != QUORIX_OK) return Fail("engine", status);
  for (int f = 0; f < fingerCount; ++f) {
    status = Enroll(engine, folder, &fingers[f]);
    if (status != QUORIX_OK) return Fail(fingers[f].name, status);
  }

  int found = 0, probes = 0;
  quorix_probe* probe = NULL;
  status = quorix_probe_create(engine, &probe);
  if (status != QUORIX_OK) return Fail("probe", status);
  for (int f = 0; f < fingerCount; ++f) {
    if (!fingers[f].enrolled) {
      printf("%s: not enrolled\n", fingers[f].name);
      continue;
    }
    Image image = ReadPgm(folder, files[fingers[f].first + fingers[f].count - 1]);
    if (image.pixels == NULL) continue;
    int32_t verified = 0, best = -1, bestScore = -1;
    status = quorix_verify(engine, image.pixels, image.width, image.height, fingers[f].templ, QUORIX_TEMPLATE_SIZE,
                           &verified);
    if (status == QUORIX_OK) status = quorix_probe_prepare(probe, image.pixels, image.width, image.height);
    free(image.pixels);
    if (status != QUORIX_OK) return Fail(fingers[f].name, status);
    for (int t = 0; t < fingerCount; ++t) {
      int32_t score = 0;
      if (!fingers[t].enrolled) continue;
      status = quorix_probe_score(probe, fingers[t].templ, QUORIX_TEMPLATE_SIZE, &score);
      if (status != QUORIX_OK) return Fail(fingers[t].name, status);
      if (score > bestScore) {
        bestScore = score;
        best = t;
      }
    }
    ++probes;
    found += best == f;
    printf("%s: verify %d, best match %s (%d)\n", fingers[f].name, verified, fingers[best].name, bestScore);
  }
  printf("found first: %d of %d\n", found, probes);
  quorix_probe_destroy(probe);
  quorix_engine_destroy(engine);
  return probes > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
