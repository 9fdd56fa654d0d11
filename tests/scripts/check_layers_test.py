#!/usr/bin/env python3
"""scripts/check-layers on a copy of the tree: it passes on the tree as it is
and refuses each include that crosses a boundary the targets do not declare."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()

# A file, an include put into it, and the start of the check's refusal.
BAD_INCLUDES = [
    # a GUI library reaching a library beside it that it does not link
    ("src/ui/main_frame.cpp", '#include "views/kestrova_view.h"',
     'src/ui/main_frame.cpp: includes "views/kestrova_view.h", but src/views/kestrova_view.h'),
    # a layer-2 library reaching another of its layer that it does not link
    ("src/sites/sites.cpp", '#include "publish/web_client.h"',
     'src/sites/sites.cpp: includes "publish/web_client.h", but src/publish/web_client.h'),
    # a bare name of a header its target cannot see
    ("src/core/folder_utils.cpp", '#include "quorvane_plugin.h"',
     'src/core/folder_utils.cpp: includes "quorvane_plugin.h", but '),
    # two files of one folder that include each other
    ("src/document/page_host.h", '#include "document/kestrova_doc.h"',
     "src/document: include loop"),
]


def ignored(folder, names):
    if folder == SOURCE:
        return [name for name in names if name.startswith(("build", ".git", ".deps"))]
    return []


class CheckLayers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.tree = os.path.join(cls.scratch.name, "tree")
        shutil.copytree(SOURCE, cls.tree, ignore=ignored)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def check(self, *options):
        return subprocess.run([sys.executable, os.path.join(self.tree, "scripts", "check-layers"),
                               *options, os.path.join(self.tree, "build")],
                              capture_output=True, text=True)

    def test_the_tree_passes_and_each_bad_include_fails(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("src/document: ", result.stdout)  # the include graph is shown
        # Only sources change from here on: the configuration is kept.
        for path, include, refusal in BAD_INCLUDES:
            with self.subTest(path=path, include=include):
                file = os.path.join(self.tree, path)
                with open(file, encoding="utf-8") as original:
                    text = original.read()
                first = text.index("#include")
                with open(file, "w", encoding="utf-8") as changed:
                    changed.write(text[:first] + include + "\n" + text[first:])
                try:
                    result = self.check("--configured")
                finally:
                    with open(file, "w", encoding="utf-8") as restored:
                        restored.write(text)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(refusal, result.stderr)


if __name__ == "__main__":
    unittest.main()
