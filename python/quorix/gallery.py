"""Galleries: Templates in memory under string ids (Gallery), searched with a probe image or FP code
processed once (Gallery.identify), and the SQLite gallery file (GalleryFile) they load from. Beside
its Templates a Gallery holds prints for the pair matcher (finger records or FP codes), searched
with Gallery.identify_pairs.

    gallery = quorix.Gallery()
    gallery.add("alice", template)
    best = gallery.identify(engine, image, top=10)     # [(id, score), ...], best first
    best = gallery.identify(engine, image_at_1000ppi, dpi=1000)  # resampled to 500 ppi first
    gallery.add_pair_record("alice", finger_record)
    best = gallery.identify_pairs(engine.fp_code(image), top=10)
    gallery.load_pair_records(quorix.GalleryFile("people.db"))  # enrollees stored with their captures
"""
import collections
import ctypes

from ._library import lib
from .buffers import bytes_view, image_view
from .engine import _Handle, _created
from .errors import Status, check
from .match import _pointer, prepared
from .resolution import NATIVE_PPI, at_500ppi

_P = ctypes.c_void_p
_SIZE = ctypes.c_size_t
_I32 = ctypes.c_int32
_STATUS = ctypes.c_int
_TEXT = ctypes.c_char_p


class _FileEntry(ctypes.Structure):
    _fields_ = [("id", _TEXT), ("finger", _TEXT), ("template_record", _P), ("template_size", _SIZE),
                ("fp_codes", _P), ("fp_code_sizes", _P), ("fp_code_count", _SIZE)]


class _FileRow(ctypes.Structure):
    _fields_ = [("id", _TEXT), ("finger", _TEXT), ("enrolled_at", _TEXT), ("quality", _I32),
                ("template_record", ctypes.POINTER(ctypes.c_uint8)), ("template_size", _SIZE),
                ("captures", _I32)]


_VISIT = ctypes.CFUNCTYPE(ctypes.c_int, _P, ctypes.POINTER(_FileRow))

_SIGNATURES = {
    "quorix_gallery_create": (_STATUS, [ctypes.POINTER(_P)]),
    "quorix_gallery_destroy": (None, [_P]),
    "quorix_gallery_add": (_STATUS, [_P, _TEXT, _P, _SIZE]),
    "quorix_gallery_remove": (_STATUS, [_P, _TEXT]),
    "quorix_gallery_count": (_SIZE, [_P]),
    "quorix_gallery_template": (_STATUS, [_P, _TEXT, _P, _SIZE]),
    "quorix_gallery_probe_create": (_STATUS, [_P, ctypes.POINTER(_P)]),
    "quorix_gallery_probe_destroy": (None, [_P]),
    "quorix_gallery_probe_prepare": (_STATUS, [_P, _P, _I32, _I32]),
    "quorix_gallery_probe_prepare_fp_code": (_STATUS, [_P, _P, _SIZE]),
    "quorix_gallery_identify": (_STATUS, [_P, _P, _SIZE, _I32, ctypes.POINTER(_P)]),
    "quorix_gallery_results_destroy": (None, [_P]),
    "quorix_gallery_results_count": (_SIZE, [_P]),
    "quorix_gallery_results_id": (_TEXT, [_P, _SIZE]),
    "quorix_gallery_results_score": (_I32, [_P, _SIZE]),
    "quorix_gallery_file_create": (_STATUS, [_TEXT, ctypes.POINTER(_P)]),
    "quorix_gallery_file_open": (_STATUS, [_TEXT, _I32, ctypes.POINTER(_P)]),
    "quorix_gallery_file_close": (None, [_P]),
    "quorix_gallery_file_message": (_TEXT, [_P]),
    "quorix_gallery_file_add": (_STATUS, [_P, ctypes.POINTER(_FileEntry), _SIZE]),
    "quorix_gallery_file_remove": (_STATUS, [_P, _TEXT]),
    "quorix_gallery_file_count": (_STATUS, [_P, ctypes.POINTER(_SIZE)]),
    "quorix_gallery_file_list": (_STATUS, [_P, _VISIT, _P]),
    "quorix_gallery_load": (_STATUS, [_P, _P, _I32, ctypes.POINTER(_SIZE)]),
    "quorix_gallery_add_pair_record": (_STATUS, [_P, _TEXT, _P, _SIZE]),
    "quorix_gallery_remove_pair_record": (_STATUS, [_P, _TEXT]),
    "quorix_gallery_pair_count": (_SIZE, [_P]),
    "quorix_gallery_identify_pairs": (_STATUS, [_P, _P, _SIZE, _I32, ctypes.POINTER(_P)]),
    "quorix_gallery_file_finger_record": (_STATUS, [_P, _TEXT, _P, _SIZE, ctypes.POINTER(_SIZE)]),
    "quorix_gallery_load_pair_records": (_STATUS, [_P, _P, _I32, ctypes.POINTER(_SIZE), ctypes.POINTER(_SIZE)]),
}
for _name, (_result, _arguments) in _SIGNATURES.items():
    getattr(lib, _name).restype = _result
    getattr(lib, _name).argtypes = _arguments


