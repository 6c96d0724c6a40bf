/* Library objects owned by memory contexts. The library allocates from the process heap, so each
 * object is tied to a context by a reset callback: when PostgreSQL resets or deletes the context
 * (end of query, aborted transaction, finished aggregate group) the object goes with it, and no
 * error path can leak one. */
#include "quorix_pg.h"

static void release_owned(void* arg) { qpg_owned_release((QpgOwned*)arg); }

QpgOwned* qpg_owned_create(MemoryContext context, QpgRelease release) {
  QpgOwned* owned = MemoryContextAllocZero(context, sizeof(QpgOwned));
  owned->release = release;
  owned->callback.func = release_owned;
  owned->callback.arg = owned;
  MemoryContextRegisterResetCallback(context, &owned->callback);
  return owned;
}

void qpg_owned_release(QpgOwned* owned) {
  if (owned->object != NULL) owned->release(owned->object);
  owned->object = NULL;
}

quorix_engine* qpg_engine_create(int32 mode) {
  quorix_engine* engine = NULL;
  const quorix_status status = quorix_engine_create(mode, &engine);
  if (status != QUORIX_OK) qpg_raise(status, "cannot make a fingerprint engine");
  return engine;
}

static void release_engine(void* engine) { quorix_engine_destroy((quorix_engine*)engine); }

quorix_engine* qpg_call_site_engine(FunctionCallInfo fcinfo, int32 mode) {
  FmgrInfo* flinfo = fcinfo->flinfo;
  QpgOwned* owned = (QpgOwned*)flinfo->fn_extra;
  if (owned == NULL) {
    owned = qpg_owned_create(flinfo->fn_mcxt, release_engine);
    flinfo->fn_extra = owned;
  }
  if (owned->object != NULL && owned->mode != mode) qpg_owned_release(owned);
  if (owned->object == NULL) {
    owned->object = qpg_engine_create(mode);
    owned->mode = mode;
  }
  return (quorix_engine*)owned->object;
}
