#!/usr/bin/env python3
"""Checks that every text the program can show has its translations: it
collects the look-up keys from the code of src/ and plugins/ (every call of
the localisation functions, and every key those calls are handed through
helpers, constants, loops and choices), and checks each against the tables
of resources/translations:

- the German table has an entry for it, with the same placeholders;
- the English table has one for every key that is not its own English text
  (a look-up that gives a fallback value, "Got It-2" with "Got It");
- every look-up's key was traced to its texts: a key the checker cannot
  follow fails, unless its file marks the keys of that table with
  QT_TRANSLATE_NOOP where they are written, or it is one of the few look-ups
  of values that are no texts (NOT_TEXTS below);
- every entry of the two tables is looked up somewhere, so that a text
  changed in the code leaves no stale entry behind.

Prints one line per fault (file, line, key) and exits with 1 when there is
any; --list prints every collected text instead.

    check-texts.py --source DIR [--list]
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

SOURCE_SUFFIXES = (".h", ".cpp")
CHECKED_ROOTS = ("src", "plugins")
TABLES = "resources/translations"
GERMAN = "vorla_de.ts"
ENGLISH = "vorla_en.ts"


class Lookup:
    """How a function takes its text: the key's argument, the table's (an
    argument index, or the table itself), and the fallback value's (an
    index, ALWAYS when every call has one, or None)."""

    ALWAYS = "always"

    def __init__(self, key, context=None, default_context="Main", value=None, marker=False):
        self.key = key
        self.context = context
        self.default_context = default_context
        self.value = value
        self.marker = marker


LOOKUPS = {
    "NSLocalizedString": Lookup(key=0, context=1, value=2),
    "localizedStringEntry": Lookup(key=0, context=1),
    "localizedText": Lookup(key=0, value=1),
    "QCoreApplication::translate": Lookup(key=1, context=0),
    "QT_TRANSLATE_NOOP": Lookup(key=1, context=0, marker=True),
}

# Look-ups of values that are no shown texts, which the checker cannot trace:
# (file, key expression, the table's keys it looks up, why).
NOT_TEXTS = [
    ("src/settings/PrivacyViewController.cpp", "address", [("Main", "privacy/privacy.html")],
     "the privacy page's address, a build-time value that each table may point elsewhere"),
]

# Calls that only turn a literal into a string.
WRAPPERS = ("QStringLiteral", "QString::fromUtf8", "QString::fromLatin1", "QLatin1String",
            "QString", "QByteArray", "QStringView")
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof",
            "static_assert", "new", "delete", "throw", "case"}
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")
PLACEHOLDER = re.compile(r"%(\d+|@|[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h|z)?[dioufFeEgGxXsc])")


class Untraced(Exception):
    pass


def blank_comments(code):
    """The code with its comments replaced by blanks (lines kept), string and
    character literals untouched."""
    out = []
    i = 0
    n = len(code)
    while i < n:
        if code.startswith("//", i):
            j = code.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", code[i:j]))
            i = j
        elif code[i] in "\"'":
            j = skip_literal(code, i)
            out.append(code[i:j])
            i = j
        else:
            out.append(code[i])
            i += 1
    return "".join(out)


def skip_literal(code, i):
    """The index after the string or character literal that starts at i."""
    quote = code[i]
    j = i + 1
    while j < len(code) and code[j] != quote:
        j += 2 if code[j] == "\\" else 1
    return j + 1


def closing(code, i):
    """The index of the bracket that closes the one at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    depth = 0
    j = i
    while j < len(code):
        c = code[j]
        if c in "\"'":
            j = skip_literal(code, j)
            continue
        if c in pairs:
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return j
        j += 1
    return len(code)


def split_top(text, separator):
    """The parts of text between separators outside brackets and literals."""
    parts = []
    depth = 0
    start = 0
    j = 0
    while j < len(text):
        c = text[j]
        if c in "\"'":
            j = skip_literal(text, j)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and text.startswith(separator, j):
            if separator != ":" or not (text[j:j + 2] == "::" or text[j - 1:j + 1] == "::"):
                parts.append(text[start:j])
                start = j + len(separator)
                j += len(separator)
                continue
        j += 1
    parts.append(text[start:])
    return parts


