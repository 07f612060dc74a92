#!/usr/bin/env python3
"""The side-by-side table of bench/compare/run.sh: median install and
verification time of every command over all rounds, each as a ratio to the
launcher's preparation, and the two limits the launcher is held to.

Usage: table.py <work folder> <launcher command> <install limit> <verify limit>
"""
import glob
import json
import os
import statistics
import sys


def medians(pattern: str) -> dict:
    times: dict = {}
    for path in sorted(glob.glob(pattern)):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times.setdefault(r["command"], []).extend(r["times"])
    return {name: statistics.median(t) for name, t in times.items()}


def main() -> None:
    work, ours, install_limit, verify_limit = sys.argv[1:5]
    install = medians(os.path.join(work, "install-round-*.json"))
    verify = medians(os.path.join(work, "verify-round-*.json"))
    names = list(install) + [n for n in verify if n not in install]

    def cell(table: dict, name: str) -> str:
        if name not in table:
            return "| – | – "
        return f"| {table[name]:.2f} | {table[name] / table[ours]:.2f} "

    print("| Command | Full install [s] | ÷ Orvane | Verify complete install [s] | ÷ Orvane |")
    print("|:---|---:|---:|---:|---:|")
    for name in names:
        print(f"| `{name}` {cell(install, name)}{cell(verify, name)}|")
    print()
    print(f"Orvane install ÷ curl: {install[ours] / install[install_limit]:.2f} (goal: at most 1.3)")
    print(f"two sha1sum processes ÷ Orvane verify: {verify[verify_limit] / verify[ours]:.2f}"
          " (goal: at least 2)")


if __name__ == "__main__":
    main()
