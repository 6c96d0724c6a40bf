"""The pair matcher: a second matcher over FP codes, beside the exact Template scores.

A print is an FP code or a finger record (the FP codes of one finger's enrollment captures), prepared
once and compared any number of times. Similarity is 0..100 and the same on every platform; the
THRESHOLD_* values are the similarities that let about 1 %, 0.1 % and 0.01 % of impostors through.

    record = quorix.finger_record([engine.fp_code(image) for image in captures])
    enrolled = quorix.PreparedPrint(record)
    comparer = quorix.PairComparer()
    if comparer.compare(quorix.PreparedPrint(engine.fp_code(probe)), enrolled) >= quorix.THRESHOLD_FMR1000:
        ...
"""
import ctypes

from ._library import BUFFER_TOO_SMALL, lib
from .buffers import bytes_view
from .engine import _Handle, _created
from .errors import check

THRESHOLD_FMR100 = 23
THRESHOLD_FMR1000 = 31
THRESHOLD_FMR10000 = 39
MAX_MINUTIAE = 1024
FINGER_RECORD_MAX_CAPTURES = 64

CAPTURE_GOOD = 0
CAPTURE_NO_FINGERPRINT = 1
CAPTURE_TOO_LITTLE_FOREGROUND = 2
CAPTURE_TOO_FEW_MINUTIAE = 3

_P = ctypes.c_void_p
_SIZE = ctypes.c_size_t
_I32 = ctypes.c_int32
_STATUS = ctypes.c_int


class CaptureReport(ctypes.Structure):
    """What the pipeline measured on a capture, and its verdict (CAPTURE_*)."""

    _fields_ = [("verdict", _I32), ("blocks", _I32), ("foreground_blocks", _I32), ("ridge_blocks", _I32),
                ("minutiae", _I32)]

    @property
    def message(self):
        return lib.quorix_capture_verdict_message(self.verdict).decode()


_SIGNATURES = {
    "quorix_pair_print_create": (_STATUS, [_P, _SIZE, ctypes.POINTER(_P)]),
    "quorix_pair_print_destroy": (None, [_P]),
    "quorix_pair_print_captures": (_I32, [_P]),
    "quorix_pair_print_minutiae": (_I32, [_P]),
    "quorix_pair_comparer_create": (_STATUS, [ctypes.POINTER(_P)]),
    "quorix_pair_comparer_destroy": (None, [_P]),
    "quorix_pair_compare": (_STATUS, [_P, _P, _P, ctypes.POINTER(_I32)]),
    "quorix_finger_record": (_STATUS, [ctypes.POINTER(_P), ctypes.POINTER(_SIZE), _SIZE, _P, _SIZE,
                                       ctypes.POINTER(_SIZE)]),
    "quorix_capture_report_of": (_STATUS, [_P, ctypes.POINTER(CaptureReport)]),
    "quorix_capture_verdict_message": (ctypes.c_char_p, [_I32]),
}
for _name, (_result, _arguments) in _SIGNATURES.items():
    getattr(lib, _name).restype = _result
    getattr(lib, _name).argtypes = _arguments


def _pointer(data):
    """(address, size, keep-alive) of read-only bytes, the address as a plain integer."""
    pointer, size, keep = bytes_view(data)
    if isinstance(pointer, bytes):
        pointer = ctypes.cast(ctypes.c_char_p(pointer), _P).value
    return pointer, size, keep


class PreparedPrint(_Handle):
    """An FP code or a finger record (bytes or a uint8 array), checked and prepared once."""

    _destroy = lib.quorix_pair_print_destroy

    def __init__(self, record):
        pointer, size, keep = _pointer(record)
        if size == 0:  # a valid address even for nothing, so that it reads as truncated
            keep = ctypes.create_string_buffer(1)
            pointer = ctypes.addressof(keep)
        super().__init__(_created(lib.quorix_pair_print_create, pointer, size))

    @property
    def captures(self):
        """FP codes held: 1 for an FP code, the captures of a finger record."""
        return lib.quorix_pair_print_captures(self._handle)

    @property
    def minutiae(self):
        return lib.quorix_pair_print_minutiae(self._handle)


def prepared(print_or_record):
    """A PreparedPrint as it is, anything else prepared."""
    return print_or_record if isinstance(print_or_record, PreparedPrint) else PreparedPrint(print_or_record)


class PairComparer(_Handle):
    """Comparisons with their working memory kept between calls; one per thread."""

    _destroy = lib.quorix_pair_comparer_destroy

    def __init__(self):
        super().__init__(_created(lib.quorix_pair_comparer_create))

    def compare(self, probe, gallery):
        """The similarity 0..100 of two prints (PreparedPrint, or the records' bytes); a finger record
        compares as its best capture."""
        probe, gallery = prepared(probe), prepared(gallery)
        similarity = _I32()
        check(lib.quorix_pair_compare(self._handle, probe._handle, gallery._handle, ctypes.byref(similarity)))
        return similarity.value


def compare(probe, gallery):
    """One comparison of two prints (see PairComparer.compare)."""
    with PairComparer() as comparer:
        return comparer.compare(probe, gallery)


def finger_record(fp_codes):
    """The finger record of a finger's enrollment captures (their FP codes), as bytes."""
    views = [_pointer(code) for code in fp_codes]
    count = len(views)
    pointers = (_P * max(1, count))(*[view[0] for view in views])
    sizes = (_SIZE * max(1, count))(*[view[1] for view in views])
    length = _SIZE()
    status = lib.quorix_finger_record(pointers, sizes, count, None, 0, ctypes.byref(length))
    if status != BUFFER_TOO_SMALL:  # the size is asked first: anything else is the records' fault
        check(status, "finger record")
    out = ctypes.create_string_buffer(max(1, length.value))
    check(lib.quorix_finger_record(pointers, sizes, count, out, length.value, ctypes.byref(length)), "finger record")
    return out.raw[:length.value]


def capture_report(engine):
    """The CaptureReport of the engine's newest capture from an image (its last fp_code or verify)."""
    report = CaptureReport()
    check(lib.quorix_capture_report_of(engine._handle, ctypes.byref(report)))
    return report
