"""Hostile arguments to every call of the binding that takes a record: random bytes of every length
around the record sizes, cut and damaged records, and objects that are no bytes at all. Each call
returns or raises QuorixError with a status of the enum (TypeError or ValueError for an object that
is no buffer, no integer); nothing else escapes and the interpreter lives on."""
import random
import struct
import zlib

import numpy
import pytest

import quorix

STATUSES = set(quorix.Status)
LENGTHS = [0, 1, 8, 9, 10, 17, 100, 824, 825, 826, 2000]


def sealed_fp_code(count, declared=None):
    """An FP code of `count` records whose header declares `declared` of them, with a valid CRC."""
    declared = count if declared is None else declared
    body = bytes([1]) + struct.pack("<Hh", 9 + 8 * count, declared)
    body += b"".join(struct.pack("<4h", 40 + 7 * i, 60 + 5 * i, 50 + 7 * i, 60 + 5 * i) for i in range(count))
    return struct.pack("<I", zlib.crc32(body) ^ 0xFFFFFFFF) + body


def hostile_records():
    rng = random.Random(18)
    records = [bytes(rng.getrandbits(8) for _ in range(n)) for n in LENGTHS for _ in range(3)]
    code = sealed_fp_code(12)
    records += [code[:n] for n in (3, 9, 20, len(code) - 1)]
    records += [sealed_fp_code(3, -1), sealed_fp_code(3, 4), sealed_fp_code(97), sealed_fp_code(0)]
    records += [bytearray(code), memoryview(code), numpy.frombuffer(code, dtype=numpy.uint8)]
    return records


NOT_BUFFERS = [None, "text", 42, 3.5, [1, 2, 3], object()]


def outcome(call, argument):
    try:
        call(argument)
    except quorix.QuorixError as error:
        assert error.status in STATUSES, f"status {error.status} is not in the enum"
        return "refused"
    except (TypeError, ValueError):
        assert argument is None or not isinstance(argument, (bytes, bytearray, memoryview, numpy.ndarray)), \
            f"a buffer of {len(argument)} bytes refused as no buffer"
        return "type"
    return "ok"


@pytest.fixture(scope="module")
def subjects(tmp_path_factory):
    engine = quorix.Engine()
    flat = numpy.full((32, 32), 128, dtype=numpy.uint8)
    sound_code = sealed_fp_code(12)
    gallery = quorix.Gallery()
    path = tmp_path_factory.mktemp("hostile") / "g.db"
    gallery_file = quorix.GalleryFile(str(path), create=True)
    template = bytes(825)  # refused by every scorer: the scorers see only the FP code side below
    return {
        "check_template": quorix.check_template,
        "check_fp_code": quorix.check_fp_code,
        "template_info": quorix.template_info,
        "fp_code_info": quorix.fp_code_info,
        "verify_fp_code as FP code": lambda record: engine.verify_fp_code(record, template),
        "verify_fp_code as Template": lambda record: engine.verify_fp_code(sound_code, record),
        "verify as Template": lambda record: engine.verify(flat, record),
        "probe score": lambda record: quorix.Probe(engine, flat).score(record),
        "gallery add": lambda record: gallery.add("x", record),
        "gallery file add": lambda record: gallery_file.add([("x", record)]),
        "gallery identify FP code": lambda record: gallery.identify(engine, record, fp_code=True),
        "import_minutiae": lambda record: quorix.formats.import_minutiae(record, width=400, height=400),
        "detect": quorix.formats.detect,
        "convert to ISO": lambda record: quorix.formats.convert(record, "iso19794-2", width=400, height=400),
    }


def test_every_record_call_refuses_with_a_status(subjects):
    counts = {}
    for name, call in subjects.items():
        for argument in hostile_records() + NOT_BUFFERS:
            result = outcome(call, argument)
            counts[(name, result)] = counts.get((name, result), 0) + 1
    # The sound FP codes among the inputs are taken where an FP code is what the call reads.
    assert counts.get(("check_fp_code", "ok"), 0) >= 4
    assert counts.get(("verify_fp_code as FP code", "refused"), 0) > 0
    assert counts.get(("check_template", "ok"), 0) == 0


def test_crowded_and_lying_fp_codes_get_their_statuses():
    engine = quorix.Engine()
    cases = [
        (sealed_fp_code(97), quorix.Status.NOT_A_FINGER),
        (sealed_fp_code(3, -1), quorix.Status.BAD_COUNT),
        (sealed_fp_code(3, 4), quorix.Status.BAD_COUNT),
        (sealed_fp_code(12)[:-1], quorix.Status.TRUNCATED),
    ]
    for record, status in cases:
        with pytest.raises(quorix.QuorixError) as failure:
            quorix.check_fp_code(record)
        assert failure.value.status == status
        with pytest.raises(quorix.QuorixError) as scored:
            engine.verify_fp_code(record, bytes(825))
        assert scored.value.status == status
