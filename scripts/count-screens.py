#!/usr/bin/env python3
"""Counts what keeps a screen thin: the instance fields of each screen
controller (a class of a screen folder derived from one of the platform's
view controllers) and the lines of each source file of the screen folders.

    scripts/count-screens.py [--fields N] [--lines N] [--all] [--source DIR]

Prints one line per controller (its fields, declared in its class body,
public ones included; static members, types and functions are not fields)
and one per source file over the line limit (every file with --all). Exits
with 1 when a controller has more than N fields (default 40) or a file more
than N lines (default 800), so that a script or a reviewer can ask it; the
test "screens" does at every ./test.sh. DIR is the tree to count (default:
this checkout).
"""

import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCREEN_FOLDERS = ["mapscreen", "viewer", "grid", "filter", "settings", "navigation"]
CONTROLLER_BASES = re.compile(
    r"\b(UIViewController|UITableViewController|UINavigationController)\b")
NOT_FIELDS = re.compile(
    r"^(static|using|friend|typedef|enum|class|struct|union|template|virtual|explicit|"
    r"operator|~|public|private|protected|Q_OBJECT)\b")


def strip_comments_and_literals(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    # Text literals may hold braces and semicolons.
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


def without_template_arguments(text):
    out, depth = [], 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


def member_statements(body):
    """The declarations at the class body's own level; the bodies of inline
    functions and nested types are skipped, brace initialisers kept."""
    statements, current, i = [], "", 0
    while i < len(body):
        c = body[i]
        if c == "{":
            end = matching_brace(body, i)
            head = without_template_arguments(current).strip()
            if "(" in head.split("=")[0] or NOT_FIELDS.match(head):
                # A function's body or a nested type: the statement ends here.
                statements.append(current + "{}")
                current = ""
                i = end + 1
                if head.startswith(("class", "struct", "union", "enum")):
                    # Skip to the declaration's semicolon.
                    while i < len(body) and body[i] != ";":
                        i += 1
                    i += 1
                continue
            current += body[i:end + 1]
            i = end + 1
            continue
        if c == ";":
            statements.append(current)
            current = ""
        elif c == ":" and re.fullmatch(r"\s*(public|private|protected)\s*", current):
            current = ""
        else:
            current += c
        i += 1
    return [s.strip() for s in statements if s.strip()]


def is_field(statement):
    head = without_template_arguments(statement)
    if NOT_FIELDS.match(head):
        return False
    # What comes before an initialiser decides: a function has parentheses
    # there (its parameters), a field none.
    declarator = re.split(r"=|\{", head, maxsplit=1)[0]
    return "(" not in declarator


def controllers(source):
    text = strip_comments_and_literals(source)
    for match in re.finditer(r"\bclass\s+(\w+)\s*(final\s*)?:([^{;]*)\{", text):
        name, bases = match.group(1), match.group(3)
        if not CONTROLLER_BASES.search(bases):
            continue
        start = match.end() - 1
        body = text[start + 1:matching_brace(text, start)]
        fields = [s for s in member_statements(body) if is_field(s)]
        yield name, fields


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fields", type=int, default=40)
    parser.add_argument("--lines", type=int, default=800)
    parser.add_argument("--all", action="store_true", help="list every source file")
    parser.add_argument("--verbose", action="store_true", help="name each field")
    parser.add_argument("--source", type=pathlib.Path, default=ROOT,
                        help="the tree to count (default: this checkout)")
    args = parser.parse_args()
    root = args.source.resolve()

    over = False
    print(f"Screen controllers (at most {args.fields} instance fields):")
    for folder in SCREEN_FOLDERS:
        for header in sorted((root / "src" / folder).glob("*.h")):
            for name, fields in controllers(header.read_text()):
                mark = " OVER" if len(fields) > args.fields else ""
                over |= bool(mark)
                print(f"  {len(fields):4d}  {name} ({header.relative_to(root)}){mark}")
                if args.verbose:
                    for field in fields:
                        print("          " + " ".join(field.split()))
    print(f"Source files of the screens (at most {args.lines} lines):")
    for folder in SCREEN_FOLDERS:
        for path in sorted((root / "src" / folder).glob("*.[ch]*")):
            lines = len(path.read_text().splitlines())
            mark = " OVER" if lines > args.lines else ""
            over |= bool(mark)
            if mark or args.all:
                print(f"  {lines:4d}  {path.relative_to(root)}{mark}")
    largest = max(
        ((len(p.read_text().splitlines()), p) for f in SCREEN_FOLDERS
         for p in (root / "src" / f).glob("*.[ch]*")), default=None)
    if largest:
        print(f"  largest: {largest[1].relative_to(root)}, {largest[0]} lines")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
