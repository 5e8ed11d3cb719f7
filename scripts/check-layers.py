#!/usr/bin/env python3
"""Checks the layers of src/layers.txt: every #include of src/ and plugins/,
and every link between our targets, against the table of allowed
folder-to-folder edges; internal/ headers against their owner; the folders
that may reach no Qt Widgets or no photo library against what they reach
through our headers. Prints one line per crossing (file, include, rule) and
exits with 1 when there is any.

    check-layers.py --source DIR [--links FILE] [--qt-widgets DIR]

--links names the file of target links that the build writes
(build-*/layers-links.txt); --qt-widgets the folder of Qt's QtWidgets
headers, so that <QWidget> is known as one.
"""

import argparse
import os
import re
import sys
from collections import deque

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
CHECKED_ROOTS = ("src", "plugins")
# Roots whose files are checked only for the internal/ rule.
TEST_ROOTS = ("tests", "bench", "tools")
PHOTO_LIBRARY = ("platform/photos", "platform/imagemanager")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TABLE = "src/layers.txt"


class Table:
    def __init__(self, path):
        self.path = path
        self.allowed = {}  # folder -> set of patterns as written
        self.rules = {}  # "[no Qt Widgets]" -> list of folders
        self.errors = []
        self.order = []
        with open(path, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                name, colon, rest = line.partition(":")
                name = name.strip()
                if not colon or not name:
                    self.errors.append(f"{TABLE}:{number}: not of the form FOLDER: FOLDERS")
                    continue
                targets = [t for t in rest.split() if t != "-"]
                if name.startswith("["):
                    self.rules[name] = targets
                elif name in self.allowed:
                    self.errors.append(f"{TABLE}:{number}: {name} has two lines")
                else:
                    self.allowed[name] = set(targets)
                    self.order.append(name)
        self.expanded = {f: self._expand(f, patterns) for f, patterns in self.allowed.items()}
        self._validate()

    def _expand(self, folder, patterns):
        result = set()
        for pattern in patterns:
            if pattern == "*":
                result.update(self.allowed)
            elif pattern.endswith("/*"):
                prefix = pattern[:-1]
                result.update(f for f in self.allowed if f.startswith(prefix))
            elif pattern in self.allowed:
                result.add(pattern)
            else:
                self.errors.append(f"{TABLE}: {folder} lists {pattern}, which has no line")
        result.discard(folder)
        return result

    def _validate(self):
        for folder, targets in self.expanded.items():
            if folder.startswith("platform/"):
                for target in sorted(targets):
                    if not target.startswith("platform/"):
                        self.errors.append(
                            f"{TABLE}: {folder} lists {target}: platform/ never includes "
                            "a system folder")
        for rule, folders in self.rules.items():
            for folder in folders:
                if folder not in self.allowed:
                    self.errors.append(f"{TABLE}: {rule} names {folder}, which has no line")
        # Folders with "*" are the top; any other cycle is a fault of the table.
        colour = {}

        def visit(folder, path):
            colour[folder] = "grey"
            for target in sorted(self.expanded[folder]):
                if "*" in self.allowed[target]:
                    continue
                if colour.get(target) == "grey":
                    cycle = path[path.index(target):] + [target]
                    self.errors.append(f"{TABLE}: a cycle: {' -> '.join(cycle)}")
                elif target not in colour:
                    visit(target, path + [target])
            colour[folder] = "black"

        for folder in self.order:
            if folder not in colour and "*" not in self.allowed[folder]:
                visit(folder, [folder])

    def may(self, folder, target):
        return target == folder or target in self.expanded.get(folder, ())

    def listed(self, folder):
        targets = sorted(self.expanded.get(folder, ()))
        return ", ".join(targets) if targets else "nothing but itself"


class Tree:
    """The source files of the project and the includes of each."""

    def __init__(self, source, table):
        self.source = source
        self.table = table
        self.files = {}  # relative path -> [(line, delimiter, include)]
        for root in CHECKED_ROOTS + TEST_ROOTS:
            top = os.path.join(source, root)
            for folder, dirs, names in os.walk(top):
                dirs[:] = sorted(d for d in dirs if not d.startswith("."))
                for name in sorted(names):
                    if name.endswith(SOURCE_SUFFIXES):
                        path = os.path.relpath(os.path.join(folder, name), source)
                        self.files[path] = self._includes(os.path.join(folder, name))

    @staticmethod
    def _includes(path):
        found = []
        with open(path, encoding="utf-8", errors="replace") as lines:
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if match:
                    found.append((number, match.group(1), match.group(2)))
        return found

    def resolve(self, path, delimiter, include):
        """The project file an include names, or None for a system header."""
        candidates = [os.path.join("src", include), os.path.join("plugins", include)]
        if delimiter == '"':
            candidates.insert(0, os.path.join(os.path.dirname(path), include))
        for candidate in candidates:
            candidate = os.path.normpath(candidate)
            if candidate in self.files:
                return candidate
        return None

    def folder(self, path):
        """The table's folder of a file of src/ or plugins/ (internal/ belongs
        to its parent), or None when it lies outside them."""
        parts = path.split("/")
        if parts[0] == "src":
            parts = parts[1:-1]
        elif parts[0] == "plugins":
            parts = parts[:-1]
        else:
            return None
        parts = [p for p in parts if p != "internal"]
        for length in range(len(parts), 0, -1):
            candidate = "/".join(parts[:length])
            if candidate in self.table.allowed:
                return candidate
        return "/".join(parts) or "."


def internal_owner(path):
    """For src/X/internal/H: X; else None."""
    parts = path.split("/")
    if parts[0] != "src" or "internal" not in parts:
        return None
    return "/".join(parts[1:parts.index("internal")])


def check_includes(tree, table):
    problems = []
    for path, includes in tree.files.items():
        folder = tree.folder(path)
        checked = path.split("/")[0] in CHECKED_ROOTS
        if checked and folder not in table.allowed:
            problems.append(f"{path}: its folder {folder} has no line in {TABLE}")
            continue
        for number, delimiter, include in includes:
            target = tree.resolve(path, delimiter, include)
            if target is None:
                continue
            where = f'{path}:{number}: #include {delimiter}{include}{">" if delimiter == "<" else delimiter}'
            owner = internal_owner(target)
            if owner is not None:
                # Benchmarks are named after the folder's last part.
                own = ("src/" + owner, "tests/" + owner, "bench/" + owner.split("/")[-1])
                if not any(path.startswith(prefix + "/") for prefix in own):
                    problems.append(
                        f"{where}: internal/ headers of src/{owner} are included only from "
                        f"src/{owner} and its tests")
                elif path.startswith("src/") and path.endswith((".h", ".hpp")) and \
                        internal_owner(path) is None:
                    problems.append(
                        f"{where}: a public header of src/{owner} includes no internal/ "
                        "header (whoever includes it would reach it)")
            if not checked:
                continue
            to = tree.folder(target)
            if to is None or table.may(folder, to):
                continue
            if folder.startswith("platform/") and not to.startswith("platform/"):
                rule = "platform/ never includes a system folder"
            else:
                rule = f"{TABLE}: {folder} may include {table.listed(folder)}"
            problems.append(f"{where}: {folder} includes {to} ({rule})")
    return problems


def widget_headers(folder):
    if not folder or not os.path.isdir(folder):
        return set()
    return set(os.listdir(folder))


def is_widgets(include, widgets):
    return include.startswith("QtWidgets") or include in widgets


def check_reach(tree, table, widgets):
    """The [no Qt Widgets] and [no photo library] rules, through our headers."""
    problems = []
    rules = {
        "[no Qt Widgets]": lambda target, include: target is None and is_widgets(include, widgets),
        "[no photo library]": lambda target, include: target is not None and
        tree.folder(target) in PHOTO_LIBRARY,
    }
    for rule, folders in table.rules.items():
        test = rules.get(rule)
        if test is None:
            problems.append(f"{TABLE}: unknown rule {rule}")
            continue
        for path in tree.files:
            if path.split("/")[0] not in CHECKED_ROOTS or tree.folder(path) not in folders:
                continue
            chain = reach(tree, path, test)
            if chain:
                problems.append(f"{chain[0]}: {' -> '.join(chain[1:])} "
                                f"({tree.folder(path)} is {rule[1:-1]} in {TABLE})")
    return problems


def reach(tree, start, test):
    """The first include chain from `start` through project files to an
    include that `test` accepts: [start:line, header, ..., include]."""
    parent = {start: None}
    queue = deque([start])
    while queue:
        path = queue.popleft()
        for number, delimiter, include in tree.files[path]:
            target = tree.resolve(path, delimiter, include)
            if test(target, include):
                return _chain(parent, path, start, number, delimiter, include)
            if target is not None and target not in parent:
                parent[target] = path
                queue.append(target)
    return None


def _chain(parent, path, start, number, delimiter, include):
    steps = []
    step = path
    while step is not None:
        steps.append(step)
        step = parent[step]
    steps.reverse()
    closing = ">" if delimiter == "<" else delimiter
    return [start] + steps[1:] + [f"#include {delimiter}{include}{closing} (line {number})"]


def check_links(path, table):
    """Links between our targets, as the build wrote them: one line
    `FOLDER TARGET DEPENDENCY-FOLDER DEPENDENCY` (DEPENDENCY-FOLDER "-" for
    Qt6::Widgets). The rules of reach hold for links too, through our targets."""
    problems = []
    if not path:
        return problems
    if not os.path.exists(path):
        return [f"{path}: missing (the build writes it when it configures)"]
    folder_of = {}
    links = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split()
            if len(fields) != 4:
                continue
            folder, target, to, dependency = fields
            folder_of[target] = folder
            if to != "-":
                folder_of[dependency] = to
            links.setdefault(target, []).append(dependency)
    for target, dependencies in sorted(links.items()):
        folder = folder_of[target]
        if folder not in table.allowed:
            problems.append(f"target {target}: its folder {folder} has no line in {TABLE}")
            continue
        for dependency in dependencies:
            to = folder_of.get(dependency)
            if to is not None and not table.may(folder, to):
                problems.append(f"target {target} links {dependency} of {to} "
                                f"({TABLE}: {folder} may include {table.listed(folder)})")
    reached = {
        "[no Qt Widgets]": lambda dependency: dependency == "Qt6::Widgets",
        "[no photo library]": lambda dependency: folder_of.get(dependency) in PHOTO_LIBRARY,
    }
    for rule, folders in table.rules.items():
        test = reached.get(rule)
        if test is None:
            continue
        for target in sorted(t for t in links if folder_of[t] in folders):
            parent = {target: None}
            queue = deque([target])
            while queue:
                current = queue.popleft()
                for dependency in links.get(current, []):
                    if dependency in parent:
                        continue
                    parent[dependency] = current
                    if test(dependency):
                        chain = [dependency]
                        while parent[chain[-1]] is not None:
                            chain.append(parent[chain[-1]])
                        problems.append(
                            f"target {target} links {' -> '.join(reversed(chain[:-1]))} "
                            f"({folder_of[target]} is {rule[1:-1]} in {TABLE})")
                        queue.clear()
                        break
                    queue.append(dependency)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--links")
    parser.add_argument("--qt-widgets")
    parser.add_argument("--table", help="another table than the tree's own")
    args = parser.parse_args()
    table = Table(args.table or os.path.join(args.source, TABLE))
    problems = list(table.errors)
    if not problems:
        tree = Tree(args.source, table)
        problems += check_includes(tree, table)
        problems += check_reach(tree, table, widget_headers(args.qt_widgets))
        problems += check_links(args.links, table)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} crossing(s) of the layers; the table is {TABLE}, "
              "the README's layout section explains it.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