# What Gallery.load_pair_records left out: enrollees with damaged stored FP codes (or ids held
# already), and enrollees stored without their captures' FP codes.
PairRecordsLoaded = collections.namedtuple("PairRecordsLoaded", ["refused", "without_captures"])


def _id(text):
    return text.encode() if isinstance(text, str) else bytes(text)


class _Probe(_Handle):
    _destroy = lib.quorix_gallery_probe_destroy

    def __init__(self, engine):
        super().__init__(_created(lib.quorix_gallery_probe_create, engine._handle))


class GalleryFile(_Handle):
    """A gallery file (SQLite). GalleryFile(path) opens one; GalleryFile(path, create=True) makes a
    new one, readable by its owner alone (mode 0600 less the umask). Every change is one transaction."""

    _destroy = lib.quorix_gallery_file_close

    def __init__(self, path, create=False, read_only=False):
        handle = _P()
        if create:
            check(lib.quorix_gallery_file_create(str(path).encode(), ctypes.byref(handle)), str(path))
        else:
            check(lib.quorix_gallery_file_open(str(path).encode(), 1 if read_only else 0, ctypes.byref(handle)),
                  str(path))
        super().__init__(handle)

    @property
    def message(self):
        """The last failure in words (which id, which check)."""
        return lib.quorix_gallery_file_message(self._handle).decode()

    def add(self, entries):
        """Stores (id, template), (id, template, finger) or (id, template, finger, fp_codes) entries,
        all of them or none; fp_codes are the FP codes of the captures enrolled from, which the pair
        matcher searches (Gallery.load_pair_records)."""
        entries = list(entries)
        keep = []
        raw = (_FileEntry * max(1, len(entries)))()
        for i, entry in enumerate(entries):
            identity, template = entry[0], entry[1]
            finger = entry[2] if len(entry) > 2 else ""
            codes = [_pointer(code) for code in (entry[3] if len(entry) > 3 else [])]
            code_pointers = (_P * max(1, len(codes)))(*[code[0] for code in codes])
            code_sizes = (_SIZE * max(1, len(codes)))(*[code[1] for code in codes])
            pointer, size, kept = _pointer(template)
            keep.append((kept, _id(identity), _id(finger), codes, code_pointers, code_sizes))
            raw[i] = _FileEntry(keep[-1][1], keep[-1][2], pointer, size,
                                ctypes.cast(code_pointers, _P), ctypes.cast(code_sizes, _P), len(codes))
        status = lib.quorix_gallery_file_add(self._handle, raw, len(entries))
        check(status, self.message if status else "")

    def remove(self, identity):
        status = lib.quorix_gallery_file_remove(self._handle, _id(identity))
        check(status, self.message if status else "")

    def __len__(self):
        count = _SIZE()
        check(lib.quorix_gallery_file_count(self._handle, ctypes.byref(count)))
        return count.value

    def finger_record(self, identity):
        """The FP codes stored with the Template of this id, as one finger record (b"" when it was
        stored without captures)."""
        length = _SIZE()
        status = lib.quorix_gallery_file_finger_record(self._handle, _id(identity), None, 0, ctypes.byref(length))
        if status == 0:
            return b""
        if status != Status.BUFFER_TOO_SMALL:
            check(status, self.message)
        out = ctypes.create_string_buffer(length.value)
        status = lib.quorix_gallery_file_finger_record(self._handle, _id(identity), out, length.value,
                                                       ctypes.byref(length))
        check(status, self.message if status else "")
        return out.raw[:length.value]

    def rows(self):
        """Every stored Template as a dict (id, finger, enrolled_at, quality, template, captures: the
        number of its enrollment captures' FP codes kept), in order."""
        found = []

        def visit(_context, row):
            value = row.contents
            found.append({"id": value.id.decode(), "finger": value.finger.decode(),
                          "enrolled_at": value.enrolled_at.decode(), "quality": value.quality,
                          "template": ctypes.string_at(value.template_record, value.template_size),
                          "captures": value.captures})
            return 1

        check(lib.quorix_gallery_file_list(self._handle, _VISIT(visit), None))
        return found


