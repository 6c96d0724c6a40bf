/* One-to-many identification in SQL: quorix_identify_score(probe, template) scores one gallery
 * row. The probe is the same for every row of a scan, so it is prepared once per call site and
 * backend (each parallel worker prepares its own) and kept in fn_extra; a row then costs one
 * Template comparison. When the probe arguments are constants or query parameters they cannot
 * change during the query and are not even compared again; otherwise (a probe taken from another
 * table in a join) a changed probe is prepared anew. */
#include "quorix_pg.h"

PG_FUNCTION_INFO_V1(pgq_identify_score);
PG_FUNCTION_INFO_V1(pgq_identify_score_fp_code);

typedef struct PreparedProbe {
  QpgOwned* scorer; /* a quorix_probe (image probes) or a quorix_engine (FP code probes) */
  bool ready;
  bool constant; /* every probe argument is a Const or an external Param */
  bytea* bytes;  /* the image or FP code it was prepared from, in fn_mcxt */
  int32 width;
  int32 height;
} PreparedProbe;

static void release_probe(void* probe) { quorix_probe_destroy((quorix_probe*)probe); }
static void release_engine(void* engine) { quorix_engine_destroy((quorix_engine*)engine); }

static PreparedProbe* call_site_probe(FunctionCallInfo fcinfo, int probe_args, QpgRelease release) {
  FmgrInfo* flinfo = fcinfo->flinfo;
  PreparedProbe* probe = (PreparedProbe*)flinfo->fn_extra;
  if (probe == NULL) {
    int arg;
    probe = MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(PreparedProbe));
    probe->scorer = qpg_owned_create(flinfo->fn_mcxt, release);
    probe->constant = true;
    for (arg = 0; arg < probe_args; arg++) probe->constant &= get_fn_expr_arg_stable(flinfo, arg);
    flinfo->fn_extra = probe;
  }
  return probe;
}

static bool same_bytes(const bytea* kept, const uint8* data, size_t length) {
  return kept != NULL && VARSIZE(kept) - VARHDRSZ == length && memcmp(VARDATA(kept), data, length) == 0;
}

static void keep_bytes(FunctionCallInfo fcinfo, PreparedProbe* probe, const uint8* data, size_t length) {
  bytea* copy;
  probe->ready = false;
  if (probe->bytes != NULL) pfree(probe->bytes);
  probe->bytes = NULL;
  copy = MemoryContextAlloc(fcinfo->flinfo->fn_mcxt, VARHDRSZ + length);
  SET_VARSIZE(copy, VARHDRSZ + length);
  memcpy(VARDATA(copy), data, length);
  probe->bytes = copy;
}

/* A probe in `mode` held by `owned`, made anew when the mode differs. */
static quorix_probe* probe_in_mode(QpgOwned* owned, int32 mode) {
  if (owned->object != NULL && owned->mode != mode) qpg_owned_release(owned);
  if (owned->object == NULL) {
    quorix_engine* engine = qpg_engine_create(mode);
    quorix_probe* probe = NULL;
    const quorix_status status = quorix_probe_create(engine, &probe);
    quorix_engine_destroy(engine);
    if (status != QUORIX_OK) qpg_raise(status, "cannot make a probe");
    owned->object = probe;
    owned->mode = mode;
  }
  return (quorix_probe*)owned->object;
}

/* quorix_identify_score(image bytea, width int, height int, template bytea, mode int) RETURNS int */
Datum pgq_identify_score(PG_FUNCTION_ARGS) {
  PreparedProbe* probe = call_site_probe(fcinfo, 3, release_probe);
  QpgBytes templ;
  int32 score = 0;
  quorix_status status;
  if (!probe->ready || !probe->constant) {
    const QpgImage image = qpg_image_arg(fcinfo, 0);
    const int32 mode = qpg_mode_arg(fcinfo, 4);
    const size_t length = (size_t)image.width * (size_t)image.height;
    if (!probe->ready || probe->width != image.width || probe->height != image.height || probe->scorer->mode != mode ||
        !same_bytes(probe->bytes, image.pixels, length)) {
      quorix_probe* prepared = probe_in_mode(probe->scorer, mode);
      keep_bytes(fcinfo, probe, image.pixels, length);
      status = quorix_probe_prepare(prepared, image.pixels, image.width, image.height);
      if (status != QUORIX_OK) qpg_raise(status, "cannot process the probe image");
      probe->width = image.width;
      probe->height = image.height;
      probe->ready = true;
    }
  }
  templ = qpg_template_arg(fcinfo, 3);
  status = quorix_probe_score((quorix_probe*)probe->scorer->object, templ.data, templ.length, &score);
  if (status != QUORIX_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}

/* quorix_identify_score(fp_code bytea, template bytea) RETURNS int: VerifyFPCode's score, with
 * the FP code checked and copied once. */
Datum pgq_identify_score_fp_code(PG_FUNCTION_ARGS) {
  PreparedProbe* probe = call_site_probe(fcinfo, 1, release_engine);
  QpgBytes templ;
  int32 score = 0;
  quorix_status status;
  if (!probe->ready || !probe->constant) {
    const QpgBytes fp_code = qpg_fp_code_arg(fcinfo, 0);
    if (!probe->ready || !same_bytes(probe->bytes, fp_code.data, fp_code.length)) {
      if (probe->scorer->object == NULL) probe->scorer->object = qpg_engine_create(QUORIX_DEFAULT_MODE);
      keep_bytes(fcinfo, probe, fp_code.data, fp_code.length);
      probe->ready = true;
    }
  }
  templ = qpg_template_arg(fcinfo, 1);
  status = quorix_verify_fp_code((quorix_engine*)probe->scorer->object, (const uint8*)VARDATA(probe->bytes),
                                 VARSIZE(probe->bytes) - VARHDRSZ, templ.data, templ.length, &score);
  if (status != QUORIX_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}
