"""quorix.Gallery and quorix.GalleryFile: a gallery stored, loaded and searched ranks like the
engine's own identify() and FP code scores, and refusals raise QuorixError with their status."""
import os
import stat

import pytest

import quorix


@pytest.fixture(scope="module")
def enrolled(prints):
    engine = quorix.Engine()
    templates = {}
    for finger in (101, 102, 103, 104):
        templates[f"db1/{finger}"] = engine.enroll([prints("fvc2002_db1_b", finger, i) for i in range(1, 8)])
    return templates


def test_stored_loaded_and_searched_like_identify(enrolled, prints, tmp_path):
    gallery_file = quorix.GalleryFile(tmp_path / "g.db", create=True)
    gallery_file.add((identity, template, "left index") for identity, template in enrolled.items())
    assert len(gallery_file) == len(enrolled)
    assert [row["id"] for row in gallery_file.rows()] == list(enrolled)
    gallery = quorix.Gallery()
    assert gallery.load(gallery_file, threads=2) == 0
    engine = quorix.Engine()
    for finger in (101, 103):
        image = prints("fvc2002_db1_b", finger, 8)
        scores = engine.identify(image, list(enrolled.values()))
        expected = sorted(zip(enrolled, scores), key=lambda pair: (-pair[1], pair[0]))
        assert gallery.identify(engine, image, top=len(enrolled), threads=3) == expected
        code = engine.fp_code(image)
        by_code = sorted(((identity, engine.verify_fp_code(code, template)) for identity, template in enrolled.items()),
                         key=lambda pair: (-pair[1], pair[0]))
        assert gallery.identify(engine, code, top=2, fp_code=True) == by_code[:2]
    assert gallery.template("db1/101") == enrolled["db1/101"]


def test_refusals_raise_with_their_status(enrolled, tmp_path):
    gallery = quorix.Gallery()
    gallery.add("a", enrolled["db1/101"])
    damaged = bytearray(enrolled["db1/102"])
    damaged[300] ^= 1
    for call, status in [(lambda: gallery.add("a", enrolled["db1/102"]), quorix.Status.DUPLICATE_ID),
                         (lambda: gallery.add("b", bytes(damaged)), quorix.Status.BAD_CRC),
                         (lambda: gallery.add("", enrolled["db1/102"]), quorix.Status.BAD_ID),
                         (lambda: gallery.remove("nobody"), quorix.Status.UNKNOWN_ID),
                         (lambda: quorix.GalleryFile(tmp_path / "none.db"), quorix.Status.FILE_MISSING)]:
        with pytest.raises(quorix.QuorixError) as raised:
            call()
        assert raised.value.status == status
    assert len(gallery) == 1
    gallery_file = quorix.GalleryFile(tmp_path / "g.db", create=True)
    with pytest.raises(quorix.QuorixError) as raised:
        gallery_file.add([("x", enrolled["db1/101"]), ("y", bytes(damaged))])
    assert raised.value.status == quorix.Status.BAD_CRC and "'y'" in str(raised.value)
    assert len(gallery_file) == 0


def test_finger_records_loaded_from_a_file_rank_like_pair_comparisons(enrolled, prints, tmp_path):
    engine = quorix.Engine()
    captures = {identity: [engine.fp_code(prints("fvc2002_db1_b", int(identity[4:]), i)) for i in range(1, 5)]
                for identity in enrolled}
    gallery_file = quorix.GalleryFile(tmp_path / "g.db", create=True)
    gallery_file.add([(identity, template, "", captures[identity] if identity != "db1/104" else [])
                      for identity, template in enrolled.items()])
    gallery = quorix.Gallery()
    assert gallery.load_pair_records(gallery_file, threads=2) == (0, 1)
    assert gallery.pair_count() == 3 and len(gallery) == 0
    comparer = quorix.PairComparer()
    for finger in (101, 103):
        probe = quorix.PreparedPrint(engine.fp_code(prints("fvc2002_db1_b", finger, 8)))
        expected = sorted(((identity, comparer.compare(probe, quorix.PreparedPrint(quorix.finger_record(codes))))
                           for identity, codes in captures.items() if identity != "db1/104"),
                          key=lambda pair: (-pair[1], pair[0]))
        assert gallery.identify_pairs(probe, top=3) == expected
        assert expected[0][0] == f"db1/{finger}"
    assert gallery.load_pair_records(gallery_file).refused == 3
    assert "'db1/101'" in gallery_file.message
    assert gallery_file.finger_record("db1/102") == quorix.finger_record(captures["db1/102"])
    assert gallery_file.finger_record("db1/104") == b""
    assert [row["captures"] for row in gallery_file.rows()] == [4, 4, 4, 0]

    damaged = bytearray(captures["db1/101"][1])
    damaged[-1] ^= 1
    with pytest.raises(quorix.QuorixError) as raised:
        gallery_file.add([("z", enrolled["db1/101"], "", [captures["db1/102"][0], bytes(damaged)])])
    assert raised.value.status == quorix.Status.BAD_CRC and "'z'" in str(raised.value)


def test_new_gallery_files_are_for_their_owner_alone(enrolled, tmp_path):
    path = tmp_path / "private.db"
    previous = os.umask(0)
    try:
        gallery_file = quorix.GalleryFile(path, create=True)
        gallery_file.add([("a", enrolled["db1/101"])])
        for name in ("private.db", "private.db-wal", "private.db-shm"):
            assert stat.S_IMODE(os.stat(tmp_path / name).st_mode) == 0o600, name
        gallery_file.close()
    finally:
        os.umask(previous)
