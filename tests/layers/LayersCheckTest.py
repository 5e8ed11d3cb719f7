#!/usr/bin/env python3
"""Tests of scripts/check-layers.py on small made-up trees: a clean one
passes, each kind of crossing fails and names the file, the include and the
rule."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-layers.py")

TABLE = """
platform/system: -
platform/ml: platform/system
platform/photos: platform/system
sorting: -
features: platform/ml
model: features sorting platform/*
app: *
[no Qt Widgets]: sorting features model
[no photo library]: sorting features
"""

CLEAN = {
    "src/platform/system/Log.h": "#pragma once\n#include <QString>\n",
    "src/platform/ml/Runner.h": '#include "platform/system/Log.h"\n',
    "src/platform/photos/PHAsset.h": '#include "platform/system/Log.h"\n',
    "src/platform/photos/PHAsset.cpp": '#include "internal/Record.h"\n',
    "src/platform/photos/internal/Record.h": '#include "platform/system/Log.h"\n',
    "src/sorting/SSM.h": "#include <vector>\n",
    "src/features/Vector.h": '#include "platform/ml/Runner.h"\n#include <QImage>\n',
    "src/model/Info.h": '#include "features/Vector.h"\n#include "platform/photos/PHAsset.h"\n',
    "src/app/main.cpp": '#include "model/Info.h"\n#include <QApplication>\n',
    "tests/platform/photos/RecordTest.cpp": '#include "platform/photos/internal/Record.h"\n',
}


class LayersCheck(unittest.TestCase):
    def run_check(self, files, table=TABLE, links=None):
        with tempfile.TemporaryDirectory() as root:
            for path, text in dict(CLEAN, **files).items():
                if text is None:
                    continue
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as out:
                    out.write(text)
            with open(os.path.join(root, "src", "layers.txt"), "w") as out:
                out.write(table)
            widgets = os.path.join(root, "qt", "QtWidgets")
            os.makedirs(widgets)
            for name in ("QWidget", "QApplication", "qwidget.h"):
                open(os.path.join(widgets, name), "w").close()
            command = [sys.executable, CHECK, "--source", root, "--qt-widgets", widgets]
            if links is not None:
                with open(os.path.join(root, "links.txt"), "w") as out:
                    out.write(links)
                command += ["--links", os.path.join(root, "links.txt")]
            done = subprocess.run(command, capture_output=True, text=True)
            return done.returncode, done.stdout

    def assertFailsWith(self, files, *fragments, **options):
        code, output = self.run_check(files, **options)
        self.assertEqual(code, 1, output)
        for fragment in fragments:
            self.assertIn(fragment, output)

    def test_a_tree_within_its_layers_passes(self):
        code, output = self.run_check({})
        self.assertEqual(code, 0, output)

    def test_an_engine_including_the_model_fails(self):
        self.assertFailsWith(
            {"src/sorting/SSM.cpp": '#include "sorting/SSM.h"\n#include "model/Info.h"\n'},
            'src/sorting/SSM.cpp:2: #include "model/Info.h": sorting includes model',
            "src/layers.txt: sorting may include nothing but itself")

    def test_the_platform_including_a_system_folder_fails(self):
        self.assertFailsWith(
            {"src/platform/ml/Runner.cpp": '#include "features/Vector.h"\n'},
            'src/platform/ml/Runner.cpp:1: #include "features/Vector.h": platform/ml includes '
            "features (platform/ never includes a system folder)")

    def test_an_internal_header_from_another_folder_fails(self):
        self.assertFailsWith(
            {"src/model/Info.cpp": '#include "platform/photos/internal/Record.h"\n',
             "tests/model/InfoTest.cpp": '#include "platform/photos/internal/Record.h"\n'},
            'src/model/Info.cpp:1: #include "platform/photos/internal/Record.h": internal/ '
            "headers of src/platform/photos are included only from src/platform/photos and its "
            "tests",
            "tests/model/InfoTest.cpp:1:")

    def test_a_public_header_including_an_internal_one_fails(self):
        self.assertFailsWith(
            {"src/platform/photos/PHFetch.h": '#include "platform/photos/internal/Record.h"\n'},
            "src/platform/photos/PHFetch.h:1:", "a public header of src/platform/photos")

    def test_widgets_reached_through_an_allowed_header_fail(self):
        self.assertFailsWith(
            {"src/platform/ml/Runner.h": '#include "platform/system/Log.h"\n#include <QWidget>\n'},
            "src/features/Vector.h: src/platform/ml/Runner.h -> #include <QWidget> (line 2) "
            "(features is no Qt Widgets in src/layers.txt)")
        self.assertFailsWith({"src/model/Info.cpp": "#include <QtWidgets/QLabel>\n"},
                             "src/model/Info.cpp: #include <QtWidgets/QLabel>")

    def test_a_folder_without_a_line_fails(self):
        self.assertFailsWith({"src/grid/Grid.h": "#pragma once\n"},
                             "src/grid/Grid.h: its folder grid has no line in src/layers.txt")

    def test_a_table_with_a_cycle_or_a_platform_edge_upwards_fails(self):
        self.assertFailsWith({}, "a cycle: platform/system -> features -> platform/ml -> platform/system",
                             table=TABLE.replace("platform/system: -",
                                                 "platform/system: features"))
        self.assertFailsWith({}, "platform/system lists features: platform/ never includes",
                             table=TABLE.replace("platform/system: -",
                                                 "platform/system: features"))

    def test_links_against_the_table_fail(self):
        self.assertFailsWith(
            {}, "target vorla_sorting links vorla_model of model",
            "target vorla_model links Qt6::Widgets (model is no Qt Widgets",
            links="sorting vorla_sorting model vorla_model\n"
                  "model vorla_model - Qt6::Widgets\n"
                  "model vorla_model features vorla_features\n")
        # Through a target the table allows.
        self.assertFailsWith(
            {}, "target vorla_features links vorla_ml -> Qt6::Widgets (features is no Qt "
                "Widgets", "target vorla_features links vorla_ml -> vorla_photos (features is "
                "no photo library",
            links="features vorla_features platform/ml vorla_ml\n"
                  "platform/ml vorla_ml - Qt6::Widgets\n"
                  "platform/ml vorla_ml platform/photos vorla_photos\n")

if __name__ == "__main__":
    unittest.main()
