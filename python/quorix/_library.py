"""Loading libquorix and declaring the C API's functions and records for ctypes.

The library is looked for in this order: the file named by the QUORIX_LIBRARY environment variable,
libquorix.so.1 beside this package (a wheel that carries it), then the system's loader paths.
"""
import ctypes
import ctypes.util
import os
import pathlib

TEMPLATE_SIZE = 825
TEMPLATE_ENTRIES = 12
TEMPLATE_RELATIONS = 11
FP_CODE_HEADER_SIZE = 9
FP_CODE_MAX_SIZE = 65529
MAX_IMAGE_SIDE = 32767
DEFAULT_MODE = 2

OK = 0
BUFFER_TOO_SMALL = -8


class Minutia(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32), ("type", ctypes.c_int32),
                ("dir_x", ctypes.c_int32), ("dir_y", ctypes.c_int32)]


class EnrollmentStep(ctypes.Structure):
    _fields_ = [("capture", ctypes.c_int32), ("complete", ctypes.c_int32), ("consolidated", ctypes.c_int32),
                ("run", ctypes.c_int32), ("broken_by", ctypes.c_int32)]


class TemplateRelation(ctypes.Structure):
    _fields_ = [("distance", ctypes.c_int16), ("angle_at_owner", ctypes.c_int16),
                ("angle_at_target", ctypes.c_int16)]


class TemplateEntry(ctypes.Structure):
    _fields_ = [("score", ctypes.c_uint8), ("type", ctypes.c_uint8),
                ("relations", TemplateRelation * TEMPLATE_RELATIONS)]


class TemplateInfo(ctypes.Structure):
    _fields_ = [("stored_crc", ctypes.c_uint32), ("computed_crc", ctypes.c_uint32), ("kind", ctypes.c_uint8),
                ("reserved", ctypes.c_uint8), ("entry_count", ctypes.c_uint8), ("body_length", ctypes.c_uint16),
                ("length", ctypes.c_int32), ("quality", ctypes.c_int32), ("entries_read", ctypes.c_int32),
                ("entries", TemplateEntry * TEMPLATE_ENTRIES)]


class FPCodeInfo(ctypes.Structure):
    _fields_ = [("stored_crc", ctypes.c_uint32), ("computed_crc", ctypes.c_uint32), ("kind", ctypes.c_uint8),
                ("total_length", ctypes.c_uint16), ("minutia_count", ctypes.c_int16)]


_P = ctypes.c_void_p
_BYTES = ctypes.c_char_p  # read-only byte buffers are passed as bytes or ctypes arrays
_SIZE = ctypes.c_size_t
_I32 = ctypes.c_int32
_STATUS = ctypes.c_int

# name: (result, argument types)
_SIGNATURES = {
    "quorix_status_message": (ctypes.c_char_p, [ctypes.c_int]),
    "quorix_version": (ctypes.c_char_p, []),
    "quorix_legacy_version": (ctypes.c_char_p, []),
    "quorix_engine_create": (_STATUS, [_I32, ctypes.POINTER(_P)]),
    "quorix_engine_destroy": (None, [_P]),
    "quorix_engine_set_mode": (_STATUS, [_P, _I32]),
    "quorix_engine_mode": (_I32, [_P]),
    "quorix_fp_code": (_STATUS, [_P, _P, _I32, _I32, _P, _SIZE, ctypes.POINTER(_SIZE)]),
    "quorix_verify": (_STATUS, [_P, _P, _I32, _I32, _P, _SIZE, ctypes.POINTER(_I32)]),
    "quorix_verify_fp_code": (_STATUS, [_P, _P, _SIZE, _P, _SIZE, ctypes.POINTER(_I32)]),
    "quorix_minutiae": (_STATUS, [_P, _P, _SIZE, ctypes.POINTER(_SIZE)]),
    "quorix_skeleton": (_STATUS, [_P, _P, _SIZE, ctypes.POINTER(_I32), ctypes.POINTER(_I32)]),
    "quorix_enrollment_create": (_STATUS, [_P, ctypes.POINTER(_P)]),
    "quorix_enrollment_destroy": (None, [_P]),
    "quorix_enrollment_restart": (None, [_P]),
    "quorix_enrollment_add": (_STATUS, [_P, _P, _I32, _I32, ctypes.POINTER(EnrollmentStep)]),
    "quorix_enrollment_template": (_STATUS, [_P, _P, _SIZE]),
    "quorix_enrollment_minutiae": (_STATUS, [_P, _P, _SIZE, ctypes.POINTER(_SIZE)]),
    "quorix_probe_create": (_STATUS, [_P, ctypes.POINTER(_P)]),
    "quorix_probe_destroy": (None, [_P]),
    "quorix_probe_prepare": (_STATUS, [_P, _P, _I32, _I32]),
    "quorix_probe_score": (_STATUS, [_P, _P, _SIZE, ctypes.POINTER(_I32)]),
    "quorix_probe_minutiae": (_STATUS, [_P, _P, _SIZE, ctypes.POINTER(_SIZE)]),
    "quorix_template_check": (_STATUS, [_P, _SIZE, ctypes.POINTER(TemplateInfo)]),
    "quorix_fp_code_check": (_STATUS, [_P, _SIZE, ctypes.POINTER(FPCodeInfo)]),
    "quorix_fp_code_minutiae": (_STATUS, [_P, _SIZE, _P, _SIZE, ctypes.POINTER(_SIZE)]),
}


def _candidates():
    named = os.environ.get("QUORIX_LIBRARY")
    if named:
        yield named
    beside = pathlib.Path(__file__).resolve().parent / "libquorix.so.1"
    if beside.exists():
        yield str(beside)
    yield "libquorix.so.1"
    found = ctypes.util.find_library("quorix")
    if found:
        yield found


def load():
    """The C API library with its functions declared; OSError when it cannot be found."""
    errors = []
    for candidate in _candidates():
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
            continue
        for name, (result, arguments) in _SIGNATURES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        return library
    raise OSError("libquorix not found (set QUORIX_LIBRARY to its path): " + "; ".join(errors))


lib = load()
