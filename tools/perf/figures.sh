#!/usr/bin/env bash
# Counts every performance figure of the project in one unattended run and prints each with its goal,
# its ratio and the exact commands that counted it, then a summary table:
#   tools/perf/figures.sh [BUILD-FOLDER]        (default: build-perf in the source tree)
# It configures the folder as an optimised build with benchmarks and without tests (so `norvane` in it
# is built as `make run` builds it), builds what it runs (or finds it built), then runs:
#   - the page-fault and time figures of the VMAP pod first, alone, since they are timed;
#   - every instruction count under valgrind --tool=callgrind, several side by side: counts do not
#     change with the load.
# Each run keeps its output, logs and callgrind files in BUILD-FOLDER/figures/<name>/.
#
# Environment:
#   FIGURES_SHARED_MACHINE=1  run everything under `nice -n 5 taskset -c 2-7` (a machine others use)
#   FIGURES_JOBS=N            compile jobs (default: the number of processors)
#   FIGURES_PARALLEL=N        counting runs side by side (default: 4)
#   FIGURES_TIMEOUT=SECONDS   the longest any one run may take (default: 1500)
#   FIGURES_REPORT_ONLY=1     build and run nothing: print the figures of the runs kept from the last time
#   CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
#                             compile through a cache (CMake reads these when it first configures the folder)
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-perf}
mkdir -p "$build" || exit 1
build=$(cd "$build" && pwd)
work=$build/figures
jobs=${FIGURES_JOBS:-$(nproc)}
parallel=${FIGURES_PARALLEL:-4}
timeout=${FIGURES_TIMEOUT:-1500}
prefix=()
if [ -n "${FIGURES_SHARED_MACHINE:-}" ]; then
    prefix=(nice -n 5 taskset -c 2-7)
fi
started=$(date +%s)

say() { printf '%s\n' "$*"; }
# The words of a command as one line that a shell reads back the same.
quoted() {
    local word line=""
    for word in "$@"; do
        line+="${line:+ }$(printf '%q' "$word")"
    done
    printf '%s' "$line"
}
# Arithmetic on figures: `calc EXPRESSION` in awk, printed with the given format (default %.2f).
calc() { awk "BEGIN { v = $1; printf \"${2:-%.2f}\", v }"; }

app=$build/app/app_benchmark
kz=$build/kzcore/kzcore_benchmark
ui=$build/platform/platform_ui_benchmark
graphics=$build/platform/platform_graphics_benchmark
norvane=$build/app/norvane
parts=$root/tools/callgrind-parts

if [ -z "${FIGURES_REPORT_ONLY:-}" ]; then
# ---- build ---------------------------------------------------------------------------------------
say "== Build: $build"
configure=(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON)
compile=(cmake --build "$build" -j "$jobs" --target norvane nrv_report_reference app_benchmark kzcore_benchmark
    platform_ui_benchmark platform_graphics_benchmark)
say "   $(quoted "${prefix[@]}" "${configure[@]}")"
say "   $(quoted "${prefix[@]}" "${compile[@]}")"
if ! "${prefix[@]}" "${configure[@]}" >"$build/figures-configure.log" 2>&1; then
    say "configuring failed: $build/figures-configure.log"
    exit 1
fi
if ! grep -q '^NRV_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
    say "Google Benchmark is missing (libbenchmark-dev), so the build has no benchmarks"
    exit 1
fi
if ! "${prefix[@]}" "${compile[@]}" >"$build/figures-build.log" 2>&1; then
    tail -n 20 "$build/figures-build.log"
    say "building failed: $build/figures-build.log"
    exit 1
fi
for tool in valgrind callgrind_annotate python3; do
    command -v "$tool" >/dev/null || { say "$tool is missing"; exit 1; }
done
built=$(date +%s)
say "   built in $((built - started)) s"

rm -rf "$work"
mkdir -p "$work"

