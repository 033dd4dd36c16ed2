#!/usr/bin/env python3
"""Holds the tree to its layers: fails on any include or CMake link that
crosses from one room into another the layer table does not allow.

The table is the one in docs/design.md under "## Layers": a room (a folder in
backticks), what it holds, and what it may use (rooms in backticks, outside
libraries by name: Qt, Xlib, xkbcommon, xcb; "any room" for tests and tools).
A file belongs to the room with the longest matching folder; a source file in
no room is an error, so a new folder must be placed in the table.

  scripts/check-layers.py            check, exit 1 on any edge not allowed
  scripts/check-layers.py --graph    print the edges between rooms
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_FILE = "docs/design.md"
TABLE_HEADING = "## Layers"
PUBLIC_HEADERS = "hooklib/include"  # found by bare name: "zeltalib.h"
OUTSIDE = {"Qt", "Xlib", "xkbcommon", "xcb"}
ANY_ROOM = "any room"

# System headers and CMake targets of the outside libraries.
INCLUDE_LIBRARY = [
    (re.compile(r"^Q[A-Za-z]"), "Qt"),
    (re.compile(r"^X11/"), "Xlib"),
    (re.compile(r"^xkbcommon/"), "xkbcommon"),
    (re.compile(r"^xcb/"), "xcb"),
]
PKG_LIBRARY = {"x11": "Xlib", "xi": "Xlib", "xtst": "Xlib", "xkbcommon": "xkbcommon",
               "xkbcommon-x11": "xkbcommon", "xkbregistry": "xkbcommon", "xcb": "xcb"}


class Layers:
    def __init__(self, rooms):
        self.rooms = rooms  # room -> (set of rooms, set of libraries, any)

    def room_of(self, path):
        best = None
        for room in self.rooms:
            if path == room or path.startswith(room + "/"):
                if best is None or len(room) > len(best):
                    best = room
        return best

    def allows(self, room, used):
        if used == room:
            return True
        rooms, libraries, anything = self.rooms[room]
        if used in OUTSIDE:
            return used in libraries
        return anything or used in rooms


def read_table():
    text = open(os.path.join(ROOT, TABLE_FILE), encoding="utf-8").read()
    start = text.find("\n" + TABLE_HEADING + "\n")
    if start < 0:
        sys.exit(f"check-layers: {TABLE_FILE} has no section '{TABLE_HEADING}'")
    rooms = {}
    for line in text[start + len(TABLE_HEADING) + 2:].splitlines():
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        room = cells[0].strip("`").rstrip("/")
        uses = set(u.rstrip("/") for u in re.findall(r"`([^`]+)`", cells[2]))
        libraries = set(w for w in re.findall(r"[A-Za-z0-9]+", re.sub(r"`[^`]*`", "", cells[2]))
                        if w in OUTSIDE)
        rooms[room] = (uses, libraries, ANY_ROOM in cells[2])
    if not rooms:
        sys.exit(f"check-layers: the table under '{TABLE_HEADING}' in {TABLE_FILE} is empty")
    for room, (uses, _, _) in rooms.items():
        for used in uses - set(rooms):
            sys.exit(f"check-layers: {TABLE_FILE}: room {room} may use `{used}`, "
                     "which is no room of the table")
    return Layers(rooms)


def tracked_files():
    out = subprocess.run(["git", "ls-files"], cwd=ROOT, check=True, capture_output=True,
                         text=True).stdout
    return [f for f in out.splitlines() if os.path.exists(os.path.join(ROOT, f))]


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def resolve_include(source, name, files):
    for candidate in (name, os.path.normpath(os.path.join(os.path.dirname(source), name)),
                      PUBLIC_HEADERS + "/" + name):
        if candidate in files:
            return candidate
    return None


def include_edges(layers, files, problems):
    """(from room, to room or library, where) for every include."""
    for source in sorted(files):
        if not source.endswith((".h", ".cpp", ".c")):
            continue
        room = layers.room_of(source)
        if room is None:
            problems.append(f"{source}: in no room of the layer table")
            continue
        text = open(os.path.join(ROOT, source), encoding="utf-8", errors="replace").read()
        for match in INCLUDE.finditer(text):
            kind, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{source}:{line}: #include {kind}{name}{'>' if kind == '<' else kind}"
            if kind == "<":
                for pattern, library in INCLUDE_LIBRARY:
                    if pattern.match(name):
                        yield room, library, where
                continue
            target = resolve_include(source, name, files)
            if target is None:
                problems.append(f"{where}: no such file in the tree")
                continue
            used = layers.room_of(target)
            if used is None:
                problems.append(f"{where}: {target} is in no room of the layer table")
                continue
            yield room, used, where


def cmake_commands(text):
    """(name, arguments, line) of every command in a CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        arguments = re.findall(r'"[^"]*"|[^\s()]+', text[match.end():i - 1])
        yield match.group(1).lower(), arguments, text.count("\n", 0, match.start()) + 1


