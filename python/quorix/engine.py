"""Engines, enrollments and probes: the C API's three objects, each releasing itself."""
import ctypes

from . import _library
from ._library import lib
from .buffers import bytes_view, image_view, is_array, numpy
from .errors import QuorixError, Status, check
from .records import read_minutiae
from .resolution import NATIVE_PPI, at_500ppi


class _Handle:
    """A C API object, destroyed with the Python object (or by close())."""

    _destroy = None
    _handle = None  # until the C API has made the object

    def __init__(self, handle):
        self._handle = handle

    def close(self):
        if self._handle:
            type(self)._destroy(self._handle)
            self._handle = None

    def __del__(self):
        self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def _created(create, *arguments):
    handle = ctypes.c_void_p()
    check(create(*arguments, ctypes.byref(handle)))
    return handle


class Enrollment(_Handle):
    """Captures of one finger until the Template is complete (three consolidating captures in a row,
    at the earliest on the fourth capture). Has its own state; the engine only gives its mode."""

    _destroy = lib.quorix_enrollment_destroy

    def __init__(self, engine):
        super().__init__(_created(lib.quorix_enrollment_create, engine._handle))

    def add(self, image, width=None, height=None, *, dpi=NATIVE_PPI):
        """Adds a capture (of a `dpi` sensor: see resample_to_500ppi); returns its step (capture,
        complete, consolidated, run, broken_by)."""
        pointer, width, height, _keep = image_view(*at_500ppi(image, width, height, dpi))
        step = _library.EnrollmentStep()
        check(lib.quorix_enrollment_add(self._handle, pointer, width, height, ctypes.byref(step)), "enrollment")
        return step

    def restart(self):
        lib.quorix_enrollment_restart(self._handle)

    @property
    def template(self):
        """The Template (825 bytes); QuorixError INCOMPLETE before the enrollment completes."""
        record = ctypes.create_string_buffer(_library.TEMPLATE_SIZE)
        check(lib.quorix_enrollment_template(self._handle, record, _library.TEMPLATE_SIZE), "enrollment")
        return record.raw

    def minutiae(self):
        return read_minutiae(lambda out, capacity, count: lib.quorix_enrollment_minutiae(
            self._handle, out, capacity, count))


class Probe(_Handle):
    """One image processed once, scored against any number of Templates; it always scores its own
    image, whatever else is done in between."""

    _destroy = lib.quorix_probe_destroy

    def __init__(self, engine, image=None, width=None, height=None, *, dpi=NATIVE_PPI):
        super().__init__(_created(lib.quorix_probe_create, engine._handle))
        if image is not None:
            self.prepare(image, width, height, dpi=dpi)

    def prepare(self, image, width=None, height=None, *, dpi=NATIVE_PPI):
        pointer, width, height, _keep = image_view(*at_500ppi(image, width, height, dpi))
        check(lib.quorix_probe_prepare(self._handle, pointer, width, height), "probe")

    def score(self, template):
        pointer, size, _keep = bytes_view(template)
        score = ctypes.c_int32()
        check(lib.quorix_probe_score(self._handle, pointer, size, ctypes.byref(score)), "probe")
        return score.value

    def scores(self, templates):
        """Scores for a list of Templates (a list back) or an (N, 825) uint8 array (an int32 array back)."""
        if is_array(templates):
            if templates.ndim != 2 or templates.shape[1] != _library.TEMPLATE_SIZE:
                raise ValueError(f"an array of Templates has the shape (N, {_library.TEMPLATE_SIZE})")
            rows = numpy.ascontiguousarray(templates, dtype=numpy.uint8)
            result = numpy.empty(rows.shape[0], dtype=numpy.int32)
            score = ctypes.c_int32()
            base = rows.ctypes.data
            for i in range(rows.shape[0]):
                check(lib.quorix_probe_score(self._handle, base + i * _library.TEMPLATE_SIZE, _library.TEMPLATE_SIZE,
                                             ctypes.byref(score)), f"Template {i}")
                result[i] = score.value
            return result
        return [self.score(template) for template in templates]

    def minutiae(self):
        return read_minutiae(lambda out, capacity, count: lib.quorix_probe_minutiae(
            self._handle, out, capacity, count))


