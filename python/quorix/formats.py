"""Minutiae in the standard interchange records, out and in (quorix/formats.h):

    ISO19794_2  ISO/IEC 19794-2:2005 finger minutiae record   ("iso19794-2")
    ANSI378     ANSI INCITS 378-2004 finger minutiae record    ("ansi378")
    XYT         NIST .xyt text, as the NBIS tools use it      ("xyt")
    FP_CODE     the library's own FP code                      ("fpc")

    record = quorix.formats.export_capture(engine, "iso19794-2")     # after engine.fp_code(image)
    read = quorix.formats.import_minutiae(record)                     # .minutiae, .fp_code, .width ...
    score = engine.verify_fp_code(read.fp_code, template)

Angles are counter-clockwise from the +x axis as seen on the screen; types follow the ridges (in
modes 1, 2 and 4 the library's endings are ridge bifurcations); .xyt counts rows up from the bottom;
other resolutions are scaled to 500 ppi on reading. A malformed record raises FormatError, whose
message names the field at fault.
"""
import ctypes
import dataclasses

from ._library import DEFAULT_MODE, Minutia as _RawMinutia, lib
from .buffers import bytes_view
from .errors import QuorixError, Status
from .records import Minutia

UNKNOWN = 0
FP_CODE = 1
ISO19794_2 = 2
ANSI378 = 3
XYT = 4
MESSAGE_SIZE = 160


class _ExportSettings(ctypes.Structure):
    _fields_ = [("dpi", ctypes.c_int32), ("mode", ctypes.c_int32), ("finger_position", ctypes.c_uint8),
                ("impression_type", ctypes.c_uint8)]


class _ImportSettings(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int32), ("view", ctypes.c_int32), ("width", ctypes.c_int32),
                ("height", ctypes.c_int32), ("mode", ctypes.c_int32)]


