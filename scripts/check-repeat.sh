#!/usr/bin/env bash
# scripts/check-repeat.sh PATTERN [N]: runs the tests that PATTERN names N
# times (default 20) on a busy machine, and fails when any run fails, naming
# the runs and the cases. A flaky test is a fault: run every test you add or
# change through it before it lands.
#
# PATTERN is a CTest pattern of test names (ctest -R; one test per GoogleTest
# suite: 'PhotoCatalog', '^Viewer'), or a GoogleTest filter of cases, written
# with a dot and only letters, digits and _ / * ? : - . ('PhotoCatalog.*',
# 'ViewerEditing.ACreation*', 'A.*:B.C', 'A.*-A.Slow'); the cases of a filter
# run suite by suite, each suite in a process of its own as CTest runs it. A
# run runs every test named once, one after the other, each with its CTest
# environment, working folder and time limit.
#
# Busy: the runs share VORLA_REPEAT_CPUS processors (default 2, as CI has;
# "all" for no limit), VORLA_REPEAT_JOBS runs at a time (default twice the
# processors), and while the last runs finish more instances run beside them
# (not counted), so that every run has others beside it.
#
# The build: VORLA_BUILD_DIR (default build-test; a name is taken below the
# checkout: build-tsan, build-plain). The programs that hold the tests are
# brought up to date first (scripts/build.sh KIND PROGRAM... for build-KIND;
# VORLA_JOBS limits its jobs). Each run's output is kept in a log below the
# build's Testing/repeat/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/check-repeat.sh PATTERN [N]"
pattern=${1:?$usage}
runs=${2:-20}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$usage (N: a number of runs)" >&2; exit 2; }
dir=${VORLA_BUILD_DIR:-build-test}
[[ $dir == /* ]] || dir="$root/$dir"

# The processors every run shares: a choice among those this process may use,
# so that several checks on a large machine spread out.
cpus=${VORLA_REPEAT_CPUS:-2}
pin=()
if [ "$cpus" != all ]; then
    [[ $cpus =~ ^[1-9][0-9]*$ ]] || { echo "check-repeat: VORLA_REPEAT_CPUS: a number or all" >&2; exit 2; }
    list=$(python3 -c 'import os, random, sys
mine = sorted(os.sched_getaffinity(0))
print(",".join(map(str, sorted(random.sample(mine, min(int(sys.argv[1]), len(mine)))))))' "$cpus")
    pin=(taskset -c "$list")
    cpus=$(( $(tr -cd , <<<"$list" | wc -c) + 1 ))
else
    cpus=$(nproc)
fi
jobs=${VORLA_REPEAT_JOBS:-$(( 2 * cpus ))}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "check-repeat: VORLA_REPEAT_JOBS: a number" >&2; exit 2; }

# A ThreadSanitizer build's runs see what scripts/check-threads.sh gives
# them: the suppressions of the races inside Qt, and a stop at the first
# report.
if grep -q '^VORLA_TSAN:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
fi

logs="$dir/Testing/repeat/$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$logs"

# The plan: one shell script that runs every test named once, from CTest's
# own description of its tests, and the programs it runs.
plan() {
    (cd "$dir" && ctest --show-only=json-v1) >"$logs/tests.json"
    python3 - "$pattern" "$logs/tests.json" "$dir" "$logs/programs" >"$logs/plan.sh" <<'EOF'
import fnmatch, json, re, shlex, subprocess, sys

pattern, listing, build, programs = sys.argv[1:5]
tests = json.load(open(listing))["tests"]


def gtest_filter(command):
    for argument in command:
        if argument.startswith("--gtest_filter="):
            return argument[len("--gtest_filter="):]
    return None


plan = []
if "." in pattern and re.fullmatch(r"[A-Za-z0-9_/*?:.-]+", pattern):
    # A GoogleTest filter: each CTest test runs the cases it holds that the
    # filter names, with the filter narrowed to its suite.
    positive, _, negative = pattern.partition("-")
    wanted = [p.partition(".") for p in positive.split(":") if p]
    if not wanted or any(not dot for _, dot, _ in wanted):
        sys.exit(f"check-repeat: {pattern}: a GoogleTest filter names Suite.Case")
    for test in tests:
        command = test.get("command") or []
        own = gtest_filter(command)
        if own is None or "." not in own:
            continue
        suite, _, case = own.partition(".")
        chosen = []
        for suite_pattern, _, case_pattern in wanted:
            if not fnmatch.fnmatchcase(suite, suite_pattern):
                continue
            if case == "*":
                chosen.append(f"{suite}.{case_pattern}")
            elif fnmatch.fnmatchcase(case, case_pattern):
                chosen.append(own)
        if not chosen:
            continue
        narrowed = ":".join(dict.fromkeys(chosen)) + (f"-{negative}" if negative else "")
        command = [a if not a.startswith("--gtest_filter=") else f"--gtest_filter={narrowed}"
                   for a in command]
        plan.append((test, command))
    what = f"GoogleTest filter {pattern}"
else:
    # A CTest pattern: CTest itself chooses.
    chosen = subprocess.run(["ctest", "-N", "-R", pattern], capture_output=True, text=True,
                            cwd=build, check=True).stdout
    names = set(re.findall(r"^\s*Test\s+#\d+: (.+)$", chosen, re.M))
    plan = [(t, t["command"]) for t in tests if t["name"] in names]
    what = f"CTest pattern {pattern}"
if not plan:
    sys.exit(f"check-repeat: no test matches the {what}")

print("# " + what)
print("failed=0")
for test, command in plan:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    environment = [shlex.quote(e) for e in properties.get("ENVIRONMENT", [])]
    folder = shlex.quote(properties.get("WORKING_DIRECTORY", "."))
    limit = int(float(properties.get("TIMEOUT", 1500)))
    name = shlex.quote(test["name"])
    print(f"echo '=== test:' {name}")
    print(f"(cd {folder} && exec env {' '.join(environment)} timeout --foreground -k 10 {limit} "
          f"{' '.join(shlex.quote(a) for a in command)}) </dev/null 2>&1 || "
          f"{{ echo \"=== failed: \"{name}\" (exit $?)\"; failed=1; }}")
print("exit $failed")
with open(programs, "w") as out:
    for name in sorted({t["command"][0].rsplit("/", 1)[-1].removesuffix("_NOT_BUILT") for t, _ in plan}):
        print(name, file=out)
print(f"{len(plan)} test(s): " + ", ".join(t["name"] for t, _ in plan), file=sys.stderr)
EOF
}
# The build brought up to date first: the programs the plan runs, or all of it
# for a build not made yet or tests it does not know yet.
build() {
    local name
    name=$(basename "$dir")
    if [[ $(dirname "$dir") == "$root" && $name =~ ^build-(test|tsan|plain)$ ]]; then
        "$root/scripts/build.sh" "${name#build-}" "$@"
    elif [ -f "$dir/CMakeCache.txt" ]; then
        cmake --build "$dir" ${1:+--target "$@"}
    else
        echo "check-repeat: $dir is no configured build" >&2
        exit 2
    fi
}
if [ -f "$dir/build.ninja" ] && plan 2>/dev/null; then
    mapfile -t programs <"$logs/programs"
    build "${programs[@]}"
else
    build
fi
plan

echo "check-repeat: $runs runs of $(sed -n '1s/^# //p' "$logs/plan.sh"), $jobs at a time on" \
     "$cpus processor(s)${pin:+ (${pin[*]})}; logs in $logs"

# Every run and every instance beside it in a session of its own, so that a
# run's processes end with it.
declare -A running=()
stop_all() {
    for pid in "${!running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap 'stop_all; echo "check-repeat: stopped after $passed passed runs of $runs"; exit 130' INT TERM
start() {  # start NAME: one run of the plan into NAME.log
    "${pin[@]}" setsid bash "$logs/plan.sh" >"$logs/$1.log" 2>&1 </dev/null &
    running[$!]=$1
}

next=1 load=0 passed=0 failures=()
started=$(date +%s)
while :; do
    while [ ${#running[@]} -lt "$jobs" ] && [ $next -le "$runs" ]; do
        start "$(printf 'run-%02d' $next)"; next=$((next + 1))
    done
    counted=0
    for pid in "${!running[@]}"; do [[ ${running[$pid]} == run-* ]] && counted=$((counted + 1)); done
    [ $counted -gt 0 ] || break
    # The last runs keep company: instances beside them that are not counted.
    while [ ${#running[@]} -lt "$jobs" ]; do
        load=$((load + 1)); start "$(printf 'beside-%02d' $load)"
    done
    rc=0; wait -n -p finished "${!running[@]}" || rc=$?
    what=${running[$finished]}; unset "running[$finished]"
    [[ $what == run-* ]] || continue
    if [ $rc -eq 0 ]; then
        passed=$((passed + 1))
    else
        cases=$(grep -h -o -E '^\[  (FAILED  |TIMEOUT )\] [A-Za-z_][^ ,]*\.[^ ,]+' "$logs/$what.log" |
                awk '{print $NF}' | sort -u | paste -sd' ' -) || true
        crashed=$(sed -n 's/^=== failed: //p' "$logs/$what.log" | paste -sd';' -) || true
        failures+=("$what: ${cases:-no case named}; ${crashed:-exit $rc} ($logs/$what.log)")
        echo "check-repeat: $what failed: ${cases:-no case named} (${crashed:-exit $rc})"
    fi
done
# The instances beside the last runs are no longer needed.
trap - INT TERM
stop_all

echo "check-repeat: $passed of $runs passed ($(( $(date +%s) - started )) s; logs in $logs)"
if [ ${#failures[@]} -gt 0 ]; then
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
