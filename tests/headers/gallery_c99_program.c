/* The gallery header as a strict C99 program sees it, linked against libquorix. */
#include <stdio.h>
#include <stdlib.h>

#include "quorix/gallery.h"

int main(void) {
  /* Static storage makes the ten bytes zero. That is too short for a record, so the add must
     report QUORIX_TRUNCATED and leave the count at 0. */
  static const uint8_t short_record[10];
  quorix_gallery* gallery = NULL;
  quorix_gallery_results* results = NULL;
  int failures = 0;
  if (quorix_gallery_create(&gallery) != QUORIX_OK) ++failures;
  if (quorix_gallery_add(gallery, "x", short_record, sizeof short_record) != QUORIX_TRUNCATED) ++failures;
  if (quorix_gallery_count(gallery) != 0) ++failures;
  /* A NULL probe must be refused with QUORIX_NULL_ARGUMENT and must leave results NULL, so there
     is nothing to free. */
  if (quorix_gallery_identify(gallery, NULL, 3, 1, &results) != QUORIX_NULL_ARGUMENT || results != NULL) ++failures;
  printf("%s\n", quorix_status_message(QUORIX_DUPLICATE_ID));
  quorix_gallery_destroy(gallery);
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
