#!/usr/bin/env python3
"""Writes the typed stubs (.pyi) of zol_python from the built module itself.

    generate_stubs.py OUT_DIR        write OUT_DIR/zol_python/... and py.typed
    generate_stubs.py --check DIR    fail when DIR differs from a fresh run

The binding toolkit writes typed signatures from its converters: every
method's docstring begins with one, and with ZOL_PYTHON_TYPED_SIGNATURES
set at import (done here) every property's begins with "name: T" and every
class's with the "typed members:" it gets from slots and its constructor.
Structure comes from the module: its tree of submodules and their __all__,
each class's members in definition order, enumeration values, exceptions
and docstrings. stub_types.py holds the little the module cannot say for
itself (slots a class fills by hand, results built by hand).
"""
from __future__ import annotations

import argparse
import ast
import difflib
import filecmp
import os
import re
import sys
import tempfile
import types
from pathlib import Path

os.environ["ZOL_PYTHON_TYPED_SIGNATURES"] = "1"
sys.path.insert(0, str(Path(__file__).resolve().parent))

import stub_types  # noqa: E402
import zol_python  # noqa: E402

if not (zol_python.h256.H256.__doc__ or "").startswith("typed members:"):
    raise SystemExit("zol_python was imported before ZOL_PYTHON_TYPED_SIGNATURES was set")

ROOT = "zol_python"
INDENT = "    "
# Names that annotations may use besides the module's own classes.
OUTSIDE_NAMES = {
    "Any": "typing",
    "ClassVar": "typing",
    "Self": "typing",
    "final": "typing",
    "NoReturn": "typing",
    "Sequence": "collections.abc",
    "datetime": "datetime",
}
BUILTIN_NAMES = {"int", "str", "bytes", "bool", "float", "object", "None", "dict", "list", "tuple",
                 "type", "Exception"}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def module_tree() -> list[tuple[str, types.ModuleType]]:
    """Every module of the package, parents before children, in __all__ order."""
    out = []

    def walk(module: types.ModuleType, dotted: str) -> None:
        out.append((dotted, module))
        for name in getattr(module, "__all__", []):
            child = getattr(module, name)
            if isinstance(child, types.ModuleType):
                walk(child, f"{dotted}.{name}")

    walk(zol_python, ROOT)
    return out


def split_doc(doc: str | None) -> tuple[str | None, str | None]:
    """(typed signature line, remaining docstring) of a typed docstring."""
    if not doc:
        return None, None
    first, _, rest = doc.partition("\n\n")
    return first, (rest or None)


class Imports:
    def __init__(self, own_module: str, homes: dict[str, str]):
        self.own = own_module
        self.homes = homes
        self.needed: dict[str, set[str]] = {}

    def use(self, annotation: str) -> str:
        for name in IDENTIFIER.findall(annotation):
            if name in BUILTIN_NAMES:
                continue
            home = self.homes.get(name) or OUTSIDE_NAMES.get(name)
            if home is None:
                raise SystemExit(f"{self.own}: unknown name {name!r} in annotation {annotation!r}")
            if home != self.own:
                self.needed.setdefault(home, set()).add(name)
        return annotation

    def lines(self) -> list[str]:
        order = sorted(self.needed, key=lambda m: (m.startswith(ROOT), m))
        return [f"from {m} import {', '.join(sorted(self.needed[m]))}" for m in order]


def docstring_lines(doc: str | None, indent: str) -> list[str]:
    """A docstring as stub lines, each indented by `indent`."""
    if not doc:
        return []
    lines = doc.replace("\\", "\\\\").replace('"""', '\\"\\"\\"').split("\n")
    if len(lines) == 1:
        return [f'{indent}"""{lines[0]}"""']
    rest = [indent + line if line else "" for line in lines[1:]]
    return [f'{indent}"""{lines[0]}'] + rest + [f'{indent}"""']


UNTYPED: list[str] = []


def checked(annotation: str, where: str) -> str:
    """The annotation, noting the members the module leaves untyped."""
    if annotation.strip() == "Any":
        UNTYPED.append(where)
    return annotation


def function_stub(qualname: str, name: str, typed: str, receiver: str | None,
                  imports: Imports, decorator: str | None) -> list[str]:
    match = re.fullmatch(r"(\w+)\((.*)\) -> (.+)", typed)
    if not match:
        raise SystemExit(f"{qualname}: no typed signature in its docstring: {typed!r}")
    _, params, result = match.groups()
    result = imports.use(checked(stub_types.RESULTS.get(qualname, result), qualname))
    imports.use(" ".join(sorted(annotation_names(f"def f({params}): ..."))))
    params = ", ".join(p for p in (receiver, params) if p)
    lines = [f"@{decorator}"] if decorator else []
    return lines + [f"def {name}({params}) -> {result}: ..."]


