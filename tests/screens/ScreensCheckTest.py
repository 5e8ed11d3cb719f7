#!/usr/bin/env python3
"""Tests of scripts/count-screens.py on small made-up trees: what counts as a
controller's field, and the exit status at and past each limit."""

import os
import subprocess
import sys
import tempfile
import unittest

COUNT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "count-screens.py")

# Two fields of its own, whatever else the class body declares.
CONTROLLER = '''
class MapViewController : public UIViewController, public LibraryScreen {
  public:
    static inline const QString segue = QStringLiteral("a;b{c}");
    using Stack = std::vector<QObject*>;
    enum class Kind { a, b };
    struct Part {
        int inner = 0;
    };
    explicit MapViewController(AppDelegate* delegate);
    void viewDidLoad() override;
    bool shown() const { return shown_; }
    std::vector<int> rows(int count) const {
        std::vector<int> out;
        return out;
    }
    friend class Seam;

  private:
    std::map<QString, std::pair<int, int>> places_{};  // a field
    std::atomic<bool> shown_{false};
};
class NotAScreen : public QObject {
    int a_;
    int b_;
};
'''


def controller_with(fields):
    body = "\n".join(f"    int field{i}_ = 0;" for i in range(fields))
    return f"class GridViewController : public UIViewController {{\n{body}\n}};\n"


class CountScreens(unittest.TestCase):
    def run_on(self, files, *arguments):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            result = subprocess.run([sys.executable, COUNT, "--source", root, *arguments],
                                    capture_output=True, text=True)
            return result.returncode, result.stdout

    def test_fields_are_the_class_bodys_own_data_members(self):
        status, out = self.run_on({"src/mapscreen/MapViewController.h": CONTROLLER})
        self.assertEqual(status, 0, out)
        self.assertIn("2  MapViewController (src/mapscreen/MapViewController.h)", out)
        self.assertNotIn("NotAScreen", out)

    def test_each_limit_holds_up_to_its_value(self):
        cases = [
            ("fields at the limit", {"src/grid/GridViewController.h": controller_with(40)}, 0),
            ("fields past it", {"src/grid/GridViewController.h": controller_with(41)}, 1),
            ("lines at the limit", {"src/viewer/Viewer.cpp": "x\n" * 800}, 0),
            ("lines past it", {"src/viewer/Viewer.cpp": "x\n" * 801}, 1),
            ("lines outside the screens", {"src/model/Model.cpp": "x\n" * 900}, 0),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                status, out = self.run_on(files)
                self.assertEqual(status, expected, out)
                self.assertEqual("OVER" in out, expected == 1, out)

    def test_the_limits_can_be_given(self):
        files = {"src/filter/Filter.cpp": "x\n" * 30,
                 "src/filter/FilterViewController.h": controller_with(5)}
        self.assertEqual(self.run_on(files, "--lines", "29")[0], 1)
        self.assertEqual(self.run_on(files, "--fields", "4")[0], 1)
        self.assertEqual(self.run_on(files, "--lines", "30", "--fields", "5")[0], 0)


if __name__ == "__main__":
    unittest.main()
