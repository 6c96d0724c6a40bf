"""Resampling to 500 ppi from Python: the C API's exact pixels on hand-made images (arrays and bytes),
refusals with their status, and a shared print drawn at 1000 ppi (each pixel doubled) read with
dpi=1000 giving the very records, scores and gallery ranking of the print itself."""
import numpy
import pytest

import quorix

SET = "fvc2002_db1_b"

# (ppi, input rows, expected rows): the same hand-made cases the C++ tests check.
HAND_MADE = [
    (1000, [[0, 255, 10, 11], [1, 0, 20, 20]], [[64, 15]]),  # 2 x 2 means, halves rounded up
    (250, [[0, 200]], [[0, 50, 150, 200], [0, 50, 150, 200]]),  # borders repeated
    (400, [[77] * 5] * 3, [[77] * 6] * 4),
    (2000, [[9]], [[9]]),
    (500, [[1, 2, 3], [4, 5, 6]], [[1, 2, 3], [4, 5, 6]]),
]


@pytest.mark.parametrize("ppi, rows, expected", HAND_MADE)
def test_hand_made_images_give_the_exact_pixels(ppi, rows, expected):
    image = numpy.array(rows, dtype=numpy.uint8)
    got = quorix.resample_to_500ppi(image, ppi)
    assert got.dtype == numpy.uint8 and got.flags.writeable
    numpy.testing.assert_array_equal(got, numpy.array(expected, dtype=numpy.uint8))
    # Bytes with their size give bytes back; a strided view is read as the rows it shows.
    pixels, width, height = quorix.resample_to_500ppi(image.tobytes(), ppi, image.shape[1], image.shape[0])
    assert (pixels, width, height) == (bytes(got), got.shape[1], got.shape[0])
    padded = numpy.zeros((image.shape[0], image.shape[1] + 3), dtype=numpy.uint8)
    padded[:, :image.shape[1]] = image
    numpy.testing.assert_array_equal(quorix.resample_to_500ppi(padded[:, :image.shape[1]], ppi), got)


@pytest.mark.parametrize("call, status", [
    (lambda: quorix.resample_to_500ppi(numpy.zeros((4, 4), numpy.uint8), 199), quorix.Status.BAD_RESOLUTION),
    (lambda: quorix.resample_to_500ppi(numpy.zeros((4, 4), numpy.uint8), 2001), quorix.Status.BAD_RESOLUTION),
    (lambda: quorix.resample_to_500ppi(numpy.zeros((0, 4), numpy.uint8), 1000), quorix.Status.BAD_SIZE),
    (lambda: quorix.resample_to_500ppi(b"\0" * 15, 1000, 4, 4), quorix.Status.TRUNCATED),
    (lambda: quorix.Engine().fp_code(numpy.zeros((400, 400), numpy.uint8), dpi=100), quorix.Status.BAD_RESOLUTION),
    (lambda: quorix.Gallery().identify(quorix.Engine(), numpy.zeros((400, 400), numpy.uint8), dpi=2001),
     quorix.Status.BAD_RESOLUTION),
])
def test_refusals_raise_their_status(call, status):
    with pytest.raises(quorix.QuorixError) as raised:
        call()
    assert raised.value.status == status


def test_an_fp_code_probe_takes_no_resolution():
    with pytest.raises(ValueError):
        quorix.Gallery().identify(quorix.Engine(), b"\0" * 16, fp_code=True, dpi=1000)


def test_doubled_prints_at_1000ppi_give_the_prints_records(prints):
    originals = [prints(SET, 101, impression) for impression in range(1, 7)]
    doubled = [numpy.repeat(numpy.repeat(image, 2, axis=0), 2, axis=1) for image in originals]
    engine = quorix.Engine()
    numpy.testing.assert_array_equal(quorix.resample_to_500ppi(doubled[0], 1000), originals[0])
    template = engine.enroll(originals)
    assert engine.enroll(doubled, dpi=1000) == template
    probe, big = prints(SET, 101, 7), numpy.repeat(numpy.repeat(prints(SET, 101, 7), 2, axis=0), 2, axis=1)
    assert engine.fp_code(big, dpi=1000) == engine.fp_code(probe)
    assert engine.verify(big, template, dpi=1000) == engine.verify(probe, template)
    assert list(engine.identify(big, [template], dpi=1000)) == list(engine.identify(probe, [template]))
    # The pair matcher on FP codes of resampled captures: the same similarity as on the prints'.
    record = quorix.finger_record([engine.fp_code(image, dpi=1000) for image in doubled])
    assert record == quorix.finger_record([engine.fp_code(image) for image in originals])
    assert quorix.compare(engine.fp_code(big, dpi=1000), record) == quorix.compare(engine.fp_code(probe), record)


def test_a_gallery_ranks_a_doubled_probe_at_1000ppi_as_the_print(prints):
    engine = quorix.Engine()
    gallery = quorix.Gallery()
    for finger in (101, 102, 103, 104):
        gallery.add(str(finger), engine.enroll([prints(SET, finger, impression) for impression in range(1, 8)]))
    for finger in (101, 103):
        probe = prints(SET, finger, 8)
        expected = gallery.identify(engine, probe, top=4)
        assert len({score for _, score in expected}) > 1  # a ranking, not a tie
        doubled = numpy.repeat(numpy.repeat(probe, 2, axis=0), 2, axis=1)
        assert gallery.identify(engine, doubled, top=4, threads=2, dpi=1000) == expected
        height, width = doubled.shape
        assert gallery.identify(engine, doubled.tobytes(), 2, 1, width, height, dpi=1000) == expected[:2]
