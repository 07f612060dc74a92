#!/usr/bin/env python3
"""The table of bench/prepare: for each case the launcher's median over all
rounds beside its limit's, their ratio and CPU time, and the goal; then the
peak memory and the repair check.

Usage: limits.py <work folder> <shape> <cores> <load averages>
"""
import glob
import json
import os
import statistics
import sys

MIB = 1024
# (case, what the launcher does, its limit, goal for ~3,900 files, for 15,000)
CASES = [
    ("install", "install", "limit: curl", ("ratio", 1.05, 1.10)),
    ("verify", "first verification", "limit: hash2", ("ratio", 1.15, 1.25)),
    ("reverify", "re-verification", "limit: stat", ("seconds", 0.025, 0.060)),
]
MEMORY_GOAL = (32, 40)


def results(work: str, case: str) -> dict:
    out: dict = {}
    for path in sorted(glob.glob(os.path.join(work, f"prepare-{case}-round-*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                c = out.setdefault(r["command"], {"times": [], "cpu": []})
                c["times"] += r["times"]
                c["cpu"].append(r["user"] + r["system"])
    return out


def main() -> None:
    work, shape, cores, loads = sys.argv[1:5]
    many = shape in ("many", "small")
    print(f"shape {shape}; {cores} cores on the machine, runs pinned to 2; "
          f"load average (1 min) per round: {loads}")
    print()
    print("| Case | Command | Runs | Median [s] | Min–max [s] | User + system [s] |"
          " Median ÷ limit | CPU ÷ limit | Goal |")
    print("|:---|:---|---:|---:|---:|---:|---:|---:|:---|")
    for case, ours, limit, (kind, few, lots) in CASES:
        table = results(work, case)
        if limit not in table:
            continue
        goal = lots if many else few
        base = statistics.median(table[limit]["times"])
        base_cpu = statistics.mean(table[limit]["cpu"])
        for name, c in table.items():
            med = statistics.median(c["times"])
            cpu = statistics.mean(c["cpu"])
            if name == ours:
                wanted = (f"≤ {goal:.2f}× limit" if kind == "ratio" else f"≤ {goal * 1000:.0f} ms")
                met = (med / base <= goal) if kind == "ratio" else med <= goal
                wanted += " (met)" if met else " (not met)"
            else:
                wanted = ""
            print(f"| {case} | `{name}` | {len(c['times'])} | {med:.4f} |"
                  f" {min(c['times']):.4f}–{max(c['times']):.4f} | {cpu:.4f} |"
                  f" {med / base:.2f} | {cpu / base_cpu:.2f} | {wanted} |")
    print()
    goal = MEMORY_GOAL[1] if many else MEMORY_GOAL[0]
    with open(os.path.join(work, "prepare-peak.txt")) as f:
        for line in f:
            case, kib = line.split()
            mib = int(kib) / MIB
            print(f"peak resident memory, {case}: {mib:.1f} MiB (goal ≤ {goal} MiB:"
                  f" {'met' if mib <= goal else 'not met'})")
    print()
    with open(os.path.join(work, "prepare-repair.txt")) as f:
        print("repair check (asset, library, client jar):")
        for line in f:
            print("  " + line.rstrip())


if __name__ == "__main__":
    main()
