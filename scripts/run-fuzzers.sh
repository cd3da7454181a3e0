#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time from its seed
# corpus. The corpus in the repository is only read: new inputs go to a
# scratch folder. Fails when a target crashes, leaks or times out.
set -euo pipefail
build=${1:-build-fuzz}
corpus_root=${2:-fuzz/corpus}
seconds=${3:-20}
found=0
for bin in "$build"/fuzz/*/fuzz_*; do
  [ -x "$bin" ] || continue
  found=$((found + 1))
  name=$(basename "$bin")
  seeds="$corpus_root/${name#fuzz_}"
  scratch=$(mktemp -d)
  mkdir -p "$scratch/artifacts"
  echo "== $name (${seconds}s)"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
        -artifact_prefix="$scratch/artifacts/" -print_final_stats=0)
  if [ -d "$seeds" ]; then
    "$bin" "${args[@]}" "$scratch" "$seeds" > "$scratch/log" 2>&1 || {
      tail -n 60 "$scratch/log"; echo "fuzz target $name failed"; exit 1; }
  else
    "$bin" "${args[@]}" "$scratch" > "$scratch/log" 2>&1 || {
      tail -n 60 "$scratch/log"; echo "fuzz target $name failed"; exit 1; }
  fi
  grep -E '^#[0-9]+.*DONE' "$scratch/log" | tail -n 1 || true
  rm -rf "$scratch"
done
echo "fuzz: $found targets ran clean"
