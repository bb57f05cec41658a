# Sourced by the benchmarks: wall times and peak memory of a command.
now() { date +%s%N; }
# Best of three wall times in nanoseconds for a command.
best_time() {
  local best=0 start elapsed
  for _ in 1 2 3; do
    start=$(now)
    "$@" >/dev/null
    elapsed=$(( $(now) - start ))
    if [ "$best" -eq 0 ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$best"
}
# Peak resident memory in KiB.
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
