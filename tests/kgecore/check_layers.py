#!/usr/bin/env python3
"""Holds the layers of docs/engine.md: the program's libraries and the
folders of src/kgecore each have a rank, and a file includes only from its
own rank and below, unless the exception table names the file, the layer it
reaches up to and why.

    check_layers.py <source root> <docs/engine.md>

Prints each breach and each exception no longer used (both fail), then the
include loops left among the engine's folders (each runs through a named
exception).
"""
import collections
import fnmatch
import pathlib
import re
import sys

SOURCES = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([\w.+-]+)/([^"]+)"')
CELL = re.compile(r"`([^`]+)`")
ENGINE = "src/kgecore"


def read_table(lines, header):
    """The rows of the table whose header row is `header`, as lists of cells."""
    rows = []
    inside = False
    for line in lines:
        line = line.strip()
        if not inside:
            inside = line.replace(" ", "") == header.replace(" ", "")
            continue
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip("|").split("|")]
        if set(cells[0]) <= set("-: "):
            continue
        rows.append(cells)
    return rows


class Design:
    """The rank tables and the exception table of the document."""

    def __init__(self, doc):
        lines = doc.read_text().splitlines()
        # Library rows: (rank, layer, file patterns).
        self.libraries = []
        for cells in read_table(lines, "| rank | layer | files | what |"):
            self.libraries.append((int(cells[0]), CELL.findall(cells[1])[0], CELL.findall(cells[2])))
        self.folders = {}
        for cells in read_table(lines, "| rank | folder | what |"):
            self.folders[CELL.findall(cells[1])[0]] = int(cells[0])
        self.exceptions = {}
        for cells in read_table(lines, "| file | includes | why |"):
            names = CELL.findall(cells[0]) + CELL.findall(cells[1])
            self.exceptions[(names[0], names[1])] = cells[2]

    def library_of(self, path):
        """The highest library row whose patterns hold the path, or None."""
        found = None
        for rank, label, patterns in self.libraries:
            if any(fnmatch.fnmatch(path, pattern) for pattern in patterns):
                if not found or rank > found[0]:
                    found = (rank, label)
        return found


class Checker:

    def __init__(self, root, design):
        self.root = root
        self.design = design
        self.breaches = []
        self.used = set()
        self.folder_edges = collections.defaultdict(set)

    def resolve(self, first, rest):
        """The project file an include names, relative to the root, or None
        for an include from outside the project."""
        for base in (f"src/{first}", first):
            if (self.root / base).is_dir():
                return f"{base}/{rest}"
        return None

    def upward(self, source, number, target, rank, target_rank, what):
        if target_rank <= rank:
            return
        key = (source, target)
        if key in self.design.exceptions:
            self.used.add(key)
            return
        self.breaches.append(f"{source}:{number}: includes from {what}, a higher layer than its own")

    def check_file(self, path):
        source = path.relative_to(self.root).as_posix()
        library = self.design.library_of(source)
        folder = None
        if source.startswith(ENGINE + "/") and source.count("/") > 2:
            folder = source.split("/")[2]
            if folder not in self.design.folders:
                self.breaches.append(f"{source}: the layer table has no rank for {folder}/")
                folder = None
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = self.resolve(match.group(1), match.group(2))
            if not target:
                continue
            reached = self.design.library_of(target)
            if not reached:
                self.breaches.append(f"{source}:{number}: includes {target}, which no layer holds")
                continue
            self.upward(source, number, reached[1], library[0], reached[0], f"{reached[1]}/")
            if folder and target.startswith(ENGINE + "/"):
                self.check_folder_include(source, number, folder, target)

    def check_folder_include(self, source, number, folder, target):
        parts = target.split("/")
        if len(parts) == 3:
            # The library root (the engine's start-up) stands above every folder.
            self.breaches.append(f"{source}:{number}: includes {target}, the library root above every folder")
            return
        into = parts[2]
        if into == folder:
            return
        if into not in self.design.folders:
            self.breaches.append(f"{source}:{number}: includes from {into}/, which has no rank")
            return
        self.folder_edges[folder].add(into)
        self.upward(source, number, into, self.design.folders[folder], self.design.folders[into], f"{into}/")

    def run(self):
        tops = sorted({pattern.split("/*")[0] for rank, layer, patterns in self.design.libraries for pattern in patterns})
        files = sorted({path for top in tops for path in (self.root / top).rglob("*") if path.suffix in SOURCES})
        for path in files:
            if self.design.library_of(path.relative_to(self.root).as_posix()):
                self.check_file(path)
        for (source, target), why in sorted(self.design.exceptions.items()):
            if (source, target) not in self.used:
                self.breaches.append(f"{source}: the exception for its include from {target}/ is no longer used")
        return self.breaches


def loops(edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.append(other)
                if other == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    root, doc = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    design = Design(doc)
    if not design.libraries or not design.folders:
        print(f"{doc}: no rank tables found")
        return 1
    checker = Checker(root, design)
    breaches = checker.run()
    ranks = list(design.folders.values())
    breaches += [f"{doc}: rank {rank} is given to more than one folder" for rank in sorted(set(ranks)) if ranks.count(rank) > 1]
    for breach in breaches:
        print(breach)
    for component in loops(checker.folder_edges):
        print("folder loop through named exceptions: " + " ".join(component))
    print(f"layers: {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
