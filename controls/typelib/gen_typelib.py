#!/usr/bin/env python3
"""Generates the C++ of a control module's type-library data file.

Usage: gen_typelib.py <data file> <header> [<namespace>]

One generator for the three control modules. The data files come in two
forms, told apart by their first line (see each file's header):
- the automation module's (`library <name> <version> ...` then `family`):
  classes numbered within a GUID family; the header holds its tables in
  lumarix::activex::tlb;
- a control library's (`library <name> <LIBID> ...`): interfaces and
  coclasses with their own GUIDs; the header defines, in <namespace>,
  `BuildTypeLib()` giving the library as com::TypeLibData in the file's order.
"""
import io
import re
import shlex
import sys

GUID = r'\{[0-9A-Fa-f-]{36}\}'
HELP = r'("(?:[^"\\]|\\.)*")'
PARAMS = r'(\(.*?\))'


def parse_params(text):
    text = text.strip()
    assert text.startswith('(') and text.endswith(')'), text
    body = text[1:-1].strip()
    if not body:
        return []
    out = []
    for p in body.split(','):
        typ, name = p.strip().rsplit(' ', 1)
        out.append((typ.strip(), name))
    return out


def help_text(quoted):
    return shlex.split(quoted)[0] if quoted != '""' else ''


def data_lines(path):
    """(line number, line) of every line that is not blank or a comment."""
    for lineno, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.rstrip('\n')
        if line.strip() and not line.lstrip().startswith('#'):
            yield lineno, line


def parse_with(path, step):
    for lineno, line in data_lines(path):
        try:
            step(line)
        except Exception as e:  # noqa: BLE001
            sys.exit(f'{path}:{lineno}: {e}: {line}')


def is_module_form(path):
    for _, line in data_lines(path):
        return line.startswith('library ') and not re.fullmatch(GUID, line.split()[2])
    return False


# ---------------------------------------------------------------- the automation module's form
def module_cstr(s):
    out = '"'
    for b in s.encode('utf-8'):
        c = chr(b)
        if c == '"' or c == '\\':
            out += '\\' + c
        elif c == '\n':
            out += '\\n'
        elif 32 <= b < 127:
            out += c
        else:
            out += '\\%03o' % b
    return out + '"'


MODULE_PROP = re.compile(r'  prop (\w+) (-?\d+) (\S+) (?:' + PARAMS + r' )?(get|put|getput) ' + HELP +
                         r'(?: mapname=(\w+))?$')
MODULE_METHOD = re.compile(r'  method (\w+) (-?\d+) (\S+) ' + PARAMS + ' ' + HELP + r'(?: mapname=(\w+))?$')
MODULE_EVENT = re.compile(r'  event (\w+) (-?\d+) ' + PARAMS + ' ' + HELP + '$')


def parse_module(path):
    lib = {'classes': [], 'enums': [], 'modules': [], 'coclasses': []}
    state = {'cur': None}

    def step(line):
        cur = state['cur']
        if line.startswith('library '):
            t = shlex.split(line)
            lib['library'] = dict(name=t[1], version=t[2], lcid=int(t[3], 16), help=t[4], helpfile=t[5])
        elif line.startswith('family '):
            lib['family'] = line.split()[1]
        elif line.startswith('class '):
            t = line.split()
            lib['classes'].append(dict(no=int(t[1]), stem=t[2], stub=t[3] == 'stub', visible=t[4] == 'visible'))
        elif line.startswith(('enum ', 'module ')):
            t = shlex.split(line)
            state['cur'] = dict(name=t[1], help=t[2], items=[])
            lib['enums' if t[0] == 'enum' else 'modules'].append(state['cur'])
        elif line.startswith('coclass '):
            t = line.split()
            state['cur'] = dict(stem=t[1], no=int(t[2]), count=int(t[3]), members=[], events=[])
            lib['coclasses'].append(state['cur'])
        elif line.strip() == 'end':
            state['cur'] = None
        elif line.startswith('  const '):
            t = shlex.split(line)
            cur['items'].append(dict(name=t[1], type=t[2], value=t[3], help=t[4]))
        elif line.startswith('  prop '):
            m = MODULE_PROP.match(line)
            assert m, line
            cur['members'].append(dict(name=m[1], dispid=int(m[2]), type=m[3], prop=True, get='get' in m[5],
                                       put='put' in m[5], params=parse_params(m[4]) if m[4] else [],
                                       help=help_text(m[6]), mapname=m[7] or m[1]))
        elif line.startswith('  method '):
            m = MODULE_METHOD.match(line)
            assert m, line
            cur['members'].append(dict(name=m[1], dispid=int(m[2]), type=m[3], prop=False, get=False, put=False,
                                       params=parse_params(m[4]), help=help_text(m[5]), mapname=m[6] or m[1]))
        elif line.startswith('  event '):
            m = MODULE_EVENT.match(line)
            assert m, line
            cur['events'].append(dict(name=m[1], dispid=int(m[2]), params=parse_params(m[3]),
                                      help=shlex.split(m[4])[0]))
        elif line.startswith('  '):
            t = shlex.split(line)
            cur['items'].append(dict(name=t[0], value=int(t[1]), help=t[2]))
        else:
            raise ValueError('unknown line')

    parse_with(path, step)
    return lib


