#!/usr/bin/env python3
"""Enroll, verify and identify over a folder of prints with the quorix Python package.

Usage: identify_folder.py FOLDER [MODE]

FOLDER holds binary PGM images named FINGER_IMPRESSION.pgm. Each finger is enrolled from its
impressions in order until the enrollment completes; its last impression is then verified against
its Template and identified against every Template, the image processed once."""
import pathlib
import sys

import numpy

import quorix


def read_pgm(path):
    """A binary PGM (P5, maxval 255) as a (height, width) uint8 array."""
    data = path.read_bytes()
    magic, width, height, maxval = data.split(maxsplit=4)[:4]
    if magic != b"P5" or maxval != b"255":
        raise ValueError(f"{path}: not a binary PGM")
    width, height = int(width), int(height)
    return numpy.frombuffer(data[len(data) - width * height:], dtype=numpy.uint8).reshape(height, width)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: identify_folder.py FOLDER [MODE]")
    folder = pathlib.Path(sys.argv[1])
    engine = quorix.Engine(int(sys.argv[2]) if len(sys.argv) > 2 else quorix.DEFAULT_MODE)
    impressions = {}
    for path in sorted(folder.glob("*.pgm")):
        impressions.setdefault(path.stem.split("_")[0], []).append(path)

    templates = {}
    for finger, paths in impressions.items():
        enrollment = quorix.Enrollment(engine)
        for path in paths:
            if enrollment.add(read_pgm(path)).complete:
                templates[finger] = enrollment.template
                break

    names = list(templates)
    gallery = numpy.frombuffer(b"".join(templates.values()), dtype=numpy.uint8).reshape(len(names), -1)
    found = 0
    for finger, paths in impressions.items():
        if finger not in templates:
            print(f"{finger}: not enrolled")
            continue
        image = read_pgm(paths[-1])
        verified = engine.verify(image, templates[finger])
        scores = engine.identify(image, gallery)
        best = int(numpy.argmax(scores))  # the first of equal scores, as the C and C++ examples
        found += names[best] == finger
        print(f"{finger}: verify {verified}, best match {names[best]} ({scores[best]})")
    print(f"found first: {found} of {len(templates)}")
    return 0 if templates else 1


if __name__ == "__main__":
    sys.exit(main())
