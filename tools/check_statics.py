#!/usr/bin/env python3
"""Refuses a mutable static in the game's sources that is not a GameStatic.

The process reset between two runs in one process (tests, the level check) puts back every
static that registered itself, which a GameStatic does on construction
(game/foundation/GameStatic.h). A plain `static int count = 0;` would keep the first run's
value into the second, so this check, run by the tests, lists every one it finds:

  - a static data member or a function's static local that is neither const nor constexpr;
  - a variable defined at namespace scope (named or anonymous namespace, or an out-of-class
    definition of a static member) that is neither const nor constexpr;

unless its type is GameStatic<...>. It reads C++ well enough for the game's own sources, not
in general: comments, strings and preprocessor lines are dropped, then braces are followed to
know whether a declaration sits in a namespace, a class or a function body.

  tools/check_statics.py [ROOT]   check ROOT/game (default: the repository)
  tools/check_statics.py --self-test
"""
import os
import re
import sys

EXEMPT = {"game/foundation/GameStatic.h", "game/foundation/GameStatic.cpp"}


def strip_code(text):
    """Comments, string and char literals and preprocessor lines blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rsplit("\n", 1)[-1].strip() == ""):
            # A preprocessor line, with its continuations.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


OPERATOR = re.compile(r"\boperator\s*(<=>|<<=|>>=|<<|>>|<=|>=|->\*|->|\(\s*\)|\[\s*\]|[<>=!+\-*/%^&|~,]+)")
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*\s*\([^;{}]*\)\s*")
ACCESS = re.compile(r"^(public|private|protected)\s*:(?!:)\s*")
TEMPLATE_HEAD = re.compile(r"^template\s*<")
SCOPE_KEYWORD = re.compile(r"^(?:(?:inline\s+)?namespace\b|extern\s+\"\"|(?:class|struct|union|enum)\b)")
BLOCK_KEYWORD = re.compile(r"^(else|do|try)\b|^$")
LAMBDA_HEAD = re.compile(r"\[[^\[\]]*\]\s*(\([^()]*\))?\s*(mutable\s*)?(->\s*[\w:<>&* ]+)?$")
SKIP_STATEMENT = re.compile(r"^(using|typedef|friend|static_assert|return|namespace|template|class|struct|union|enum|goto|break|continue|case|default)\b")


def drop_template_head(s):
    """`template <...> rest` -> `rest` (angle brackets balanced)."""
    while TEMPLATE_HEAD.match(s):
        depth, k = 0, s.index("<")
        for k in range(s.index("<"), len(s)):
            if s[k] == "<":
                depth += 1
            elif s[k] == ">":
                depth -= 1
                if depth == 0:
                    break
        s = s[k + 1:].lstrip()
    return s


def clean(statement):
    s = " ".join(statement.split())
    while True:
        t = ACCESS.sub("", s)
        t = MACRO_CALL.sub("", t)
        t = re.sub(r"^\[\[[^\]]*\]\]\s*", "", t)
        if t == s:
            break
        s = t
    return OPERATOR.sub("operatorX", s)


def top_level(s, stop):
    """The part of `s` before the first of `stop` outside (), <> and []."""
    depth = 0
    for k, c in enumerate(s):
        if c in "(<[":
            if depth == 0 and c in stop:
                return s[:k]
            depth += 1
        elif c in ")>]":
            depth = max(0, depth - 1)
        elif depth == 0 and c in stop:
            return s[:k]
    return s


def has_top_level(s, char):
    return len(top_level(s, char)) < len(s)


def is_const(declarator):
    """Whether the declared object itself cannot change (const or constexpr)."""
    words = re.findall(r"[A-Za-z_]\w*|\*|&", top_level(declarator, "=({"))
    if "constexpr" in words:
        return True
    if "*" in words:  # a pointer: const only when the last * is followed by const
        last = len(words) - 1 - words[::-1].index("*")
        return "const" in words[last + 1:]
    return "const" in words


def is_variable(decl):
    """A declaration (text up to its initializer) that declares an object, not a function."""
    head = top_level(decl, "={")
    return not has_top_level(head, "(")


def check_source(text, path):
    """(line, text) of every mutable static in one file's text that is not a GameStatic."""
    code = strip_code(text)
    problems = []
    scopes = ["namespace"]  # namespace | class | block | init
    statement, start_line, line = "", 1, 1

    def judge(stmt, at):
        s = clean(stmt)
        if not s:
            return
        scope = scopes[-1]
        if scope == "block":
            if not re.match(r"^static\b", s):
                return
        elif scope == "class":
            if not re.match(r"^(?:inline\s+)?static\b|^(?:inline\s+)?(?:thread_local)\b", s):
                return
        else:  # namespace scope: every variable, static or not
            if SKIP_STATEMENT.match(s) or s.startswith("extern template"):
                return
        s = re.sub(r"^(?:(?:static|inline|thread_local|extern|mutable)\s+)+", "", s)
        if not s or SKIP_STATEMENT.match(s) or not is_variable(s) or is_const(s):
            return
        if re.match(r"^(?:drelk::)?GameStatic\s*<", s):
            return
        problems.append((at, " ".join(stmt.split())))

    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if c == "\n":
            line += 1
        if c == ";" and scopes[-1] == "init":
            pass  # inside a brace initializer (a lambda's body in it)
        elif c == ";":
            # Semicolons inside parentheses (a for loop's head) do not end a statement.
            if statement.count("(") > statement.count(")"):
                statement += c
            else:
                judge(statement, start_line)
                statement = ""
        elif c == "{" and scopes[-1] == "init":
            scopes.append("init")
        elif c == "{":
            s = drop_template_head(clean(statement))
            if LAMBDA_HEAD.search(s):
                scopes.append("block")  # a lambda's body is code like any function's
                statement = ""
            elif SCOPE_KEYWORD.match(s) and not has_top_level(top_level(s, "="), "("):
                scopes.append("namespace" if s.startswith(("namespace", "inline", "extern")) else "class")
                statement = ""
            elif has_top_level(s, "=") or (not has_top_level(s, "(") and not BLOCK_KEYWORD.match(s)
                                           and not s.endswith((")", "const", "override", "noexcept", "final"))):
                scopes.append("init")  # a brace initializer: the statement goes on after it
                statement += " "
            else:
                scopes.append("block")
                statement = ""
        elif c == "}":
            kind = scopes.pop() if len(scopes) > 1 else "namespace"
            if kind != "init":
                statement = ""
        elif scopes[-1] != "init":
            if not statement.strip() and not c.isspace():
                start_line = line
            statement += c
            if c == ":" and ACCESS.match(statement.strip() + " ") and not code.startswith("::", i):
                statement = ""  # `public:` ends nothing but starts the next declaration
        i += 1
    return problems


