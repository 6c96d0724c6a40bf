/* Reads and checks the arguments the SQL functions share, before any library call, so that each
 * ERROR names the argument and the value that is wrong. */
#include "quorix_pg.h"

/* Rejects a width or height outside 1..QUORIX_MAX_IMAGE_SIDE with an ERROR naming the argument, so
   the image length check below never sees a zero or negative side. */
static int32 side_arg(FunctionCallInfo fcinfo, int arg, const char* name) {
  const int32 side = PG_GETARG_INT32(arg);
  if (side < 1 || side > QUORIX_MAX_IMAGE_SIDE) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("image %s %d is outside 1..%d", name, side, QUORIX_MAX_IMAGE_SIDE)));
  }
  return side;
}

QpgImage qpg_image_arg(FunctionCallInfo fcinfo, int image_arg) {
  bytea* pixels = PG_GETARG_BYTEA_PP(image_arg);
  QpgImage image;
  int64 expected;
  image.width = side_arg(fcinfo, image_arg + 1, "width");
  image.height = side_arg(fcinfo, image_arg + 2, "height");
  /* The product is taken in int64 so that two large sides cannot overflow before the comparison; a
     300 x 400 image must be exactly 120000 bytes. */
  expected = (int64)image.width * (int64)image.height;
  if ((int64)VARSIZE_ANY_EXHDR(pixels) != expected) {
    ereport(ERROR, (errcode(ERRCODE_STRING_DATA_LENGTH_MISMATCH),
                    errmsg("image has %zu bytes, but %d x %d needs " INT64_FORMAT, (size_t)VARSIZE_ANY_EXHDR(pixels),
                           image.width, image.height, expected)));
  }
  /* VARDATA_ANY is used because PG_GETARG_BYTEA_PP may return a short-header value. */
  image.pixels = (const uint8*)VARDATA_ANY(pixels);
  return image;
}

int32 qpg_mode_arg(FunctionCallInfo fcinfo, int mode_arg) {
  const int32 mode = PG_GETARG_INT32(mode_arg);
  /* Only modes 1 to 4 are accepted here, even though the library would take any value. */
  if (mode < 1 || mode > 4) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("mode %d is not 1, 2, 3 or 4", mode)));
  }
  return mode;
}

QpgBytes qpg_template_arg(FunctionCallInfo fcinfo, int arg) {
  bytea* templ = PG_GETARG_BYTEA_PP(arg);
  QpgBytes bytes;
  bytes.data = (const uint8*)VARDATA_ANY(templ);
  bytes.length = VARSIZE_ANY_EXHDR(templ);
  /* Only the length is checked here; the kind byte, entry count and CRC are left to the library
     call that reads the Template. */
  if (bytes.length != QUORIX_TEMPLATE_SIZE) {
    ereport(ERROR, (errcode(ERRCODE_STRING_DATA_LENGTH_MISMATCH),
                    errmsg("invalid Template: %zu bytes, a Template is %d", bytes.length, QUORIX_TEMPLATE_SIZE)));
  }
  return bytes;
}

QpgBytes qpg_fp_code_arg(FunctionCallInfo fcinfo, int arg) {
  bytea* fp_code = PG_GETARG_BYTEA_PP(arg);
  QpgBytes bytes;
  quorix_status status;
  bytes.data = (const uint8*)VARDATA_ANY(fp_code);
  bytes.length = VARSIZE_ANY_EXHDR(fp_code);
  /* The FP code's structure is checked as a whole, and any status other than QUORIX_OK goes to
     qpg_raise with the prefix "invalid FP code". */
  status = quorix_fp_code_check(bytes.data, bytes.length, NULL);
  if (status != QUORIX_OK) qpg_raise(status, "invalid FP code");
  return bytes;
}
