/* The one-record SQL functions: FP codes, Template checks and quality, and verification of an
 * image or an FP code against one Template. Each call site keeps its engine in fn_extra, so a
 * query that verifies many rows allocates it once. */
#include "quorix_pg.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(quorix_fp_code);
PG_FUNCTION_INFO_V1(quorix_template_check);
PG_FUNCTION_INFO_V1(quorix_template_quality);
PG_FUNCTION_INFO_V1(quorix_verify);
PG_FUNCTION_INFO_V1(quorix_verify_fp_code);

/* quorix_fp_code(image bytea, width int, height int, mode int) RETURNS bytea */
Datum quorix_fp_code(PG_FUNCTION_ARGS) {
  const QpgImage image = qpg_image_arg(fcinfo, 0);
  QpgEngine* engine = qpg_call_site_engine(fcinfo, qpg_mode_arg(fcinfo, 3));
  bytea* result = palloc(VARHDRSZ + QPG_FPCODE_MAX_SIZE);
  size_t length = 0;
  const int status =
      qpg_create_fp_code(engine, image.pixels, image.width, image.height, (uint8*)VARDATA(result), &length);
  if (status != QPG_OK) qpg_raise(status, "cannot make the FP code");
  SET_VARSIZE(result, VARHDRSZ + length);
  PG_RETURN_BYTEA_P(result);
}

/* quorix_template_check(bytea) RETURNS bool: true, or an ERROR naming the failed check. It is
 * the domain quorix_template's check, so a damaged row is refused with the reason. */
Datum quorix_template_check(PG_FUNCTION_ARGS) {
  const QpgBytes templ = qpg_template_arg(fcinfo, 0);
  const int status = qpg_template_check(templ.data, templ.length);
  if (status != QPG_OK) qpg_raise(status, "invalid Template");
  PG_RETURN_BOOL(true);
}

/* quorix_template_quality(bytea) RETURNS int */
Datum quorix_template_quality(PG_FUNCTION_ARGS) {
  const QpgBytes templ = qpg_template_arg(fcinfo, 0);
  int quality = 0;
  const int status = qpg_template_quality(templ.data, templ.length, &quality);
  if (status != QPG_OK) qpg_raise(status, "invalid Template");
  PG_RETURN_INT32(quality);
}

/* quorix_verify(image bytea, width int, height int, template bytea, mode int) RETURNS int */
Datum quorix_verify(PG_FUNCTION_ARGS) {
  const QpgImage image = qpg_image_arg(fcinfo, 0);
  const QpgBytes templ = qpg_template_arg(fcinfo, 3);
  QpgEngine* engine = qpg_call_site_engine(fcinfo, qpg_mode_arg(fcinfo, 4));
  int score = 0;
  const int status = qpg_verify(engine, image.pixels, image.width, image.height, templ.data, templ.length, &score);
  if (status != QPG_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}

/* quorix_verify_fp_code(fp_code bytea, template bytea) RETURNS int */
Datum quorix_verify_fp_code(PG_FUNCTION_ARGS) {
  const QpgBytes fp_code = qpg_fp_code_arg(fcinfo, 0);
  const QpgBytes templ = qpg_template_arg(fcinfo, 1);
  QpgEngine* engine = qpg_call_site_engine(fcinfo, QPG_DEFAULT_MODE);
  int score = 0;
  const int status = qpg_verify_fp_code(engine, fp_code.data, fp_code.length, templ.data, templ.length, &score);
  if (status != QPG_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}
