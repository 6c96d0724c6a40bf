#!/usr/bin/env python3
"""Fails when a source file includes a folder it may not use.

The library's folders are layers: a folder may include itself and the folders listed for it below,
which all sit lower. Tools and bindings sit outside the library and may use only the public headers
of include/. This table is the one place that names the allowed directions; a new folder of src/
must be added to it before anything in it builds past this check.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script lives in)
"""
import pathlib
import re
import sys

# folder of src/: the lower folders it may include
LAYERS = {
    "base": [],
    "enhance": ["base"],
    "geometry": ["base"],
    "minutiae": ["base", "geometry"],
    "template": ["base", "geometry", "minutiae"],
    "match": ["base", "geometry"],
    "formats": ["base"],
    "resample": ["base"],
    "engine": ["base", "enhance", "geometry", "minutiae", "template"],
    "api": ["base", "enhance", "geometry", "minutiae", "template", "engine"],
    "gallery": ["base", "enhance", "geometry", "minutiae", "template", "match", "engine"],
    "store": ["base", "enhance", "geometry", "minutiae", "template", "match", "engine", "gallery"],
    "sdk": ["base", "enhance", "geometry", "minutiae", "template", "match", "engine", "gallery", "store", "formats",
            "resample"],
}

# Folders outside src/ that may use only the public headers.
PUBLIC_ONLY = ["tools", "python", "examples", "postgres"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def check(root):
    src = root / "src"
    problems = []
    if not src.is_dir():
        return [f"{src}: no src folder"]
    layer_names = set(LAYERS)
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in LAYERS:
            problems.append(f"src/{folder.name}: a folder missing from the layer table in scripts/check_layers.py")
            continue
        allowed = set(LAYERS[folder.name]) | {folder.name}
        for path in sources(folder):
            for target in INCLUDE.findall(path.read_text(errors="replace")):
                top = target.split("/", 1)[0]
                if "/" in target and top in layer_names and top not in allowed:
                    rel = path.relative_to(root)
                    problems.append(f'{rel}: includes "{target}", but src/{folder.name} may use only '
                                    f"{', '.join(sorted(allowed))}")
    for name in PUBLIC_ONLY:
        folder = root / name
        if not folder.is_dir():
            continue
        for path in sources(folder):
            for target in INCLUDE.findall(path.read_text(errors="replace")):
                top = target.split("/", 1)[0]
                if "/" in target and top in layer_names:
                    rel = path.relative_to(root)
                    problems.append(f'{rel}: includes "{target}"; {name}/ may use only the public headers')
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print("check_layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