# ---- runs ----------------------------------------------------------------------------------------
# `run NAME COMMAND...` runs a command in NAME's folder with its output kept there, and keeps the
# command line (with the prefix it ran under) in NAME/command for the report. `queue` does the same
# in the background, at most `parallel` at a time.
run() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    quoted "${prefix[@]}" "$@" >>"$work/$name/command"
    printf '\n' >>"$work/$name/command"
    (cd "$work/$name" && timeout "$timeout" "${prefix[@]}" "$@" >>"$work/$name/stdout" 2>>"$work/$name/stderr")
    local status=$?
    [ $status -eq 0 ] || echo "$status" >"$work/$name/failed"
    return $status
}
queue() {
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n
    done
    run "$@" &
}
callgrind=(valgrind --tool=callgrind)
# Under callgrind one iteration of a drawing or a decoding pass outlasts a benchmark's usual minimum
# time, so its only part would be a single first iteration, which pays for what the process does
# once (opening libraries, loading fonts). With this minimum the last part is a run of several.
partTime=10

# e. The VMAP pod, timed: alone, before any counting starts. Per size the median of three
# repetitions of the benchmark's rounds, with the page faults of a round (all rounds, and the rounds
# after the first, which show what a process that has read one pod already pays for the next); then
# perf stat around one round per size in a process of its own, the first pod a process reads.
say "== Timing the VMAP pod (alone)"
run pod-time "$kz" '--benchmark_filter=VMAPPodOfAds/(1000|10000|100000)$' --benchmark_min_time=2 \
    --benchmark_repetitions=3 --benchmark_out=result.json --benchmark_out_format=json
for ads in 1000 10000 100000; do
    run "pod-perf-$ads" perf stat -e page-faults,task-clock -x, -o perf.csv "$kz" \
        "--benchmark_filter=VMAPPodOfAds/$ads\$" --benchmark_min_time=0
done

# The pictures a run writes and their bytes, from a run at full speed: under callgrind a run is slow
# enough that a bounded wait (a picture that has not arrived) may end before its answer.
run cold-native "$norvane" --home "$work/cold-native/home" --output "$work/cold-native/screenshots"

say "== Counting instructions ($parallel runs side by side; the longest, the cold run, takes minutes)"
queue cold "${callgrind[@]}" --callgrind-out-file=callgrind.out "$norvane" --home "$work/cold/home" \
    --output "$work/cold/screenshots"
queue warm env NRV_COUNT_INSTRUCTIONS=1 "$app" --benchmark_filter=instructionsUntilFirstReport \
    --benchmark_out=result.json --benchmark_out_format=json
queue launch "${callgrind[@]}" --separate-threads=yes --instr-atstart=no --callgrind-out-file=callgrind.out "$app" \
    --benchmark_filter=launchToFirstWeatherPage
for keys in 70000 7000; do
    for kind in KeysCollidingUnderTheStandardHash OrdinaryKeys; do
        queue "keys-$kind-$keys" "${callgrind[@]}" '--toggle-collect=*readAndBuildTimeline*' \
            --callgrind-out-file=callgrind.out "$kz" "--benchmark_filter=VMAP${kind}InOneAd/$keys\$" \
            --benchmark_min_time=0
    done
done
for ads in 100000 10000 1000; do
    queue "pod-count-$ads" "${callgrind[@]}" '--toggle-collect=*readAndBuildTimeline*' \
        --callgrind-out-file=callgrind.out "$kz" "--benchmark_filter=VMAPPodOfAds/$ads\$" --benchmark_min_time=0
done
queue draw "${callgrind[@]}" --instr-atstart=no --callgrind-out-file=callgrind.out "$ui" \
    --benchmark_filter=DrawWeatherScreen "--benchmark_min_time=$partTime"
queue radar "${callgrind[@]}" --instr-atstart=no --callgrind-out-file=callgrind.out "$app" \
    --benchmark_filter=RadarLoop "--benchmark_min_time=$partTime"
queue codec "${callgrind[@]}" --instr-atstart=no --callgrind-out-file=callgrind.out "$graphics" \
    --benchmark_filter=Screens "--benchmark_min_time=$partTime" --benchmark_out=result.json --benchmark_out_format=json
