#!/usr/bin/env bash
# Counts the launch to the first weather page (the main thread's instructions, as figures.sh counts
# "the launch") from a warm home that holds N stored campaign pictures, for each N given:
#   tools/perf/launch-campaign-pictures.sh [BUILD-FOLDER [PICTURES...]]   (default: build-perf, 10 40)
# The sample campaigns give the benchmark's English phone 10 pictures; for more, the sample service
# names N - 10 more untargeted ones (NRV_SAMPLE_EXTRA_CAMPAIGN_PICTURES), which the cold launch that
# fills the warm home downloads and stores, and which every counted launch then finds stored.
# Each count keeps its output and callgrind files in BUILD-FOLDER/campaign-pictures/<N>/.
#
# Environment: FIGURES_JOBS=N compile jobs (default 3).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-perf}
[ $# -gt 0 ] && shift
pictures=("$@")
[ ${#pictures[@]} -gt 0 ] || pictures=(10 40)

configure=(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON)
compile=(cmake --build "$build" -j "${FIGURES_JOBS:-3}" --target app_benchmark)
echo "\$ ${configure[*]}"
"${configure[@]}" >/dev/null
echo "\$ ${compile[*]}"
"${compile[@]}" >/dev/null

# Calls, in one callgrind part file, of each function whose name holds one of the given texts;
# "CALLER>CALLEE" counts only the calls made from a function whose name holds CALLER.
calls() {
    python3 - "$@" <<'EOF'
import re, sys
path, wanted = sys.argv[1], sys.argv[2:]
names, counts, caller, callee = {}, {text: 0 for text in wanted}, "", None
for line in open(path, errors="replace"):
    named = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if named:
        if named.group(3):
            names[named.group(2)] = named.group(3)
        name = names.get(named.group(2), "")
        if named.group(1) == "fn":
            caller, callee = name, None
        else:
            callee = name
    elif line.startswith("calls=") and callee:
        for text in wanted:
            wantedCaller, _, wantedCallee = text.rpartition(">")
            if wantedCallee in callee and wantedCaller in caller:
                counts[text] += int(line[6:].split()[0])
        callee = None
print(" ".join(str(counts[text]) for text in wanted))
EOF
}

for count in "${pictures[@]}"; do
    work=$build/campaign-pictures/$count
    rm -rf "$work"
    mkdir -p "$work"
    run=(env "NRV_SAMPLE_EXTRA_CAMPAIGN_PICTURES=$((count > 10 ? count - 10 : 0))" valgrind --tool=callgrind
        --separate-threads=yes --instr-atstart=no "--callgrind-out-file=$work/callgrind.out" "$build/app/app_benchmark"
        --benchmark_filter=launchToFirstWeatherPage)
    parts=("$root/tools/callgrind-parts" "$work/callgrind.out" 1)
    echo "== $count stored campaign pictures"
    echo "\$ ${run[*]}"
    echo "\$ ${parts[*]}"
    "${run[@]}" >"$work/stdout" 2>"$work/stderr" || { echo "   the run failed: $work/stderr"; continue; }
    "${parts[@]}" >"$work/parts.txt"
    launch=$(awk '$1 == "side" && $2 == "launch" && $3 == "last" { print $5 }' "$work/parts.txt")
    # The last launch's part on the main thread: how many pictures its document load named, how
    # many of them it had to download (none when the warm home holds them all), and how many JPEG
    # pictures it decoded (the campaign pictures are JPEG).
    last= number=0
    for file in "$work/callgrind.out".*-01; do
        grep -qx 'desc: Trigger: Client Request: launch x1' "$file" || continue
        part=${file##*.}
        part=${part%-01}
        [ "$part" -lt "$number" ] || { last=$file number=$part; }
    done
    read -r named downloaded decoded < <(calls "$last" 'KZSponsoredBackgroundDatabase::downloadAndSaveCampaignImage(' \
        'downloadAndSaveCampaignImage(>KZDownloadOperation::downloadOperationWithURLRequestToPathSuccessFailure(' \
        'platform::decodeJPEG(')
    echo "   launch to the page shown: $launch M instructions (main thread, the last of 5 launches)"
    echo "   pictures its load named: $named, downloaded: $downloaded, JPEG pictures decoded: $decoded"
done
