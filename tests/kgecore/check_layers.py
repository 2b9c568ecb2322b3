#!/usr/bin/env python3
"""Checks that each folder of src/kgecore includes only from the folders its
row of the layer table in docs/engine.md allows, and that gfx/ never includes
from scene/, sim/, input/ or anim/.

    check_layers.py <source root> <docs/engine.md>
"""
import pathlib
import re
import sys

# Whatever the table says.
NEVER = {"gfx": {"scene", "sim", "input", "anim"}}

ROW = re.compile(r"^\| `(\w+)` \| ([\w, ]+) \|$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"kgecore/(\w+)/')


def read_table(doc):
    allowed = {}
    for line in doc.read_text().splitlines():
        match = ROW.match(line.strip())
        if match and match.group(1) != "folder":
            allowed[match.group(1)] = {name.strip() for name in match.group(2).split(",")}
    return allowed


def find_breaches(root, allowed):
    breaches = []
    for folder in sorted(path for path in (root / "src" / "kgecore").iterdir() if path.is_dir()):
        name = folder.name
        if name not in allowed:
            breaches.append(f"{folder}: the layer table has no row for {name}/")
            continue
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp", ".c"):
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) == name:
                    continue
                target = match.group(1)
                if target in NEVER.get(name, set()):
                    breaches.append(f"{source}:{number}: {name}/ never includes from {target}/")
                elif target not in allowed[name]:
                    breaches.append(f"{source}:{number}: {name}/ may not include from {target}/")
    return breaches


def main():
    root, doc = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    allowed = read_table(doc)
    if not allowed:
        print(f"{doc}: no layer table found")
        return 1
    breaches = find_breaches(root, allowed)
    for breach in breaches:
        print(breach)
    print(f"folder layers: {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
