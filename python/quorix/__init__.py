"""quorix: fingerprint minutiae, enrollment and matching, over the libquorix C API (ctypes).

    import quorix
    engine = quorix.Engine(mode=2)
    template = engine.enroll(images)              # 2-D uint8 arrays of one finger
    score = engine.verify(image, template)        # 0..100; the caller picks the threshold
    scores = engine.identify(image, templates)    # the image processed once
    record = quorix.finger_record([engine.fp_code(image) for image in images])
    similarity = quorix.compare(engine.fp_code(image), record)   # the pair matcher, 0..100
    code = engine.fp_code(image_at_1000ppi, dpi=1000)            # resampled to 500 ppi first
"""
from ._library import DEFAULT_MODE, FP_CODE_MAX_SIZE, TEMPLATE_SIZE, lib as _lib
from . import formats
from .engine import Engine, Enrollment, Probe
from .errors import QuorixError, Status, status_message
from .gallery import Gallery, GalleryFile
from .match import (CAPTURE_GOOD, CAPTURE_NO_FINGERPRINT, CAPTURE_TOO_FEW_MINUTIAE, CAPTURE_TOO_LITTLE_FOREGROUND,
                    THRESHOLD_FMR100, THRESHOLD_FMR1000, THRESHOLD_FMR10000, CaptureReport, PairComparer, PreparedPrint,
                    capture_report, compare, finger_record)
from .records import (BIFURCATION, ENDING, UNKNOWN, FPCodeInfo, Minutia, TemplateInfo, check_fp_code,
                      check_template, fp_code_info, template_info)
from .resolution import HIGHEST_PPI, LOWEST_PPI, NATIVE_PPI, resample_to_500ppi

__version__ = _lib.quorix_version().decode()
LEGACY_VERSION = _lib.quorix_legacy_version().decode()

__all__ = [
    "BIFURCATION", "CAPTURE_GOOD", "CAPTURE_NO_FINGERPRINT", "CAPTURE_TOO_FEW_MINUTIAE",
    "CAPTURE_TOO_LITTLE_FOREGROUND", "CaptureReport", "DEFAULT_MODE", "ENDING", "Engine", "Enrollment", "FPCodeInfo",
    "FP_CODE_MAX_SIZE", "Gallery", "GalleryFile", "HIGHEST_PPI", "LEGACY_VERSION", "LOWEST_PPI", "Minutia",
    "NATIVE_PPI", "PairComparer", "PreparedPrint",
    "Probe", "QuorixError", "Status", "TEMPLATE_SIZE", "THRESHOLD_FMR100", "THRESHOLD_FMR1000", "THRESHOLD_FMR10000",
    "TemplateInfo", "UNKNOWN", "capture_report", "check_fp_code", "check_template", "compare", "finger_record",
    "fp_code_info", "formats", "resample_to_500ppi", "status_message", "template_info",
]