class _RecordFacts(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int32), ("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("view_count", ctypes.c_int32)]


_P = ctypes.c_void_p
_SIZE = ctypes.c_size_t
_I32 = ctypes.c_int32
_SIGNATURES = {
    "quorix_format_detect": (_I32, [_P, _SIZE]),
    "quorix_format_name": (ctypes.c_char_p, [_I32]),
    "quorix_format_from_name": (_I32, [ctypes.c_char_p]),
    "quorix_engine_export": (ctypes.c_int, [_P, _I32, ctypes.POINTER(_ExportSettings), _P, _SIZE,
                                            ctypes.POINTER(_SIZE), ctypes.c_char_p, _SIZE]),
    "quorix_minutiae_export": (ctypes.c_int, [_P, _SIZE, _I32, _I32, _I32, ctypes.POINTER(_ExportSettings), _P,
                                              _SIZE, ctypes.POINTER(_SIZE), ctypes.c_char_p, _SIZE]),
    "quorix_minutiae_import": (ctypes.c_int, [_P, _SIZE, ctypes.POINTER(_ImportSettings), _P, _SIZE,
                                              ctypes.POINTER(_SIZE), ctypes.POINTER(_RecordFacts), ctypes.c_char_p,
                                              _SIZE]),
    "quorix_record_convert": (ctypes.c_int, [_P, _SIZE, ctypes.POINTER(_ImportSettings), _I32,
                                             ctypes.POINTER(_ExportSettings), _P, _SIZE, ctypes.POINTER(_SIZE),
                                             ctypes.c_char_p, _SIZE]),
}
for _name, (_result, _arguments) in _SIGNATURES.items():
    getattr(lib, _name).restype = _result
    getattr(lib, _name).argtypes = _arguments


class FormatError(QuorixError):
    """A record that cannot be read or written; `detail` is the library's sentence naming the field."""

    def __init__(self, status, detail):
        self.detail = detail
        super().__init__(status, detail)


@dataclasses.dataclass
class ImportedRecord:
    format: int  # the format read
    width: int  # image size at 500 ppi
    height: int
    view_count: int  # finger views of a standard record, 0 for the other formats
    minutiae: list  # Minutia, types given back for the mode asked
    fp_code: bytes  # ready for Engine.verify_fp_code


def format_name(format_):
    """"fpc", "iso19794-2", "ansi378" or "xyt" ("unknown" for anything else)."""
    return lib.quorix_format_name(_format(format_)).decode()


def detect(record):
    """The format of a record from its content alone: FP_CODE, ISO19794_2, ANSI378, XYT or UNKNOWN."""
    pointer, size, _keep = bytes_view(record)
    return lib.quorix_format_detect(pointer, size)


def _format(format_):
    if isinstance(format_, str):
        found = lib.quorix_format_from_name(format_.encode())
        if found == UNKNOWN:
            raise ValueError(f"no record format {format_!r}: fpc, iso19794-2, ansi378 or xyt")
        return found
    return int(format_)


def _export_settings(dpi, mode, finger_position=0, impression_type=0):
    return _ExportSettings(int(dpi), int(mode), int(finger_position), int(impression_type))


def _write(call):
    """Runs a C writer (out, capacity, length, message, message capacity): size first, then bytes."""
    message = ctypes.create_string_buffer(MESSAGE_SIZE)
    length = ctypes.c_size_t(0)
    status = call(None, 0, ctypes.byref(length), message, MESSAGE_SIZE)
    if status == Status.BUFFER_TOO_SMALL:
        out = ctypes.create_string_buffer(max(length.value, 1))
        status = call(out, length.value, ctypes.byref(length), message, MESSAGE_SIZE)
        if status == Status.OK:
            return out.raw[: length.value]
    raise FormatError(status, message.value.decode())


def export_minutiae(minutiae, width, height, format_, dpi=500, mode=DEFAULT_MODE, finger_position=0,
                    impression_type=0):
    """Minutiae (Minutia or (x, y, type, dir_x, dir_y)) of a width x height image found in `mode`, as a
    record of `format_` (a constant or its name)."""
    raw = (_RawMinutia * max(len(minutiae), 1))(*[_RawMinutia(*m) for m in minutiae])
    settings = _export_settings(dpi, mode, finger_position, impression_type)
    target = _format(format_)
    return _write(lambda out, capacity, length, message, room: lib.quorix_minutiae_export(
        raw, len(minutiae), int(width), int(height), target, ctypes.byref(settings), out, capacity, length,
        message, room))


def export_capture(engine, format_, dpi=500, finger_position=0, impression_type=0):
    """The engine's newest capture (its last fp_code or verify of an image) as a record, with the
    engine's mode and the image's size."""
    settings = _export_settings(dpi, 0, finger_position, impression_type)
    target = _format(format_)
    return _write(lambda out, capacity, length, message, room: lib.quorix_engine_export(
        engine._handle, target, ctypes.byref(settings), out, capacity, length, message, room))


def _import_settings(format_, view, width, height, mode):
    return _ImportSettings(UNKNOWN if format_ is None else _format(format_), int(view), int(width), int(height),
                           int(mode))


def import_minutiae(record, format_=None, view=0, width=0, height=0, mode=DEFAULT_MODE):
    """Reads a record of any format (recognised by content unless `format_` is given). An FP code needs
    its image's width and height; .xyt takes them when given."""
    pointer, size, _keep = bytes_view(record)
    settings = _import_settings(format_, view, width, height, mode)
    message = ctypes.create_string_buffer(MESSAGE_SIZE)
    facts = _RecordFacts()
    count = ctypes.c_size_t(0)
    status = lib.quorix_minutiae_import(pointer, size, ctypes.byref(settings), None, 0, ctypes.byref(count),
                                        ctypes.byref(facts), message, MESSAGE_SIZE)
    if status != Status.BUFFER_TOO_SMALL:
        raise FormatError(status, message.value.decode())
    raw = (_RawMinutia * count.value)()
    status = lib.quorix_minutiae_import(pointer, size, ctypes.byref(settings), raw, count.value, ctypes.byref(count),
                                        ctypes.byref(facts), message, MESSAGE_SIZE)
    if status != Status.OK:
        raise FormatError(status, message.value.decode())
    fp_code = convert(record, FP_CODE, format_, view, width, height)
    minutiae = [Minutia(m.x, m.y, m.type, m.dir_x, m.dir_y) for m in raw]
    return ImportedRecord(facts.format, facts.width, facts.height, facts.view_count, minutiae, fp_code)


def convert(record, to, format_=None, view=0, width=0, height=0, dpi=500):
    """A record of one format as another (ridge types pass through unchanged); an ISO or ANSI record
    written at another dpi than 500 holds the positions scaled to it."""
    pointer, size, _keep = bytes_view(record)
    reading = _import_settings(format_, view, width, height, 0)
    writing = _export_settings(dpi, 0)
    target = _format(to)
    return _write(lambda out, capacity, length, message, room: lib.quorix_record_convert(
        pointer, size, ctypes.byref(reading), target, ctypes.byref(writing), out, capacity, length, message, room))
