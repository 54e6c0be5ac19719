#!/usr/bin/env python3
"""Fails when two files of one target define a file-local function of the
same name in the same namespace.

In a unity batch such functions share one translation unit and become
overloads of each other, so a call written for one file's helper can
quietly take the other file's (docs/ARCHITECTURE.md, "Unity batches").
Redefinitions do not compile; overloads do, hence this check. It holds the
whole target to the rule, not only each batch as it is today, so that a file
added later, which moves files from batch to batch, cannot bring two such
functions together.

It reads the debug information of the batches' objects (a build with -g,
as the core tests' build is): every function with internal linkage (in an
anonymous namespace, or static) names the file it was written in. An
overload taken by mistake leaves the intended function unused, which
-Wunused-function already fails, or both are used, and then both are here.

Usage: scripts/check_unity_names.py BUILD_DIR"""
import collections
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys

DIE = re.compile(r"^0x[0-9a-f]+:(\s+)(DW_TAG_\w+)")
ATTRIBUTE = re.compile(r"^\s+(DW_AT_\w+)\s+\((.*)\)$")
SCOPES = {"DW_TAG_namespace", "DW_TAG_class_type", "DW_TAG_structure_type",
          "DW_TAG_union_type"}
ANONYMOUS = "(anonymous namespace)"
# Customization points the library finds by argument type (a stored value's
# value_word): each file defines its own for a type of its own, and as
# overloads on distinct types they are what they are meant to be.
TYPE_HOOKS = {"value_word"}
AWK_FILTER = (r"/^0x/ { keep = /DW_TAG_(namespace|class_type|structure_type|union_type"
              r"|subprogram)/ } keep && (/^0x/ || /DW_AT_(name|decl_file|external)[ \t]/)")


def entries(dump):
    """(depth, tag, attributes) of each entry of llvm-dwarfdump's text."""
    entry = None
    for line in dump.splitlines():
        if match := DIE.match(line):
            if entry:
                yield entry
            entry = (len(match.group(1)), match.group(2), {})
        elif entry and (match := ATTRIBUTE.match(line)):
            entry[2][match.group(1)] = match.group(2).strip('"')
    if entry:
        yield entry


def file_local_functions(dump):
    """(scope, name, file) of each function with internal linkage; a
    template's arguments are left out of its name."""
    scopes = []  # (depth, name) of the enclosing namespaces and classes
    for depth, tag, attributes in entries(dump):
        while scopes and scopes[-1][0] >= depth:
            scopes.pop()
        if tag in SCOPES:
            scopes.append((depth, attributes.get("DW_AT_name", ANONYMOUS)))
            continue
        # Only the sources' own functions: the library headers' templates
        # carry no linkage attribute either.
        if tag != "DW_TAG_subprogram" or not attributes.get("DW_AT_decl_file", "").endswith(".cpp"):
            continue
        name = attributes.get("DW_AT_name")
        scope = tuple(s for _, s in scopes)
        internal = ANONYMOUS in scope or "DW_AT_external" not in attributes
        if name and internal and not name.startswith("operator") and name not in TYPE_HOOKS:
            yield "::".join(scope), name.split("<")[0], attributes["DW_AT_decl_file"]


def clashes(dumps):
    """The (scope, name) that more than one file defines, with the files."""
    files = collections.defaultdict(set)
    for dump in dumps:
        for scope, name, file in file_local_functions(dump):
            files[scope, name].add(file)
    return {key: sorted(found) for key, found in files.items() if len(found) > 1}


def debug_entries(obj):
    """llvm-dwarfdump's text for `obj`, cut by awk to the scopes and
    functions and the attributes read here: a few percent of the text."""
    dump = subprocess.Popen(["llvm-dwarfdump-19", "--debug-info", str(obj)], stdout=subprocess.PIPE)
    kept = subprocess.run(["awk", AWK_FILTER], stdin=dump.stdout,
                          check=True, capture_output=True, text=True).stdout
    dump.stdout.close()
    if dump.wait() != 0:
        sys.exit(f"llvm-dwarfdump-19 failed on {obj}")
    return kept


def main(build_dir):
    targets = collections.defaultdict(list)
    for obj in sorted(pathlib.Path(build_dir).glob("CMakeFiles/*/Unity/*.o")):
        targets[obj.parent.parent.name.removesuffix(".dir")].append(obj)
    if not targets:
        sys.exit(f"{build_dir}: no unity batches found")
    problems = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for target, objects in sorted(targets.items()):
            for (scope, name), files in sorted(clashes(pool.map(debug_entries, objects)).items()):
                problems.append(f"{target}: {scope}::{name} is defined in " + " and ".join(files))
    if problems:
        sys.exit("file-local functions share a name within a target:\n  " + "\n  ".join(problems))
    print(f"unity targets {', '.join(sorted(targets))}: no file-local name shared")


if __name__ == "__main__":
    main(sys.argv[1])
