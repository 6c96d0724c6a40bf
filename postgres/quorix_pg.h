/* What the extension's C files share: argument readers that raise ERRORs for bad input, the
 * mapping from library statuses to SQLSTATEs, and library objects whose lifetime is a memory
 * context's. */
#ifndef QUORIX_PG_H
#define QUORIX_PG_H

#include "postgres.h"

#include "fmgr.h"

#include <quorix/quorix.h>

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

/* A library object (engine, probe, enrollment) released when the memory context it lives in is
 * reset or deleted. */
typedef void (*QpgRelease)(void* object);
typedef struct QpgOwned {
  void* object;
  QpgRelease release;
  int32 mode; /* the mode the object was made in */
  MemoryContextCallback callback;
} QpgOwned;

/* Argument readers: each raises an ERROR (22000 class) naming what is wrong. */
QpgImage qpg_image_arg(FunctionCallInfo fcinfo, int image_arg);
int32 qpg_mode_arg(FunctionCallInfo fcinfo, int mode_arg);
QpgBytes qpg_template_arg(FunctionCallInfo fcinfo, int arg);
QpgBytes qpg_fp_code_arg(FunctionCallInfo fcinfo, int arg);

/* Raises the ERROR for a failed library call; `what` names the operation or record. */
pg_attribute_noreturn() void qpg_raise(quorix_status status, const char* what);
/* The same for a scoring call, where a damaged record can only be the Template. */
pg_attribute_noreturn() void qpg_raise_scoring(quorix_status status);

/* An empty holder in `context`; its object (when set) is released with the context. */
QpgOwned* qpg_owned_create(MemoryContext context, QpgRelease release);
/* Releases the held object now; the holder can take another one. */
void qpg_owned_release(QpgOwned* owned);

/* A new engine in `mode`; the caller owns it. */
quorix_engine* qpg_engine_create(int32 mode);
/* The engine kept for this call site (fn_extra), made in `mode` on first use. */
quorix_engine* qpg_call_site_engine(FunctionCallInfo fcinfo, int32 mode);

#endif /* QUORIX_PG_H */
