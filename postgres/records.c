/* The one-record SQL functions: FP codes, Template checks and quality, and verification of an
 * image or an FP code against one Template. Each call site keeps its engine in fn_extra, so a
 * query that verifies many rows makes it once. The C names carry a pgq_ prefix: the library's
 * own functions have the quorix_ names. */
#include "quorix_pg.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(pgq_fp_code);
PG_FUNCTION_INFO_V1(pgq_template_check);
PG_FUNCTION_INFO_V1(pgq_template_quality);
PG_FUNCTION_INFO_V1(pgq_verify);
PG_FUNCTION_INFO_V1(pgq_verify_fp_code);

/* quorix_fp_code(image bytea, width int, height int, mode int) RETURNS bytea */
Datum pgq_fp_code(PG_FUNCTION_ARGS) {
  const QpgImage image = qpg_image_arg(fcinfo, 0);
  quorix_engine* engine = qpg_call_site_engine(fcinfo, qpg_mode_arg(fcinfo, 3));
  bytea* result = palloc(VARHDRSZ + QUORIX_FP_CODE_MAX_SIZE);
  size_t length = 0;
  const quorix_status status = quorix_fp_code(engine, image.pixels, image.width, image.height, (uint8*)VARDATA(result),
                                              QUORIX_FP_CODE_MAX_SIZE, &length);
  if (status != QUORIX_OK) qpg_raise(status, "cannot make the FP code");
  SET_VARSIZE(result, VARHDRSZ + length);
  PG_RETURN_BYTEA_P(result);
}

/* quorix_template_check(bytea) RETURNS bool: true, or an ERROR naming the failed check. It is
 * the domain quorix_template's check, so a damaged row is refused with the reason. */
Datum pgq_template_check(PG_FUNCTION_ARGS) {
  const QpgBytes templ = qpg_template_arg(fcinfo, 0);
  const quorix_status status = quorix_template_check(templ.data, templ.length, NULL);
  if (status != QUORIX_OK) qpg_raise(status, "invalid Template");
  PG_RETURN_BOOL(true);
}

/* quorix_template_quality(bytea) RETURNS int: the mean of the twelve entries' scores. */
Datum pgq_template_quality(PG_FUNCTION_ARGS) {
  const QpgBytes templ = qpg_template_arg(fcinfo, 0);
  quorix_template_info info;
  const quorix_status status = quorix_template_check(templ.data, templ.length, &info);
  if (status != QUORIX_OK) qpg_raise(status, "invalid Template");
  PG_RETURN_INT32(info.quality);
}

/* quorix_verify(image bytea, width int, height int, template bytea, mode int) RETURNS int */
Datum pgq_verify(PG_FUNCTION_ARGS) {
  const QpgImage image = qpg_image_arg(fcinfo, 0);
  const QpgBytes templ = qpg_template_arg(fcinfo, 3);
  quorix_engine* engine = qpg_call_site_engine(fcinfo, qpg_mode_arg(fcinfo, 4));
  int32 score = 0;
  const quorix_status status =
      quorix_verify(engine, image.pixels, image.width, image.height, templ.data, templ.length, &score);
  if (status != QUORIX_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}

/* quorix_verify_fp_code(fp_code bytea, template bytea) RETURNS int */
Datum pgq_verify_fp_code(PG_FUNCTION_ARGS) {
  const QpgBytes fp_code = qpg_fp_code_arg(fcinfo, 0);
  const QpgBytes templ = qpg_template_arg(fcinfo, 1);
  quorix_engine* engine = qpg_call_site_engine(fcinfo, QUORIX_DEFAULT_MODE);
  int32 score = 0;
  const quorix_status status =
      quorix_verify_fp_code(engine, fp_code.data, fp_code.length, templ.data, templ.length, &score);
  if (status != QUORIX_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}
