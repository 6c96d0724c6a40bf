"""The Python package over libquorix: the classic exports' records and scores on the shared prints,
images as arrays of any strides or as bytes, identification with one prepared probe, and errors
that carry the library's status."""
import ctypes

import numpy
import pytest

import quorix


def classic_fp_code(classic, image):
    code = ctypes.create_string_buffer(quorix.FP_CODE_MAX_SIZE)
    length = classic.CreateFPCode(image.ctypes.data, image.shape[1], image.shape[0], code)
    return code.raw[: length & 0xFFFF]


def classic_enrollment(classic, images):
    templ = ctypes.create_string_buffer(quorix.TEMPLATE_SIZE)
    counter = ctypes.c_int16(0)
    for image in images:
        if classic.CreateTemplate(image.ctypes.data, image.shape[1], image.shape[0], templ, ctypes.byref(counter)) == 1:
            return templ.raw
    return None


@pytest.mark.parametrize("mode", [2, 1])
def test_records_and_scores_equal_the_classic_exports(prints, classic, mode):
    classic.InitQuorix(mode)
    engine = quorix.Engine(mode)
    for set_name in ("fvc2002_db3_b", "fvc2002_db1_b"):
        fingers = [101, 104, 107, 110]
        templates, probes = [], []
        for finger in fingers:
            images = [prints(set_name, finger, impression) for impression in range(1, 9)]
            for image in images[:2]:
                assert engine.fp_code(image) == classic_fp_code(classic, image)
            expected = classic_enrollment(classic, images[:7])
            if expected is None:
                with pytest.raises(quorix.QuorixError) as failure:
                    engine.enroll(images[:7])
                assert failure.value.status == quorix.Status.INCOMPLETE
                continue
            templ = engine.enroll(images[:7])
            assert templ == expected, (set_name, finger)
            templates.append(templ)
            probes.append(images[7])
        assert templates, "some enrollments complete"
        for own, probe in zip(templates, probes):
            classic.IdentifyInit(probe.ctypes.data, probe.shape[1], probe.shape[0])
            expected = [classic.IdentifyFind(t) for t in templates]
            assert engine.identify(probe, templates) == expected
            assert list(engine.identify(probe, numpy.frombuffer(b"".join(templates), numpy.uint8).reshape(-1, 825))) \
                == expected
            assert engine.verify(probe, own) == classic.Verify(probe.ctypes.data, probe.shape[1], probe.shape[0], own)
            code = engine.fp_code(probe)
            assert engine.verify_fp_code(code, own) == classic.VerifyFPCode(code, probe.shape[1], probe.shape[0], own)
    classic.InitQuorix(2)


def test_images_of_any_strides_and_bytes_give_one_record(prints):
    image = prints("fvc2002_db1_b", 103, 2)
    engine = quorix.Engine()
    expected = engine.fp_code(image)
    assert len(expected) > 9
    wider = numpy.zeros((image.shape[0], image.shape[1] * 2), dtype=numpy.uint8)
    wider[:, ::2] = image  # a view with a stride of 2 bytes
    assert engine.fp_code(wider[:, ::2]) == expected
    assert engine.fp_code(numpy.asfortranarray(image)) == expected
    assert engine.fp_code(image.tobytes(), width=image.shape[1], height=image.shape[0]) == expected
    assert engine.fp_code(bytearray(image.tobytes()), image.shape[1], image.shape[0]) == expected

    with pytest.raises(TypeError):
        engine.fp_code(image.astype(numpy.int16))
    with pytest.raises(TypeError):
        engine.fp_code(numpy.zeros((4, 4, 3), dtype=numpy.uint8))
    with pytest.raises(TypeError):
        engine.fp_code(image.tobytes())  # no sizes
    with pytest.raises(quorix.QuorixError) as short:
        engine.fp_code(image.tobytes()[:-1], image.shape[1], image.shape[0])
    assert short.value.status == quorix.Status.TRUNCATED
    with pytest.raises(quorix.QuorixError) as wide:
        engine.fp_code(b"\x80" * 16, 32768, 1)
    assert wide.value.status == quorix.Status.BAD_SIZE


