#!/usr/bin/env bash
# The README's .NET and Java declarations of the classic library, run on real runtimes against the
# Linux library: the C# block compiled verbatim with Mono's compiler and run on Mono (P/Invoke), the
# Java block compiled verbatim with javac and run with Debian's JNA. Each calls VersionQuorix,
# InitQuorix, CreateTemplate, GetLengthTemplate, GetQualityTemplate, CreateFPCode, Verify,
# VerifyFPCode, IdentifyInit and IdentifyFind on shared prints, and its output must equal the C
# program's (classic_calls.c). The declarations come out of the README on every run, so the README
# cannot drift from what is tested. `make test-bindings` runs it; `make test` does not.
#
# usage: tests/bindings/run_bindings.sh BUILD_DIR SHARED_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
shared=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tests/bindings"
prints="$shared/data/fingerprints/fvc2002_db1_b"
jna=/usr/share/java/jna.jar

if [ ! -d "$prints" ]; then
  echo "bindings check: no shared prints at $prints; skipping"
  exit 0
fi
[ -e "$build/libquorixc.so" ] || { echo "bindings check: no $build/libquorixc.so (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fenced block of LANGUAGE inside the README's section on .NET and Java, as it stands.
declarations() {
  awk -v language="$1" '
    /^### Calling `quorixc.dll` from .NET and Java/ { section = 1; next }
    section && /^##/ { section = 0 }
    section && !inside && $0 == "```" language { inside = 1; next }
    inside && $0 == "```" { inside = 0; found = 1; next }
    inside { print }
    END { if (!found) exit 1 }
  ' "$root/README.md"
}
declarations csharp >"$work/Quorixc.cs" || { echo "bindings check: no csharp block in the README section" >&2; exit 1; }
declarations java >"$work/Quorixc.java" || { echo "bindings check: no java block in the README section" >&2; exit 1; }

echo "== C"
cc -std=c99 -Wall -Wextra -Werror -I"$root/include" "$here/classic_calls.c" -L"$build" -lquorixc \
  -Wl,-rpath,"$build" -o "$work/classic_calls"
"$work/classic_calls" "$prints" >"$work/c.txt"
cat "$work/c.txt"

status=0
compare() {  # compare NAME OUTPUT: the same lines as the C program's
  if diff -u "$work/c.txt" "$2"; then
    echo "$1: same results as C"
  else
    echo "$1: other results than the C program's" >&2
    status=1
  fi
}

echo "== C# on Mono (P/Invoke)"
mcs -warnaserror -out:"$work/ClassicCalls.exe" "$work/Quorixc.cs" "$here/ClassicCalls.cs"
# In the work folder: a crashing Mono leaves its crash report there.
if (cd "$work" && LD_LIBRARY_PATH="$build" mono ClassicCalls.exe "$prints" >csharp.txt); then
  compare "C#" "$work/csharp.txt"
else
  echo "C#: the program failed" >&2
  status=1
fi

echo "== Java with JNA"
javac -Werror -Xlint:all -cp "$jna" -d "$work/classes" "$work/Quorixc.java" "$here/ClassicCalls.java"
if java -cp "$jna:$work/classes" -Djna.library.path="$build" ClassicCalls "$prints" >"$work/java.txt"; then
  compare "Java" "$work/java.txt"
else
  echo "Java: the program failed" >&2
  status=1
fi
exit $status