for bytes in 53248 532480; do
    queue "web-$bytes" "${callgrind[@]}" '--toggle-collect=*WebViewDocument::fromHTML*' \
        --callgrind-out-file=callgrind.out "$ui" "--benchmark_filter=BM_WebViewReadUnclosedAnchors/$bytes\$" \
        --benchmark_min_time=0
done
wait
counted=$(date +%s)

else
    built=$started counted=$started
fi

# ---- reading the runs ----------------------------------------------------------------------------
failed() { [ -e "$work/$1/failed" ] || [ ! -e "$work/$1/command" ]; }
commands() { [ -e "$work/$1/command" ] && sed "s|^|   \$ cd $(printf '%q' "$work/$1") \&\& |" "$work/$1/command"; }
# Instructions callgrind collected in a run's output (the toggled functions' only, with --toggle-collect).
instructions() { sed -n 's/^\(totals\|summary\): *\([0-9]*\).*/\2/p' "$1" | head -n 1; }
# `side FILE NAME`: a side's M instructions per iteration in its last part (the measured run), from
# tools/callgrind-parts' output.
side() { awk -v n="$2" '$1 == "side" { s = $0; sub(/^side +/, "", s); if (index(s, n " ") == 1 && s ~ ("^" n " +last part")) { sub(/.*last part +/, "", s); print s + 0; exit } }' "$1"; }
# A counter or time of one benchmark in a Google Benchmark JSON output.
jsonvalue() {
    python3 - "$@" <<'EOF'
import json, sys
path, name, key = sys.argv[1:4]
try:
    for entry in json.load(open(path))["benchmarks"]:
        # A benchmark with a fixed iteration count is named "name/iterations:N".
        if (entry["name"] == name or entry["name"].startswith(name + "/iterations:")) and key in entry:
            print(entry[key])
            break
except (OSError, ValueError, KeyError):
    pass
EOF
}
# `verdict VALUE GOAL`: "met" when VALUE <= GOAL.
verdict() { [ -n "$1" ] && [ -n "$2" ] && calc "($1 <= $2) ? 1 : 0" %d | grep -q 1 && echo met || echo MISSED; }
summary=()
row() { summary+=("$(printf '%-50s %-24s %-9s %s' "$1" "$2" "$3" "$4")"); }
missing() { say "   (no figure: the run failed, see $work/$1/)"; row "$2" "FAILED" "" ""; }

