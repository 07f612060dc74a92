#!/usr/bin/env python3
"""Builds a synthetic game install shaped like a real 1.20.1 one (about 500 MB):
3,560 asset objects of 1-180 KB, 40 larger asset objects of 1-3 MB (music),
50 library jars of 0.1-3 MB and a 23 MB client jar, all of random content.

With --small: 15,000 asset objects of 0.5-16 KB instead, where the cost per
file rather than per byte decides. With --many: 15,000 files holding about the
same bytes as the default, the small asset objects split up (14,909 of 1-42 KB).

Usage: make_tree.py <folder> [--small | --many]  -> <folder>/tree/... and <folder>/list.txt
(lines "<sha1-hex> <size> <relative path>"). Does nothing when list.txt exists.
"""
import hashlib
import os
import random
import sys

KB, MB = 1024, 1024 * 1024


def main() -> None:
    out = sys.argv[1]
    listing = os.path.join(out, "list.txt")
    if os.path.exists(listing):
        return
    rng = random.Random(1201)
    sizes = []
    if "--small" in sys.argv[2:]:
        sizes += [("asset", rng.randint(KB // 2, 16 * KB)) for _ in range(15000)]
    else:
        small = 14909 if "--many" in sys.argv[2:] else 3560
        largest = 42 * KB if "--many" in sys.argv[2:] else 180 * KB
        sizes += [("asset", rng.randint(1 * KB, largest)) for _ in range(small)]
        sizes += [("asset", rng.randint(1 * MB, 3 * MB)) for _ in range(40)]
        sizes += [("library", rng.randint(100 * KB, 3 * MB)) for _ in range(50)]
        sizes += [("client", 23 * MB)]
    lines = []
    for i, (kind, size) in enumerate(sizes):
        data = os.urandom(size)
        digest = hashlib.sha1(data).hexdigest()
        if kind == "asset":
            rel = f"assets/objects/{digest[:2]}/{digest}"
        elif kind == "library":
            rel = f"libraries/org/example/lib{i}/1.0/lib{i}-1.0.jar"
        else:
            rel = "versions/1.20.1/1.20.1.jar"
        path = os.path.join(out, "tree", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        lines.append(f"{digest} {size} {rel}\n")
    with open(listing + ".tmp", "w") as f:
        f.writelines(lines)
    os.rename(listing + ".tmp", listing)


if __name__ == "__main__":
    main()
