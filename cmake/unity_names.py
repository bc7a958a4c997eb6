#!/usr/bin/env python3
"""Finds the file-local names that would clash in a unity build.

The unity build (cmake/LumarixUnity.cmake) compiles a library's sources in
batches, several files in one translation unit. Two files of a library that
both define the same file-local name (in an anonymous namespace, `static`, a
namespace-scope constant, a type or an inline function defined in the .cpp)
then define it twice, and which files meet in a batch depends on the order
of the sources: a clash shows up only when a file is added or moved. This
check reads every library's sources and lists every such name, whichever
batch the files fall in; it also lists a file-local name that is declared in
a namespace another file of the library opens with a using-directive (the
name would be ambiguous after that file).

A folder's test files are batched as well (lumarix_tests); one program
then holds the tests of several files, so the check also lists a GoogleTest
name two of them share: a test "Suite.Case" defined twice, a test suite with
a fixture (TEST_F, TEST_P, typed tests) that another file uses too, a
parameterised instantiation's name given twice, and a macro that two files
define (and leave defined).

Usage: unity_names.py <manifest>
The manifest (written when CMake configures) has one line per library,
"<target>\t<source>;<source>;...", with the files kept out of the batches
left out, one line "tests:<folder>\t<file>;..." per folder of test files,
and a line "#headers\t<file>;<file>;..." of the project's headers.
Exit code 1 and one line per clash when names clash.
"""
import os
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|->|&&|\|\||<<=|>>=|[<>=!+\-*/%&|^]=|\S")
KEYWORDS = {
    "alignas", "auto", "bool", "char", "char16_t", "char32_t", "class", "const", "constexpr", "consteval",
    "constinit", "decltype", "double", "enum", "explicit", "extern", "float", "friend", "inline", "int", "long",
    "mutable", "noexcept", "operator", "override", "final", "register", "short", "signed", "static", "struct",
    "template", "thread_local", "typename", "union", "unsigned", "virtual", "void", "volatile", "wchar_t",
    "typedef", "using", "namespace", "return", "sizeof", "static_assert", "requires", "concept",
}


LEXEME = re.compile(
    r'(?m)^[ \t]*#(?:\\\n|[^\n])*'           # a preprocessor line, with its continuations
    r'|//[^\n]*|/\*.*?\*/'                       # comments
    r'|(?<![\w])(?:u8|u|U|L)?R"([^(\s]*)\(.*?\)\1"'  # raw string literals
    r'|"(?:[^"\\\n]|\\.)*"'                      # string literals
    r"|(?<![\w])'(?:[^'\\\n]|\\.)*'",           # character literals (not a digit separator)
    re.S)


def strip(text):
    """The code without comments, string and character literals and
    preprocessor lines (literals become an empty "")."""
    def blank(m):
        t = m.group(0)
        if t.lstrip().startswith("#") or t.startswith("//"):
            return ""
        if t.startswith("/*"):
            return " "
        return '""'
    return LEXEME.sub(blank, text)


def skip_angles(tokens, i):
    """The index past a template argument list starting at tokens[i] == '<'."""
    depth = 0
    while i < len(tokens):
        t = tokens[i]
        if t in ("<",):
            depth += 1
        elif t == ">":
            depth -= 1
        elif t == ">>":
            depth -= 2
        elif t in (";", "{", "}"):
            return i
        i += 1
        if depth <= 0:
            return i
    return i


