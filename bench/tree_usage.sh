#!/bin/sh
# Runs a command and prints its wall time, the CPU time of it and all its children (user+sys,
# as the kernel accounts them at exit) and the peak of the summed resident memory of its
# process tree, sampled every 50 ms (the viewer's browser engine runs in child processes that
# GNU time does not count). The command's own output goes to stderr.
#
# Usage: bench/tree_usage.sh COMMAND [ARGS...]
set -eu
[ $# -gt 0 ] || { echo "usage: tree_usage.sh COMMAND [ARGS...]" >&2; exit 2; }

# Summed RSS in KiB of pid and its descendants.
tree_rss() {
    pids=$1
    all=$1
    while [ -n "$pids" ]; do
        next=""
        for p in $pids; do
            kids=$(cat /proc/"$p"/task/*/children 2> /dev/null || true)
            next="$next $kids"
        done
        pids=$(echo $next)
        all="$all $pids"
    done
    total=0
    for p in $all; do
        rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$p"/status 2> /dev/null || echo 0)
        total=$((total + ${rss:-0}))
    done
    echo "$total"
}

start=$(date +%s.%N)
times_before=$(awk '{ print $16 + $17 }' /proc/$$/stat)
"$@" 1>&2 &
pid=$!
peak=0
while kill -0 "$pid" 2> /dev/null; do
    now=$(tree_rss "$pid")
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.05
done
status=0
wait "$pid" || status=$?
end=$(date +%s.%N)
ticks=$(getconf CLK_TCK)
cpu=$(awk -v b="$times_before" -v t="$ticks" '{ printf "%.2f", ($16 + $17 - b) / t }' /proc/$$/stat)
awk -v s="$start" -v e="$end" -v c="$cpu" -v p="$peak" -v x="$status" \
    'BEGIN { printf "wall %.2f s, cpu %s s, peak tree RSS %.0f MiB, exit %d\n", e - s, c, p / 1024, x }'
exit "$status"