def check_tree(root):
    found = []
    game = os.path.join(root, "game")
    for folder, _, files in sorted(os.walk(game)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel in EXEMPT:
                continue
            with open(path, encoding="utf-8") as f:
                for at, text in check_source(f.read(), rel):
                    found.append(f"{rel}:{at}: a mutable static that is not a GameStatic: {text}")
    return found


# Each sample: source text and the lines the check must name (and no others).
SAMPLES = [
    ("""
class A : public Component {
    DRELK_COMPONENT(A, Component)
public:
    static constexpr int kMax = 3;
    static const std::string kName;
    static inline int count = 0;
    static inline GameStatic<bool> isOn = true;
    static inline GameStatic<Ref<A>> instance_;
    static A* Instance() { return instance_.get(); }
    static void Reset();
    int perObject = 2;
    std::function<void(bool)> callback;
    static inline Ref<A> other_;
    static inline std::string waiting{"x"};
    static Event<std::string>& Changed();
private:
    static inline StoreController* controller = nullptr;
    static inline const char* const kText = "t";
    static inline const char* label = "l";
};
""", [7, 14, 15, 18, 20]),
    ("""
namespace {
ForwardingListener gListener;
GameStatic<ForwardingListener> gKept;
constexpr int kN = 4;
const std::array<int, 2> kPair = {1, 2};
std::string CurrencyOf(const std::string& id) { return id; }
int Clamped(int v, long long add);
bool operator<(const A& a, const B& b);
std::vector<int> gSeen = {1, 2};
struct Entry { int a; int b; };
}  // namespace
int Foo::counter = 0;
const int Foo::kLimit = 9;
Event<std::string>& NativeActivity::Changed() {
    static Event<std::string> e;
    static GameStatic<Event<std::string>> ok;
    static constexpr int kFrames = 3;
    for (int i = 0; i < 3; ++i) { static int hits = 0; ++hits; }
    if (x) { int local = 0; } else { static bool once = false; }
    auto f = [] { static int inLambda = 0; return inLambda; };
    std::vector<int> v{1, 2};
    return e;
}
""", [3, 10, 13, 16, 19, 20, 21]),
]


def self_test():
    ok = True
    for text, expected in SAMPLES:
        got = [at for at, _ in check_source(text, "sample")]
        if got != expected:
            ok = False
            print(f"self-test: expected lines {expected}, found {got}:")
            for at, t in check_source(text, "sample"):
                print(f"  {at}: {t}")
    print("self-test: " + ("the check finds what it should" if ok else "FAILED"))
    return 0 if ok else 1


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = check_tree(root)
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} mutable static(s) left out of the process reset: make each a GameStatic "
              "(game/foundation/GameStatic.h)")
        return 1
    print("every mutable static of the game is a GameStatic")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
