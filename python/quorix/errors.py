"""The C API's status codes and the exception that carries one."""
import enum

from ._library import lib


class Status(enum.IntEnum):
    """quorix_status: 0 is success, every failure its own negative code."""

    OK = 0
    NO_MEMORY = -1
    BAD_CRC = -3
    BAD_COUNT = -4
    BAD_KIND = -5
    BAD_SIZE = -6
    NULL_ARGUMENT = -7
    BUFFER_TOO_SMALL = -8
    TRUNCATED = -9
    NO_PROBE = -10
    CAPTURE_TOO_LARGE = -11
    BAD_MODE = -12
    SIZE_MISMATCH = -13
    NO_CAPTURE = -14
    INCOMPLETE = -15
    BAD_RECORD = -16
    CANNOT_HOLD = -17
    DUPLICATE_ID = -18
    UNKNOWN_ID = -19
    BAD_ID = -20
    GALLERY_FULL = -21
    STORAGE_FAILED = -22
    NOT_A_GALLERY = -23
    FILE_EXISTS = -24
    FILE_MISSING = -25
    WRONG_SIZE = -26
    NOT_A_FINGER = -27
    BAD_RESOLUTION = -28


def status_message(status):
    """The library's sentence for a status (also for the classic functions' negative results)."""
    return lib.quorix_status_message(int(status)).decode()


def status_name(status):
    try:
        return Status(status).name
    except ValueError:
        return str(status)


class QuorixError(Exception):
    """A failure reported by the library; `status` is its code (a Status when known)."""

    def __init__(self, status, context=""):
        try:
            self.status = Status(status)
        except ValueError:
            self.status = int(status)
        text = f"{status_name(status)}: {status_message(status)}"
        super().__init__(f"{context}: {text}" if context else text)


def check(status, context=""):
    """Raises QuorixError for a failure status; returns nothing otherwise."""
    if status != 0:
        raise QuorixError(status, context)
