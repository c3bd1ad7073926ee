#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (GUI tests under a virtual display),
# then builds the instrument tests again under ThreadSanitizer and runs them, fuzzes the parsers
# and the calculation, and last builds and runs the whole suite under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
# Sanitizer reports name functions, files and lines only with a symbolizer (llvm-14's, installed by
# the set-up); gcc's and clang's runtimes both take it from these variables.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_SYMBOLIZER_PATH=$symbolizer LSAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer \
  UBSAN_SYMBOLIZER_PATH=$symbolizer
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs")

# The instrument link is where threads meet: its tests also run with ThreadSanitizer (gcc's, from
# libtsan2). TSan exits non-zero when it has reported anything, so a race fails the run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread \
  -DVANTREL_BUILD_APP=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target instrument_tests
# TSan needs a fixed address layout; some kernels randomise too much for it, so turn that off
# for the run where the system allows it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
(cd build-tsan && TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/../tests/sanitizer/tsan.supp ${TSAN_OPTIONS:-}" \
  "${norandom[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" -L instrument)

# Fuzzers (clang's libFuzzer with AddressSanitizer and UBSan): a short run of each over the
# parsers, the calculation and the data file's chamber elements, from the seeds in fuzz/corpus (an
# empty corpus where a fuzzer has none); any crash, hang or leak fails the run, and the input that
# caused it is kept in build-fuzz/ (crash-*, leak-*, timeout-*). Where the locale is not UTF-8, the
# toolkit's first iconv converter in a process (for a document declaring UTF-7, say) loses glibc
# conversion descriptors once; tests/sanitizer/lsan-fuzz.supp suppresses exactly those by their
# glibc frame, and every allocation of ours is still checked.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_FUZZERS=ON \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_APP=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
for fuzzer in build-fuzz/bin/fuzz_*; do
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/$(basename "$fuzzer")"
  if [ -d "$seeds" ]; then cp "$seeds"/* "$corpus"/; fi
  echo "fuzzing $(basename "$fuzzer") for ${FUZZ_SECONDS:-20} s"
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan-fuzz.supp ${LSAN_OPTIONS:-}" \
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -timeout=5 -print_final_stats=0 \
    -artifact_prefix="$PWD/build-fuzz/" "$corpus" 2>"$corpus.log" \
    || { tail -60 "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done

# The whole suite, window tests included, under AddressSanitizer and UBSan (gcc's): any memory
# error, undefined behaviour or leak fails its test. UBSan stops at its first report so that the
# test fails rather than going on. Leaks that GTK's system libraries keep until exit are
# suppressed by library (tests/sanitizer/lsan.supp); a leak in our code is not. The shipped
# program is built too, so the end-to-end test runs it sanitized; that test preloads the HID
# simulator ahead of the sanitizer's runtime, which ASan accepts once told not to insist on order.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=address,undefined \
  -DVANTREL_BUILD_APP=ON -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
lsan_suppressions="$PWD/tests/sanitizer/lsan.supp"
(cd build-asan && ASAN_OPTIONS="detect_leaks=1 verify_asan_link_order=0 ${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}" \
  LSAN_OPTIONS="suppressions=$lsan_suppressions ${LSAN_OPTIONS:-}" \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs")