def property_stub(qualname: str, name: str, typed: str, doc: str | None,
                  imports: Imports) -> list[str]:
    match = re.fullmatch(r"(\w+): (.+?)(?:  # set: (.+))?", typed)
    if not match:
        raise SystemExit(f"{qualname}: no typed property line in its docstring: {typed!r}")
    annotation = imports.use(checked(stub_types.RESULTS.get(qualname, match.group(2)), qualname))
    lines = ["@property", f"def {name}(self) -> {annotation}:" + ("" if doc else " ...")]
    if doc:
        lines += docstring_lines(doc, INDENT) + [INDENT + "..."]
    if match.group(3):
        accepted = imports.use(match.group(3))
        lines += [f"@{name}.setter", f"def {name}(self, value: {accepted}) -> None: ..."]
    return lines


def annotation_names(snippet: str) -> set[str]:
    """The names used by the annotations of a stub snippet."""
    names = set()
    for node in ast.walk(ast.parse(snippet)):
        annotations = []
        if isinstance(node, (ast.FunctionDef,)):
            args = node.args
            every = args.posonlyargs + args.args + args.kwonlyargs + [args.vararg, args.kwarg]
            annotations = [a.annotation for a in every if a is not None]
            annotations += [node.returns]
        elif isinstance(node, ast.AnnAssign):
            annotations = [node.annotation]
        for annotation in filter(None, annotations):
            names |= {n.id for n in ast.walk(annotation) if isinstance(n, ast.Name)}
    return names


TYPED_MEMBERS = "typed members:\n"  # the toolkit's header line


def class_typed_members(cls: type) -> tuple[list[str], str | None]:
    """The typed signatures the toolkit put before the class's docstring
    (constructor, comparisons, operators), and the docstring itself."""
    doc = cls.__doc__ or ""
    if issubclass(cls, BaseException):
        return [], doc or None
    if not doc.startswith(TYPED_MEMBERS):
        raise SystemExit(f"{cls.__name__}: its docstring has no typed members")
    lines = doc.split("\n")
    end = lines.index("", 1)
    return lines[1:end], "\n".join(lines[end + 1:]) or None


def hash_stub(cls: type, imports: Imports) -> str:
    """Whether instances hash, stated for every bound class: a stub that
    declares __eq__ and not __hash__ reads as unhashable to type checkers,
    though CPython keeps the hash of a class that fills both slots."""
    if cls.__hash__ is None:
        imports.use("ClassVar")
        return "__hash__: ClassVar[None]  # type: ignore[assignment]"
    return "def __hash__(self) -> int: ..."


def class_stub(cls: type, imports: Imports) -> list[str]:
    qual = cls.__name__
    base = "Exception" if issubclass(cls, BaseException) else None
    # Bound classes cannot be subclassed; the exception types can.
    lines = [] if base else ["@final"]
    lines.append(f"class {qual}{f'({base})' if base else ''}:")
    if not base:
        imports.use("final")
    body: list[str] = []
    typed_members, doc = class_typed_members(cls)
    body += docstring_lines(doc, "")
    for typed in typed_members:
        name = typed.partition("(")[0]
        first = "cls" if name == "__new__" else "self"
        body += function_stub(f"{qual}.{name}", name, typed, first, imports, None)

    for name, member in vars(cls).items():
        where = f"{qual}.{name}"
        if isinstance(member, cls):
            body.append(f"{name}: ClassVar[{qual}]")
            imports.use("ClassVar")
            continue
        if name in stub_types.MEMBERS.get(qual, {}) or name == "__new__":
            continue
        kind = type(member).__name__
        if kind in ("method_descriptor", "classmethod_descriptor", "builtin_function_or_method",
                    "staticmethod"):
            fn = member.__func__ if isinstance(member, staticmethod) else member
            typed_line, fn_doc = split_doc(fn.__doc__)
            receivers: dict[str, tuple[str | None, str | None]] = {
                "method_descriptor": ("self", None),
                "classmethod_descriptor": ("cls", "classmethod"),
            }
            receiver, decorator = receivers.get(kind, (None, "staticmethod"))
            body += function_stub(where, name, typed_line or "", receiver, imports, decorator)
            if fn_doc:
                body[-1] = body[-1][:-4]
                body += docstring_lines(fn_doc, INDENT) + [INDENT + "..."]
        elif kind == "getset_descriptor":
            if name in ("__dict__", "__weakref__"):
                continue
            typed_line, prop_doc = split_doc(member.__doc__)
            body += property_stub(where, name, typed_line or "", prop_doc, imports)

    if not base:
        body.append(hash_stub(cls, imports))

    for name, snippet in stub_types.MEMBERS.get(qual, {}).items():
        if name not in vars(cls):
            raise SystemExit(f"stub_types.MEMBERS names {qual}.{name}, which is gone")
        imports.use(" ".join(sorted(annotation_names(snippet))))
        body += snippet.splitlines()
    if not body:
        body = ["..."]
    return lines + [INDENT + line if line else "" for line in body]