def emit_module(lib, out):
    cstr = module_cstr
    w = out.write
    w('// Generated from the type-library data file by gen_typelib.py. Do not edit.\n')
    w('#pragma once\n#include <cstdint>\n\nnamespace lumarix::activex::tlb {\n\n')
    w('struct Enumerator { const char* name; std::int32_t value; const char* help; };\n')
    w('struct Enumeration { const char* name; const char* help; const Enumerator* items; int count; };\n')
    w('struct Constant { const char* name; const char* type; const char* value; const char* help; };\n')
    w('struct Param { const char* type; const char* name; };\n')
    w('struct Member { const char* name; std::int32_t dispid; bool property; bool get; bool put; const char* type;\n'
      '                const Param* params; int paramCount; const char* help; const char* mapName; };\n')
    w('struct Event { const char* name; std::int32_t dispid; const Param* params; int paramCount; const char* help; };\n')
    w('struct Coclass { const char* stem; int classNo; int memberCount; const Member* members; int listed;\n'
      '                 const Event* events; int eventCount; };\n')
    w('struct ClassInfo { int no; const char* stem; bool stub; bool visible; };\n\n')
    L = lib['library']
    w(f'inline constexpr const char* kLibraryName = {cstr(L["name"])};\n')
    w(f'inline constexpr const char* kLibraryVersion = {cstr(L["version"])};\n')
    w(f'inline constexpr std::uint32_t kLibraryLcid = {L["lcid"]:#x};\n')
    w(f'inline constexpr const char* kLibraryHelp = {cstr(L["help"])};\n')
    w(f'inline constexpr const char* kLibraryHelpFile = {cstr(L["helpfile"])};\n')
    w(f'inline constexpr const char* kFamily = {cstr(lib["family"])};\n\n')

    w('inline constexpr ClassInfo kClasses[] = {\n')
    for c in lib['classes']:
        w(f'  {{{c["no"]}, {cstr(c["stem"])}, {str(c["stub"]).lower()}, {str(c["visible"]).lower()}}},\n')
    w('};\n\n')

    for i, e in enumerate(lib['enums']):
        w(f'inline constexpr Enumerator kEnum{i}[] = {{\n')
        for it in e['items']:
            w(f'  {{{cstr(it["name"])}, {it["value"]}, {cstr(it["help"])}}},\n')
        w('};\n')
    w('inline constexpr Enumeration kEnumerations[] = {\n')
    for i, e in enumerate(lib['enums']):
        w(f'  {{{cstr(e["name"])}, {cstr(e["help"])}, kEnum{i}, {len(e["items"])}}},\n')
    w('};\n\n')

    (mod,) = lib['modules']
    w(f'inline constexpr const char* kModuleName = {cstr(mod["name"])};\n')
    w(f'inline constexpr const char* kModuleHelp = {cstr(mod["help"])};\n')
    w('inline constexpr Constant kConstants[] = {\n')
    for c in mod['items']:
        w(f'  {{{cstr(c["name"])}, {cstr(c["type"])}, {cstr(c["value"])}, {cstr(c["help"])}}},\n')
    w('};\n\n')

    def param_list(params):
        return '{' + ', '.join(f'{{{cstr(t)}, {cstr(n)}}}' for t, n in params) + '}'

    for i, c in enumerate(lib['coclasses']):
        for j, m in enumerate(c['members']):
            if m['params']:
                w(f'inline constexpr Param kP{i}_{j}[] = {param_list(m["params"])};\n')
        for j, e in enumerate(c['events']):
            if e['params']:
                w(f'inline constexpr Param kE{i}_{j}[] = {param_list(e["params"])};\n')
        if c['members']:
            w(f'inline constexpr Member kM{i}[] = {{\n')
            for j, m in enumerate(c['members']):
                p = f'kP{i}_{j}' if m['params'] else 'nullptr'
                w(f'  {{{cstr(m["name"])}, {m["dispid"]}, {str(m["prop"]).lower()}, {str(m["get"]).lower()}, '
                  f'{str(m["put"]).lower()}, {cstr(m["type"])}, {p}, {len(m["params"])}, '
                  f'{cstr(m["help"].replace(chr(92) + "n", chr(10)))}, {cstr(m["mapname"])}}},\n')
            w('};\n')
        if c['events']:
            w(f'inline constexpr Event kEv{i}[] = {{\n')
            for j, e in enumerate(c['events']):
                p = f'kE{i}_{j}' if e['params'] else 'nullptr'
                w(f'  {{{cstr(e["name"])}, {e["dispid"]}, {p}, {len(e["params"])}, {cstr(e["help"])}}},\n')
            w('};\n')
    w('inline constexpr Coclass kCoclasses[] = {\n')
    for i, c in enumerate(lib['coclasses']):
        m = f'kM{i}' if c['members'] else 'nullptr'
        e = f'kEv{i}' if c['events'] else 'nullptr'
        w(f'  {{{cstr(c["stem"])}, {c["no"]}, {c["count"]}, {m}, {len(c["members"])}, {e}, {len(c["events"])}}},\n')
    w('};\n\n')
    w('// Descriptions in library order: enumerations, the module, then per\n'
      '// coclass its dispatch interface, event interface and coclass.\n')
    w(f'inline constexpr int kDescriptionCount = {len(lib["enums"]) + 1 + 3 * len(lib["coclasses"])};\n\n')
    w('}  // namespace lumarix::activex::tlb\n')


