/* The enrolling aggregate: quorix_enroll(image, width, height [, mode] ORDER BY capture) feeds the
 * captures of one finger to an enrollment in the given order and yields the Template, or NULL
 * when the captures never complete one. Captures after the completing one are not read, as a host
 * stops capturing once the enrollment answers that it is complete. */
#include "quorix_pg.h"

PG_FUNCTION_INFO_V1(pgq_enroll_step);
PG_FUNCTION_INFO_V1(pgq_enroll_final);

typedef struct Enrollment {
  QpgOwned* enrollment; /* the quorix_enrollment, released as soon as it completes */
  int32 width;          /* of the first capture; every capture must have it */
  int32 height;
  int32 mode;
  bool complete;
  uint8 templ[QUORIX_TEMPLATE_SIZE];
} Enrollment;

static void release_enrollment(void* enrollment) { quorix_enrollment_destroy((quorix_enrollment*)enrollment); }

static quorix_enrollment* new_enrollment(int32 mode) {
  quorix_engine* engine = qpg_engine_create(mode);
  quorix_enrollment* enrollment = NULL;
  const quorix_status status = quorix_enrollment_create(engine, &enrollment);
  quorix_engine_destroy(engine);
  if (status != QUORIX_OK) qpg_raise(status, "cannot start an enrollment");
  return enrollment;
}

static bool any_null(FunctionCallInfo fcinfo, int first, int count) {
  int arg;
  for (arg = first; arg < first + count; arg++) {
    if (PG_ARGISNULL(arg)) return true;
  }
  return false;
}

/* quorix_enroll_step(state internal, image bytea, width int, height int [, mode int]) RETURNS internal.
 * Not strict: a capture with a NULL argument is skipped, like NULLs in any aggregate. */
Datum pgq_enroll_step(PG_FUNCTION_ARGS) {
  MemoryContext aggregate_context;
  Enrollment* enrollment;
  QpgImage image;
  int32 mode = QUORIX_DEFAULT_MODE;
  quorix_enrollment_step step;
  quorix_status status;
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
    enrollment->enrollment = qpg_owned_create(aggregate_context, release_enrollment);
    enrollment->enrollment->object = new_enrollment(mode);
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

  status = quorix_enrollment_add((quorix_enrollment*)enrollment->enrollment->object, image.pixels, image.width,
                                 image.height, &step);
  /* A capture the library could not hold does not end the enrollment, as with CreateTemplate: it
   * only breaks the run of completing captures. */
  if (status == QUORIX_NO_MEMORY) PG_RETURN_POINTER(enrollment);
  if (status != QUORIX_OK) qpg_raise(status, "cannot add the capture to the enrollment");
  if (step.complete) {
    status = quorix_enrollment_template((const quorix_enrollment*)enrollment->enrollment->object, enrollment->templ,
                                        sizeof enrollment->templ);
    if (status != QUORIX_OK) qpg_raise(status, "cannot read the enrolled Template");
    enrollment->complete = true;
    qpg_owned_release(enrollment->enrollment);
  }
  PG_RETURN_POINTER(enrollment);
}

/* quorix_enroll_final(state internal) RETURNS bytea */
Datum pgq_enroll_final(PG_FUNCTION_ARGS) {
  const Enrollment* enrollment = PG_ARGISNULL(0) ? NULL : (const Enrollment*)PG_GETARG_POINTER(0);
  bytea* result;
  if (enrollment == NULL || !enrollment->complete) PG_RETURN_NULL();
  result = palloc(VARHDRSZ + QUORIX_TEMPLATE_SIZE);
  SET_VARSIZE(result, VARHDRSZ + QUORIX_TEMPLATE_SIZE);
  memcpy(VARDATA(result), enrollment->templ, QUORIX_TEMPLATE_SIZE);
  PG_RETURN_BYTEA_P(result);
}
