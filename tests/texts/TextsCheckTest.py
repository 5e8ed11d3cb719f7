#!/usr/bin/env python3
"""Tests of scripts/check-texts.py on small made-up trees: the keys it traces
through the code's helpers, constants, loops and choices, and each kind of
fault, named by file, line and key."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-texts.py")


def table(language, contexts):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
             f'<TS version="2.1" language="{language}">']
    for context, entries in contexts.items():
        lines += ["<context>", f"    <name>{context}</name>"]
        for source, translation in entries.items():
            kind = ""
            if translation is None:
                kind, translation = ' type="unfinished"', ""
            lines += ["    <message>", f"        <source>{source}</source>",
                      f"        <translation{kind}>{translation}</translation>", "    </message>"]
        lines.append("</context>")
    return "\n".join(lines + ["</TS>", ""])


# Every way the program's code hands a key to the localisation functions.
SCREEN = r'''
#include "platform/ui/Localization.h"
namespace {
QString tr(const char* key) { return NSLocalizedString(QString::fromUtf8(key)); }
void addRow(std::vector<Row>& rows, const char* caption, std::function<void()> changed = {}) {
    rows.push_back(Row(tr(caption)));
}
void addChoice(std::vector<Row>& rows, std::initializer_list<const char*> titles) {
    for (const char* title : titles)
        rows.push_back(Row(tr(title)));
}
const QString accessMessage = QStringLiteral("The file could not be read.");
}  // namespace
void Screen::build() {
    addRow(rows, "Fill Holes");
    addChoice(rows, {"Light", "Dark"});
    const auto button = [this](const QString& title, std::function<void(QObject*)> action = {}) {
        return new Button(NSLocalizedString(title), this);
    };
    back_ = button(QStringLiteral("Back"), [this](QObject*) { goBack(); });
    const char* question = video ? "Delete this video?" : "Delete this photo?";
    alert(tr(question), NSLocalizedString(accessMessage));
    ok_ = NSLocalizedString(done ? QStringLiteral("Done") : QStringLiteral("OK"));
    label_ = NSLocalizedString(QStringLiteral("Got It-2"), QStringLiteral("Main"),
                               QStringLiteral("Got It"));
    title_ = QCoreApplication::translate("Library", "Processing %d/%d images...");
    key_ = NSLocalizedString(identifier + QStringLiteral(".text"));
}
'''
SCREEN_HEADER = r'''
#pragma once
class Screen {
    static inline const QString identifier = QStringLiteral("PrivacyText");
};
'''
ALBUMS = r'''
constexpr Kind kinds[] = {
    {1, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Favorites")},
    {2, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Videos")},
};
QString title(const Kind& kind) {
    return QCoreApplication::translate("PHPhotoLibrary", kind.title);
}
'''
GERMAN = {
    "Main": {"Fill Holes": "Lücken füllen", "Light": "Hell", "Dark": "Dunkel", "Back": "Zurück",
             "Delete this video?": "Dieses Video löschen?",
             "Delete this photo?": "Dieses Foto löschen?",
             "The file could not be read.": "Die Datei konnte nicht gelesen werden.",
             "Done": "Fertig", "OK": "OK", "Got It-2": "Verstanden",
             "PrivacyText.text": "Vorla arbeitet nur auf deinem Rechner."},
    "Library": {"Processing %d/%d images...": "%d/%d Bilder werden verarbeitet …"},
    "PHPhotoLibrary": {"Favorites": "Favoriten", "Videos": "Videos"},
}
ENGLISH = {"Main": {"Got It-2": "Got It"}}


class TextsCheck(unittest.TestCase):
    def run_check(self, files=None, german=None, english=None, listing=False):
        sources = {"src/settings/Screen.cpp": SCREEN, "src/settings/Screen.h": SCREEN_HEADER,
                   "src/platform/photos/Albums.cpp": ALBUMS}
        sources.update(files or {})
        with tempfile.TemporaryDirectory() as root:
            for path, text in sources.items():
                if text is None:
                    continue
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as out:
                    out.write(text)
            tables = os.path.join(root, "resources", "translations")
            os.makedirs(tables)
            for name, language, contexts in (("vorla_de.ts", "de", german or GERMAN),
                                             ("vorla_en.ts", "en", english or ENGLISH)):
                with open(os.path.join(tables, name), "w", encoding="utf-8") as out:
                    out.write(table(language, contexts))
            command = [sys.executable, CHECK, "--source", root] + (["--list"] if listing else [])
            done = subprocess.run(command, capture_output=True, text=True)
            return done.returncode, done.stdout

    def assertFailsWith(self, *fragments, **options):
        code, output = self.run_check(**options)
        self.assertEqual(code, 1, output)
        for fragment in fragments:
            self.assertIn(fragment, output)

    def without(self, context, key):
        german = {c: dict(entries) for c, entries in GERMAN.items()}
        del german[context][key]
        return german

    def test_every_way_a_key_is_handed_on_is_traced(self):
        code, output = self.run_check()
        self.assertEqual(code, 0, output)
        code, listing = self.run_check(listing=True)
        self.assertEqual(code, 0, listing)
        for line in ["src/settings/Screen.cpp:15: (Main) 'Fill Holes'",
                     "src/settings/Screen.cpp:16: (Main) 'Light'",
                     "src/settings/Screen.cpp:16: (Main) 'Dark'",
                     "src/settings/Screen.cpp:20: (Main) 'Back'",
                     "(Main) 'Delete this video?'", "(Main) 'Delete this photo?'",
                     "src/settings/Screen.cpp:22: (Main) 'The file could not be read.'",
                     "src/settings/Screen.cpp:23: (Main) 'Done'", "(Main) 'OK'",
                     "src/settings/Screen.cpp:24: (Main) 'Got It-2' [not English]",
                     "(Library) 'Processing %d/%d images...'",
                     "src/settings/Screen.cpp:27: (Main) 'PrivacyText.text'",
                     "src/platform/photos/Albums.cpp:3: (PHPhotoLibrary) 'Favorites'"]:
            self.assertIn(line, listing)
        # A helper's own definition is no look-up of a key "caption".
        self.assertNotIn("'caption'", listing)

    def test_a_text_without_its_german_entry_fails(self):
        self.assertFailsWith('src/settings/Screen.cpp:16: "Dark" (Main) has no German entry',
                             german=self.without("Main", "Dark"))
        self.assertFailsWith(
            'src/platform/photos/Albums.cpp:4: "Videos" (PHPhotoLibrary) has no German entry',
            german=self.without("PHPhotoLibrary", "Videos"))

    def test_an_unfinished_entry_counts_as_none(self):
        german = {c: dict(entries) for c, entries in GERMAN.items()}
        german["Main"]["Back"] = None
        self.assertFailsWith('src/settings/Screen.cpp:20: "Back" (Main) has no German entry',
                             german=german)

    def test_an_entry_in_another_table_is_no_entry(self):
        german = self.without("Library", "Processing %d/%d images...")
        german["Main"]["Processing %d/%d images..."] = "%d/%d Bilder werden verarbeitet …"
        self.assertFailsWith('"Processing %d/%d images..." (Library) has no German entry',
                             german=german)

    def test_other_placeholders_fail(self):
        for translation in ("%d Bilder werden verarbeitet …", "%@/%d Bilder", "%d/%d/%d Bilder"):
            german = {c: dict(entries) for c, entries in GERMAN.items()}
            german["Library"]["Processing %d/%d images..."] = translation
            self.assertFailsWith('the German entry of "Processing %d/%d images..." (Library) '
                                 "has other placeholders", german=german)

    def test_a_key_that_is_not_its_english_text_needs_an_english_entry(self):
        self.assertFailsWith('src/settings/Screen.cpp:24: "Got It-2" (Main) has no English '
                             "entry", english={"Main": {}})

    def test_a_key_the_checker_cannot_follow_fails(self):
        self.assertFailsWith(
            "src/grid/Grid.cpp:2: the key row.caption is not traced to its texts",
            files={"src/grid/Grid.cpp": "void Grid::load() {\n"
                                        "    label_ = NSLocalizedString(row.caption);\n}\n"})
        # Without its markers the smart albums' look-up is not traced either.
        self.assertFailsWith("src/platform/photos/Albums.cpp:", "the key kind.title",
                             files={"src/platform/photos/Albums.cpp":
                                    ALBUMS.replace("QT_TRANSLATE_NOOP", "TITLE")})

    def test_an_entry_no_code_looks_up_fails(self):
        german = {c: dict(entries) for c, entries in GERMAN.items()}
        german["Main"]["Network not reachable"] = "Netzwerk nicht erreichbar"
        self.assertFailsWith('vorla_de.ts: "Network not reachable" (Main) is looked up nowhere',
                             german=german)
        self.assertFailsWith('vorla_en.ts: "Select-Selection" (Main) is looked up nowhere',
                             english={"Main": {"Got It-2": "Got It",
                                               "Select-Selection": "Select"}})


if __name__ == "__main__":
    unittest.main()