class Gallery(_Handle):
    """Templates in memory under string ids, each checked once when added."""

    _destroy = lib.quorix_gallery_destroy

    def __init__(self):
        super().__init__(_created(lib.quorix_gallery_create))

    def add(self, identity, template):
        pointer, size, _keep = bytes_view(template)
        check(lib.quorix_gallery_add(self._handle, _id(identity), pointer, size), str(identity))

    def remove(self, identity):
        check(lib.quorix_gallery_remove(self._handle, _id(identity)), str(identity))

    def __len__(self):
        return lib.quorix_gallery_count(self._handle)

    def template(self, identity):
        out = ctypes.create_string_buffer(825)
        check(lib.quorix_gallery_template(self._handle, _id(identity), out, 825), str(identity))
        return out.raw

    def load(self, gallery_file, threads=1):
        """Adds every Template of a GalleryFile; returns how many stored rows were left out (damaged)."""
        refused = _SIZE()
        check(lib.quorix_gallery_load(self._handle, gallery_file._handle, threads, ctypes.byref(refused)))
        return refused.value

    def load_pair_records(self, gallery_file, threads=1):
        """Adds, as prints for the pair matcher, the finger record of every enrollee of a GalleryFile
        stored with its captures' FP codes, under the enrollee's id. Returns PairRecordsLoaded: how
        many were left out as damaged (gallery_file.message names the first) and how many enrollees
        were stored without captures."""
        refused = _SIZE()
        without = _SIZE()
        status = lib.quorix_gallery_load_pair_records(self._handle, gallery_file._handle, threads,
                                                      ctypes.byref(refused), ctypes.byref(without))
        check(status, gallery_file.message if status else "")
        return PairRecordsLoaded(refused.value, without.value)

    def identify(self, engine, probe, top=10, threads=1, width=None, height=None, fp_code=False, *,
                 dpi=NATIVE_PPI):
        """The best `top` (id, score) pairs, highest score first and equal scores by id. `probe` is an
        image (processed once in the engine's mode; the capture of a `dpi` sensor is resampled to
        500 ppi first, see resample_to_500ppi) or, with fp_code=True, an FP code, which has no
        resolution: dpi= other than 500 with it is a ValueError."""
        if fp_code and dpi != NATIVE_PPI:
            raise ValueError("an FP code has no resolution to resample: dpi= is for image probes")
        with _Probe(engine) as prepared:
            if fp_code:
                pointer, size, _keep = bytes_view(probe)
                check(lib.quorix_gallery_probe_prepare_fp_code(prepared._handle, pointer, size), "probe")
            else:
                pointer, width, height, _keep = image_view(*at_500ppi(probe, width, height, dpi))
                check(lib.quorix_gallery_probe_prepare(prepared._handle, pointer, width, height), "probe")
            return _ranked(lib.quorix_gallery_identify, self._handle, prepared._handle, top, threads)

    def add_pair_record(self, identity, record):
        """Adds a finger record or an FP code for the pair matcher (ids apart from the Templates')."""
        pointer, size, _keep = bytes_view(record)
        if size == 0:
            pointer = b"\0"  # a valid address even for nothing, so that it reads as truncated
        check(lib.quorix_gallery_add_pair_record(self._handle, _id(identity), pointer, size), str(identity))

    def remove_pair_record(self, identity):
        check(lib.quorix_gallery_remove_pair_record(self._handle, _id(identity)), str(identity))

    def pair_count(self):
        """The number of prints for the pair matcher."""
        return lib.quorix_gallery_pair_count(self._handle)

    def identify_pairs(self, probe, top=10, threads=1):
        """The best `top` (id, similarity) pairs among the prints, highest first and equal ones by id.
        `probe` is a PreparedPrint, or an FP code or finger record to prepare."""
        probe = prepared(probe)
        return _ranked(lib.quorix_gallery_identify_pairs, self._handle, probe._handle, top, threads)


def _ranked(search, gallery, probe, top, threads):
    results = _P()
    check(search(gallery, probe, top, threads, ctypes.byref(results)))
    try:
        return [(lib.quorix_gallery_results_id(results, r).decode(), lib.quorix_gallery_results_score(results, r))
                for r in range(lib.quorix_gallery_results_count(results))]
    finally:
        lib.quorix_gallery_results_destroy(results)
