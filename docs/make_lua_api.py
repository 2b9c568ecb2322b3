#!/usr/bin/env python3
"""Writes the Lua API reference (docs/lua-api.md) from the sources.

Run it from anywhere: python3 docs/make_lua_api.py
Every Lua function of the engine carries a `// lua:` line above its
definition (`-- lua:` in the start-up chunk kge.lua): its signature, then
comment lines saying more. The reference gathers them per class, with the
class's paragraph from its header, its bases and its constants, grouped by
the folder (subsystem) the class lives in.

    --check LISTING   compares the reference with the API a running engine
                      registered (written by tests/docs/list_lua_api.lua) and
                      with the file on disk; prints what differs, exits 1.
    --output FILE     writes the reference there instead.
    --root FOLDER     reads the sources of another tree.

A `// lua:` line that does not read as a signature, or stands above no Lua
function, stops the script with its file and line.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_FOLDERS = ["src", "host", "debugger", "natives", "QNEffects"]
STARTUP_CHUNK = os.path.join("src", "kgecore", "lua", "kge.lua")

# Subsystems in the order the reference shows them, by the folder a class's
# header is in.
SUBSYSTEMS = [
    ("src/kgecore/lua", "Object model"),
    ("src/kgecore/core", "Core: environment, logging, samples"),
    ("src/kgecore/serial", "Serialization"),
    ("src/kgecore/node", "Nodes and attributes"),
    ("src/kgecore/space", "Space: transforms and grids"),
    ("src/kgecore/sim", "Simulation and actions"),
    ("src/kgecore/anim", "Animation, timers and eases"),
    ("src/kgecore/input", "Input"),
    ("src/kgecore/image", "Images"),
    ("src/kgecore/gfx", "Graphics device, viewports, textures, shaders and immediate drawing"),
    ("src/kgecore/deck", "Decks"),
    ("src/kgecore/scene", "Scene: props, layers, cameras"),
    ("src/kgecore/text", "Text and fonts"),
    ("src/kgecore/data", "Data, files and networking"),
    ("src/kgecore/particles", "Particles"),
    ("src/kgecore/profile", "GPU profiler and report boxes"),
    ("src/kgecore/pathfinder", "Path finding"),
    ("src/kgeext-fmod-designer", "Audio events"),
    ("QNEffects", "Game effects"),
    ("natives", "Game natives"),
    ("libraries", "Lua libraries"),
]

# Tables of functions that are no engine class: the name a signature starts
# with, and what the reference calls the table.
LIBRARIES = {
    "kge": "kge: debugging helpers",
    "io": "io",
    "os": "os (file functions)",
    "file": "file handles (what io.open answers)",
    "dofile": "global functions",
    "loadfile": "global functions",
    "lfs": "lfs (LuaFileSystem)",
    "crypto": "crypto",
    "object": "crypto digest and HMAC objects",
    "newproxy": "global functions",
    "debug": "debug (finalizers)",
    "ffi": "ffi (finalizers)",
    "QN2trel": "QN2trel (kavogame_dev only: the script debugger)",
}

# Every class answers these: its class table's and its instances' common
# functions.
COMMON_SECTIONS = ("KGELuaClass", "KGELuaFactoryClass", "KGELuaSingletonClass", "KGELuaObject")

BANNER = re.compile(r"^//=+//\s*$")
CLASS_DECL = re.compile(r"^class\s+(?:alignas\s*\([^)]*\)\s*)?(\w+)(?:\s+final)?\s*(?::([^{;]*))?\{", re.M)
LUA_LINE = re.compile(r"^\s*//\s*lua:\s*(.*)$")
LUA_LINE_LUA = re.compile(r"^\s*--\s*lua:\s*(.*)$")
LUA_CLASS_LUA = re.compile(r"^\s*--\s*lua class:\s*(\w+)\s*$")
SET_FIELD = re.compile(r'^\s*lua_setfield\s*\([^,]+,[^,]+,\s*"(\w+)"\s*\)')
DEFINITION = re.compile(r"^[\w<>:*& ]*?\b(\w+)::\w+\s*\(")
BINDING = re.compile(r"^\s*(?:static\s+)?int\s+(?:(\w+)\s*::\s*)?(\w+)\s*\(\s*lua_State\s*\*")
SIGNATURE = re.compile(r"^(?:[\w\s,.\[\]]+?=\s*)?([A-Za-z_][\w]*(?:\.[A-Za-z_]\w*)*?)(?:([.:])([A-Za-z_]\w*))?\s*\(")
CONSTANT_MACRO = re.compile(r"KGE_LUA_(?:ATTR_|SCOPED_)?CONSTANT\s*\(\s*state\s*,\s*(?:[\w:]+\s*,\s*)?(\w+)\s*\)")
CONSTANT_NAME = re.compile(r'"([A-Z][A-Z0-9_]*)"')
TABLE_ROW_NAME = re.compile(r'\{\s*"([A-Za-z]\w*)"')
EXTEND = re.compile(r"^(\w+)\.extend\s*\(\s*'(\w+)'")
LUA_FUNCTION = re.compile(r"^\s*function\s+(?:interface|class)\.(\w+)\s*\(")
LOCAL_FUNCTION = re.compile(r"^local\s+function\s+(\w+)")
ALIAS = re.compile(r"^(KGE\w+)\s*=\s*(KGE\w+)(?:\s+or\s+KGE\w+)*\s*$")
REGISTERED = re.compile(r"(?:KGE_CLASS_ENTRY\s*\(|KGERegisterLuaClass\s*<)\s*(\w+)")


class SourceError(Exception):
    """A malformed `lua:` line: the file, the line and what is wrong."""


class Entry:
    def __init__(self, name, signature, notes, where):
        self.name = name
        self.signature = signature
        self.notes = notes
        self.where = where


class Section:
    def __init__(self, name):
        self.name = name
        self.folder = None
        self.paragraph = ""
        self.bases = []
        self.constants = []
        self.entries = []
        self.aliases = []
        self.library = False

    def add_constant(self, name):
        if name not in self.constants:
            self.constants.append(name)


class Reference:
    def __init__(self):
        self.sections = {}
        self.registered = set()

    def section(self, name):
        if name not in self.sections:
            self.sections[name] = Section(name)
        return self.sections[name]

    # The section and every section it inherits from, common ones included.
    def lineage(self, name):
        seen = []
        todo = [name] + list(COMMON_SECTIONS)
        while todo:
            current = todo.pop(0)
            if current in seen or current not in self.sections:
                continue
            seen.append(current)
            todo.extend(self.sections[current].bases)
        return seen

    # Bases that have a section of their own, found through those that do not;
    # one that another shown base inherits from already is left out.
    def shown_bases(self, section):
        shown = []
        todo = list(section.bases)
        seen = set()
        while todo:
            base = todo.pop(0)
            if base in seen or base not in self.sections:
                continue
            seen.add(base)
            if self.sections[base].entries or self.sections[base].constants:
                shown.append(base)
            else:
                todo.extend(self.sections[base].bases)
        inherited = set()
        for base in shown:
            inherited.update(self.lineage(base)[1:])
        return [base for base in shown if base not in inherited]


def relative(path):
    return os.path.relpath(path, ROOT)


def source_files():
    for folder in SOURCE_FOLDERS:
        for directory, folders, files in os.walk(os.path.join(ROOT, folder)):
            folders.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(directory, name)


def check_brackets(text, where):
    pairs = {")": "(", "]": "[", "}": "{"}
    stack = []
    for c in text:
        if c in "([{":
            stack.append(c)
        elif c in pairs:
            if not stack or stack.pop() != pairs[c]:
                raise SourceError("%s: lua: line with unbalanced brackets: %s" % (where, text))
    if stack:
        raise SourceError("%s: lua: line with unbalanced brackets: %s" % (where, text))


# The table and the function a signature names: ("timer", "getTime") for
# "time = timer:getTime ()", (None, "dofile") for "dofile ( [name] )".
def parse_signature(text, where):
    if not text:
        raise SourceError("%s: lua: line without a signature" % where)
    check_brackets(text, where)
    match = SIGNATURE.match(text)
    if not match:
        raise SourceError("%s: lua: line does not read as 'table.function ( arguments )': %s" % (where, text))
    if match.group(3):
        return match.group(1), match.group(3)
    return None, match.group(1)


def comment_text(line):
    return re.sub(r"^\s*(//|--)\s?", "", line).strip()


# The paragraph of comment lines right above a declaration, up to a banner.
def paragraph_above(lines, index):
    text = []
    i = index - 1
    while i >= 0 and lines[i].lstrip().startswith("//") and not BANNER.match(lines[i].strip()):
        text.insert(0, comment_text(lines[i]))
        i -= 1
    return " ".join(t for t in text if t)


def folder_of(path):
    folder = os.path.dirname(relative(path)).replace(os.sep, "/")
    for prefix, _ in SUBSYSTEMS:
        if folder == prefix or folder.startswith(prefix + "/"):
            return prefix
    return None


def read_classes(reference, path, text):
    lines = text.split("\n")
    offsets = [0]
    for line in lines:
        offsets.append(offsets[-1] + len(line) + 1)
    for match in CLASS_DECL.finditer(text):
        name, bases = match.group(1), match.group(2) or ""
        line = text.count("\n", 0, match.start())
        section = reference.section(name)
        section.folder = section.folder or folder_of(path)
        section.paragraph = section.paragraph or paragraph_above(lines, line)
        for base in re.findall(r"\b((?:KGE|QN)\w+)", bases):
            if base != name and base not in section.bases:
                section.bases.append(base)


# What a class's registration reads: the tables of the classes it takes
# functions from (bases, or helpers such as KGEQuadMethods), and the
# constants its RegisterClassTable sets, by macro or by name, with those of
# the name tables it reads.
def read_registration(reference, text):
    for match in re.finditer(r"void\s+(\w+)::Register(?:Class|Interface)Table\s*\([^)]*\)\s*\{", text):
        section = reference.section(match.group(1))
        body = block_at(text, match.end() - 1)
        for helper in re.findall(r"\b((?:KGE|QN)\w+)\s*(?:<[^;]*>)?\s*::\s*Register\w*\s*\(", body):
            if helper != section.name and helper not in section.bases:
                section.bases.append(helper)
    for match in re.finditer(r"void\s+(\w+)::Register(?!InterfaceTable)\w*\s*\([^)]*\)\s*\{", text):
        body = block_at(text, match.end() - 1)
        section = reference.section(match.group(1))
        for name in CONSTANT_MACRO.findall(body):
            section.add_constant(name)
        for name in CONSTANT_NAME.findall(body):
            section.add_constant(name)
        tables = re.findall(r"SetConstant\s*\(\s*-1\s*,\s*(\w+)\s*\[", body)
        tables += re.findall(r"for\s*\([^:;)]*:\s*(\w+)\s*\)", body)
        for table in tables:
            definition = re.search(r"\b%s\s*\[[^\]]*\]\s*=\s*\{" % table, text)
            if definition and definition.start() > match.start():
                definition = definition if definition.start() < match.start() + len(body) else None
            if definition:
                for name in TABLE_ROW_NAME.findall(block_at(text, definition.end() - 1)):
                    section.add_constant(name)


def block_at(text, brace):
    depth = 0
    for i in range(brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[brace:i + 1]
    return text[brace:]


def library_of(table, name):
    root = (table or name).split(".")[0]
    return root if root in LIBRARIES else None


def add_entry(reference, class_name, table, name, signature, notes, where):
    library = library_of(table, name)
    section = reference.section(LIBRARIES[library] if library else class_name)
    if library:
        section.library = True
        section.folder = "libraries"
    section.entries.append(Entry(name, signature, notes, where))


def read_entries(reference, path, lines):
    for index, line in enumerate(lines):
        match = LUA_LINE.match(line)
        if not match or line.lstrip().startswith("//     "):
            continue
        where = "%s:%d" % (relative(path), index + 1)
        table, name = parse_signature(match.group(1).strip(), where)
        notes = []
        following = index + 1
        while following < len(lines) and lines[following].lstrip().startswith("//"):
            notes.append(comment_text(lines[following]))
            following += 1
        if following < len(lines) and lines[following].strip().startswith("template"):
            following += 1
        code = lines[following] if following < len(lines) else ""
        binding = BINDING.match(code)
        field = SET_FIELD.match(code)
        if field and field.group(1) == name:
            owner = enclosing_definition(lines, index)
        elif binding:
            owner = binding.group(1) or enclosing_class(lines, index)
        else:
            raise SourceError("%s: lua: line stands above no Lua function" % where)
        if not owner and not library_of(table, name):
            raise SourceError("%s: lua: line above a function of no class or library" % where)
        add_entry(reference, owner, table, name, match.group(1).strip(), " ".join(notes), where)


# The class of the function definition a source line is in.
def enclosing_definition(lines, index):
    for line in reversed(lines[:index]):
        match = DEFINITION.match(line)
        if match and not line.startswith((" ", "\t")):
            return match.group(1)
    return None


# The class whose declaration a header line is in.
def enclosing_class(lines, index):
    for line in reversed(lines[:index]):
        match = CLASS_DECL.match(line + "{")
        if match:
            return match.group(1)
    return None


# The start-up chunk: classes extended in Lua, their `-- lua:` lines, and
# the older names it publishes.
def read_startup_chunk(reference):
    path = os.path.join(ROOT, STARTUP_CHUNK)
    if not os.path.exists(path):
        return
    lines = open(path, encoding="utf-8").read().split("\n")
    helpers = {}
    current = None
    helper = None
    pending = None
    for index, line in enumerate(lines):
        where = "%s:%d" % (STARTUP_CHUNK, index + 1)
        extend = EXTEND.match(line)
        local = LOCAL_FUNCTION.match(line)
        if extend:
            base, current = extend.group(1), extend.group(2)
            helper = None
            section = reference.section(current)
            reference.registered.add(current)
            if current != base:
                section.bases = [base]
                section.folder = None
                section.paragraph = paragraph_above_lua(lines, index)
        elif local:
            helper, current = local.group(1), None
        elif LUA_CLASS_LUA.match(line) and helper:
            helpers[helper] = LUA_CLASS_LUA.match(line).group(1)
        elif ALIAS.match(line):
            alias, original = ALIAS.match(line).groups()
            if original in reference.sections:
                reference.section(original).aliases.append(alias)
        elif LUA_LINE_LUA.match(line):
            text = LUA_LINE_LUA.match(line).group(1).strip()
            pending = (text, parse_signature(text, where), where)
        elif LUA_FUNCTION.match(line) and pending:
            owner = current or helpers.get(helper)
            if not owner:
                raise SourceError("%s: lua: line outside a class's extend block" % pending[2])
            add_entry(reference, owner, None, pending[1][1], pending[0], "", pending[2])
            pending = None
        elif pending and not line.strip().startswith("--"):
            raise SourceError("%s: lua: line stands above no Lua function" % pending[2])
        for name, owner in helpers.items():
            if current and current != owner and re.match(r"^\s*%s\s*\(" % name, line):
                reference.section(current).bases.append(owner)


def paragraph_above_lua(lines, index):
    text = []
    i = index - 1
    while i >= 0 and lines[i].startswith("--") and not lines[i].startswith("----"):
        text.insert(0, comment_text(lines[i]))
        i -= 1
    return " ".join(t for t in text if t)


def read_reference():
    reference = Reference()
    for path in source_files():
        text = open(path, encoding="utf-8", errors="replace").read()
        if path.endswith(".h"):
            read_classes(reference, path, text)
        else:
            read_registration(reference, text)
        read_entries(reference, path, text.split("\n"))
        reference.registered.update(REGISTERED.findall(text))
    read_startup_chunk(reference)
    for section in reference.sections.values():
        if section.folder is None and section.bases and section.bases[0] in reference.sections:
            section.folder = reference.sections[section.bases[0]].folder
    for section in documented(reference):
        if section.folder is None:
            raise SourceError("%s: a class in a folder without a subsystem in SUBSYSTEMS" % section.name)
    return reference


def anchor(name):
    return re.sub(r"[^a-z0-9 -]", "", name.lower()).replace(" ", "-")


def documented(reference):
    return [s for s in reference.sections.values() if s.entries or s.constants or s.library or s.name in reference.registered]


def render(reference):
    out = ["# The Lua API", "",
           "Written by `python3 docs/make_lua_api.py` from the `lua:` lines of the sources; "
           "do not edit it by hand. Every class also answers the functions of "
           "[KGELuaClass](#kgeluaclass) (its class table) and [KGELuaObject](#kgeluaobject) "
           "(its instances). Arguments in brackets are optional.", ""]
    groups = []
    for prefix, title in SUBSYSTEMS:
        members = sorted((s for s in documented(reference) if s.folder == prefix), key=lambda s: s.name.lower())
        if members:
            groups.append((title, members))
    out.append("## Contents")
    out.append("")
    for title, members in groups:
        out.append("- [%s](#%s): %s" % (title, anchor(title), ", ".join("[%s](#%s)" % (s.name, anchor(s.name)) for s in members)))
    for title, members in groups:
        out += ["", "## " + title]
        for section in members:
            out += render_section(reference, section)
    return "\n".join(out) + "\n"


def render_section(reference, section):
    out = ["", "### " + section.name, ""]
    if section.paragraph:
        out += [section.paragraph, ""]
    bases = reference.shown_bases(section)
    if bases:
        out += ["Bases: " + ", ".join("[%s](#%s)" % (b, anchor(b)) for b in bases) + ".", ""]
    if section.aliases:
        out += ["Also named " + ", ".join("`%s`" % a for a in section.aliases) + ".", ""]
    if section.constants:
        out += ["Constants: " + ", ".join("`%s`" % c for c in section.constants) + ".", ""]
    for entry in sorted(section.entries, key=lambda e: (e.name.lower(), e.signature)):
        line = "- `%s`" % entry.signature
        if entry.notes:
            line += ": " + entry.notes
        out.append(line)
    return out


# The listing: lines "class NAME", "function NAME", "constant NAME" and
# "alias NAME OF", "library PATH", in the order the engine answered.
def read_listing(path):
    classes = {}
    current = None
    for line in open(path, encoding="utf-8"):
        words = line.split()
        if not words:
            continue
        if words[0] == "class":
            current = classes.setdefault(words[1], {"functions": set(), "constants": set(), "alias": None})
        elif words[0] == "function" and current is not None:
            current["functions"].add(words[1])
        elif words[0] == "constant" and current is not None:
            current["constants"].add(words[1])
        elif words[0] == "alias" and current is not None:
            current["alias"] = words[1]
    return classes


def check(reference, listing_path):
    problems = []
    engine = read_listing(listing_path)
    for name, found in sorted(engine.items()):
        if found["alias"]:
            original = reference.sections.get(found["alias"])
            if not original or name not in original.aliases:
                problems.append("%s: published as another name of %s, and the reference does not say so" % (name, found["alias"]))
            continue
        if name not in reference.sections:
            problems.append("%s: a registered class without an entry" % name)
            continue
        lineage = reference.lineage(name)
        known = {e.name for s in lineage for e in reference.sections[s].entries}
        constants = {c for s in lineage for c in reference.sections[s].constants}
        for function in sorted(found["functions"] - known):
            problems.append("%s.%s: a registered function without an entry" % (name, function))
        for constant in sorted(found["constants"] - constants):
            problems.append("%s.%s: a registered constant without an entry" % (name, constant))
    problems += stale_entries(reference, engine)
    return problems


# Entries of classes that name functions no class registers any more.
def stale_entries(reference, engine):
    problems = []
    answered = {}
    for name, found in engine.items():
        for section in reference.lineage(name) if name in reference.sections else []:
            answered.setdefault(section, set()).update(found["functions"])
            answered[section].update(found["constants"])
    for section in reference.sections.values():
        if section.library or section.name not in answered:
            if not section.library and section.entries and section.name not in COMMON_SECTIONS:
                problems += ["%s: %s: an entry of %s, which no registered class answers" % (e.where, e.name, section.name) for e in section.entries]
            continue
        for entry in section.entries:
            if entry.name not in answered[section.name]:
                problems.append("%s: %s.%s: an entry for a function that no longer exists" % (entry.where, section.name, entry.name))
        for constant in section.constants:
            if constant not in answered[section.name]:
                problems.append("%s.%s: an entry for a constant that no longer exists" % (section.name, constant))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", metavar="LISTING")
    parser.add_argument("--output")
    parser.add_argument("--root")
    arguments = parser.parse_args()
    global ROOT
    ROOT = os.path.abspath(arguments.root or ROOT)
    output = arguments.output or os.path.join(ROOT, "docs", "lua-api.md")
    try:
        reference = read_reference()
    except SourceError as error:
        print("make_lua_api.py: %s" % error, file=sys.stderr)
        return 1
    if arguments.check:
        problems = check(reference, arguments.check)
        text = render(reference)
        if not os.path.exists(output) or open(output, encoding="utf-8").read() != text:
            problems.append("docs/lua-api.md is not what the sources give: run python3 docs/make_lua_api.py")
        for problem in problems:
            print(problem)
        print("lua api: %d problems" % len(problems))
        return 1 if problems else 0
    with open(output, "w", encoding="utf-8") as out:
        out.write(render(reference))
    return 0


if __name__ == "__main__":
    sys.exit(main())
