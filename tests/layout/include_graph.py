#!/usr/bin/env python3
"""Prints which folder of src/ includes which, and fails when the folders include each other in a
cycle: every folder must stand on the ones below it."""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def folder_graph(src):
    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        edges = graph.setdefault(folder, set())
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if included != folder and (src / included).is_dir():
                edges.add(included)
    return graph


def find_cycle(graph):
    state = {}

    def visit(folder, trail):
        state[folder] = "open"
        for below in sorted(graph.get(folder, ())):
            if state.get(below) == "open":
                return trail[trail.index(below):] + [below]
            if below not in state:
                cycle = visit(below, trail + [below])
                if cycle:
                    return cycle
        state[folder] = "done"
        return None

    for folder in sorted(graph):
        if folder not in state:
            cycle = visit(folder, [folder])
            if cycle:
                return cycle
    return None


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src"
    graph = folder_graph(src)
    for folder in sorted(graph):
        print(f"{folder}: {' '.join(sorted(graph[folder])) or '-'}")
    cycle = find_cycle(graph)
    if cycle:
        print("folders that include each other: " + " -> ".join(cycle), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
