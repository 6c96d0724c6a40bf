/* One-to-many identification in SQL: quorix_identify_score(probe, template) scores one gallery
 * row. The probe is the same for every row of a scan, so it is prepared once per call site and
 * backend (each parallel worker prepares its own) and kept in fn_extra with its engine; a row
 * then costs one Template comparison. When the probe arguments are constants or query parameters
 * they cannot change during the query and are not even compared again; otherwise (a probe taken
 * from another table in a join) a changed probe is prepared anew. */
#include "quorix_pg.h"

#include "utils/memutils.h"

PG_FUNCTION_INFO_V1(quorix_identify_score);
PG_FUNCTION_INFO_V1(quorix_identify_score_fp_code);

typedef struct PreparedProbe {
  QpgEngineHolder* holder;
  bool ready;
  bool constant; /* every probe argument is a Const or an external Param */
  bytea* bytes;  /* the image or FP code it was prepared from, in fn_mcxt */
  int32 width;
  int32 height;
  int16 mode;
} PreparedProbe;

static PreparedProbe* call_site_probe(FunctionCallInfo fcinfo, int probe_args) {
  FmgrInfo* flinfo = fcinfo->flinfo;
  PreparedProbe* probe = (PreparedProbe*)flinfo->fn_extra;
  if (probe == NULL) {
    int arg;
    probe = MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(PreparedProbe));
    probe->holder = qpg_holder_create(flinfo->fn_mcxt);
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

/* quorix_identify_score(image bytea, width int, height int, template bytea, mode int) RETURNS int */
Datum quorix_identify_score(PG_FUNCTION_ARGS) {
  PreparedProbe* probe = call_site_probe(fcinfo, 3);
  QpgBytes templ;
  int score = 0;
  int status;
  if (!probe->ready || !probe->constant) {
    const QpgImage image = qpg_image_arg(fcinfo, 0);
    const int16 mode = qpg_mode_arg(fcinfo, 4);
    const size_t length = (size_t)image.width * (size_t)image.height;
    if (!probe->ready || probe->width != image.width || probe->height != image.height || probe->mode != mode ||
        !same_bytes(probe->bytes, image.pixels, length)) {
      QpgEngine* engine = qpg_holder_engine(probe->holder, mode);
      keep_bytes(fcinfo, probe, image.pixels, length);
      status = qpg_identify_init(engine, image.pixels, image.width, image.height);
      if (status != QPG_OK) qpg_raise(status, "cannot process the probe image");
      probe->width = image.width;
      probe->height = image.height;
      probe->mode = mode;
      probe->ready = true;
    }
  }
  templ = qpg_template_arg(fcinfo, 3);
  status = qpg_identify_find(probe->holder->engine, templ.data, templ.length, &score);
  if (status != QPG_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}

/* quorix_identify_score(fp_code bytea, template bytea) RETURNS int: VerifyFPCode's score, with
 * the FP code checked and copied once. */
Datum quorix_identify_score_fp_code(PG_FUNCTION_ARGS) {
  PreparedProbe* probe = call_site_probe(fcinfo, 1);
  QpgBytes templ;
  int score = 0;
  int status;
  if (!probe->ready || !probe->constant) {
    const QpgBytes fp_code = qpg_fp_code_arg(fcinfo, 0);
    if (!probe->ready || !same_bytes(probe->bytes, fp_code.data, fp_code.length)) {
      qpg_holder_engine(probe->holder, QPG_DEFAULT_MODE);
      keep_bytes(fcinfo, probe, fp_code.data, fp_code.length);
      probe->ready = true;
    }
  }
  templ = qpg_template_arg(fcinfo, 1);
  status = qpg_verify_fp_code(probe->holder->engine, (const uint8*)VARDATA(probe->bytes),
                              VARSIZE(probe->bytes) - VARHDRSZ, templ.data, templ.length, &score);
  if (status != QPG_OK) qpg_raise_scoring(status);
  PG_RETURN_INT32(score);
}
