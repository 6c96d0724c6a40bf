// Debian's stb_image and stb_image_write (the sources its libstb is built from) compiled with the
// fuzz targets' instrumentation: the image reader's target then sees the decoders' own branches and
// AddressSanitizer checks their reads and writes, where the prebuilt library would be opaque.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
