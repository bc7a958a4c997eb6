#!/usr/bin/env python3
"""Generates the C++ tables of a type-library data file (see its header)."""
import re
import shlex
import sys


def cstr(s):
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


def parse_params(text):
    text = text.strip()
    assert text.startswith('(') and text.endswith(')'), text
    body = text[1:-1].strip()
    if not body:
        return []
    params = []
    for p in body.split(','):
        p = p.strip()
        typ, name = p.rsplit(' ', 1)
        params.append((typ.strip(), name))
    return params


def parse(path):
    lib = {'classes': [], 'enums': [], 'modules': [], 'coclasses': []}
    cur = None
    for lineno, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.rstrip('\n')
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        try:
            if line.startswith('library '):
                t = shlex.split(line)
                lib['library'] = dict(name=t[1], version=t[2], lcid=int(t[3], 16), help=t[4], helpfile=t[5])
            elif line.startswith('family '):
                lib['family'] = line.split()[1]
            elif line.startswith('class '):
                t = line.split()
                lib['classes'].append(dict(no=int(t[1]), stem=t[2], stub=t[3] == 'stub', visible=t[4] == 'visible'))
            elif line.startswith('enum '):
                t = shlex.split(line)
                cur = dict(name=t[1], help=t[2], items=[])
                lib['enums'].append(cur)
            elif line.startswith('module '):
                t = shlex.split(line)
                cur = dict(name=t[1], help=t[2], items=[])
                lib['modules'].append(cur)
            elif line.startswith('coclass '):
                t = line.split()
                cur = dict(stem=t[1], no=int(t[2]), count=int(t[3]), members=[], events=[])
                lib['coclasses'].append(cur)
            elif line.strip() == 'end':
                cur = None
            elif line.startswith('  const '):
                t = shlex.split(line)
                cur['items'].append(dict(name=t[1], type=t[2], value=t[3], help=t[4]))
            elif line.startswith('  prop '):
                m = re.match(r'  prop (\w+) (-?\d+) (\S+) (?:(\(.*?\)) )?(get|put|getput) ("(?:[^"\\]|\\.)*")(?: mapname=(\w+))?$', line)
                assert m, line
                cur['members'].append(dict(name=m[1], dispid=int(m[2]), type=m[3], prop=True, get='get' in m[5],
                                           put='put' in m[5], params=parse_params(m[4]) if m[4] else [],
                                           help=shlex.split(m[6])[0] if m[6] != '""' else '', mapname=m[7] or m[1]))
            elif line.startswith('  method '):
                m = re.match(r'  method (\w+) (-?\d+) (\S+) (\(.*?\)) ("(?:[^"\\]|\\.)*")(?: mapname=(\w+))?$', line)
                assert m, line
                cur['members'].append(dict(name=m[1], dispid=int(m[2]), type=m[3], prop=False, get=False, put=False,
                                           params=parse_params(m[4]),
                                           help=shlex.split(m[5])[0] if m[5] != '""' else '', mapname=m[6] or m[1]))
            elif line.startswith('  event '):
                m = re.match(r'  event (\w+) (-?\d+) (\(.*?\)) ("(?:[^"\\]|\\.)*")$', line)
                assert m, line
                cur['events'].append(dict(name=m[1], dispid=int(m[2]), params=parse_params(m[3]),
                                          help=shlex.split(m[4])[0]))
            elif line.startswith('  '):
                t = shlex.split(line)
                cur['items'].append(dict(name=t[0], value=int(t[1]), help=t[2]))
            else:
                raise ValueError('unknown line')
        except Exception as e:  # noqa: BLE001
            sys.exit(f'{path}:{lineno}: {e}: {line}')
    return lib


def help_unescape(s):
    return s.replace('\\n', '\n')


def emit(lib, out):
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

    w(f'inline constexpr ClassInfo kClasses[] = {{\n')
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

    for i, c in enumerate(lib['coclasses']):
        for j, m in enumerate(c['members']):
            if m['params']:
                w(f'inline constexpr Param kP{i}_{j}[] = {{' +
                  ', '.join(f'{{{cstr(t)}, {cstr(n)}}}' for t, n in m['params']) + '};\n')
        for j, e in enumerate(c['events']):
            if e['params']:
                w(f'inline constexpr Param kE{i}_{j}[] = {{' +
                  ', '.join(f'{{{cstr(t)}, {cstr(n)}}}' for t, n in e['params']) + '};\n')
        if c['members']:
            w(f'inline constexpr Member kM{i}[] = {{\n')
            for j, m in enumerate(c['members']):
                p = f'kP{i}_{j}' if m['params'] else 'nullptr'
                w(f'  {{{cstr(m["name"])}, {m["dispid"]}, {str(m["prop"]).lower()}, {str(m["get"]).lower()}, '
                  f'{str(m["put"]).lower()}, {cstr(m["type"])}, {p}, {len(m["params"])}, '
                  f'{cstr(help_unescape(m["help"]))}, {cstr(m["mapname"])}}},\n')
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


def main():
    src, dst = sys.argv[1], sys.argv[2]
    lib = parse(src)
    import io
    buf = io.StringIO()
    emit(lib, buf)
    try:
        if open(dst, encoding='utf-8').read() == buf.getvalue():
            return
    except OSError:
        pass
    open(dst, 'w', encoding='utf-8').write(buf.getvalue())


if __name__ == '__main__':
    main()
