#!/usr/bin/env bash
# Builds the fuzzers (map reader, PNG loader, sound loader, and the world
# playing a few frames on any map the reader accepts) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz,
# seeds them with our hand-made seeds and our real assets, and runs them side
# by side for FUZZ_SECONDS each (default 60) under memory limits, with leak
# detection. Fails on any crash, leak, timeout or limit reached; what a
# fuzzer found is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# The fuzz targets and their seeds, one a line: name seeds assets max_len libraries.
names=()
declare -A max_len asset_dir seed_dir
while read -r name seeds assets limit _; do
  names+=("$name")
  seed_dir[$name]=$seeds
  asset_dir[$name]=$assets
  max_len[$name]=$limit
done < <(grep -E '^[a-z]' tests/fuzz/fuzzers.txt)
echo "== fuzzers (${seconds} s each)"

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
targets=(fuzz_seeds)
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
# The real assets come from the same build's generators.
if grep -qw velmora_assets <<<"$(cmake --build "$build" --target help 2>/dev/null)"; then
  targets+=(velmora_assets)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1 ||
  { tail -n 60 "$build/build.log"; exit 1; }

# Seeds: the hand-made ones, saved inputs in tests/fuzz/seeds/<name>/, and the
# real assets, cut to each fuzzer's input size limit (fuzzers.txt).
for n in "${names[@]}"; do
  seeds="$build/seeds-run/$n"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$build/corpus/$n" "$build/artifacts"
  cp -r "$build/tests/fuzz/seeds/${seed_dir[$n]}/." "$seeds/"
  if [ -d "tests/fuzz/seeds/$n" ]; then cp -r "tests/fuzz/seeds/$n/." "$seeds/"; fi
  if [ -d "$build/generated-assets/${asset_dir[$n]}" ]; then
    for f in "$build/generated-assets/${asset_dir[$n]}"/*; do
      head -c "${max_len[$n]}" "$f" >"$seeds/asset-$(basename "$f")"
    done
  fi
done

# A smaller quarantine than the default 256 MB keeps the freed blocks that
# ASan holds back from counting against the 512 MB limit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0:quarantine_size_mb=64
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
declare -A pid
for n in "${names[@]}"; do
  "$build/tests/fuzz/fuzz_$n" \
    -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=128 -timeout=10 -detect_leaks=1 \
    -max_len="${max_len[$n]}" -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$n-" \
    "$build/corpus/$n" "$build/seeds-run/$n" >"$build/fuzz_$n.log" 2>&1 &
  pid[$n]=$!
done

status=0
for n in "${names[@]}"; do
  if wait "${pid[$n]}"; then
    result=passed
  else
    result="FAILED (exit $?)"
    status=1
  fi
  log="$build/fuzz_$n.log"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  rss=$(grep -E '^stat::peak_rss_mb' "$log" | awk '{print $2}' || true)
  echo "fuzz_$n: $result; ${execs:-?} runs in ${seconds}s, peak RSS ${rss:-?} MB; ${done_line:-no final line}"
  if [ "$result" != passed ]; then
    echo "---- last lines of $log"
    tail -n 60 "$log"
  fi
done
exit $status
