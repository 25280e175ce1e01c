#!/usr/bin/env python3
"""Checks that every library includes only headers of its own layer or of layers below it.

The layers, lowest first, with the folders each is made of. Keep in step with the CMake targets.
Exits non-zero and names each include that points up.
"""
import pathlib
import re
import sys

LAYERS = [
    ("platform", ["platform"]),
    ("base", ["core/base"]),
    ("crypto", ["plugins/crypto"]),
    ("catalogue", ["devices/catalogue", "devices/hw"]),
    ("model", ["core/model"]),
    ("devices", ["devices/adapters", "devices/protocols", "devices/units"]),
    ("actions", ["actions"]),
    ("render", ["render"]),
    ("engine", ["core/engine"]),
    ("app", ["app"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The rank and name of the layer a project path belongs to, or None."""
    for rank, (name, folders) in enumerate(LAYERS):
        if any(path == f or path.startswith(f + "/") for f in folders):
            return rank, name
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".cpp", ".c"):
            continue
        relative = source.relative_to(root).as_posix()
        owner = layer_of(relative)
        if owner is None:
            continue
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            target = layer_of(included)
            if target is not None and target[0] > owner[0]:
                faults.append(f"{relative}: {owner[1]} includes {included} of {target[1]}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
