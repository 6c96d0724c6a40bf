/* The library calls the PostgreSQL extension makes, as plain C over one engine object.
 *
 * Every call returns 0 or one of the library's negative status codes and never lets a C++
 * exception or a PostgreSQL error cross it: the extension's C code turns a status into an ERROR
 * after the call has returned, so no longjmp ever unwinds through library frames. */
#ifndef QUORIX_PG_LIBRARY_CALLS_H
#define QUORIX_PG_LIBRARY_CALLS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QPG_TEMPLATE_SIZE 825
#define QPG_FPCODE_MAX_SIZE 65529

/* The library's statuses as the calls return them. */
#define QPG_OK 0
#define QPG_NO_MEMORY (-1)
#define QPG_BAD_CRC (-3)
#define QPG_BAD_COUNT (-4)
#define QPG_BAD_KIND (-5)
#define QPG_BAD_SIZE (-6)

typedef struct QpgEngine QpgEngine;

/* NULL when the engine cannot be allocated. */
QpgEngine* qpg_engine_create(int16_t mode);
void qpg_engine_destroy(QpgEngine* engine);

/* A short English sentence for a status. */
const char* qpg_status_message(int status);

/* out must hold QPG_FPCODE_MAX_SIZE bytes; *length receives the FP code's length. */
int qpg_create_fp_code(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* out,
                       size_t* length);

/* The first call after qpg_engine_create starts the enrollment. *complete is set to 1 (and
 * templ_out, QPG_TEMPLATE_SIZE bytes, holds the Template) when the enrollment is complete. */
int qpg_enroll_capture(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* templ_out,
                       int* complete);

int qpg_verify(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, const uint8_t* templ,
               size_t templ_length, int* score);
int qpg_verify_fp_code(QpgEngine* engine, const uint8_t* fp_code, size_t fp_code_length, const uint8_t* templ,
                       size_t templ_length, int* score);

/* Identification: the probe image is processed once, then scored against each Template. */
int qpg_identify_init(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height);
int qpg_identify_find(QpgEngine* engine, const uint8_t* templ, size_t templ_length, int* score);

/* The Template checks on their own (kind, count, checksum) and its mean quality; no engine. */
int qpg_template_check(const uint8_t* templ, size_t templ_length);
int qpg_template_quality(const uint8_t* templ, size_t templ_length, int* quality);

/* The FP code checks on their own (kind, checksum, count, length). */
int qpg_fp_code_check(const uint8_t* fp_code, size_t fp_code_length);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_PG_LIBRARY_CALLS_H */