say ""
say "== a. The weather page's launch, first draw and redraw (main thread, instructions per launch)"
if ! failed launch && "$parts" "$work/launch/callgrind.out" 1 >"$work/launch/parts.txt" 2>"$work/launch/parts.err" \
    && [ -n "$(side "$work/launch/parts.txt" draw)" ]; then
    p=$work/launch/parts.txt
    launch=$(side "$p" launch) first=$(side "$p" "first draw") redraw=$(side "$p" draw)
    say "   launch to the page shown   $(calc "$launch") M"
    say "   first draw                 $(calc "$first") M   goal <= 45 M: $(verdict "$first" 45)"
    say "   redraw                     $(calc "$redraw") M   goal <= 20 M: $(verdict "$redraw" 20)"
    say "   launch without its first draw / redraw = $(calc "$launch") / $(calc "$redraw") = $(calc "$launch / $redraw")x"
    say "   first draw / redraw = $(calc "$first / $redraw")x"
    say "   (each figure from the last of the benchmark's 5 launches, whose first may also pay for what a"
    say "    process does once; all parts: $p)"
    # What a launch decodes depends on which pictures its warm home holds and which arrive during it:
    # the home is filled by one launch that ends once the page shows, and the pictures come over
    # loopback in real time while the benchmark's clock is virtual, so under callgrind a download may
    # or may not end in time. The sponsored background shown is checked whole as it is looked up.
    last=
    for file in "$work/launch/callgrind.out".*-01; do
        grep -qx 'desc: Trigger: Client Request: launch x1' "$file" || continue
        number=${file##*.}
        number=${number%-01}
        if [ -z "$last" ] || [ "$number" -gt "${last##*:}" ]; then last=$file:$number; fi
    done
    callgrind_annotate --inclusive=yes --threshold=100 "${last%:*}" >"$work/launch/last-launch.txt" 2>/dev/null
    inclusive() { awk -v f="$1" 'index($0, f) { n = $1; gsub(/,/, "", n); print n + 0; exit }' "$work/launch/last-launch.txt"; }
    # Every way of decoding (a picture by name, one checked whole, one decoded for a size, a tile's
    # region) ends in one of the three decoders, which never call each other, so their inclusive
    # counts add up to what the launch decoded, whichever wrapper the compiler kept.
    decoded=0
    for decoder in 'platform::decodePNG(' 'platform::decodeJPEG(' 'platform::decodePNGRegionInto('; do
        decoded=$(calc "$decoded + $(inclusive "$decoder" | grep . || echo 0)" %.0f)
    done
    checked=$(inclusive 'KZSponsoredBackgroundDatabase::keepsWholeImage(')
    say "   pictures decoded in that launch: $(calc "$decoded / 1e6") M (platform::decodePNG, decodeJPEG and"
    say "   decodePNGRegionInto); checking the sponsored background shown whole took $(calc "${checked:-0} / 1e6") M"
    say "   (keepsWholeImage: its picture decoded, that decoding counted above too)."
    say "   Which pictures a launch finds stored or receives in time varies from run to run: compare"
    say "   launches only with like decoding."
    row "a. launch: pictures decoded in it" "$(calc "$decoded / 1e6") M" "" "sponsored check $(calc "${checked:-0} / 1e6") M"
    commands launch
    say "   $ $(quoted "$parts" "$work/launch/callgrind.out" 1)"
    row "a. redraw (main thread)" "$(calc "$redraw") M" "<= 20 M" "$(verdict "$redraw" 20)"
    row "a. first draw (main thread)" "$(calc "$first") M" "<= 45 M" "$(verdict "$first" 45)"
    row "a. launch w/o first draw / redraw" "$(calc "$launch") M / $(calc "$redraw") M" "" "$(calc "$launch / $redraw")x"
else
    missing launch "a. launch and draws"
fi

say ""
say "== a. Opening the drawing libraries at their first use (inclusive instructions, in the cold run of c.)"
if ! failed cold; then
    callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$work/cold/callgrind.out" \
        >"$work/cold/callers.txt" 2>/dev/null
    # The callers of the function that opens each library and fills its table, each line
    # "N < file:platform::drawing::xLibrary()...", in the block that ends with that function.
    opened=$(awk '
        /^$/ { n = 0; next }
        { block[++n] = $0 }
        /[*] .*platform::drawing::.*functionsOrStop\(/ {
            for (i = 1; i < n; ++i) {
                if (block[i] !~ / < .*platform::drawing::[a-zA-Z]*Library\(\)/) continue
                count = block[i]; sub(/^ */, "", count); sub(/ .*/, "", count); gsub(/,/, "", count)
                name = block[i]; sub(/.*platform::drawing::/, "", name); sub(/Library\(\).*/, "", name)
                print name, count
            }
            exit
        }' "$work/cold/callers.txt")
    total=0
    while read -r name count; do
        [ -n "$name" ] || continue
        say "   $(printf '%-14s %8s M' "$name" "$(calc "$count / 1e6")")"
        total=$(calc "$total + $count" %.0f)
    done <<<"$opened"
    if [ "$total" != 0 ]; then
        say "   all opened     $(calc "$total / 1e6") M"
        row "a. opening the drawing libraries" "$(calc "$total / 1e6") M" "" ""
    else
        say "   (openLibrary not found in $work/cold/callers.txt)"
        row "a. opening the drawing libraries" "not found" "" ""
    fi
    commands cold
    say "   $ $(quoted callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$work/cold/callgrind.out") | grep -B9 '[*] .*functionsOrStop('"
else
    missing cold "a. opening the drawing libraries"
fi

say ""
say "== b. The screen fixture through the views against plain Cairo (instructions per drawing)"
if ! failed draw && "$parts" "$work/draw/callgrind.out" >"$work/draw/parts.txt" 2>&1 \
    && [ -n "$(side "$work/draw/parts.txt" "plain Cairo")" ]; then
    views=$(side "$work/draw/parts.txt" views) blurring=$(side "$work/draw/parts.txt" "views blurring every shadow")
    plain=$(side "$work/draw/parts.txt" "plain Cairo")
    say "   through the views                    $(calc "$views") M   $(calc "$views / $plain")x plain Cairo"
    say "   through the views, every shadow new  $(calc "$blurring") M   $(calc "$blurring / $plain")x plain Cairo (like for like)"
    say "   plain Cairo and Pango                $(calc "$plain") M"
    commands draw
    say "   $ $(quoted "$parts" "$work/draw/callgrind.out")"
    row "b. views / plain Cairo" "$(calc "$views") M / $(calc "$plain") M" "" "$(calc "$views / $plain")x"
    row "b. views, shadows new / plain Cairo" "$(calc "$blurring") M / $(calc "$plain") M" "" "$(calc "$blurring / $plain")x"
else
    missing draw "b. views / plain Cairo"
fi

say ""
say "== b. A warm run to its first weather report against its reference (instructions)"
json=$work/warm/result.json
if ! failed warm && [ -n "$(jsonvalue "$json" instructionsUntilFirstReport norvane_M)" ]; then
    v() { jsonvalue "$json" instructionsUntilFirstReport "$1"; }
    say "   whole process   norvane $(calc "$(v norvane_M)") M   reference $(calc "$(v reference_M)") M   $(calc "$(v whole_ratio)")x"
    say "   before main     norvane $(calc "$(v norvane_before_main_M)") M   reference $(calc "$(v reference_before_main_M)") M"
    say "   from main       norvane $(calc "$(v norvane_from_main_M)") M   reference $(calc "$(v reference_from_main_M)") M   $(calc "$(v from_main_ratio)")x"
    commands warm
    row "b. warm run / reference, whole" "$(calc "$(v norvane_M)") M / $(calc "$(v reference_M)") M" "" "$(calc "$(v whole_ratio)")x"
    row "b. warm run / reference, from main" "$(calc "$(v norvane_from_main_M)") M / $(calc "$(v reference_from_main_M)") M" "" "$(calc "$(v from_main_ratio)")x"
else
    missing warm "b. warm run / reference"
fi

say ""
say "== b. The radar loop and its tiles against plain libpng (instructions per loop of 12 frames)"
if ! failed radar && "$parts" "$work/radar/callgrind.out" >"$work/radar/parts.txt" 2>&1 \
    && [ -n "$(side "$work/radar/parts.txt" "decode libpng")" ]; then
    compose=$(side "$work/radar/parts.txt" "compose loop") ours=$(side "$work/radar/parts.txt" "decode ours")
    libpng=$(side "$work/radar/parts.txt" "decode libpng")
    say "   composing the loop      $(calc "$compose") M   $(calc "$compose / $libpng")x decoding its tiles with libpng"
    say "   decoding its tiles      $(calc "$ours") M   $(calc "$ours / $libpng")x libpng"
    say "   decoding with libpng    $(calc "$libpng") M"
    commands radar
    say "   $ $(quoted "$parts" "$work/radar/callgrind.out")"
    row "b. radar loop / libpng decode of tiles" "$(calc "$compose") M / $(calc "$libpng") M" "" "$(calc "$compose / $libpng")x"
    row "b. radar tile decode / libpng" "$(calc "$ours") M / $(calc "$libpng") M" "" "$(calc "$ours / $libpng")x"
else
    missing radar "b. radar loop / libpng"
fi

say ""
say "== b. PNG coding of the screen references against libpng (instructions per pass over the pictures)"
if ! failed codec && "$parts" "$work/codec/callgrind.out" >"$work/codec/parts.txt" 2>&1 \
    && [ -n "$(side "$work/codec/parts.txt" "encode libpng zlib 6")" ] \
    && [ -n "$(side "$work/codec/parts.txt" "encode libpng zlib our level")" ]; then
    p=$work/codec/parts.txt
    dours=$(side "$p" "decode ours") dlib=$(side "$p" "decode libpng")
    eours=$(side "$p" "encode ours") elib=$(side "$p" "encode libpng zlib 6")
    # zlib at the level our encoder asks of libdeflate (kPNGCompressionLevel, 1: libdeflate's levels
    # 1 to 9 are meant to match zlib's), the like-for-like reference beside zlib's default.
    esame=$(side "$p" "encode libpng zlib our level")
    level=$(jsonvalue "$work/codec/result.json" BM_EncodeScreensLibpngZlibOurLevel level)
    level=${level%.*}
    pictures=$(jsonvalue "$work/codec/result.json" BM_DecodeScreensOurs pictures)
    bours=$(jsonvalue "$work/codec/result.json" BM_EncodeScreensOurs bytes)
    blib=$(jsonvalue "$work/codec/result.json" BM_EncodeScreensLibpngZlib6 bytes)
    bsame=$(jsonvalue "$work/codec/result.json" BM_EncodeScreensLibpngZlibOurLevel bytes)
    ratio=$(calc "$dours / $dlib")
    say "   decode   ours $(calc "$dours") M   libpng $(calc "$dlib") M   ${ratio}x   goal <= 1.3x: $(verdict "$ratio" 1.3)"
    say "   encode   ours (libdeflate $level) $(calc "$eours") M   libpng+zlib $level $(calc "$esame") M   $(calc "$eours / $esame")x"
    say "            libpng+zlib 6 $(calc "$elib") M   $(calc "$eours / $elib")x"
    say "            bytes: ours $(calc "$bours" %.0f), libpng+zlib $level $(calc "$bsame" %.0f) ($(calc "$bours / $bsame")x)," \
        "libpng+zlib 6 $(calc "$blib" %.0f) ($(calc "$bours / $blib")x), ${pictures%.*} pictures"
    commands codec
    say "   $ $(quoted "$parts" "$work/codec/callgrind.out")"
    row "b. PNG decode / libpng" "$(calc "$dours") M / $(calc "$dlib") M" "<= 1.3x" "${ratio}x $(verdict "$ratio" 1.3)"
    row "b. PNG encode / libpng+zlib $level (same level)" "$(calc "$eours") M / $(calc "$esame") M" "" "$(calc "$eours / $esame")x"
    row "b. PNG encode / libpng+zlib 6" "$(calc "$eours") M / $(calc "$elib") M" "" "$(calc "$eours / $elib")x"
else
    missing codec "b. PNG coding / libpng"
fi

say ""
say "== c. A cold run of norvane under callgrind (all threads)"
if ! failed cold; then
    total=$(instructions "$work/cold/callgrind.out")
    callgrind_annotate --inclusive=yes --threshold=100 "$work/cold/callgrind.out" >"$work/cold/inclusive.txt" 2>/dev/null
    # Our encoder with libdeflate under it: the inclusive count of every encodePNG overload (one calls
    # the other only through the public one, which is counted once).
    encode=$(awk '/platform::encodePNG\(/ { n = $1; gsub(/,/, "", n); if (n + 0 > best) best = n + 0 } END { print best + 0 }' "$work/cold/inclusive.txt")
    pictures() { find "$work/$1/screenshots" -name '*.png' -printf '%s\n' 2>/dev/null | awk '{ n++; s += $1 } END { print n + 0, s + 0 }'; }
    read -r count bytes <<<"$(pictures cold-native)"
    read -r ccount cbytes <<<"$(pictures cold)"
    say "   total            $(calc "$total / 1e9") G instructions"
    say "   PNG encoding     $(calc "$encode / 1e9") G ($(calc "100 * $encode / $total" %.1f) %)"
    say "   screenshots      $count pictures, $bytes bytes (the same run at full speed)"
    say "                    $ccount pictures, $cbytes bytes under callgrind"
    if failed cold-native || [ "$bytes" = 0 ] || [ "$ccount" != "$count" ] \
        || [ "$(calc "($cbytes > 1.02 * $bytes || $cbytes < 0.98 * $bytes) ? 1 : 0" %d)" = 1 ]; then
        say "   WARNING: the run under callgrind wrote other pictures than the run at full speed (a wait ended"
        say "   by its real-time bound, say on a loaded machine): its count is of a different run; look at"
        say "   $work/cold/screenshots and run it again on an idle machine."
    fi
    commands cold
    commands cold-native
    say "   $ $(quoted callgrind_annotate --inclusive=yes --threshold=100 "$work/cold/callgrind.out") | grep 'platform::encodePNG('"
    row "c. cold run" "$(calc "$total / 1e9") G" "" ""
    row "c. cold run, PNG encoding" "$(calc "$encode / 1e9") G" "" "$(calc "100 * $encode / $total" %.1f) %"
    row "c. cold run, screenshots" "$count, $bytes B" "" ""
else
    missing cold "c. cold run"
fi

say ""
say "== d. VMAP keys colliding under std::hash against ordinary keys (instructions of readAndBuildTimeline)"
ok=1
declare -A counts
for kind in OrdinaryKeys KeysCollidingUnderTheStandardHash; do
    for keys in 7000 70000; do
        name=keys-$kind-$keys
        if failed "$name"; then ok=0; continue; fi
        counts[$kind-$keys]=$(instructions "$work/$name/callgrind.out")
    done
done
if [ $ok = 1 ]; then
    for kind in OrdinaryKeys KeysCollidingUnderTheStandardHash; do
        small=${counts[$kind-7000]} large=${counts[$kind-70000]}
        step=$(calc "$large / $small")
        say "   $(printf '%-36s' "$kind") 7000: $(calc "$small / 1e6") M   70000: $(calc "$large / 1e6") M   step ${step}x   goal <= 12x: $(verdict "$step" 12)"
        label=ordinary
        [ "$kind" = OrdinaryKeys ] || label=colliding
        row "d. VMAP $label keys 7k->70k" "$(calc "$small / 1e6") -> $(calc "$large / 1e6") M" "<= 12x" "${step}x $(verdict "$step" 12)"
    done
    say "   colliding / ordinary at 70000: $(calc "${counts[KeysCollidingUnderTheStandardHash-70000]} / ${counts[OrdinaryKeys-70000]}")x"
    for kind in OrdinaryKeys KeysCollidingUnderTheStandardHash; do
        commands "keys-$kind-7000"
        commands "keys-$kind-70000"
    done
else
    missing "keys-*" "d. VMAP colliding keys"
fi

say ""
say "== d. The web view's page reader, unclosed anchors (instructions of WebViewDocument::fromHTML)"
if ! failed web-53248 && ! failed web-532480; then
    small=$(instructions "$work/web-53248/callgrind.out") large=$(instructions "$work/web-532480/callgrind.out")
    step=$(calc "$large / $small")
    say "   52 KiB: $(calc "$small / 1e6") M   520 KiB: $(calc "$large / 1e6") M   step ${step}x   goal <= 12x: $(verdict "$step" 12)"
    commands web-53248
    commands web-532480
    row "d. web view unclosed anchors 52->520 KiB" "$(calc "$small / 1e6") -> $(calc "$large / 1e6") M" "<= 12x" "${step}x $(verdict "$step" 12)"
else
    missing "web-*" "d. web view unclosed anchors"
fi

say ""
say "== e. The VMAP pod of 1k, 10k and 100k ads: time, page faults and instructions"
json=$work/pod-time/result.json
if ! failed pod-time && [ -n "$(jsonvalue "$json" VMAPPodOfAds/100000_median real_time)" ]; then
    say "   $(printf '%8s %12s %14s %16s %18s %14s %14s' ads 'time ms' 'faults/round' 'faults/ad' 'later faults/ad' 'instructions' 'one round:')"
    declare -A ms faults later count perfFaults
    for ads in 1000 10000 100000; do
        ms[$ads]=$(jsonvalue "$json" "VMAPPodOfAds/${ads}_median" real_time)
        faults[$ads]=$(jsonvalue "$json" "VMAPPodOfAds/${ads}_median" page_faults)
        value=$(jsonvalue "$json" "VMAPPodOfAds/${ads}_median" later_page_faults)
        later[$ads]=${value:-0}
        value=$(failed "pod-count-$ads" || instructions "$work/pod-count-$ads/callgrind.out")
        count[$ads]=${value:-0}
        value=$(awk -F, '$3 == "page-faults" { print $1 }' "$work/pod-perf-$ads/perf.csv" 2>/dev/null)
        perfFaults[$ads]=${value:-0}
        clock=$(awk -F, '$3 == "task-clock" { print $1 }' "$work/pod-perf-$ads/perf.csv" 2>/dev/null)
        say "   $(printf '%8s %12s %14s %16s %18s %13sM %7s faults %6s ms' "$ads" "$(calc "${ms[$ads]}")" \
            "$(calc "${faults[$ads]}" %.0f)" "$(calc "${faults[$ads]} / $ads" %.4f)" "$(calc "${later[$ads]} / $ads" %.4f)" \
            "$(calc "${count[$ads]} / 1e6" %.1f)" "${perfFaults[$ads]}" "$(calc "${clock:-0}" %.0f)")"
    done
    say "   (time and faults per round: the median of 3 repetitions; later faults: the rounds after the"
    say "    first; one round: perf stat around a process that reads one pod, document made included)"
    say "   10k -> 100k: instructions $(calc "${count[100000]} / ${count[10000]}")x," \
        "time $(calc "${ms[100000]} / ${ms[10000]}")x," \
        "faults per round $(calc "${faults[10000]}" %.0f) -> $(calc "${faults[100000]}" %.0f)," \
        "in later rounds $(calc "${later[10000]}" %.1f) -> $(calc "${later[100000]}" %.1f)," \
        "one-round process faults $(calc "${perfFaults[100000]} / ${perfFaults[10000]}")x"
    commands pod-time
    for ads in 1000 10000 100000; do commands "pod-perf-$ads"; done
    for ads in 1000 10000 100000; do commands "pod-count-$ads"; done
    row "e. VMAP pod 10k->100k instructions" "$(calc "${count[10000]} / 1e6" %.0f) -> $(calc "${count[100000]} / 1e6" %.0f) M" \
        "" "$(calc "${count[100000]} / ${count[10000]}")x"
    row "e. VMAP pod 10k->100k time" "$(calc "${ms[10000]}") -> $(calc "${ms[100000]}") ms" "" \
        "$(calc "${ms[100000]} / ${ms[10000]}")x"
    row "e. VMAP pod 10k->100k faults/round" "$(calc "${faults[10000]}" %.0f) -> $(calc "${faults[100000]}" %.0f)" "" \
        "later rounds $(calc "${later[10000]}" %.0f) -> $(calc "${later[100000]}" %.0f)"
else
    missing pod-time "e. VMAP pod"
fi

finished=$(date +%s)
say ""
say "== Summary (build $((built - started)) s, timing and counting $((counted - built)) s, all $((finished - started)) s)"
say "$(printf '%-50s %-24s %-9s %s' figure value goal ratio/verdict)"
for line in "${summary[@]}"; do say "$line"; done
if ls "$work"/*/failed >/dev/null 2>&1; then
    say "Runs that failed: $(for f in "$work"/*/failed; do basename "$(dirname "$f")"; done | tr '\n' ' ')"
    exit 1
fi
