/* quorixc: fingerprint recognition in ten C functions.
 *
 * A host hands the library 8-bit grey images (width x height bytes, row by row) and gets back
 * byte records (FP codes and Templates) and 16-bit integer results. All functions work on one
 * process-wide engine and must not be called concurrently; the engine is set up with mode 2 when
 * the library is loaded and released when it is unloaded.
 *
 * Results: a negative value is one of the QUORIX_STATUS_* codes; zero and positive values are
 * results (lengths, scores 0..100, the enrollment answer 0 or 1). A host that declares a wider
 * result type must use only the low 16 bits, sign-extended.
 */
#ifndef QUORIXC_H
#define QUORIXC_H

#include <stdint.h>

#if defined(_WIN32)
#define QUORIXC_API
#else
#define QUORIXC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. -2 is never produced. */
#define QUORIX_STATUS_OK 0
#define QUORIX_STATUS_NO_MEMORY (-1) /* a heap allocation failed, or a capture cannot be held */
#define QUORIX_STATUS_BAD_CRC (-3)   /* the CRC stored in a Template or FP code does not match */
#define QUORIX_STATUS_BAD_COUNT                                                                    \
  (-4)                              /* a Template's entry count is not 12 (see GetLengthTemplate), \
                                       or an FP code's minutia count is beyond its record or the probe limit */
#define QUORIX_STATUS_BAD_KIND (-5) /* the kind byte of a Template or FP code is not 1 */

/* Record sizes. A Template is always 825 bytes. An FP code of n minutiae is 9 + 8 * n bytes;
 * 3209 bytes hold up to 400 minutiae and QUORIX_FPCODE_MAX_SIZE bytes always suffice. */
#define QUORIX_TEMPLATE_SIZE 825
#define QUORIX_FPCODE_HEADER_SIZE 9
#define QUORIX_FPCODE_RECORD_SIZE 8
#define QUORIX_FPCODE_SIZE(n) (QUORIX_FPCODE_HEADER_SIZE + QUORIX_FPCODE_RECORD_SIZE * (n))
#define QUORIX_FPCODE_MAX_MINUTIAE 8190
#define QUORIX_FPCODE_MAX_SIZE 65529
/* The most minutiae an FP code may hold to be scored: VerifyFPCode refuses a larger one with
 * QUORIX_STATUS_BAD_COUNT. Real prints give far fewer; a code crowded with more matches any
 * Template by number alone. CreateFPCode still writes codes of up to QUORIX_FPCODE_MAX_MINUTIAE. */
#define QUORIX_FPCODE_PROBE_MAX_MINUTIAE 96

/* Widths and heights must lie in 1..32767; other sizes give QUORIX_STATUS_NO_MEMORY. */

/* Makes the FP code of one image into fpCode (caller supplies up to QUORIX_FPCODE_MAX_SIZE bytes).
 * Returns the FP code's length (9 + 8 * n; read it as unsigned 16-bit when n exceeds 4094) or a
 * negative status. An image with more than 8190 minutiae gives QUORIX_STATUS_NO_MEMORY and writes
 * nothing. */
QUORIXC_API int16_t CreateFPCode(const uint8_t* image, int32_t width, int32_t height, uint8_t* fpCode);

/* Adds one capture to an enrollment. Set *counter to 0 before the first capture and pass the same
 * counter each time; the library adds 1 per call. Returns 1 when the enrollment is complete and
 * templateOut (825 bytes) holds the Template, 0 to ask for another capture, or a negative status
 * when the engine cannot be reset at the first capture. Later captures use the first one's size. */
QUORIXC_API int16_t CreateTemplate(const uint8_t* image, int32_t width, int32_t height, uint8_t* templateOut,
                                   int16_t* counter);

/* Checks a Template (825 bytes) and returns its length, 825, or a negative status. Note the
 * exchanged codes kept for compatibility: kind not 1 gives -4, entry count not 12 gives -5. */
QUORIXC_API int16_t GetLengthTemplate(const uint8_t* templateIn);

/* Checks a Template (825 bytes) and returns the mean of its twelve stability scores (1..100 for
 * every Template the library writes), or a negative status. */
QUORIXC_API int16_t GetQualityTemplate(const uint8_t* templateIn);

/* Scores the newest capture of any function against one Template (825 bytes): 0..100, or a
 * negative status; QUORIX_STATUS_NO_MEMORY when there is no usable capture. That is the capture
 * IdentifyInit made only until the next CreateFPCode, CreateTemplate, Verify or VerifyFPCode, whose
 * capture replaces it: call IdentifyInit again after any of them. (The C API of quorix/quorix.h
 * identifies through a probe object that nothing else can change.) */
QUORIXC_API int16_t IdentifyFind(const uint8_t* templateIn);

/* Processes the image to be identified; follow with one IdentifyFind per Template. 0 or a
 * negative status. */
QUORIXC_API int16_t IdentifyInit(const uint8_t* image, int32_t width, int32_t height);

/* Re-initialises the engine with a processing mode (2 after load; 1, 3 inverted grey levels, 4;
 * any other value behaves as a generic two-pass mode). Releases everything held. Returns 0. */
QUORIXC_API int16_t InitQuorix(int16_t mode);

/* Scores an image against a Template (825 bytes): 0..100, or a negative status. */
QUORIXC_API int16_t Verify(const uint8_t* image, int32_t width, int32_t height, const uint8_t* templateIn);

/* Scores a stored FP code against a Template (825 bytes): 0..100, or a negative status. width and
 * height are those of the image the FP code was made from. A code of more than
 * QUORIX_FPCODE_PROBE_MAX_MINUTIAE minutiae gives QUORIX_STATUS_BAD_COUNT: check FP codes from
 * untrusted sources this way before trusting any score. */
QUORIXC_API int16_t VerifyFPCode(const uint8_t* fpCode, int32_t width, int32_t height, const uint8_t* templateIn);

/* The constant text "Version 1.01.02 quorixc.dll"; the same pointer on every call. */
QUORIXC_API const char* VersionQuorix(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORIXC_H */