def arguments(code, open_index):
    """The argument texts of the call whose "(" is at open_index, and the
    index of its ")"."""
    end = closing(code, open_index)
    inner = code[open_index + 1:end]
    if not inner.strip():
        return [], end
    return [a.strip() for a in split_top(inner, ",")], end


ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def literal_text(text):
    """The value of a run of adjacent string literals, or None."""
    text = text.strip()
    value = []
    i = 0
    found = False
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        prefix = re.match(r'(u8|u|U|L)?"', text[i:])
        if not prefix:
            return None
        i += len(prefix.group(0)) - 1
        end = skip_literal(text, i)
        body = text[i + 1:end - 1]
        k = 0
        while k < len(body):
            if body[k] == "\\" and k + 1 < len(body):
                value.append(ESCAPES.get(body[k + 1], body[k + 1]))
                k += 2
            else:
                value.append(body[k])
                k += 1
        found = True
        i = end
    return "".join(value) if found else None


def is_declaration(argument):
    """Whether a parameter text declares a name ("const char* key",
    "std::function<void()> done = {}")."""
    argument = split_top(argument, "=")[0].strip()
    if not argument or '"' in argument:
        return False
    match = re.match(r"^([\w:<>,()*&\s\[\]]*?[\w>)*&\]])[\s*&]+(\w+)$", argument)
    return match is not None and match.group(1).split()[0] not in KEYWORDS


def parameter_name(parameter):
    words = re.findall(r"\w+", split_top(parameter, "=")[0])
    return words[-1] if words else None


@dataclass
class Definition:
    """A function or lambda with its parameters and body."""
    name: str
    qualifier: str
    parameters: list
    body_start: int
    body_end: int
    is_lambda: bool


class SourceFile:
    def __init__(self, root, path):
        self.path = path
        self.relative = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as source:
            self.code = blank_comments(source.read())
        self.directory = os.path.dirname(self.relative)
        self.stem = os.path.splitext(os.path.basename(self.relative))[0]
        self.definitions = self._definitions()

    def line(self, index):
        return self.code.count("\n", 0, index) + 1

    def _definitions(self):
        found = []
        code = self.code
        for match in re.finditer(r"(?<![\w:])(?:(\w+)::)?(~?\w+)\s*(=\s*\[[^\]]*\]\s*)?\(", code):
            qualifier, name, lambda_part = match.groups()
            if name in KEYWORDS:
                continue
            open_index = match.end() - 1
            parameters, end = arguments(code, open_index)
            if parameters and not all(is_declaration(p) for p in parameters):
                continue
            rest = re.match(r"\s*(?:const\s*)?(?:mutable\s*)?(?:noexcept\s*)?(?:override\s*)?"
                            r"(?:->\s*[\w:<>*&\s]+?)?\s*\{", code[end + 1:])
            if not rest:
                continue
            body_start = end + rest.end()
            body_end = closing(code, body_start - 1)
            found.append(Definition(name, qualifier, [parameter_name(p) for p in parameters],
                                    body_start, body_end, lambda_part is not None))
        return found

    def enclosing(self, index, name):
        """The innermost definition around index that takes a parameter of
        that name, or None."""
        best = None
        for definition in self.definitions:
            if definition.body_start <= index <= definition.body_end and \
                    name in definition.parameters:
                if best is None or definition.body_start > best.body_start:
                    best = definition
        return best


@dataclass
class Text:
    """One text a look-up can show, and where."""
    context: str
    key: str
    english_differs: bool
    source: str
    line: int


