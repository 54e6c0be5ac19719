"""The leak check's coverage check names each class, method, property set
and exception that no family exercises."""
import pathlib
import sys

import pytest

import zol_python
from zol_python.common.requests import AdvanceTime
from zol_python.h256 import H256, H256Error

ROOT = pathlib.Path(__file__).resolve().parents[2]  # the source tree: these check its scripts
sys.path.insert(0, str(ROOT / "scripts"))

from leak_families import coverage  # noqa: E402 - found through the path set above
from leak_families.registry import raises, read_properties  # noqa: E402

H256_METHODS = ["from_bytes", "as_bytes", "zero", "is_zero", "get_bit", "set_bit", "clear_bit",
                "fork_height", "parent_path", "copy_bits", "__getstate__", "__setstate__",
                "__reduce__"]


def fail():
    # Raised here rather than by from_bytes, so that a round that skips
    # from_bytes still raises the exception.
    raise H256Error("wrong length")


def h256_family(skip=None, watch=True, raise_error=True):
    """A family of H256 that calls every method but `skip`; it watches the
    class and raises H256Error unless told not to."""
    word = H256.from_bytes(bytes(range(32)))
    calls = {
        "from_bytes": lambda: H256.from_bytes(bytes(32)), "as_bytes": word.as_bytes,
        "zero": H256.zero, "is_zero": word.is_zero, "get_bit": lambda: word.get_bit(3),
        "set_bit": lambda: word.set_bit(3), "clear_bit": lambda: word.clear_bit(3),
        "fork_height": lambda: word.fork_height(word), "parent_path": lambda: word.parent_path(9),
        "copy_bits": lambda: word.copy_bits(9), "__getstate__": word.__getstate__,
        "__setstate__": lambda: word.__setstate__(word.__getstate__()),
        "__reduce__": word.__reduce__,
    }
    assert sorted(calls) == sorted(H256_METHODS)

    def one_round():
        for name, call in calls.items():
            if name != skip:
                call()
        if raise_error:
            raises(H256Error, fail)

    return lambda: (one_round, [H256, word] if watch else [word])


def advance_time_family(read):
    def make():
        made = AdvanceTime(1, 2)
        return (lambda: read_properties(made) if read else repr(made)), [AdvanceTime, made]

    return make


def report(*families):
    return coverage.unexercised({f"family{i}": f for i, f in enumerate(families)}, zol_python)


def h256_lines(lines):
    return [line for line in lines if line.startswith("zol_python.h256.")]


def test_a_family_that_exercises_everything_of_its_class_leaves_nothing_of_it():
    assert h256_lines(report(h256_family())) == []


@pytest.mark.parametrize("skip", ["as_bytes", "zero", "from_bytes", "__reduce__"])
def test_a_method_never_called_is_named(skip):
    # zero is a static method, from_bytes a class method: no receiver of
    # their own, each is still seen.
    assert h256_lines(report(h256_family(skip=skip))) == [
        f"zol_python.h256.H256.{skip} is never called"]


def test_an_unwatched_class_and_an_unraised_exception_are_named():
    assert h256_lines(report(h256_family(watch=False, raise_error=False))) == [
        "zol_python.h256.H256 is watched by no family",
        "zol_python.h256.H256Error is never raised"]


@pytest.mark.parametrize("read", [True, False])
def test_properties_count_when_read_through_read_properties(read):
    missing = "zol_python.common.requests.AdvanceTime: its properties are never read"
    lines = report(advance_time_family(read))
    assert (missing in lines) is not read
    assert "zol_python.common.requests.AdvanceTime is watched by no family" not in lines


def test_with_no_family_every_export_is_named_but_the_unreachable():
    lines = report()
    assert "zol_python.common.get_operator_context is never called" in lines
    assert "zol_python.common.state.QuenteralSMT.merkle_proof is never called" in lines
    assert "zol_python.common.ZolCommonError is never raised" in lines
    assert not set(coverage.UNREACHABLE) & set(lines)
