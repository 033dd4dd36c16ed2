#!/bin/bash
# Peak memory (maximum resident set size, from GNU time) of zelta-cli check,
# import, export and upgrade on generated files: a 200 MB configuration
# file, one of 100,000 small sections, and 100 MB of NUL bytes. Run by hand:
#   bash bench/cli_memory.sh build/release/tools/cli/zelta-cli [folder]
# Prints one line per command and file: size, peak RSS, their ratio, and
# whether the peak stays within twice the file and 8 MB for the program
# (what tests/cli/memory_test.cpp asserts on smaller files).
set -euo pipefail
cli=${1:?usage: cli_memory.sh PATH-TO-ZELTA-CLI [FOLDER]}
work=${2:-$(mktemp -d)}
mkdir -p "$work"

# 200 MB: a map of 3 keys, 90 listed maps and unlisted sections of 99 key
# lines each, every section name once.
big() {
    python3 - "$1" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    f.write('[MAPS]\nWork=\n')
    for i in range(90): f.write('M%d=\n' % i)
    f.write('[Work]\n30_N=alpha\n31_N=beta\n32_N=gamma\n')
    line = ''.join('%d_N=%s\n' % (k, 'x' * 60) for k in range(1, 100))
    size = 0
    i = 0
    while size < 200 * 1024 * 1024:
        block = '[M%d]\n%s' % (i, line)
        f.write(block); size += len(block); i += 1
PY
}
# 100,000 sections of two keys each, all listed in MAPS.
small() {
    python3 - "$1" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    f.write('[MAPS]\nWork=\n')
    for i in range(100000): f.write('S%d=\n' % i)
    f.write('[Work]\n30_N=alpha\n')
    for i in range(100000): f.write('[S%d]\n30_N=a\n31_N=b\n' % i)
PY
}
nul() { head -c $((100 * 1024 * 1024)) /dev/zero > "$1"; }

[ -f "$work/big.ini" ] || big "$work/big.ini"
[ -f "$work/small.ini" ] || small "$work/small.ini"
[ -f "$work/nul.ini" ] || nul "$work/nul.ini"
printf '[MAPS]\nTrip=\n[Trip]\n40_N=one\n' > "$work/trip.key"

measure() {  # label file command...
    local label=$1 file=$2
    shift 2
    local size kb
    size=$(stat -c %s "$file")
    # GNU time writes its line last on standard error; the command's own
    # errors go before it.
    kb=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 || true)
    awk -v l="$label" -v s="$size" -v k="$kb" \
        'BEGIN { printf "%-22s %8.1f MB file %8.1f MB peak %5.2fx  %s\n", l, s/1048576, k/1024, k*1024/s,
                 (k*1024 <= 2*s + 8*1048576 ? "within 2x + 8 MB" : "OVER 2x + 8 MB") }'
}

for name in big small nul; do
    f="$work/$name.ini"
    measure "check $name" "$f" "$cli" check --ini "$f"
    cp "$f" "$work/$name.copy.ini"
    measure "import $name" "$work/$name.copy.ini" "$cli" import --ini "$work/$name.copy.ini" "$work/trip.key" Trip Trip2
    rm -f "$work/out.key"
    measure "export $name" "$f" "$cli" export --ini "$f" Work "$work/out.key" Work
    measure "upgrade $name" "$f" "$cli" upgrade --ini "$f"
done
