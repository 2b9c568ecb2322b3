#!/usr/bin/env python3
"""The reference generator on small source trees written here: a good
binding gives its entry, a malformed `lua:` line stops it with its file and
line and leaves no page behind."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "make_lua_api.py")

HEADER = """//================================================================//
// KGEThing
//================================================================//
// A thing scripts move about.
class KGEThing :
\tpublic virtual KGELuaObject {
};
"""


def binding(comment):
    return """void KGEThing::RegisterClassTable ( KGELuaState& state ) {
\tKGE_LUA_CONSTANT ( state, THING_BIG );
}

//----------------------------------------------------------------//
%s
int KGEThing::_setSize ( lua_State* L ) {
\treturn 0;
}
""" % comment


class GeneratorTest(unittest.TestCase):

    def run_on(self, source, subsystem="scene"):
        workspace = tempfile.TemporaryDirectory()
        self.addCleanup(workspace.cleanup)
        root = workspace.name
        folder = os.path.join(root, "src", "kgecore", subsystem)
        os.makedirs(folder)
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(folder, "KGEThing.h"), "w") as out:
            out.write(HEADER)
        with open(os.path.join(folder, "KGEThing.cpp"), "w") as out:
            out.write(source)
        page = os.path.join(root, "docs", "lua-api.md")
        result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        if not os.path.exists(page):
            return result, None
        with open(page) as text:
            return result, text.read()

    def test_a_binding_gives_its_entry_with_the_class_paragraph_and_constants(self):
        result, page = self.run_on(binding("// lua: thing:setSize ( width, [ height ])\n// The height defaults to the width."))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("### KGEThing", page)
        self.assertIn("A thing scripts move about.", page)
        self.assertIn("Constants: `THING_BIG`.", page)
        self.assertIn("- `thing:setSize ( width, [ height ])`: The height defaults to the width.", page)

    def test_each_engine_folder_has_its_subsystem(self):
        result, page = self.run_on(binding("// lua: thing:setSize ( width )"), "pathfinder")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("## Path finding\n\n### KGEThing", page)

    def test_a_class_in_a_folder_without_a_subsystem_stops_the_script(self):
        result, page = self.run_on(binding("// lua: thing:setSize ( width )"), "unlisted")
        self.assertEqual(result.returncode, 1)
        self.assertIn("KGEThing: a class in a folder without a subsystem", result.stderr)
        self.assertIsNone(page)

    def test_malformed_lines_name_their_file_and_line(self):
        cases = [
            ("// lua: thing:setSize ( width, [ height )", "unbalanced brackets"),
            ("// lua: thing:setSize width", "does not read as"),
            ("// lua:", "without a signature"),
            ("// lua: thing:setSize ( width )\n\nint unrelated = 0;", "stands above no Lua function"),
        ]
        for comment, reason in cases:
            with self.subTest(comment=comment):
                result, page = self.run_on(binding(comment))
                self.assertEqual(result.returncode, 1)
                self.assertIn(os.path.join("src", "kgecore", "scene", "KGEThing.cpp") + ":6:", result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertIsNone(page)


if __name__ == "__main__":
    unittest.main()
