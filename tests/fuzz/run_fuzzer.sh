#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time: a fresh working corpus in WORK_DIR, seeded from
# the tree's SEED_DIR (which is only read), and whatever input crashes it kept in
# WORK_DIR/crashes. Exits non-zero when the target found a crash, a leak or a time-out.
# Usage: run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
set -euo pipefail
fuzzer="$1" seeds="$2" work="$3" seconds="$4"
rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/crashes"
# New inputs go into the first directory only; the seeds are read from the second.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$seeds"
