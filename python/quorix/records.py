"""Minutiae, and Templates and FP codes taken apart with the checks a reader makes."""
import ctypes
import dataclasses
import typing

from . import _library
from ._library import lib
from .buffers import bytes_view
from .errors import Status, check

ENDING = 1
BIFURCATION = 3
UNKNOWN = 0  # FP codes store no type


class Minutia(typing.NamedTuple):
    """A minutia in image coordinates (x: column, y: row from the top); its direction is the vector
    from (x, y) to the direction point (dir_x, dir_y); type 1 ending, 3 bifurcation, 0 unknown."""

    x: int
    y: int
    type: int
    dir_x: int
    dir_y: int


def read_minutiae(query):
    """Runs a C API minutiae query (array, capacity, count): first the count, then the records."""
    count = ctypes.c_size_t(0)
    status = query(None, 0, ctypes.byref(count))
    if status not in (_library.OK, _library.BUFFER_TOO_SMALL):
        check(status)
    records = (_library.Minutia * max(count.value, 1))()
    check(query(records, count.value, ctypes.byref(count)))
    return [Minutia(m.x, m.y, m.type, m.dir_x, m.dir_y) for m in records[: count.value]]


@dataclasses.dataclass
class TemplateEntry:
    score: int  # percentage of the enrollment's captures that showed the minutia
    type: int
    relations: list  # (distance, angle at this minutia, angle at the other) to each other entry, in order


@dataclasses.dataclass
class TemplateInfo:
    status: Status  # what verification would report for it: OK or the first failing check
    stored_crc: int
    computed_crc: int
    kind: int
    reserved: int
    entry_count: int
    body_length: int
    length: int  # the classic GetLengthTemplate's result (825 or its negative status)
    quality: int  # the classic GetQualityTemplate's result (mean entry score or its negative status)
    entries: list


@dataclasses.dataclass
class FPCodeInfo:
    status: Status
    stored_crc: int
    computed_crc: int
    kind: int
    total_length: int
    minutia_count: int
    minutiae: list  # as many records as the count asks and the bytes hold, whatever the checks say


def template_info(record):
    """A Template's fields and the status of its checks (no exception for a damaged one)."""
    pointer, size, _keep = bytes_view(record)
    raw = _library.TemplateInfo()
    status = Status(lib.quorix_template_check(pointer, size, ctypes.byref(raw)))
    entries = [
        TemplateEntry(e.score, e.type, [(r.distance, r.angle_at_owner, r.angle_at_target) for r in e.relations])
        for e in raw.entries[: raw.entries_read]
    ]
    return TemplateInfo(status, raw.stored_crc, raw.computed_crc, raw.kind, raw.reserved, raw.entry_count,
                        raw.body_length, raw.length, raw.quality, entries)


def fp_code_info(record):
    """An FP code's header, minutiae and the status of its checks (no exception for a damaged one)."""
    pointer, size, _keep = bytes_view(record)
    raw = _library.FPCodeInfo()
    status = Status(lib.quorix_fp_code_check(pointer, size, ctypes.byref(raw)))
    minutiae = []
    if size >= _library.FP_CODE_HEADER_SIZE:
        minutiae = read_minutiae(lambda out, capacity, count: lib.quorix_fp_code_minutiae(
            pointer, size, out, capacity, count))
    return FPCodeInfo(status, raw.stored_crc, raw.computed_crc, raw.kind, raw.total_length, raw.minutia_count,
                      minutiae)


def check_template(record):
    """Raises QuorixError unless the Template passes the checks verification makes."""
    pointer, size, _keep = bytes_view(record)
    check(lib.quorix_template_check(pointer, size, None), "Template")


def check_fp_code(record):
    """Raises QuorixError unless the FP code passes the checks its reader makes."""
    pointer, size, _keep = bytes_view(record)
    check(lib.quorix_fp_code_check(pointer, size, None), "FP code")
