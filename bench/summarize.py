#!/usr/bin/env python3
"""Merges hyperfine JSON exports of several rounds (the same commands each
round, so load changes on a shared machine hit every command alike) and prints
a Markdown table: median, min-max, mean user/system time, and each median's
ratio to the first command's.

Usage: summarize.py <round1.json> [<round2.json> ...]
"""
import json
import statistics
import sys


def main() -> None:
    commands = {}
    order = []
    for path in sys.argv[1:]:
        with open(path) as f:
            for r in json.load(f)["results"]:
                name = r["command"]
                if name not in commands:
                    commands[name] = {"times": [], "user": [], "system": []}
                    order.append(name)
                commands[name]["times"] += r["times"]
                commands[name]["user"].append(r["user"])
                commands[name]["system"].append(r["system"])
    base = statistics.median(commands[order[0]]["times"])
    print("| Command | Runs | Median [s] | Min–max [s] | User [s] | System [s] | Median ÷ first |")
    print("|:---|---:|---:|---:|---:|---:|---:|")
    for name in order:
        c = commands[name]
        med = statistics.median(c["times"])
        print(f"| `{name}` | {len(c['times'])} | {med:.3f} | {min(c['times']):.3f}–{max(c['times']):.3f}"
              f" | {statistics.mean(c['user']):.3f} | {statistics.mean(c['system']):.3f} | {med / base:.2f} |")


if __name__ == "__main__":
    main()
