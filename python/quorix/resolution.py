"""Captures of sensors of another resolution, brought to the 500 ppi every stage is tuned for.

    image = quorix.resample_to_500ppi(image_at_1000ppi, 1000)
    code = engine.fp_code(image_at_1000ppi, dpi=1000)   # the same FP code

At 500 ppi the image is used as it is, so every record and score is exactly that of the image."""
import ctypes

from ._library import lib
from .buffers import image_view, is_array, numpy
from .errors import check

NATIVE_PPI = 500
LOWEST_PPI = 200
HIGHEST_PPI = 2000

_I32 = ctypes.c_int32
lib.quorix_resample_to_500ppi.restype = ctypes.c_int
lib.quorix_resample_to_500ppi.argtypes = [ctypes.c_void_p, _I32, _I32, _I32, ctypes.c_void_p, ctypes.c_size_t,
                                          ctypes.POINTER(_I32), ctypes.POINTER(_I32)]
lib.quorix_resampled_size.restype = ctypes.c_int
lib.quorix_resampled_size.argtypes = [_I32, _I32, _I32, ctypes.POINTER(_I32), ctypes.POINTER(_I32)]


def _resampled(image, dpi, width, height):
    """(pixels as bytes, width, height) at 500 ppi; QuorixError BAD_RESOLUTION for a dpi out of range."""
    pointer, width, height, _keep = image_view(image, width, height)
    out_width, out_height = _I32(), _I32()
    check(lib.quorix_resampled_size(width, height, int(dpi), ctypes.byref(out_width), ctypes.byref(out_height)),
          f"{dpi} ppi")
    out = ctypes.create_string_buffer(max(1, out_width.value * out_height.value))
    check(lib.quorix_resample_to_500ppi(pointer, width, height, int(dpi), out, len(out), ctypes.byref(out_width),
                                        ctypes.byref(out_height)), f"{dpi} ppi")
    return out.raw[:out_width.value * out_height.value], out_width.value, out_height.value


def resample_to_500ppi(image, dpi, width=None, height=None):
    """The capture of a `dpi` sensor (200..2000) at 500 ppi: bilinear over pixel centres in integer
    arithmetic, the same pixels as the C API on every platform. A (height, width) uint8 array in gives
    a new array back; bytes with width and height give (bytes, width, height)."""
    pixels, out_width, out_height = _resampled(image, dpi, width, height)
    if not is_array(image):
        return pixels, out_width, out_height
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(out_height, out_width).copy()


def at_500ppi(image, width, height, dpi):
    """(image, width, height) for the engine's calls: unchanged at 500 ppi, else resampled."""
    if dpi == NATIVE_PPI:
        return image, width, height
    return _resampled(image, dpi, width, height)