# ---------------------------------------------------------------- a control library's form
def library_cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


LIBRARY_MEMBER = re.compile(r'  (method|event|prop) (\w+) (-?\d+)(?: (\S+))?(?: (get|put|getput))? ' + PARAMS + ' ' +
                            HELP + '( hidden)?$')


def parse_library(path):
    state = {'lib': None, 'cur': None}
    types = []

    def step(line):
        cur = state['cur']
        t = shlex.split(line) if not line.startswith('  ') or cur is None or cur['kind'] == 'enum' else None
        if line.startswith('library '):
            state['lib'] = dict(name=t[1], guid=t[2], version=t[3], lcid=int(t[4], 16), help=t[5])
        elif line.startswith(('enum ', 'dispinterface ', 'interface ', 'coclass ')):
            kind = t[0]
            state['cur'] = dict(kind=kind, name=t[1], help=t[-1], items=[], members=[], impl=[], flags=[])
            if kind != 'enum':
                assert re.fullmatch(GUID, t[2]), 'bad GUID'
                state['cur']['guid'] = t[2]
                state['cur']['flags'] = t[3:-1]
            types.append(state['cur'])
        elif line.strip() == 'end':
            state['cur'] = None
        elif cur['kind'] == 'enum':
            cur['items'].append(dict(name=t[0], value=int(t[1]), help=t[2] if len(t) > 2 else ''))
        elif cur['kind'] == 'coclass':
            role, name = line.split()
            assert role in ('default', 'source', 'implements'), role
            cur['impl'].append((role, name))
        else:
            m = LIBRARY_MEMBER.match(line)
            assert m, 'bad member'
            kind, name, dispid, typ, access, plist, help_, hidden = m.groups()
            if kind == 'event':
                typ = 'void'
            assert typ, 'no type'
            assert (kind == 'prop') == (access is not None), 'access only for properties'
            cur['members'].append(dict(prop=kind == 'prop', name=name, dispid=int(dispid), type=typ,
                                       get='get' in (access or ''), put='put' in (access or ''),
                                       params=parse_params(plist), help=help_text(help_), hidden=bool(hidden)))

    parse_with(path, step)
    return state['lib'], types