def module_stub(dotted: str, module: types.ModuleType, homes: dict[str, str]) -> str:
    imports = Imports(dotted, homes)
    body: list[str] = []
    names = list(getattr(module, "__all__", []))
    for name in names:
        obj = getattr(module, name)
        if isinstance(obj, types.ModuleType):
            body.append(f"from {dotted} import {name} as {name}")
        elif isinstance(obj, type) and homes.get(obj.__name__) == dotted:
            body += ["", ""] + class_stub(obj, imports)
        elif isinstance(obj, types.BuiltinFunctionType) and homes.get(obj.__name__) == dotted:
            typed_line, fn_doc = split_doc(obj.__doc__)
            body += ["", ""] + function_stub(f"{dotted}.{name}", name, typed_line or "", None,
                                             imports, None)
            if fn_doc:
                body[-1] = body[-1][:-4]
                body += docstring_lines(fn_doc, INDENT) + [INDENT + "..."]
        else:
            home = homes[obj.__name__]
            body.append(f"from {home} import {obj.__name__} as {name}")
    head = ['"""' + (module.__doc__ or dotted) + '"""' if dotted == ROOT else f"# {dotted}"]
    head += imports.lines()
    head.append("")
    head.append("__all__ = [" + ", ".join(repr(n) for n in names) + "]")
    head.append("")
    return re.sub(r"\n{4,}", "\n\n\n", "\n".join(head + body)) + "\n"


def class_homes(tree: list[tuple[str, types.ModuleType]]) -> dict[str, str]:
    """Each class's and function's defining module: the first whose __all__ has it."""
    homes: dict[str, str] = {}
    for dotted, module in tree:
        for name in getattr(module, "__all__", []):
            obj = getattr(module, name)
            if isinstance(obj, (type, types.BuiltinFunctionType)):
                homes.setdefault(obj.__name__, dotted)
    return homes


def stub_path(dotted: str, packages: set[str]) -> Path:
    parts = dotted.split(".")
    if dotted in packages:
        return Path(*parts, "__init__.pyi")
    return Path(*parts[:-1], parts[-1] + ".pyi")


def write_stubs(out_dir: Path) -> list[Path]:
    tree = module_tree()
    homes = class_homes(tree)
    UNTYPED.clear()
    packages = {dotted.rsplit(".", 1)[0] for dotted, _ in tree if "." in dotted} | {ROOT}
    written = []
    for dotted, module in tree:
        path = out_dir / stub_path(dotted, packages)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(module_stub(dotted, module, homes))
        written.append(path)
    if UNTYPED:
        raise SystemExit("the module gives no type for these; add them to stub_types.RESULTS:\n  "
                         + "\n  ".join(UNTYPED))
    marker = out_dir / ROOT / "py.typed"
    marker.write_text("")
    written.append(marker)
    return written


def check(committed: Path) -> int:
    with tempfile.TemporaryDirectory() as fresh:
        write_stubs(Path(fresh))
        compare = filecmp.dircmp(committed / ROOT, Path(fresh) / ROOT)
        problems: list[str] = []

        def walk(cmp: filecmp.dircmp, prefix: Path) -> None:
            problems.extend(f"only in the committed stubs: {prefix / n}" for n in cmp.left_only)
            problems.extend(f"missing from the committed stubs: {prefix / n}" for n in cmp.right_only)
            for name in cmp.diff_files:
                old = (Path(cmp.left) / name).read_text().splitlines(keepends=True)
                new = (Path(cmp.right) / name).read_text().splitlines(keepends=True)
                problems.append("".join(difflib.unified_diff(
                    old, new, f"committed/{prefix / name}", f"generated/{prefix / name}")))
            for name, sub in cmp.subdirs.items():
                walk(sub, prefix / name)

        walk(compare, Path())
        if problems:
            print("\n".join(problems))
            print("the stubs are out of date: run `make stubs` and commit the result")
            return 1
    print(f"stubs up to date: {committed}")
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", type=Path)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if args.check:
        return check(args.directory)
    for path in write_stubs(args.directory):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