class Collector:
    def __init__(self, root):
        self.root = root
        self.files = []
        for top in CHECKED_ROOTS:
            for directory, _, names in os.walk(os.path.join(root, top)):
                for name in sorted(names):
                    if name.endswith(SOURCE_SUFFIXES):
                        self.files.append(SourceFile(root, os.path.join(directory, name)))
        self.texts = []
        self.untraced = []  # (file, line, expression)
        self.markers = set()  # (file, context) with QT_TRANSLATE_NOOP keys
        # Helpers that hand a parameter on as a key: (name, files) -> Lookup.
        self.helpers = []
        self._seen = set()

    def run(self):
        for source in self.files:
            self._scan(source, LOOKUPS)
        # A helper found in one file may be called in files scanned before.
        done = 0
        while done < len(self.helpers):
            name, files, lookup = self.helpers[done]
            done += 1
            for source in files:
                self._scan(source, {name: lookup})
        self.untraced = [u for u in self.untraced if (u[0].relative, u[3]) not in self.markers]
        return self

    def _scan(self, source, lookups):
        code = source.code
        for name, lookup in lookups.items():
            # A helper may be a member called through an object; the
            # localisation functions are free functions.
            before = r"(?<![\w:.>])" if name in LOOKUPS else r"(?<![\w:])"
            pattern = before + re.escape(name) + r"\s*\("
            for match in re.finditer(pattern, code):
                open_index = match.end() - 1
                args, _ = arguments(code, open_index)
                if args and all(is_declaration(a) for a in args):
                    continue  # the helper's own definition or declaration
                # The localisation functions' own code hands on what it is
                # given.
                if any(d.name in LOOKUPS and d.body_start <= match.start() <= d.body_end
                       for d in source.definitions):
                    continue
                self._call(source, match.start(), args, lookup)

    def _call(self, source, index, args, lookup):
        if len(args) <= lookup.key:
            return
        context = lookup.default_context
        if isinstance(lookup.context, int):
            if len(args) > lookup.context:
                context = literal_text(unwrap(args[lookup.context]))
                if context is None:
                    self.untraced.append((source, source.line(index), args[lookup.context], None))
                    return
        elif isinstance(lookup.context, str):
            context = lookup.context
        if lookup.marker:
            self.markers.add((source.relative, context))
        value = lookup.value
        has_value = value == Lookup.ALWAYS or (
            isinstance(value, int) and len(args) > value and
            args[value].strip() not in ("nullptr", "{}", "QString()"))
        value_parameter = None
        if isinstance(value, int) and len(args) > value:
            value_parameter = args[value].strip()
        expression = args[lookup.key]
        try:
            keys = self._resolve(source, index, expression, (context, has_value, value_parameter))
        except Untraced:
            if not any(source.relative == f and expression == e for f, e, _, _ in NOT_TEXTS):
                self.untraced.append((source, source.line(index), expression, context))
            return
        for key in keys:
            self.texts.append(Text(context, key, has_value, source.relative,
                                   source.line(index)))

    def _resolve(self, source, index, expression, how):
        """The keys an expression can give; [] when it is a helper's
        parameter (the helper's calls give them). `how` is the look-up's
        (table, whether it gives a fallback value, the value's expression)."""
        expression = unwrap(expression)
        literal = literal_text(expression)
        if literal is not None:
            return [literal]
        if expression.startswith("{") and expression.endswith("}"):
            keys = []
            for element in split_top(expression[1:-1], ","):
                if element.strip():
                    keys += self._resolve(source, index, element, how)
            return keys
        choice = split_top(expression, "?")
        if len(choice) > 1:
            branches = split_top("?".join(choice[1:]), ":")
            if len(branches) < 2:
                raise Untraced()
            keys = []
            for branch in (branches[0], ":".join(branches[1:])):
                keys += self._resolve(source, index, branch, how)
            return keys
        pieces = split_top(expression, "+")
        if len(pieces) > 1:
            keys = [""]
            for piece in pieces:
                parts = self._resolve(source, index, piece, how)
                if not parts:
                    raise Untraced()
                keys = [k + p for k in keys for p in parts]
            return keys
        if not IDENTIFIER.match(expression):
            raise Untraced()
        return self._identifier(source, index, expression, how)

    def _identifier(self, source, index, name, how):
        definition = source.enclosing(index, name)
        if definition is not None:
            self._helper(source, definition, name, *how)
            return []
        # The variable of the nearest range-for before it: the range's keys.
        loop = None
        for match in re.finditer(r"\bfor\s*\(([^;()]*?)\b" + name + r"\s*:", source.code[:index]):
            loop = match
        if loop is not None:
            close = closing(source.code, source.code.rfind("(", 0, loop.end()))
            return self._resolve(source, loop.start(), source.code[loop.end():close], how)
        for other in [source] + self._unit(source):
            keys = self._constant(other, name, index if other is source else len(other.code))
            if keys is not None:
                return [k for expression, at in keys
                        for k in self._resolve(other, at, expression, how)]
        raise Untraced()

    def _constant(self, source, name, before):
        """The initialisers of the nearest declaration of name before
        `before`: [(expression, index)], or None."""
        found = None
        for match in re.finditer(r"[\w*&>]\s+" + re.escape(name) + r"\s*(=|\{)", source.code):
            if match.start() < before:
                found = match
        if found is None:
            return None
        start = found.end()
        if found.group(1) == "{":
            end = closing(source.code, found.end() - 1)
            return [(source.code[start:end], start)]
        return [(split_top(source.code[start:], ";")[0], start)]

    def _unit(self, source):
        """The files that share a class with this one: same folder, a stem
        that begins with this file's (MapInfoView.h: MapInfoView.cpp)."""
        return [f for f in self.files if f is not source and f.directory == source.directory and
                (f.stem.startswith(source.stem) or source.stem.startswith(f.stem))]

    def _helper(self, source, definition, parameter, context, has_value, value_parameter):
        key_index = definition.parameters.index(parameter)
        value = Lookup.ALWAYS if has_value else None
        if value_parameter in definition.parameters:
            value = definition.parameters.index(value_parameter)
        if definition.is_lambda or (source.path.endswith(".cpp") and not definition.qualifier):
            files = [source]
        else:
            stem = definition.qualifier or source.stem
            files = [f for f in self.files if f.directory == source.directory and
                     f.stem.startswith(stem)]
        signature = (definition.name, tuple(f.relative for f in files), key_index, context)
        if signature in self._seen:
            return
        self._seen.add(signature)
        self.helpers.append((definition.name, files,
                             Lookup(key=key_index, context=context, value=value)))


