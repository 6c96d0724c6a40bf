"""Where the tests find the libraries and the shared prints.

QUORIX_LIBRARY and QUORIXC_LIBRARY name the built libquorix and libquorixc (make test sets them);
the shared prints are read from ../shared beside the repository, and tests that need them skip
where it is absent."""
import ctypes
import os
import pathlib

import numpy
import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SHARED = (REPOSITORY / ".." / "shared").resolve()
SETS = ["fvc2002_db3_b", "fvc2002_db1_b"]


def read_pgm(path):
    """A binary PGM (P5, maxval 255) as a (height, width) uint8 array."""
    data = path.read_bytes()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P5" and maxval == 255, path
    pixels = data[position + 1: position + 1 + width * height]
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(height, width)


@pytest.fixture(scope="session")
def prints():
    """print(set, finger, impression) -> image; skips when the shared prints are absent."""
    if not (SHARED / "data" / "fingerprints" / SETS[0]).is_dir():
        pytest.skip("shared prints absent")

    def load(set_name, finger, impression):
        return read_pgm(SHARED / "data" / "fingerprints" / set_name / f"{finger}_{impression}.pgm")

    return load


@pytest.fixture(scope="session")
def classic():
    """libquorixc through ctypes, the ten functions with their 16-bit results."""
    path = os.environ.get("QUORIXC_LIBRARY")
    if not path:
        pytest.skip("QUORIXC_LIBRARY not set")
    library = ctypes.CDLL(path)
    i16, i32, p = ctypes.c_int16, ctypes.c_int32, ctypes.c_void_p
    signatures = {
        "CreateFPCode": [p, i32, i32, p],
        "CreateTemplate": [p, i32, i32, p, ctypes.POINTER(i16)],
        "IdentifyInit": [p, i32, i32],
        "IdentifyFind": [p],
        "InitQuorix": [i16],
        "Verify": [p, i32, i32, p],
        "VerifyFPCode": [p, i32, i32, p],
    }
    for name, arguments in signatures.items():
        getattr(library, name).restype = i16
        getattr(library, name).argtypes = arguments
    return library
