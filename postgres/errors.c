/* Library statuses as PostgreSQL ERRORs: damaged records are invalid binary representations,
 * records of the wrong length are length mismatches, out-of-range sizes and modes are invalid
 * parameter values. Only a failed allocation leaves the 22000 class; statuses that would mean a
 * fault of this extension are internal errors. */
#include "quorix_pg.h"

static int sqlstate_of(quorix_status status) {
  switch (status) {
    case QUORIX_NO_MEMORY: return ERRCODE_OUT_OF_MEMORY;
    case QUORIX_BAD_CRC:
    case QUORIX_BAD_COUNT:
    case QUORIX_BAD_KIND: return ERRCODE_INVALID_BINARY_REPRESENTATION;
    case QUORIX_TRUNCATED: return ERRCODE_STRING_DATA_LENGTH_MISMATCH;
    case QUORIX_BAD_SIZE:
    case QUORIX_BAD_MODE:
    case QUORIX_SIZE_MISMATCH:
    /* A sound FP code too crowded with minutiae to be a finger: a record refused as a probe. */
    case QUORIX_NOT_A_FINGER: return ERRCODE_INVALID_PARAMETER_VALUE;
    case QUORIX_CAPTURE_TOO_LARGE: return ERRCODE_DATA_EXCEPTION;
    default: return ERRCODE_INTERNAL_ERROR;
  }
}

void qpg_raise(quorix_status status, const char* what) {
  ereport(ERROR, (errcode(sqlstate_of(status)), errmsg("%s: %s", what, quorix_status_message(status))));
  pg_unreachable();
}

void qpg_raise_scoring(quorix_status status) {
  const bool record_fault = status == QUORIX_BAD_CRC || status == QUORIX_BAD_COUNT || status == QUORIX_BAD_KIND;
  qpg_raise(status, record_fault ? "invalid Template" : "cannot score the probe");
}