class Engine(_Handle):
    """An engine in a processing mode (1..4; 2 is the default). Images are 2-D uint8 numpy arrays or
    bytes with width and height; records are bytes (or uint8 arrays). Failures raise QuorixError.
    Every call taking images has a keyword dpi= for sensors of another resolution than 500 ppi: their
    images are resampled first (see resample_to_500ppi)."""

    _destroy = lib.quorix_engine_destroy

    def __init__(self, mode=_library.DEFAULT_MODE):
        super().__init__(_created(lib.quorix_engine_create, int(mode)))
        self._newest = self  # the object whose newest capture minutiae() shows

    @property
    def mode(self):
        return lib.quorix_engine_mode(self._handle)

    @mode.setter
    def mode(self, mode):
        check(lib.quorix_engine_set_mode(self._handle, int(mode)), "mode")
        self._newest = self

    def fp_code(self, image, width=None, height=None, *, dpi=NATIVE_PPI):
        """The image's FP code: 9 + 8 bytes per minutia."""
        pointer, width, height, _keep = image_view(*at_500ppi(image, width, height, dpi))
        self._newest = self
        record = ctypes.create_string_buffer(_library.FP_CODE_MAX_SIZE)
        length = ctypes.c_size_t()
        check(lib.quorix_fp_code(self._handle, pointer, width, height, record, _library.FP_CODE_MAX_SIZE,
                                 ctypes.byref(length)), "FP code")
        return record.raw[: length.value]

    def enroll(self, images, *, dpi=NATIVE_PPI):
        """The Template (825 bytes) of one finger from its captures, in order; QuorixError INCOMPLETE
        when they run out before the enrollment completes. Images are arrays or (bytes, width, height)."""
        enrollment = Enrollment(self)
        self._newest = enrollment
        for image in images:
            step = enrollment.add(*image, dpi=dpi) if isinstance(image, tuple) else enrollment.add(image, dpi=dpi)
            if step.complete:
                return enrollment.template
        raise QuorixError(Status.INCOMPLETE, "enrollment")

    def verify(self, image, template, width=None, height=None, *, dpi=NATIVE_PPI):
        """Score 0..100: the percentage of the Template's twelve minutiae found again in the image."""
        pointer, width, height, _keep = image_view(*at_500ppi(image, width, height, dpi))
        record, size, _record = bytes_view(template)
        self._newest = self
        score = ctypes.c_int32()
        check(lib.quorix_verify(self._handle, pointer, width, height, record, size, ctypes.byref(score)), "verify")
        return score.value

    def verify_fp_code(self, fp_code, template):
        """Score 0..100 of a stored FP code against a Template."""
        code, code_size, _code = bytes_view(fp_code)
        record, size, _record = bytes_view(template)
        self._newest = self
        score = ctypes.c_int32()
        check(lib.quorix_verify_fp_code(self._handle, code, code_size, record, size, ctypes.byref(score)),
              "verify FP code")
        return score.value

    def probe(self, image=None, width=None, height=None, *, dpi=NATIVE_PPI):
        """A Probe in this engine's mode, prepared with the image when one is given."""
        return Probe(self, image, width, height, dpi=dpi)

    def identify(self, image, templates, width=None, height=None, *, dpi=NATIVE_PPI):
        """Scores of one image against many Templates (a list, or an (N, 825) uint8 array), the
        image processed once: each the score verify() gives."""
        probe = Probe(self, image, width, height, dpi=dpi)
        self._newest = probe
        return probe.scores(templates)

    def minutiae(self):
        """The minutiae of the newest capture this engine's methods made (an image, an FP code, the
        last enrollment capture or the identification image)."""
        if self._newest is not self:
            return self._newest.minutiae()
        return read_minutiae(lambda out, capacity, count: lib.quorix_minutiae(self._handle, out, capacity, count))

    def skeleton(self):
        """The working image after the newest capture's extraction (fp_code or verify): nonzero pixels
        are the ridge skeleton. A (height, width) uint8 array, or (bytes, width, height) without numpy."""
        width, height = ctypes.c_int32(), ctypes.c_int32()
        status = lib.quorix_skeleton(self._handle, None, 0, ctypes.byref(width), ctypes.byref(height))
        if self._newest is not self:
            status = Status.NO_CAPTURE
        if status != Status.BUFFER_TOO_SMALL:
            check(status, "skeleton")
        pixels = ctypes.create_string_buffer(width.value * height.value)
        check(lib.quorix_skeleton(self._handle, pixels, len(pixels), ctypes.byref(width), ctypes.byref(height)))
        if numpy is None:
            return pixels.raw, width.value, height.value
        return numpy.frombuffer(pixels.raw, dtype=numpy.uint8).reshape(height.value, width.value).copy()
