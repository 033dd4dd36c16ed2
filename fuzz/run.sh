#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target (or the ones named) for
# SECONDS, starting from its seeds in fuzz/corpus/TARGET. What a run learns
# is kept in build/fuzz/corpus/TARGET for the next run; an input that fails is
# written to build/fuzz/findings/ and ends the script with an error.
#
#   bash fuzz/run.sh [SECONDS [TARGET...]]     (default 25 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_decode fuzz_strdecode fuzz_strcode fuzz_profile fuzz_loadmaps fuzz_utf8 fuzz_encoding)
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$target
    log=build/fuzz/$target.log
    mkdir -p "$corpus"
    echo "== $target: $seconds s"
    if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
        "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault; the input is in build/fuzz/findings/" >&2
        exit 1
    fi
    grep -E '^Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb' "$log"
    echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
