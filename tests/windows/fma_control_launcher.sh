#!/bin/sh
# Compiler launcher of the knife-edge check's FMA control build (and of nothing else): runs the
# compiler command CMake gives it with multiply-add contraction turned on for a target with FMA.
# The flags come last, so they win over the -ffp-contract=off that every build of the library
# has; the build files themselves never ask for contraction.
# Usage (the Makefile's control build): cmake -DCMAKE_CXX_COMPILER_LAUNCHER=<this script> …
exec "$@" -ffp-contract=fast -mfma