def unwrap(expression):
    expression = expression.strip()
    while True:
        if expression.startswith("(") and closing(expression, 0) == len(expression) - 1:
            expression = expression[1:-1].strip()
            continue
        match = re.match(r"^([\w:]+)\s*\((.*)\)$", expression, re.S)
        if not match or match.group(1) not in WRAPPERS:
            return expression
        inner = match.group(2)
        if closing(expression, len(match.group(1))) != len(expression) - 1:
            return expression
        expression = inner.strip()


def read_table(path):
    """{(context, source): translation} of the finished entries of a table."""
    entries = {}
    for context in ElementTree.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                                  "obsolete"):
                continue
            if translation.text:
                entries[(name, message.findtext("source"))] = translation.text
    return entries


def placeholders(text):
    found = PLACEHOLDER.findall(text.replace("%%", ""))
    numbered = sorted(p for p in found if p.isdigit())
    ordered = [p for p in found if not p.isdigit()]
    return numbered, ordered


def check(root):
    collector = Collector(root).run()
    german = read_table(os.path.join(root, TABLES, GERMAN))
    english = read_table(os.path.join(root, TABLES, ENGLISH))
    faults = []
    reported = set()
    for text in collector.texts:
        where = f"{text.source}:{text.line}"
        shown = text.key.replace("\n", "\\n")
        for table, name, needed in ((german, "German", True),
                                    (english, "English", text.english_differs)):
            if not needed or (name, text.context, text.key) in reported:
                continue
            entry = table.get((text.context, text.key))
            if entry is None:
                faults.append(f'{where}: "{shown}" ({text.context}) has no {name} entry')
                reported.add((name, text.context, text.key))
            elif placeholders(entry) != placeholders(text.key):
                faults.append(f'{where}: the {name} entry of "{shown}" ({text.context}) has '
                              f'other placeholders: "{entry}"')
                reported.add((name, text.context, text.key))
    for source, line, expression, context in collector.untraced:
        faults.append(f"{source.relative}:{line}: the key {expression} is not traced to its "
                      f"texts: write them where the checker sees them (a literal, a constant, "
                      f"a helper's argument) or mark them with QT_TRANSLATE_NOOP")
    looked_up = {(text.context, text.key) for text in collector.texts}
    for path, expression, keys, _ in NOT_TEXTS:
        looked_up.update(keys)
    for table, name in ((german, GERMAN), (english, ENGLISH)):
        for context, key in sorted(set(table) - looked_up):
            shown = key.replace("\n", "\\n")
            faults.append(f'{TABLES}/{name}: "{shown}" ({context}) is looked up nowhere')
    for path, expression, _, _ in NOT_TEXTS:
        full = os.path.join(root, path)
        if os.path.exists(full) and expression not in open(full, encoding="utf-8").read():
            faults.append(f"{path}: the look-up of {expression} that NOT_TEXTS names is gone")
    return collector, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()
    collector, faults = check(options.source)
    if options.list:
        for text in collector.texts:
            print(f"{text.source}:{text.line}: ({text.context}) {text.key!r}"
                  f"{' [not English]' if text.english_differs else ''}")
        return 0
    for fault in faults:
        print(fault)
    print(f"check-texts: {len(collector.texts)} look-ups, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
