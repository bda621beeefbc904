#!/usr/bin/env python3
"""Refuses an include that crosses the game's layers the wrong way.

The game is written against the platform contract only: a file under game/ includes headers of
platform/ and game/ (and the standard library), never engine/ or app/, which are the contract's
implementation and its host. Inside the game the store and the services keep the numbers and
raise events; the screens show them. So game/economy/ and game/services/ never include
game/screens/ (a label follows the store's events instead of being pushed to). And each folder
registers the types it defines: game/<folder>/register_<folder>.cpp includes the headers of its own
folder only (besides game/register.h and the platform), so a type registered by another area's
file stands out.

The build already keeps engine/ and app/ off the game library's include path; this check also
names the offending line, and it catches what an include path cannot (a relative include, a
folder rule inside game/).

  tools/check_layers.py [ROOT]          check ROOT (default: the repository)
  tools/check_layers.py --pairs [ROOT]  print the pairs of game/ folders that include each other
  tools/check_layers.py --self-test
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)

# (folder of the including file, folder it may not reach, why)
RULES = [
    ("game/", "engine/", "the game sees the platform contract only"),
    ("game/", "app/", "the game sees the platform contract only"),
    ("game/economy/", "game/screens/", "the store raises events; the screens follow them"),
    ("game/services/", "game/screens/", "the services raise events; the screens follow them"),
]

REGISTER_FILE = re.compile(r"^(game/([a-z_]+)/)register_\2\.cpp$")

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inl")


def resolve(path, quote, target, root):
    """The repository path an include names, or None for a library or system header."""
    if quote == '"':
        # A quoted include is looked up beside the file first.
        beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
        if os.path.isfile(os.path.join(root, beside)):
            return beside.replace(os.sep, "/")
    first = target.split("/", 1)[0]
    if first in ("game", "platform", "engine", "app"):
        return os.path.normpath(target).replace(os.sep, "/")
    return None


def includes(text, path, root):
    """(line number, written target, resolved repository path) of each include of a file."""
    for m in INCLUDE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        yield line, m.group(2), resolve(path, m.group(1), m.group(2), root)


def check_file(text, path, root):
    problems = []
    for line, written, target in includes(text, path, root):
        if target is None:
            continue
        for src, dst, why in RULES:
            if path.startswith(src) and target.startswith(dst):
                problems.append(f"{path}:{line}: includes \"{written}\": {src} may not reach {dst} ({why})")
        m = REGISTER_FILE.match(path)
        if m and target.startswith("game/") and target != "game/register.h" and not target.startswith(m.group(1)):
            problems.append(f"{path}:{line}: includes \"{written}\": a folder registers only the types it defines")
    return problems


def game_files(root):
    for folder, _, names in os.walk(os.path.join(root, "game")):
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def read(full):
    with open(full, encoding="utf-8", errors="replace") as f:
        return f.read()


ADD_TYPES = re.compile(r"AddTypes\s*<([^>]*)>")
DEFINES_TYPE = re.compile(r"DRELK_COMPONENT\s*\(\s*(\w+)")


def check_registrations(texts):
    """A register_<folder>.cpp registers only types whose DRELK_COMPONENT sits in that folder.

    `texts` maps repository paths to file texts."""
    defined = {}
    for path, text in texts.items():
        if path.endswith(".h"):
            for m in DEFINES_TYPE.finditer(text):
                defined.setdefault(m.group(1), folder_of(path))
    problems = []
    for path, text in texts.items():
        m = REGISTER_FILE.match(path)
        if not m:
            continue
        own = m.group(1).rstrip("/")
        for types in ADD_TYPES.finditer(text):
            for name in (t.strip() for t in types.group(1).split(",")):
                home = defined.get(name)
                if home and home != own:
                    line = text.count("\n", 0, types.start()) + 1
                    problems.append(f"{path}:{line}: registers {name}, which {home}/ defines (a folder registers "
                                    "only the types it defines)")
    return problems


def check_tree(root):
    problems = []
    texts = {}
    for rel, full in game_files(root):
        texts[rel] = read(full)
        problems += check_file(texts[rel], rel, root)
    return len(texts), problems + check_registrations(texts)


def folder_of(rel):
    parts = rel.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def folder_pairs(root):
    """The unordered pairs of game/ folders each of which includes the other."""
    edges = set()
    for rel, full in game_files(root):
        for _, _, target in includes(read(full), rel, root):
            if target and target.startswith("game/"):
                a, b = folder_of(rel), folder_of(target)
                if a != b and a != "game" and b != "game":
                    edges.add((a, b))
    return sorted({tuple(sorted(e)) for e in edges if (e[1], e[0]) in edges})


def self_test():
    root = "/nonexistent"
    cases = [
        # (file, text, how many problems)
        ("game/world/CoinView.cpp", '#include "engine/core/world.h"\n', 1),
        ("game/world/CoinView.cpp", '#include <engine/core/world.h>\n', 1),
        ("game/world/CoinView.cpp", '  #  include "app/session.h"\n', 1),
        ("game/economy/ScoreManager.cpp", '#include "game/screens/UIGamePlay.h"\n', 1),
        ("game/services/AdService.cpp", '#include "game/screens/PopUp.h"\n', 1),
        ("game/economy/ScoreManager.cpp", '#include "game/flow/UI.h"\n#include "platform/ui.h"\n', 0),
        ("game/screens/UIPurchase.cpp", '#include "game/economy/StoreManager.h"\n', 0),
        ("game/screens/UIMenu.cpp", '#include <string>\n#include "nlohmann/json.hpp"\n', 0),
        ("game/world/register_world.cpp", '#include "game/player/SwordView.h"\n', 1),
        ("game/world/register_world.cpp", '#include "game/world/CoinView.h"\n#include "game/register.h"\n', 0),
        ("game/world/CoinView.cpp", '#include "game/player/SwordView.h"\n', 0),
        ("game/world/CoinView.cpp", '// #include "engine/core/world.h" is what we avoid\n', 0),
    ]
    failures = 0
    for path, text, want in cases:
        got = len(check_file(text, path, root))
        if got != want:
            failures += 1
            print(f"self-test: {path} with {text.strip()!r}: {got} problems, wanted {want}")
    registrations = {
        "game/world/CoinView.h": "class CoinView : public Component {\n    DRELK_COMPONENT(CoinView, Component)\n",
        "game/player/SwordView.h": "    DRELK_COMPONENT(SwordView, Component)\n",
        "game/world/register_world.cpp": "registry.AddTypes<CoinView,\n SwordView>();\nregistry.AddTypes<CoinView>();\n",
        "game/player/register_player.cpp": "registry.AddTypes<SwordView, MeshCombine>();\n",
    }
    got = check_registrations(registrations)
    if len(got) != 1 or "register_world.cpp:1: registers SwordView" not in got[0]:
        failures += 1
        print(f"self-test: registrations {got}")
    # A relative include is judged by where it lands.
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "engine/core"))
        os.makedirs(os.path.join(tmp, "game/world"))
        open(os.path.join(tmp, "engine/core/world.h"), "w").close()
        with open(os.path.join(tmp, "game/world/Bad.cpp"), "w") as f:
            f.write('#include "../../engine/core/world.h"\n')
        os.makedirs(os.path.join(tmp, "game/flow"))
        with open(os.path.join(tmp, "game/flow/A.h"), "w") as f:
            f.write('#include "game/world/B.h"\n')
        with open(os.path.join(tmp, "game/world/B.h"), "w") as f:
            f.write('#include "game/flow/A.h"\n')
        count, problems = check_tree(tmp)
        if len(problems) != 1 or "Bad.cpp:1" not in problems[0]:
            failures += 1
            print(f"self-test: relative include into engine/: {problems}")
        pairs = folder_pairs(tmp)
        if pairs != [("game/flow", "game/world")]:
            failures += 1
            print(f"self-test: folder pairs {pairs}")
    print("self-test: " + ("ok" if failures == 0 else f"{failures} failed"))
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if "--pairs" in argv:
        pairs = folder_pairs(root)
        for a, b in pairs:
            print(f"{a} <-> {b}")
        print(f"{len(pairs)} pairs of game/ folders include each other")
        return 0
    count, problems = check_tree(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} includes cross the game's layers")
        return 1
    print(f"the {count} game files keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
