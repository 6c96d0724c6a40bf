"""Images and records as the C API takes them: a pointer, a size, and the object that keeps the
memory alive for the call. Images are 2-D numpy arrays of uint8 (any strides: a contiguous copy is
made when needed) or bytes-like objects with an explicit width and height."""
from ._library import MAX_IMAGE_SIDE
from .errors import QuorixError, Status

try:
    import numpy
except ImportError:  # numpy is optional: bytes work without it
    numpy = None


def is_array(value):
    return numpy is not None and isinstance(value, numpy.ndarray)


def bytes_view(data):
    """(pointer, size, keep-alive) for read-only bytes: bytes, bytearray, memoryview or a uint8 array."""
    if is_array(data):
        if data.dtype != numpy.uint8:
            raise TypeError(f"records are uint8 arrays, not {data.dtype}")
        array = numpy.ascontiguousarray(data)
        return array.ctypes.data, array.nbytes, array
    if isinstance(data, (bytearray, memoryview)):
        data = bytes(data)
    if not isinstance(data, bytes):
        raise TypeError(f"expected bytes or a uint8 array, not {type(data).__name__}")
    return data, len(data), data


def image_view(image, width=None, height=None):
    """(pointer, width, height, keep-alive) for an image; QuorixError when it is too short."""
    if is_array(image):
        if image.ndim != 2:
            raise TypeError(f"an image is a 2-D array (height, width), not {image.ndim}-D")
        if image.dtype != numpy.uint8:
            raise TypeError(f"an image is a uint8 array, not {image.dtype}")
        array = numpy.ascontiguousarray(image)
        height_found, width_found = array.shape
        if width is not None and width != width_found or height is not None and height != height_found:
            raise ValueError("width and height differ from the array's shape")
        return array.ctypes.data, int(width_found), int(height_found), array
    if width is None or height is None:
        raise TypeError("an image given as bytes needs its width and height")
    pointer, size, keep = bytes_view(image)
    if 1 <= width <= MAX_IMAGE_SIDE and 1 <= height <= MAX_IMAGE_SIDE and size < width * height:
        raise QuorixError(Status.TRUNCATED, f"{size} bytes for a {width} x {height} image")
    return pointer, int(width), int(height), keep
