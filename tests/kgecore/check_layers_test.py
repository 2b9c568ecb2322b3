#!/usr/bin/env python3
"""The layer check against planted includes: each case copies the checked
sources and docs/engine.md into a temporary folder, plants one change and
runs check_layers.py over the copy.

    check_layers_test.py <source root>
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
CHECK = pathlib.Path(__file__).resolve().with_name("check_layers.py")
CHECKED = ("src/zlcore", "src/uslscore", "src/kgecore", "src/aku", "QNEffects", "natives")
SOURCES = shutil.ignore_patterns("*.lua", "*.txt", "*.md")


def prepend(path, line):
    path.write_text(line + "\n" + path.read_text())


def drop_line(path, line):
    text = path.read_text()
    assert line + "\n" in text, f"{path} no longer has {line}"
    path.write_text(text.replace(line + "\n", ""))


def add_file(path, line):
    path.parent.mkdir(parents=True)
    path.write_text(line + "\n")


# (case, change: (function, file, line), passes, what the output holds)
CASES = [
    ("the sources as they are", None, True, "folder loop through named exceptions: core lua"),
    ("drawing reaches up to the scene",
     (prepend, "src/kgecore/gfx/KGEDraw.cpp", '#include "kgecore/scene/KGEProp.h"'), False,
     "src/kgecore/gfx/KGEDraw.cpp:1: includes from scene/, a higher layer than its own"),
    ("data reaches up to the simulation again",
     (prepend, "src/kgecore/data/KGEStream.h", '#include "kgecore/sim/KGEAction.h"'), False,
     "folder loop through named exceptions: data sim"),
    ("the effects library's core includes the engine",
     (prepend, "QNEffects/Src/Math/Vector.cpp", '#include "kgecore/core/KGELogMgr.h"'), False,
     "QNEffects/Src/Math/Vector.cpp:1: includes from kgecore/, a higher layer than its own"),
    ("an effects face includes the engine",
     (prepend, "QNEffects/Src/QNEffects.cpp", '#include "kgecore/scene/KGEProp.h"'), True, "layers: 0 breaches"),
    ("the engine includes the game's natives",
     (prepend, "src/kgecore/core/KGEObject.h", '#include "natives/Src/QNKavo.h"'), False,
     "src/kgecore/core/KGEObject.h:1: includes from natives/, a higher layer than its own"),
    ("a native includes the AKU layer",
     (prepend, "natives/Src/QNKavo.cpp", '#include "aku/AKU.h"'), False,
     "natives/Src/QNKavo.cpp:1: includes src/aku/AKU.h, which no layer holds"),
    ("an exception outlives its include",
     (drop_line, "src/kgecore/core/KGEFoo.h", '#include "kgecore/lua/KGELuaClass.h"'), False,
     "src/kgecore/core/KGEFoo.h: the exception for its include from lua/ is no longer used"),
    ("a folder includes the library root",
     (prepend, "src/kgecore/sim/KGESim.cpp", '#include "kgecore/KGESystem.h"'), False,
     "src/kgecore/sim/KGESim.cpp:1: includes src/kgecore/KGESystem.h, the library root above every folder"),
    ("a folder without a rank",
     (add_file, "src/kgecore/widgets/KGEWidget.h", '#include "kgecore/core/KGEObject.h"'), False,
     "src/kgecore/widgets/KGEWidget.h: the layer table has no rank for widgets/"),
]


class PlantedIncludes(unittest.TestCase):

    def test_cases(self):
        for case, change, passes, expected in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as temp:
                copy = pathlib.Path(temp)
                for folder in CHECKED:
                    shutil.copytree(ROOT / folder, copy / folder, ignore=SOURCES)
                (copy / "docs").mkdir()
                shutil.copy(ROOT / "docs" / "engine.md", copy / "docs" / "engine.md")
                if change:
                    function, path, line = change
                    function(copy / path, line)
                run = subprocess.run([sys.executable, str(CHECK), str(copy), str(copy / "docs" / "engine.md")],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                self.assertIn(expected, run.stdout)


if __name__ == "__main__":
    unittest.main()
