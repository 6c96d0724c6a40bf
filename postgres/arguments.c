/* Reads and checks the arguments the SQL functions share. The library trusts its callers with
 * sizes; SQL callers get an ERROR instead, before any byte is read past a value's end. */
#include "quorix_pg.h"

#define QPG_LARGEST_IMAGE_SIDE 32767

static int32 side_arg(FunctionCallInfo fcinfo, int arg, const char* name) {
  const int32 side = PG_GETARG_INT32(arg);
  if (side < 1 || side > QPG_LARGEST_IMAGE_SIDE) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("image %s %d is outside 1..%d", name, side, QPG_LARGEST_IMAGE_SIDE)));
  }
  return side;
}

QpgImage qpg_image_arg(FunctionCallInfo fcinfo, int image_arg) {
  bytea* pixels = PG_GETARG_BYTEA_PP(image_arg);
  QpgImage image;
  int64 expected;
  image.width = side_arg(fcinfo, image_arg + 1, "width");
  image.height = side_arg(fcinfo, image_arg + 2, "height");
  expected = (int64)image.width * (int64)image.height;
  if ((int64)VARSIZE_ANY_EXHDR(pixels) != expected) {
    ereport(ERROR, (errcode(ERRCODE_STRING_DATA_LENGTH_MISMATCH),
                    errmsg("image has %zu bytes, but %d x %d needs " INT64_FORMAT, (size_t)VARSIZE_ANY_EXHDR(pixels),
                           image.width, image.height, expected)));
  }
  image.pixels = (const uint8*)VARDATA_ANY(pixels);
  return image;
}

int16 qpg_mode_arg(FunctionCallInfo fcinfo, int mode_arg) {
  const int32 mode = PG_GETARG_INT32(mode_arg);
  if (mode < PG_INT16_MIN || mode > PG_INT16_MAX) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("mode %d is outside the 16-bit range", mode)));
  }
  return (int16)mode;
}

QpgBytes qpg_template_arg(FunctionCallInfo fcinfo, int arg) {
  bytea* templ = PG_GETARG_BYTEA_PP(arg);
  QpgBytes bytes;
  bytes.data = (const uint8*)VARDATA_ANY(templ);
  bytes.length = VARSIZE_ANY_EXHDR(templ);
  if (bytes.length != QPG_TEMPLATE_SIZE) {
    ereport(ERROR, (errcode(ERRCODE_STRING_DATA_LENGTH_MISMATCH),
                    errmsg("invalid Template: %zu bytes, a Template is %d", bytes.length, QPG_TEMPLATE_SIZE)));
  }
  return bytes;
}

QpgBytes qpg_fp_code_arg(FunctionCallInfo fcinfo, int arg) {
  bytea* fp_code = PG_GETARG_BYTEA_PP(arg);
  QpgBytes bytes;
  int status;
  bytes.data = (const uint8*)VARDATA_ANY(fp_code);
  bytes.length = VARSIZE_ANY_EXHDR(fp_code);
  status = qpg_fp_code_check(bytes.data, bytes.length);
  if (status != QPG_OK) qpg_raise(status, "invalid FP code");
  return bytes;
}