def emit_library(lib, types, ns, out):
    cstr = library_cstr
    w = out.write
    index = {t['name']: i for i, t in enumerate(types)}
    w('// Generated from the type-library data file by gen_typelib.py. Do not edit.\n')
    w('#pragma once\n#include "Com.h"\n\n')
    w(f'namespace {ns} {{\n\n')
    w('inline lumarix::com::TypeLibData BuildTypeLib() {\n  using namespace lumarix::com;\n  TypeLibData lib;\n')
    major, minor = lib['version'].split('.')
    w(f'  lib.libid = *GuidFromString({cstr(lib["guid"])});\n')
    w(f'  lib.lcid = {lib["lcid"]:#x};\n  lib.major = {major};\n  lib.minor = {minor};\n')
    w(f'  lib.name = {cstr(lib["name"])};\n  lib.help = {cstr(lib["help"])};\n')
    kinds = {'enum': 'TKIND_ENUM', 'dispinterface': 'TKIND_DISPATCH', 'coclass': 'TKIND_COCLASS'}
    type_flags = [('hidden', 'TYPEFLAG_FHIDDEN'), ('dual', 'TYPEFLAG_FDUAL'), ('control', 'TYPEFLAG_FCONTROL')]
    for t in types:
        kind = kinds.get(t['kind'])
        if t['kind'] == 'interface':
            kind = 'TKIND_DISPATCH' if 'dual' in t['flags'] else 'TKIND_INTERFACE'
        flags = [f for word, f in type_flags if word in t['flags']]
        w('  {\n    TypeLibData::Type t;\n')
        w(f'    t.kind = {kind};\n    t.name = {cstr(t["name"])};\n    t.help = {cstr(t["help"])};\n')
        if 'guid' in t:
            w(f'    t.guid = *GuidFromString({cstr(t["guid"])});\n')
        if flags:
            w(f'    t.flags = {" | ".join(flags)};\n')
        for it in t['items']:
            w(f'    t.constants.push_back({{{cstr(it["name"])}, "long", Variant::I4({it["value"]}), '
              f'{cstr(it["help"])}}});\n')
        for m in t['members']:
            w('    {\n      TypeLibData::Member m;\n')
            w(f'      m.name = {cstr(m["name"])};\n      m.dispid = {m["dispid"]};\n')
            if m['prop']:
                w(f'      m.isProperty = true;\n      m.get = {str(m["get"]).lower()};\n'
                  f'      m.put = {str(m["put"]).lower()};\n')
            w(f'      m.type = {cstr(m["type"])};\n')
            for typ, name in m['params']:
                w(f'      m.params.push_back({{{cstr(typ)}, {cstr(name)}}});\n')
            if m['help']:
                w(f'      m.help = {cstr(m["help"])};\n')
            if m['hidden']:
                w('      m.hidden = true;\n')
            w('      t.members.push_back(std::move(m));\n    }\n')
        for role, name in t['impl']:
            assert name in index, f'{t["name"]}: unknown interface {name}'
            f = {'default': 'IMPLTYPEFLAG_FDEFAULT', 'source': 'IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE',
                 'implements': '0'}[role]
            w(f'    t.implTypes.push_back({{{index[name]}u, {f}}});\n')
        w('    lib.types.push_back(std::move(t));\n  }\n')
    w('  return lib;\n}\n\n')
    w(f'}}  // namespace {ns}\n')


def main():
    src, dst = sys.argv[1], sys.argv[2]
    buf = io.StringIO()
    if is_module_form(src):
        emit_module(parse_module(src), buf)
    else:
        lib, types = parse_library(src)
        emit_library(lib, types, sys.argv[3], buf)
    try:
        if open(dst, encoding='utf-8').read() == buf.getvalue():
            return
    except OSError:
        pass
    open(dst, 'w', encoding='utf-8').write(buf.getvalue())


if __name__ == '__main__':
    main()
