"""The user's guide in README.md runs: each ```python block asserts what its
section says, so a README that no longer matches the module fails here.

Every ```python block is a whole program, except those of "A five-minute
tour", a copy of examples/typed_tour.py that the examples' test runs. Each
runs on its own in a fresh interpreter, outside the source tree, with the
example deployment configured, as a reader would run it."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENV = {**os.environ, "APP_CONFIG": str(ROOT / "examples/app_config"),
       "CONTRACT_DEPLOYMENT": "example"}
NOT_RUN = {"A five-minute tour"}
FENCE = re.compile(r"^```(\w*)\s*$")


def guide_blocks():
    """(section, id, code) of each runnable block; the id is the section
    title's slug, numbered from the second block of a section on."""
    blocks, section, language, code, seen = [], "", None, [], {}
    for line in (ROOT / "README.md").read_text(encoding="utf-8").splitlines(keepends=True):
        fence = FENCE.match(line)
        if language is None and fence:
            language, code = fence.group(1), []
        elif language is not None and fence and not fence.group(1):
            if language == "python" and section not in NOT_RUN:
                seen[section] = seen.get(section, 0) + 1
                slug = re.sub(r"[^a-z0-9]+", "-", section.lower()).strip("-")
                block_id = slug if seen[section] == 1 else f"{slug}-{seen[section]}"
                blocks.append((section, block_id, "".join(code)))
            language = None
        elif language is not None:
            code.append(line)
        elif line.startswith("## "):
            section = line[3:].strip()
    return blocks


BLOCKS = guide_blocks()


def test_every_guide_section_has_a_block_that_runs():
    # A snippet whose fence lost its language, or a renamed section, would
    # otherwise drop out of the run below without a sound.
    assert {"Configuration", "Signing intents", "Requests read back", "Merkle proofs",
            "Product specifications", "Threads"} <= {section for section, _, _ in BLOCKS}


@pytest.mark.parametrize("code", [code for _, _, code in BLOCKS],
                         ids=[block_id for _, block_id, _ in BLOCKS])
def test_the_guide_block_runs_and_its_assertions_hold(code, tmp_path):
    script = tmp_path / "snippet.py"
    script.write_text(code, encoding="utf-8")
    run = subprocess.run([sys.executable, str(script)], env=ENV, cwd=tmp_path,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
