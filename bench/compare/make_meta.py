#!/usr/bin/env python3
"""Writes the game metadata that turns the synthetic install of make_tree.py
into a version every launcher can install from one local server:

  <www>/mc/game/version_manifest.json       the version list (one version)
  <www>/v1/packages/<sha1>/1.20.1.json      the version profile
  <www>/v1/packages/<sha1>/5.json           the asset index

The objects themselves are served from the tree: <base>/assets/objects/<xx>/<hash>,
<base>/libraries/<path>, <base>/versions/1.20.1/1.20.1.jar.

Usage: make_meta.py <list.txt> <www folder> <base url>
Prints the profile's and the asset index's addresses, one a line.
"""
import hashlib
import json
import os
import sys

VERSION = "1.20.1"
INDEX = "5"


def put(www: str, rel: str, data: bytes) -> None:
    path = os.path.join(www, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main() -> None:
    listing, www, base = sys.argv[1], sys.argv[2], sys.argv[3].rstrip("/")
    objects, libraries, client = {}, [], None
    with open(listing) as f:
        for line in f:
            sha1, size, rel = line.rstrip("\n").split(" ", 2)
            size = int(size)
            if rel.startswith("assets/objects/"):
                # Names like a real index: one entry per object.
                objects[f"minecraft/bench/{len(objects):05}.bin"] = {"hash": sha1, "size": size}
            elif rel.startswith("libraries/"):
                path = rel[len("libraries/"):]
                parts = path.split("/")  # org/example/libN/1.0/libN-1.0.jar
                name = ".".join(parts[:-3]) + ":" + parts[-3] + ":" + parts[-2]
                libraries.append({
                    "downloads": {"artifact": {"path": path, "sha1": sha1, "size": size,
                                               "url": f"{base}/libraries/{path}"}},
                    "name": name,
                })
            else:
                client = {"sha1": sha1, "size": size, "url": f"{base}/{rel}"}

    index = json.dumps({"objects": objects}).encode()
    index_sha1 = hashlib.sha1(index).hexdigest()
    put(www, f"v1/packages/{index_sha1}/{INDEX}.json", index)

    profile = {
        "arguments": {"game": ["--username", "${auth_player_name}", "--version", "${version_name}"],
                      "jvm": ["-cp", "${classpath}"]},
        "assetIndex": {"id": INDEX, "sha1": index_sha1, "size": len(index),
                       "totalSize": sum(o["size"] for o in objects.values()),
                       "url": f"{base}/v1/packages/{index_sha1}/{INDEX}.json"},
        "assets": INDEX,
        "downloads": {"client": client},
        "id": VERSION,
        "libraries": libraries,
        "mainClass": "net.minecraft.client.main.Main",
        "minimumLauncherVersion": 21,
        "releaseTime": "2023-06-12T13:25:51+00:00",
        "time": "2023-06-12T13:25:51+00:00",
        "type": "release",
    }
    profile_bytes = json.dumps(profile).encode()
    profile_sha1 = hashlib.sha1(profile_bytes).hexdigest()
    put(www, f"v1/packages/{profile_sha1}/{VERSION}.json", profile_bytes)

    manifest = {
        "latest": {"release": VERSION, "snapshot": VERSION},
        "versions": [{"id": VERSION, "type": "release",
                      "url": f"{base}/v1/packages/{profile_sha1}/{VERSION}.json",
                      "time": profile["time"], "releaseTime": profile["releaseTime"]}],
    }
    put(www, "mc/game/version_manifest.json", json.dumps(manifest).encode())
    print(f"{base}/v1/packages/{profile_sha1}/{VERSION}.json")
    print(f"{base}/v1/packages/{index_sha1}/{INDEX}.json")


if __name__ == "__main__":
    main()