def test_minutiae_skeleton_and_records_taken_apart(prints):
    image = prints("fvc2002_db3_b", 105, 1)
    engine = quorix.Engine()
    code = engine.fp_code(image)
    found = engine.minutiae()
    info = quorix.fp_code_info(code)
    assert info.status == quorix.Status.OK
    assert info.total_length == len(code) == 9 + 8 * len(found)
    assert [(m.x, m.y, m.dir_x, m.dir_y) for m in found] == [(m.x, m.y, m.dir_x, m.dir_y) for m in info.minutiae]
    assert {m.type for m in found} <= {quorix.ENDING, quorix.BIFURCATION}
    skeleton = engine.skeleton()
    assert skeleton.shape == image.shape
    assert all(skeleton[m.y, m.x] != 0 for m in found)

    templ = engine.enroll([prints("fvc2002_db3_b", 106, i) for i in range(1, 8)])
    details = quorix.template_info(templ)
    assert details.status == quorix.Status.OK and details.length == 825 and len(details.entries) == 12
    assert 1 <= details.quality <= 100
    assert engine.minutiae(), "the newest capture is the enrollment's last"
    damaged = bytearray(templ)
    damaged[100] ^= 0xFF
    assert quorix.template_info(bytes(damaged)).status == quorix.Status.BAD_CRC
    assert quorix.fp_code_info(code[:5]).status == quorix.Status.TRUNCATED


def test_a_probe_scores_its_own_image(prints):
    engine = quorix.Engine()
    templ = engine.enroll([prints("fvc2002_db1_b", 102, i) for i in range(1, 8)])
    genuine, other = prints("fvc2002_db1_b", 102, 8), prints("fvc2002_db1_b", 108, 8)
    with engine.probe(genuine) as probe:
        before = probe.score(templ)
        engine.verify(other, templ)
        engine.identify(other, [templ])
        assert probe.score(templ) == before == engine.verify(genuine, templ)


def test_errors_carry_the_status():
    with pytest.raises(quorix.QuorixError) as mode:
        quorix.Engine(mode=7)
    assert mode.value.status == quorix.Status.BAD_MODE
    assert "mode" in str(mode.value)
    engine = quorix.Engine(mode=3)
    assert engine.mode == 3
    flat = numpy.full((48, 64), 120, dtype=numpy.uint8)
    assert engine.fp_code(flat)[4:9] == b"\x01\x09\x00\x00\x00", "a flat image has no minutiae"
    templ = bytearray(825)
    cases = [
        (bytes(templ), quorix.Status.BAD_KIND),
        (bytes(templ[:824]), quorix.Status.TRUNCATED),
    ]
    for record, status in cases:
        with pytest.raises(quorix.QuorixError) as failure:
            engine.verify(flat, record)
        assert failure.value.status == status
        with pytest.raises(quorix.QuorixError):
            quorix.check_template(record)
    with pytest.raises(quorix.QuorixError) as unprepared:
        quorix.Probe(engine).score(bytes(templ))
    assert unprepared.value.status == quorix.Status.NO_PROBE
    with pytest.raises(quorix.QuorixError) as incomplete:
        engine.enroll([flat, flat])
    assert incomplete.value.status == quorix.Status.INCOMPLETE
    assert quorix.status_message(quorix.Status.BAD_CRC) != quorix.status_message(quorix.Status.BAD_COUNT)
    # An FP code crowded with more minutiae than a finger gives is a sound record but never a probe.
    import struct, zlib
    for count, status in ((96, None), (97, quorix.Status.NOT_A_FINGER)):
        body = bytes([1]) + struct.pack("<Hh", 9 + 8 * count, count)
        body += b"".join(struct.pack("<4h", 3 * i, 2 * i, 3 * i + 20, 2 * i) for i in range(count))
        code = struct.pack("<I", zlib.crc32(body) ^ 0xFFFFFFFF) + body
        if status is None:
            quorix.check_fp_code(code)
            continue
        with pytest.raises(quorix.QuorixError) as crowded:
            quorix.check_fp_code(code)
        assert crowded.value.status == status
    assert quorix.__version__ == "1.0.0"
    assert quorix.LEGACY_VERSION == "Version 1.01.02 quorixc.dll"
