#!/usr/bin/env python3
"""Generates the type-library builder of a control library's data file.

Usage: gen_control_typelib.py <data file> <header> <namespace>

The header defines, in <namespace>, `BuildTypeLib()` giving the library as
com::TypeLibData, in the data file's order. See the data files for the format.
"""
import re
import shlex
import sys

GUID = r'\{[0-9A-Fa-f-]{36}\}'


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def params(text):
    body = text.strip()[1:-1].strip()
    if not body:
        return []
    out = []
    for p in body.split(','):
        typ, name = p.strip().rsplit(' ', 1)
        out.append((typ.strip(), name))
    return out


def parse(path):
    lib = None
    types = []
    cur = None
    member = re.compile(r'  (method|event|prop) (\w+) (-?\d+)(?: (\S+))?(?: (get|put|getput))? (\(.*?\)) '
                        r'("(?:[^"\\]|\\.)*")( hidden)?$')
    for lineno, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.rstrip('\n')
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        try:
            t = shlex.split(line) if not line.startswith('  ') or cur is None or cur['kind'] == 'enum' else None
            if line.startswith('library '):
                lib = dict(name=t[1], guid=t[2], version=t[3], lcid=int(t[4], 16), help=t[5])
            elif line.startswith(('enum ', 'dispinterface ', 'interface ', 'coclass ')):
                kind = t[0]
                cur = dict(kind=kind, name=t[1], help=t[-1], items=[], members=[], impl=[], flags=[])
                if kind != 'enum':
                    assert re.fullmatch(GUID, t[2]), 'bad GUID'
                    cur['guid'] = t[2]
                    cur['flags'] = t[3:-1]
                types.append(cur)
            elif line.strip() == 'end':
                cur = None
            elif cur['kind'] == 'enum':
                cur['items'].append(dict(name=t[0], value=int(t[1]), help=t[2] if len(t) > 2 else ''))
            elif cur['kind'] == 'coclass':
                role, name = line.split()
                assert role in ('default', 'source', 'implements'), role
                cur['impl'].append((role, name))
            else:
                m = member.match(line)
                assert m, 'bad member'
                kind, name, dispid, typ, access, plist, help_, hidden = m.groups()
                if kind == 'event':
                    typ = 'void'
                assert typ, 'no type'
                assert (kind == 'prop') == (access is not None), 'access only for properties'
                cur['members'].append(dict(prop=kind == 'prop', name=name, dispid=int(dispid), type=typ,
                                           get='get' in (access or ''), put='put' in (access or ''),
                                           params=params(plist), help=shlex.split(help_)[0] if help_ != '""' else '',
                                           hidden=bool(hidden)))
        except Exception as e:  # noqa: BLE001
            sys.exit(f'{path}:{lineno}: {e}: {line}')
    return lib, types


def emit(lib, types, ns, out):
    w = out.write
    index = {t['name']: i for i, t in enumerate(types)}
    w('// Generated from the type-library data file by gen_control_typelib.py. Do not edit.\n')
    w('#pragma once\n#include "Com.h"\n\n')
    w(f'namespace {ns} {{\n\n')
    w('inline lumarix::com::TypeLibData BuildTypeLib() {\n  using namespace lumarix::com;\n  TypeLibData lib;\n')
    major, minor = lib['version'].split('.')
    w(f'  lib.libid = *GuidFromString({cstr(lib["guid"])});\n')
    w(f'  lib.lcid = {lib["lcid"]:#x};\n  lib.major = {major};\n  lib.minor = {minor};\n')
    w(f'  lib.name = {cstr(lib["name"])};\n  lib.help = {cstr(lib["help"])};\n')
    kinds = {'enum': 'TKIND_ENUM', 'dispinterface': 'TKIND_DISPATCH', 'coclass': 'TKIND_COCLASS'}
    for t in types:
        kind = kinds.get(t['kind'])
        if t['kind'] == 'interface':
            kind = 'TKIND_DISPATCH' if 'dual' in t['flags'] else 'TKIND_INTERFACE'
        flags = []
        if 'hidden' in t['flags']:
            flags.append('TYPEFLAG_FHIDDEN')
        if 'dual' in t['flags']:
            flags.append('TYPEFLAG_FDUAL')
        if 'control' in t['flags']:
            flags.append('TYPEFLAG_FCONTROL')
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
    src, dst, ns = sys.argv[1], sys.argv[2], sys.argv[3]
    lib, types = parse(src)
    import io
    buf = io.StringIO()
    emit(lib, types, ns, buf)
    try:
        if open(dst, encoding='utf-8').read() == buf.getvalue():
            return
    except OSError:
        pass
    open(dst, 'w', encoding='utf-8').write(buf.getvalue())


if __name__ == '__main__':
    main()