def cmake_edges(layers, files, problems):
    """(from room, to room or library, where) for every link of a target: a
    target is in the room of its first source, and is used through the room of
    its public headers when they have one."""
    lists = [f for f in files if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake")]
    targets = {}  # name -> room
    links = []    # (target, used, where)
    packages = {}  # pkg_check_modules prefix -> libraries
    interfaces = {}  # target -> the room of its public headers
    for cmake in sorted(lists):
        folder = os.path.dirname(cmake)
        text = open(os.path.join(ROOT, cmake), encoding="utf-8").read()
        for command, args, line in cmake_commands(text):
            where = f"{cmake}:{line}"
            if command in ("add_library", "add_executable") and args:
                sources = [a for a in args[1:] if re.search(r"\.(cpp|c|h)$", a)]
                if not sources:
                    continue
                source = sources[0].replace("${PROJECT_SOURCE_DIR}/", "")
                source = source.replace("${CMAKE_CURRENT_SOURCE_DIR}/", folder + "/")
                source = source.replace("${CMAKE_CURRENT_LIST_DIR}/", folder + "/")
                if not source.startswith(tuple(r + "/" for r in layers.rooms)):
                    source = os.path.normpath(os.path.join(folder, source))
                room = layers.room_of(source)
                if room is None:
                    problems.append(f"{where}: target {args[0]} builds {source}, in no room")
                    continue
                targets[f"{cmake}:{args[0]}" if args[0].startswith("$") else args[0]] = room
            elif command == "target_include_directories" and len(args) > 2:
                # A library whose public headers are a room of their own (the C
                # interface) is used through that room.
                name = f"{cmake}:{args[0]}" if args[0].startswith("$") else args[0]
                for folder_arg in args[2:]:
                    path = folder_arg.replace("${CMAKE_CURRENT_SOURCE_DIR}", folder)
                    path = path.replace("${PROJECT_SOURCE_DIR}/", "")
                    if path != folder_arg and layers.room_of(path) == path:
                        interfaces[name] = path
            elif command == "zelta_add_library" and args:
                targets[args[0]] = f"{cmake}:${{target}}"
            elif command == "target_link_libraries" and args:
                name = f"{cmake}:{args[0]}" if args[0].startswith("$") else args[0]
                for used in args[1:]:
                    if used not in ("PUBLIC", "PRIVATE", "INTERFACE"):
                        links.append((name, used, where))
            elif command == "pkg_check_modules" and args:
                packages[args[0]] = set(PKG_LIBRARY.get(a) for a in args[1:]) - {None}
    def room_of_target(name):
        room = targets.get(name)
        return targets.get(room, room) if room is not None else None

    def room_used(name):
        inner = targets.get(name)
        return interfaces.get(inner, interfaces.get(name, room_of_target(name)))
    for target, used, where in links:
        room = room_of_target(target)
        if room is None:
            continue  # a target of tests or tools outside the table's rooms
        if used.startswith("Qt6::"):
            yield room, "Qt", f"{where}: {target} links {used}"
        elif used.startswith("PkgConfig::"):
            for library in packages.get(used[len("PkgConfig::"):], ()):
                yield room, library, f"{where}: {target} links {used}"
        elif room_of_target(used) is not None:
            yield room, room_used(used), f"{where}: {target} links {used}"


def main():
    layers = read_table()
    files = set(tracked_files())
    problems = []
    edges = list(include_edges(layers, files, problems)) + list(cmake_edges(layers, files, problems))
    if "--graph" in sys.argv[1:]:
        graph = {}
        for room, used, _ in edges:
            if used != room:
                graph.setdefault(room, set()).add(used)
        for room in sorted(graph):
            print(f"{room} -> {', '.join(sorted(graph[room]))}")
        return 0
    for room, used, where in edges:
        if not layers.allows(room, used):
            problems.append(f"{where}: {room} may not use {used} (docs/design.md, Layers)")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} edge(s) the layer table does not allow")
        return 1
    print(f"layers: {len(edges)} includes and links, each allowed by the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