def classify(head, opens_body):
    """What a namespace-scope declaration defines: (kind, name, key) or None.
    head: its tokens up to the ';' or the '{' of its body."""
    toks = list(head)
    while toks and toks[0] == "template":
        k = skip_angles(toks, 1) if len(toks) > 1 and toks[1] == "<" else 1
        toks = toks[k:]
    if not toks or toks[0] in ("static_assert", "extern", "friend", "namespace"):
        return None
    if toks[0] == "using":
        if len(toks) > 1 and toks[1] == "namespace":
            return ("using", "::".join(t for t in toks[2:] if t != "::"), None)
        if len(toks) > 2 and toks[2] == "=":
            # The same alias of the same type twice is no clash.
            return ("alias", toks[1], toks[1] + " = " + " ".join(toks[3:]))
        if "::" in toks and re.match(r"[A-Za-z_]\w*$", toks[-1]):
            return ("usingdecl", toks[-1], None)  # using a::b::Name;
        return None
    if toks[0] == "typedef":
        idents = [t for t in toks if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
        return ("alias", idents[-1], idents[-1] + " = " + " ".join(toks)) if idents else None
    mods = set()
    while toks and toks[0] in ("static", "inline", "constexpr", "const", "consteval", "constinit",
                               "thread_local", "[[", "alignas"):
        mods.add(toks.pop(0))
    if toks and toks[0] in ("struct", "class", "union", "enum"):
        k = 1
        if toks[0] == "enum" and len(toks) > 1 and toks[1] in ("class", "struct"):
            k = 2
        # struct Name ... { : a definition (a forward declaration does not clash).
        if len(toks) > k and re.match(r"[A-Za-z_]\w*$", toks[k]) and opens_body and "(" not in toks[:k + 2]:
            if "=" not in toks and (len(toks) == k + 1 or toks[k + 1] in (":", "final")):
                return ("type", toks[k], toks[k])
        if opens_body and len(toks) == k and toks[0] == "enum":
            return ("enum", None, None)
        if opens_body or len(toks) <= k + 1 or ":" in toks or "::" in toks[:k + 2]:
            return None  # a nested class defined outside its class, a forward declaration
    # A function: the name before the first '(' outside template brackets.
    depth = 0
    paren = None
    for i, t in enumerate(toks):
        if t == "<":
            depth += 1
        elif t == ">" and depth:
            depth -= 1
        elif t in ("=", "{") and depth == 0:
            break
        elif t == "(" and depth == 0:
            paren = i
            break
    if paren is not None and paren > 0:
        name = toks[paren - 1]
        if not re.match(r"[A-Za-z_]\w*$", name) or name in KEYWORDS:
            return None
        if paren >= 2 and toks[paren - 2] in ("::", "operator", "~"):
            return None  # a member, an operator or a destructor
        if not opens_body:
            return ("declaration", name, None)  # no definition: a name of its namespace only
        close = paren
        level = 0
        for j in range(paren, len(toks)):
            if toks[j] == "(":
                level += 1
            elif toks[j] == ")":
                level -= 1
                if level == 0:
                    close = j
                    break
        params = []
        for p in " ".join(toks[paren + 1:close]).split(","):
            p = p.split("=")[0].split()
            if len(p) > 1 and re.match(r"[A-Za-z_]\w*$", p[-1]) and p[-1] not in KEYWORDS:
                p = p[:-1]
            params.append(" ".join(p))
        if "=" in toks[paren + 1:close]:
            DEFAULTED.add((CURRENT[0], name))
        return ("function", name, name + "(" + ",".join(params) + ")", mods)
    # A variable: the name before '=', '{', '[' or the end.
    for i, t in enumerate(toks):
        if t in ("=", "{", "[", ";") or i == len(toks) - 1:
            j = i - 1 if t in ("=", "{", "[", ";") else i
            if j >= 0 and re.match(r"[A-Za-z_]\w*$", toks[j]) and toks[j] not in KEYWORDS:
                if j >= 1 and toks[j - 1] == "::":
                    return None
                return ("variable", toks[j], toks[j], mods)
            return None
    return None


def scan(path):
    """The file-local definitions of a file: [(name, key, what)], the
    namespaces it opens with using-directives, and every namespace-scope
    name it declares by namespace (for the headers)."""
    CURRENT[0] = path
    try:
        text = strip(open(path, encoding="utf-8", errors="replace").read())
    except OSError:
        return [], [], {}, set()
    tokens = TOKEN.findall(text)
    local, usings = [], []
    declared = defaultdict(set)
    stack = []  # ("ns", name) | ("other", None)
    head = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        at_ns = all(kind == "ns" for kind, _ in stack)
        if t == "{":
            if at_ns and head and head[0] == "namespace":
                name = "::".join(x for x in head[1:] if x not in ("::", "inline"))
                stack.append(("ns", name))
                head = []
                i += 1
                continue
            if at_ns and head and head[0] == "extern":
                stack.append(("ns", None))  # extern "C" { ... }
                head = []
                i += 1
                continue
            if at_ns and head:
                found = classify(head, True)
                if found and found[0] == "enum" or (found and found[0] == "type" and "enum" in head):
                    # An unscoped enumeration's enumerators are names of the namespace.
                    if "class" not in head[:3] and "struct" not in head[:3]:
                        j, level = i + 1, 1
                        expect = True
                        while j < len(tokens) and level:
                            if tokens[j] in ("{", "(", "["):
                                level += 1
                            elif tokens[j] in ("}", ")", "]"):
                                level -= 1
                            elif level == 1 and tokens[j] == ",":
                                expect = True
                            elif level == 1 and expect and re.match(r"[A-Za-z_]\w*$", tokens[j]):
                                record(local, declared, stack, tokens[j], tokens[j], "enumerator", set())
                                expect = False
                            j += 1
                if found and found[0] in ("type", "function", "variable"):
                    record(local, declared, stack, found[1], found[2], found[0], found[3] if len(found) > 3 else set())
            # Skip the body.
            level = 1
            i += 1
            while i < len(tokens) and level:
                if tokens[i] == "{":
                    level += 1
                elif tokens[i] == "}":
                    level -= 1
                i += 1
            # `struct X {...} x;`, `int a[] = {...};`: the rest up to ';' belongs to it.
            if at_ns and head and "=" not in head and i < len(tokens) and tokens[i] != ";":
                if head[0] in ("struct", "class", "union", "enum"):
                    while i < len(tokens) and tokens[i] != ";":
                        i += 1
                    i += 1
            elif at_ns and head and "=" in head:
                while i < len(tokens) and tokens[i] != ";":
                    i += 1
                i += 1
            head = []
            continue
        if t == "}":
            if stack:
                stack.pop()
            head = []
            i += 1
            continue
        if t == ";":
            if at_ns and head:
                found = classify(head, False)
                if found and found[0] == "using":
                    usings.append((namespace_of(stack), found[1]))
                elif found and found[0] == "usingdecl":
                    USING_DECLS[path].add(found[1])
                elif found and found[0] in ("type", "alias"):
                    record(local, declared, stack, found[1], found[2], found[0], set())
                elif found and found[0] == "declaration":
                    if not any(kind == "ns" and n == "" for kind, n in stack):
                        declared[namespace_of(stack)].add(found[1])
                        KIND.setdefault((namespace_of(stack), found[1]), "function")
                elif found and found[0] == "variable":
                    # `constexpr int kA = 1, kB = 2;`: every name.
                    for name in [found[1]] + more_names(head):
                        record(local, declared, stack, name, name, "variable", found[3])
            head = []
            i += 1
            continue
        if t == "(" and at_ns:
            # Keep a parenthesised list whole (default arguments may hold braces).
            level = 0
            while i < len(tokens):
                head.append(tokens[i])
                if tokens[i] == "(":
                    level += 1
                elif tokens[i] == ")":
                    level -= 1
                    if level == 0:
                        break
                i += 1
            i += 1
            continue
        if at_ns:
            head.append(t)
        i += 1
    used = set(t for k, t in enumerate(tokens)
               if re.match(r"[A-Za-z_]", t) and (k == 0 or tokens[k - 1] not in ("::", ".", "->")))
    return local, usings, declared, used


def namespace_of(stack):
    """The named namespace a scope is in ("lumarix::frontend"), anonymous ones left out."""
    return "::".join(n for k, n in stack if k == "ns" and n)


def more_names(head):
    """The names after the first of a declaration of several variables."""
    names, level, seen_eq = [], 0, False
    for i, t in enumerate(head):
        if t in ("(", "{", "[", "<"):
            level += 1
        elif t in (")", "}", "]", ">"):
            level -= 1
        elif t == "=" and level == 0:
            seen_eq = True
        elif t == "," and level == 0 and seen_eq and i + 1 < len(head):
            if re.match(r"[A-Za-z_]\w*$", head[i + 1]) and head[i + 1] not in KEYWORDS:
                names.append(head[i + 1])
    return names


def record(local, declared, stack, name, key, what, mods):
    anonymous = any(kind == "ns" and name_ == "" for kind, name_ in stack)
    if not anonymous and name not in KEYWORDS:
        declared[namespace_of(stack)].add(name)
        KIND[(namespace_of(stack), name)] = what
    if anonymous or "static" in mods or what in ("type", "alias", "enumerator") or \
            (what == "variable" and mods & {"const", "constexpr"}) or (what == "function" and "inline" in mods):
        scope = "::".join(n if n else "(anonymous)" for k, n in stack if k == "ns" and n is not None)
        local.append((name, scope + "::" + key, what))


GTEST = re.compile(r"\b(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)")
INSTANTIATE = re.compile(r"\b(INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P)\s*\(\s*(\w*)\s*,\s*(\w+)")
DEFINE = re.compile(r"(?m)^[ \t]*#[ \t]*(define|undef)[ \t]+(\w+)")


def gtest_names(target, files):
    """The GoogleTest names and macros that files batched into one program share."""
    cases = defaultdict(set)  # Suite.Case -> files
    suites = defaultdict(lambda: defaultdict(set))  # suite -> macro -> files
    instances = defaultdict(set)  # Prefix/Suite -> files
    macros = defaultdict(set)  # macro left defined -> files
    for f in files:
        try:
            raw = open(f, encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        code = strip(raw)
        for macro, suite, case in GTEST.findall(code):
            cases[suite + "." + case].add(f)
            suites[suite][macro].add(f)
        for _, prefix, suite in INSTANTIATE.findall(code):
            instances[prefix + "/" + suite].add(f)
        left = set()
        for what, name in DEFINE.findall(raw):
            if what == "define":
                left.add(name)
            else:
                left.discard(name)
        for name in left:
            macros[name].add(f)
    clashes = []
    for name, where in sorted(cases.items()):
        if len(where) > 1:
            clashes.append("%s: test %s is defined in %d files: %s" % (target, name, len(where), " ".join(sorted(where))))
    for suite, by_macro in sorted(suites.items()):
        where = set(f for fs in by_macro.values() for f in fs)
        if len(where) > 1 and set(by_macro) != {"TEST"}:
            clashes.append("%s: test suite %s (with a fixture) is used in %d files: %s" %
                           (target, suite, len(where), " ".join(sorted(where))))
    for name, where in sorted(instances.items()):
        if len(where) > 1:
            clashes.append("%s: instantiation %s is defined in %d files: %s" % (target, name, len(where), " ".join(sorted(where))))
    for name, where in sorted(macros.items()):
        if len(where) > 1:
            clashes.append("%s: macro %s is defined in %d files: %s" % (target, name, len(where), " ".join(sorted(where))))
    return clashes


ALIAS = " (alias)"
USING_DECLS = defaultdict(set)  # file -> names its using-declarations bring in
DEFAULTED = set()  # (file, name) of the functions defined with a default argument
CURRENT = [None]  # the file scan() reads
KIND = {}  # (namespace, name) -> what the last declaration seen of it is


def main():
    libraries = []
    headers = []
    for line in open(sys.argv[1], encoding="utf-8"):
        line = line.rstrip("\n")
        if not line:
            continue
        target, _, files = line.partition("\t")
        files = [f for f in files.split(";") if f]
        if target == "#headers":
            headers = files
        else:
            libraries.append((target, files))
    in_namespace = defaultdict(set)
    header_of = defaultdict(set)  # (namespace, name) -> headers
    root = os.path.commonpath([f for _, fs in libraries for f in fs]) + "/" if libraries else "/"
    for h in headers:
        for ns, found in scan(h)[2].items():
            in_namespace[ns] |= found
            for name in found:
                header_of[(ns, name)].add(h)
    in_header = {ns: set(found) for ns, found in in_namespace.items()}
    clashes = []
    for target, files in libraries:
        defined = defaultdict(set)  # key -> files
        names = defaultdict(set)  # plain name -> files
        aliases = defaultdict(dict)  # scope::name -> {scope::name = type: files}
        directives = []
        header_names = []
        used = {}
        where_local = defaultdict(set)  # name -> (file, namespace) of its file-local definitions
        spaces_here = defaultdict(set, {ns: set(found) for ns, found in in_namespace.items()})
        for f in files:
            local, usings, declared, used[f] = scan(f)
            for ns, found in declared.items():
                spaces_here[ns] |= found
            for name, key, what in local:
                parts = key.split(" = ")[0].split("::")
                ns = "::".join(p for p in parts[:-1] if p != "(anonymous)")
                if "(anonymous)" in key and what != "alias":
                    header_names.append((f, name, ns, what))
                if what != "alias":
                    where_local[name].add((f, ns, what))
                if what == "alias":
                    scope_name = key.split(" = ")[0]
                    aliases[scope_name].setdefault(key, set()).add(f)
                    key += ALIAS
                defined[key].add(f)
                names[name].add(f)
            directives += [(where, u, f) for where, u in usings]
        for key, where in sorted(defined.items()):
            if len(where) > 1 and not key.endswith(ALIAS):
                clashes.append("%s: %s is defined in %d files: %s" % (target, key, len(where), " ".join(sorted(where))))
        # A using-declaration brings a name into the scope the next files of
        # the batch share; and a file-local function with a default argument
        # beside another file's of the same name makes a call ambiguous.
        for name, places in sorted(where_local.items()):
            for f in sorted(g for g in files if name in USING_DECLS.get(g, ())):
                others = sorted(set(g for g, _, what in places if g != f and what != "function"))
                if others:
                    clashes.append("%s: %s of %s is also brought in by a using-declaration in %s" %
                                   (target, name, " ".join(others), f))
            funcs = sorted(set(g for g, _, what in places if what == "function"))
            if len(funcs) > 1 and any((g, name) in DEFAULTED for g in funcs):
                clashes.append("%s: %s is a file-local function with a default argument in one of %s: "
                               "a call can be ambiguous" % (target, name, " ".join(funcs)))
        for name, where in sorted(aliases.items()):
            if len(where) > 1:
                files = sorted(set(f for fs in where.values() for f in fs))
                clashes.append("%s: %s names different types in %s" % (target, name, " ".join(files)))
        # A using-directive makes the names of its namespace visible beside
        # the file-local names of the files after it in a batch.
        ambiguous = defaultdict(set)
        opened = defaultdict(set)  # namespace -> files opening it
        for where, ns, user in directives:
            parts = where.split("::") if where else []
            full = next((("::".join(parts[:k] + [ns])) for k in range(len(parts), -1, -1)
                         if "::".join(parts[:k] + [ns]) in spaces_here), None)
            if full is None:
                continue
            opened[full].add(user)
            for name in spaces_here[full]:
                for f, local_ns, what in where_local.get(name, ()):
                    # Code inside the opened namespace finds its own names
                    # first; functions of one name overload.
                    if what == "function" and KIND.get((full, name)) == "function":
                        continue
                    if f != user and local_ns != full and not local_ns.startswith(full + "::"):
                        ambiguous[(name, full, f)].add(user)
        # The anonymous namespace of an opened namespace is opened with it: its
        # names meet the file-local names of the file that opens it.
        for where, ns, user in directives:
            parts = where.split("::") if where else []
            full = next((("::".join(parts[:k] + [ns])) for k in range(len(parts), -1, -1)
                         if "::".join(parts[:k] + [ns]) in spaces_here), None)
            if full is None:
                continue
            for name, places in where_local.items():
                mine = [ns_ for f, ns_, what in places if f == user and what != "function"]
                theirs = [f for f, ns_, what in places if f != user and ns_ == full and what != "function"]
                if mine and theirs and any(m != full for m in mine):
                    for f in theirs:
                        ambiguous[(name, full + "::(anonymous)", user)].add(f)
        for (name, ns, f), users in sorted(ambiguous.items()):
            clashes.append("%s: %s of %s is also %s::%s, visible there through a using-directive (%s)" %
                           (target, name, f, ns, name, " ".join(sorted(users))))
        # A file-local name beside a name of its namespace that the file's own
        # headers do not declare but another file's may.
        tops = set(f[len(root):].split("/")[0] for f in files)
        for f, name, ns, what in header_names:
            if name in in_header.get(ns, ()) and KIND.get((ns, name)) not in ("alias", None) and \
                    not (what == "function" and KIND.get((ns, name)) == "function") and \
                    any(h[len(root):].split("/")[0] in tops for h in header_of.get((ns, name), ())):
                clashes.append("%s: %s of %s is also %s::%s, declared in a header another file may include" %
                               (target, name, f, ns, name))
        # Two namespaces opened by using-directives of different files, with a
        # name in common: the name is ambiguous after both.
        spaces = sorted(opened)
        for i, a in enumerate(spaces):
            for b in spaces[i + 1:]:
                if a.startswith(b + "::") or b.startswith(a + "::"):
                    continue
                for name in sorted(spaces_here[a] & spaces_here[b]):
                    if "alias" in (KIND.get((a, name)), KIND.get((b, name))):
                        continue  # most often the same type under both names
                    # Ambiguous where a file that opens one uses the name
                    # unqualified after another file opened the other.
                    if not any(name in used[f] and (opened[b] - {f}) for f in opened[a]) and \
                            not any(name in used[f] and (opened[a] - {f}) for f in opened[b]):
                        continue
                    clashes.append("%s: %s is both %s::%s (opened by %s) and %s::%s (opened by %s)" %
                                   (target, name, a, name, " ".join(sorted(opened[a])),
                                    b, name, " ".join(sorted(opened[b]))))
        if target.startswith("tests:"):
            clashes += gtest_names(target, files)
    for c in clashes:
        print(c)
    if clashes:
        print("\n%d file-local names clash in the unity build: give them names of their own file "
              "(or keep a file out, with its reason, in LUMARIX_UNITY_SKIP of cmake/LumarixUnity.cmake)"
              % len(clashes))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
