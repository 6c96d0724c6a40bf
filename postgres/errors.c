/* Library statuses as PostgreSQL ERRORs: damaged records are invalid binary representations,
 * records of the wrong length are length mismatches, and only a failed allocation leaves the
 * 22000 class. */
#include "quorix_pg.h"

static int sqlstate_of(int status) {
  switch (status) {
    case QPG_NO_MEMORY: return ERRCODE_OUT_OF_MEMORY;
    case QPG_BAD_CRC:
    case QPG_BAD_COUNT:
    case QPG_BAD_KIND: return ERRCODE_INVALID_BINARY_REPRESENTATION;
    case QPG_BAD_SIZE: return ERRCODE_STRING_DATA_LENGTH_MISMATCH;
    default: return ERRCODE_DATA_EXCEPTION;
  }
}

void qpg_raise(int status, const char* what) {
  ereport(ERROR, (errcode(sqlstate_of(status)), errmsg("%s: %s", what, qpg_status_message(status))));
  pg_unreachable();
}

void qpg_raise_scoring(int status) {
  const int record_fault = status == QPG_BAD_CRC || status == QPG_BAD_COUNT || status == QPG_BAD_KIND;
  qpg_raise(status, record_fault ? "invalid Template" : "cannot score the probe");
}
