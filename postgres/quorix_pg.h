/* What the extension's C files share: argument readers that raise ERRORs for bad input, the
 * mapping from library statuses to SQLSTATEs, and engines whose lifetime is a memory context's. */
#ifndef QUORIX_PG_H
#define QUORIX_PG_H

#include "postgres.h"

#include "fmgr.h"

#include "library_calls.h"

/* An 8-bit grey image given as (bytea, width, height) arguments, checked. */
typedef struct QpgImage {
  const uint8* pixels;
  int32 width;
  int32 height;
} QpgImage;

/* A byte record (Template or FP code) given as a bytea argument. */
typedef struct QpgBytes {
  const uint8* data;
  size_t length;
} QpgBytes;

/* An engine released when the memory context it lives in is reset or deleted. */
typedef struct QpgEngineHolder {
  QpgEngine* engine;
  int16 mode;
  MemoryContextCallback release;
} QpgEngineHolder;

#define QPG_DEFAULT_MODE 2

/* Argument readers: each raises an ERROR (22000 class) naming the argument when it is unusable. */
QpgImage qpg_image_arg(FunctionCallInfo fcinfo, int image_arg);
int16 qpg_mode_arg(FunctionCallInfo fcinfo, int mode_arg);
QpgBytes qpg_template_arg(FunctionCallInfo fcinfo, int arg);
QpgBytes qpg_fp_code_arg(FunctionCallInfo fcinfo, int arg);

/* Raises the ERROR for a failed library call; `what` names the operation or record. */
pg_attribute_noreturn() void qpg_raise(int status, const char* what);
/* The same for a scoring call, where a damaged record can only be the Template. */
pg_attribute_noreturn() void qpg_raise_scoring(int status);

/* A holder allocated in `context` with no engine yet. */
QpgEngineHolder* qpg_holder_create(MemoryContext context);
/* The holder's engine in `mode`, made (or remade for another mode) on demand. */
QpgEngine* qpg_holder_engine(QpgEngineHolder* holder, int16 mode);
/* Releases the engine now; the holder can make another one later. */
void qpg_holder_release(QpgEngineHolder* holder);

/* The engine cached for this call site (fn_extra), made in `mode` on the first call. */
QpgEngine* qpg_call_site_engine(FunctionCallInfo fcinfo, int16 mode);

#endif /* QUORIX_PG_H */
