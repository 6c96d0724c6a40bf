"""The interchange formats from Python: a hand-made ISO record pins the layout, our own minutiae go
through every format and back, third-party records read and score, damaged ones name the field."""
import pathlib

import pytest

import quorix
from quorix import formats

from conftest import SHARED

HAND_MADE_ISO = bytes([
    0x46, 0x4D, 0x52, 0x00, 0x20, 0x32, 0x30, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x01, 0x90, 0x01, 0x2C,
    0x00, 0xC5, 0x00, 0xC5, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03,
    0x41, 0x2C, 0x00, 0x32, 0x00, 0x00,  # ending (300, 50), east
    0x80, 0x64, 0x00, 0x3C, 0x40, 0x00,  # bifurcation (100, 60), north (up on the screen)
    0x00, 0x50, 0x00, 0xFA, 0x80, 0x00,  # other (80, 250), west
    0x00, 0x00,
])


def test_a_hand_made_record_reads_and_writes_back_the_same_bytes():
    assert formats.detect(HAND_MADE_ISO) == formats.ISO19794_2
    read = formats.import_minutiae(HAND_MADE_ISO, mode=3)  # mode 3: ridge types as they are
    assert (read.width, read.height, read.view_count) == (400, 300, 1)
    assert [(m.x, m.y, m.type) for m in read.minutiae] == [(300, 50, 1), (100, 60, 3), (80, 250, 0)]
    assert (read.minutiae[0].dir_x, read.minutiae[0].dir_y) == (321, 50)
    assert (read.minutiae[1].dir_x, read.minutiae[1].dir_y) == (100, 39)
    assert formats.export_minutiae(read.minutiae, 400, 300, "iso19794-2", mode=3) == HAND_MADE_ISO
    xyt = formats.convert(HAND_MADE_ISO, formats.XYT).decode()
    assert xyt.splitlines() == ["300 250 0 0", "100 240 90 0", "80 50 180 0"]
    # At 1000 ppi the record states 394 pixels per cm and twice the size and positions.
    fine = formats.import_minutiae(formats.convert(HAND_MADE_ISO, formats.ISO19794_2, dpi=1000), mode=3)
    assert (fine.width, fine.height) == (400, 300)
    assert [(m.x, m.y) for m in fine.minutiae] == [(300, 50), (100, 60), (80, 250)]
    assert formats.convert(HAND_MADE_ISO, formats.ISO19794_2, dpi=1000)[14:20] == bytes([3, 0x20, 2, 0x58, 1, 0x8A])


def test_our_minutiae_go_through_every_format_and_back(prints):
    engine = quorix.Engine()
    image = prints("fvc2002_db1_b", 101, 1)
    engine.fp_code(image)
    ours = engine.minutiae()
    for name in ("iso19794-2", "ansi378", "xyt"):
        record = formats.export_capture(engine, name)
        assert record == formats.export_minutiae(ours, image.shape[1], image.shape[0], name)
        read = formats.import_minutiae(record, width=image.shape[1], height=image.shape[0])
        assert [(m.x, m.y) for m in read.minutiae] == [(m.x, m.y) for m in ours]


def test_third_party_records_read_and_score(prints):
    folder = SHARED / "data" / "iso19794-2" / "fvc2002_db1_b"
    if not folder.is_dir():
        pytest.skip("third-party records absent")
    engine = quorix.Engine()
    template = engine.enroll([prints("fvc2002_db1_b", 101, i) for i in range(2, 9)])
    for path in sorted(folder.glob("101_*.iso")):
        read = formats.import_minutiae(path.read_bytes())
        assert read.format == formats.ISO19794_2 and len(read.minutiae) > 5
        assert 0 <= engine.verify_fp_code(read.fp_code, template) <= 100


@pytest.mark.parametrize("record, field", [
    (HAND_MADE_ISO[:20], "truncated"),
    (HAND_MADE_ISO[:27] + b"\x09" + HAND_MADE_ISO[28:], "number of minutiae of finger view 0 is 9"),
    (b"10 20 30\n1 2\n", ".xyt line 2"),
])
def test_damaged_records_name_the_field(record, field):
    with pytest.raises(formats.FormatError) as failure:
        formats.import_minutiae(record)
    assert failure.value.status == quorix.Status.BAD_RECORD
    assert field in failure.value.detail
    with pytest.raises(ValueError):
        formats.convert(HAND_MADE_ISO, "iso")
