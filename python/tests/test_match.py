"""The pair matcher from Python: similarities of shared prints equal those `quorix compare` prints
(the C++ side of the same C API), finger records compare as their best capture, the thresholds are
the C header's, a gallery of prints ranks like one-by-one comparisons, and damaged records raise
QuorixError with their status."""
import os
import pathlib
import re
import subprocess

import pytest

import quorix

SET = "fvc2002_db1_b"


@pytest.fixture(scope="module")
def codes(prints):
    engine = quorix.Engine()
    return {(finger, impression): engine.fp_code(prints(SET, finger, impression))
            for finger in (101, 102, 103) for impression in (1, 2, 3, 4)}


def tool_similarity(tmp_path, first, second):
    tool = os.environ.get("QUORIX_TOOL")
    if not tool:
        pytest.skip("QUORIX_TOOL not set")
    paths = []
    for name, record in (("a.fpc", first), ("b.qfr", second)):
        (tmp_path / name).write_bytes(record)
        paths.append(str(tmp_path / name))
    output = subprocess.run([tool, "compare", *paths], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"similarity (\d+) of 100", output).group(1))


def test_similarities_equal_the_tools(codes, tmp_path):
    comparer = quorix.PairComparer()
    record = quorix.finger_record([codes[(101, i)] for i in (1, 2, 3)])
    enrolled = quorix.PreparedPrint(record)
    assert (enrolled.captures, enrolled.minutiae) == (3, sum(len(codes[(101, i)]) - 9 for i in (1, 2, 3)) // 8)
    for probe in ((101, 4), (102, 4), (103, 1)):
        similarity = comparer.compare(codes[probe], enrolled)
        assert similarity == tool_similarity(tmp_path, codes[probe], record), probe
        # A finger record compares as its best capture.
        assert similarity == max(comparer.compare(codes[probe], codes[(101, i)]) for i in (1, 2, 3))
    assert comparer.compare(codes[(101, 4)], record) >= quorix.THRESHOLD_FMR1000
    assert quorix.compare(codes[(102, 2)], codes[(102, 2)]) == 100


def test_thresholds_are_the_headers():
    text = (pathlib.Path(__file__).resolve().parents[2] / "include" / "quorix" / "match.h").read_text()
    for name in ("FMR100", "FMR1000", "FMR10000"):
        value = int(re.search(rf"#define QUORIX_PAIR_THRESHOLD_{name} (\d+)", text).group(1))
        assert getattr(quorix, f"THRESHOLD_{name}") == value


def test_gallery_of_prints_ranks_like_comparisons(codes):
    gallery = quorix.Gallery()
    for finger in (101, 102, 103):
        gallery.add_pair_record(f"f{finger}", quorix.finger_record([codes[(finger, i)] for i in (1, 2)]))
    assert gallery.pair_count() == 3 and len(gallery) == 0
    comparer = quorix.PairComparer()
    for finger in (101, 103):
        probe = quorix.PreparedPrint(codes[(finger, 4)])
        expected = sorted(((f"f{f}", max(comparer.compare(probe, codes[(f, i)]) for i in (1, 2)))
                           for f in (101, 102, 103)), key=lambda pair: (-pair[1], pair[0]))
        assert gallery.identify_pairs(probe, top=3, threads=2) == expected
        assert gallery.identify_pairs(codes[(finger, 4)], top=1) == expected[:1]
        assert expected[0][0] == f"f{finger}"
    gallery.remove_pair_record("f102")
    assert gallery.pair_count() == 2


def test_damaged_records_raise_their_status(codes):
    code = codes[(101, 1)]
    damaged = bytearray(code)
    damaged[12] ^= 1
    for record, status in [(bytes(damaged), quorix.Status.BAD_CRC), (code[:-1], quorix.Status.TRUNCATED),
                           (b"", quorix.Status.TRUNCATED), (bytes(825), quorix.Status.BAD_KIND)]:
        with pytest.raises(quorix.QuorixError) as raised:
            quorix.PreparedPrint(record)
        assert raised.value.status == status
        with pytest.raises(quorix.QuorixError):
            quorix.finger_record([code, record])
    gallery = quorix.Gallery()
    gallery.add_pair_record("a", code)
    with pytest.raises(quorix.QuorixError) as raised:
        gallery.add_pair_record("a", code)
    assert raised.value.status == quorix.Status.DUPLICATE_ID
