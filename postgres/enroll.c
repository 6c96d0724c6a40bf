/* The enrolling aggregate: quorix_enroll(image, width, height [, mode] ORDER BY capture) feeds the
 * captures of one finger to an enrollment in the given order and yields the Template, or NULL
 * when the captures never complete one. Captures after the completing one are not read, as a host
 * stops capturing once the enrollment answers that it is complete. */
#include "quorix_pg.h"

PG_FUNCTION_INFO_V1(quorix_enroll_step);
PG_FUNCTION_INFO_V1(quorix_enroll_final);

typedef struct Enrollment {
  QpgEngineHolder* holder; /* released as soon as the enrollment completes */
  int32 width;             /* of the first capture; every capture must have it */
  int32 height;
  int16 mode;
  bool complete;
  uint8 templ[QPG_TEMPLATE_SIZE];
} Enrollment;

static bool any_null(FunctionCallInfo fcinfo, int first, int count) {
  int arg;
  for (arg = first; arg < first + count; arg++) {
    if (PG_ARGISNULL(arg)) return true;
  }
  return false;
}

/* quorix_enroll_step(state internal, image bytea, width int, height int [, mode int]) RETURNS internal.
 * Not strict: a capture with a NULL argument is skipped, like NULLs in any aggregate. */
Datum quorix_enroll_step(PG_FUNCTION_ARGS) {
  MemoryContext aggregate_context;
  Enrollment* enrollment;
  QpgImage image;
  int16 mode = QPG_DEFAULT_MODE;
  int complete = 0;
  int status;
  if (!AggCheckCallContext(fcinfo, &aggregate_context)) {
    ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED), errmsg("quorix_enroll_step called outside an aggregate")));
  }
  enrollment = PG_ARGISNULL(0) ? NULL : (Enrollment*)PG_GETARG_POINTER(0);
  if (any_null(fcinfo, 1, PG_NARGS() - 1)) PG_RETURN_POINTER(enrollment);
  if (enrollment != NULL && enrollment->complete) PG_RETURN_POINTER(enrollment);

  image = qpg_image_arg(fcinfo, 1);
  if (PG_NARGS() > 4) mode = qpg_mode_arg(fcinfo, 4);
  if (enrollment == NULL) {
    enrollment = MemoryContextAllocZero(aggregate_context, sizeof(Enrollment));
    enrollment->holder = qpg_holder_create(aggregate_context);
    enrollment->width = image.width;
    enrollment->height = image.height;
    enrollment->mode = mode;
  } else if (image.width != enrollment->width || image.height != enrollment->height) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("capture of %d x %d in an enrollment of %d x %d captures", image.width, image.height,
                           enrollment->width, enrollment->height),
                    errdetail("Every capture of one enrollment must have the size of the first.")));
  } else if (mode != enrollment->mode) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("capture in mode %d in an enrollment in mode %d", mode, enrollment->mode)));
  }

  status = qpg_enroll_capture(qpg_holder_engine(enrollment->holder, mode), image.pixels, image.width, image.height,
                              enrollment->templ, &complete);
  /* A capture the library could not hold does not end the enrollment, as with CreateTemplate: it
   * only breaks the run of completing captures. */
  if (status != QPG_OK && status != QPG_NO_MEMORY) qpg_raise(status, "cannot add the capture to the enrollment");
  if (complete) {
    enrollment->complete = true;
    qpg_holder_release(enrollment->holder);
  }
  PG_RETURN_POINTER(enrollment);
}

/* quorix_enroll_final(state internal) RETURNS bytea */
Datum quorix_enroll_final(PG_FUNCTION_ARGS) {
  const Enrollment* enrollment = PG_ARGISNULL(0) ? NULL : (const Enrollment*)PG_GETARG_POINTER(0);
  bytea* result;
  if (enrollment == NULL || !enrollment->complete) PG_RETURN_NULL();
  result = palloc(VARHDRSZ + QPG_TEMPLATE_SIZE);
  SET_VARSIZE(result, VARHDRSZ + QPG_TEMPLATE_SIZE);
  memcpy(VARDATA(result), enrollment->templ, QPG_TEMPLATE_SIZE);
  PG_RETURN_BYTEA_P(result);
}
