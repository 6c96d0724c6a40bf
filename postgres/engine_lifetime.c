/* Engines owned by memory contexts. The library allocates from the process heap, so each engine
 * is tied to a context by a reset callback: when PostgreSQL resets or deletes the context (end of
 * query, aborted transaction, finished aggregate group) the engine goes with it, and no error
 * path can leak one. */
#include "quorix_pg.h"

static void release_engine(void* arg) { qpg_holder_release((QpgEngineHolder*)arg); }

QpgEngineHolder* qpg_holder_create(MemoryContext context) {
  QpgEngineHolder* holder = MemoryContextAllocZero(context, sizeof(QpgEngineHolder));
  holder->release.func = release_engine;
  holder->release.arg = holder;
  MemoryContextRegisterResetCallback(context, &holder->release);
  return holder;
}

QpgEngine* qpg_holder_engine(QpgEngineHolder* holder, int16 mode) {
  if (holder->engine != NULL && holder->mode != mode) qpg_holder_release(holder);
  if (holder->engine == NULL) {
    holder->engine = qpg_engine_create(mode);
    if (holder->engine == NULL) qpg_raise(QPG_NO_MEMORY, "cannot make a fingerprint engine");
    holder->mode = mode;
  }
  return holder->engine;
}

void qpg_holder_release(QpgEngineHolder* holder) {
  if (holder->engine != NULL) qpg_engine_destroy(holder->engine);
  holder->engine = NULL;
}

QpgEngine* qpg_call_site_engine(FunctionCallInfo fcinfo, int16 mode) {
  FmgrInfo* flinfo = fcinfo->flinfo;
  if (flinfo->fn_extra == NULL) flinfo->fn_extra = qpg_holder_create(flinfo->fn_mcxt);
  return qpg_holder_engine((QpgEngineHolder*)flinfo->fn_extra, mode);
}
