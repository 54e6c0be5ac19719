"""The conventions every bound class shares, checked on the toolkit's test module."""
import copy
import logging
import os
import pathlib
import re
import subprocess
import sys

import pytest
from Crypto.Hash import keccak
from hypothesis import given, strategies as st

# The toolkit's test module is built only on request (ZOL_BUILD_TOOLKIT_PROBE)
# and never ships, so an installed wheel has none. The project's own test run
# sets ZOL_REQUIRE_TOOLKIT_PROBE, where a missing module is a failure, not a skip.
if os.environ.get("ZOL_REQUIRE_TOOLKIT_PROBE"):
    import _zol_toolkit_probe as probe
else:
    probe = pytest.importorskip(
        "_zol_toolkit_probe",
        reason="the toolkit's test module is not installed (build with ZOL_BUILD_TOOLKIT_PROBE=ON)")

Probe, ProbeKind = probe.Probe, probe.ProbeKind
# The test module names its exceptions and its logger after itself.
PROBE_NAME = "_zol_toolkit_probe"


def internal_error_type():
    try:
        Probe(1, "a").internal()
    except BaseException as e:  # noqa: B036 - the type under test is a BaseException
        return type(e)
    raise AssertionError("no error raised")


# --- construction and arguments ----------------------------------------------

def test_text_signatures_come_from_the_table():
    assert Probe.__text_signature__ == "(count, label, maybe=None)"
    assert Probe.call_while_reading.__text_signature__ == "($self, fn)"
    assert Probe.__deepcopy__.__text_signature__ == "($self, _memo)"
    assert probe.join.__text_signature__ == "(a, b=None)"


def test_a_shown_signature_changes_what_is_shown_not_the_call():
    # join_shown binds join with the signature "(a, b)": b is shown as a
    # parameter to pass, in the text and the typed signature alike ...
    assert probe.join_shown.__text_signature__ == "(a, b)"
    assert probe.join_shown.__doc__ == "join_shown(a: str, b: str | None) -> str"
    assert probe.join.__doc__ == "join(a: str, b: str | None = None) -> str"
    # ... and may still be omitted.
    assert probe.join_shown("x") == probe.join_shown("x", None) == "x"
    assert probe.join_shown("x", b="y") == "xy"
    with pytest.raises(TypeError, match=r"^join_shown\(\) missing required argument 'a' \(pos 1\)$"):
        probe.join_shown()


def test_optional_parameters_accept_omission_and_none():
    assert Probe(1, "a").maybe is None
    assert Probe(1, "a", None).maybe is None
    assert Probe(1, "a", maybe=-5).maybe == -5
    assert probe.join("x") == probe.join("x", None) == "x"
    assert probe.join("x", b="y") == "xy"


@pytest.mark.parametrize(
    "call,message",
    [
        (lambda: Probe(), "Probe() missing required argument 'count' (pos 1)"),
        (lambda: Probe(1, "a", 2, 3), "Probe() takes at most 3 positional arguments (4 given)"),
        (lambda: Probe(1, "a", bogus=1), "Probe() got an unexpected keyword argument 'bogus'"),
        (lambda: Probe(1, "a", count=2), "argument for Probe() given by name ('count') and position (1)"),
        (lambda: Probe("1", "a"), "argument 'count': 'str' object cannot be interpreted as an integer"),
        (lambda: Probe(1, 2), "argument 'label': 'int' object is not an instance of 'str'"),
        (lambda: probe.join(), "join() missing required argument 'a' (pos 1)"),
        (lambda: ProbeKind(), "No constructor defined"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("count", [-1, 2**32, 2**100])
def test_integers_outside_their_width_overflow(count):
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        Probe(count, "a")


def test_bool_is_strict():
    assert probe.join("a", None) == "a"
    with pytest.raises(TypeError):
        probe.join(True)


# --- properties --------------------------------------------------------------

def test_properties_convert_on_set_and_refuse_deletion():
    p = Probe(1, "a")
    p.count = 7
    p.label = "b"
    assert (p.count, p.label) == (7, "b")
    with pytest.raises(TypeError, match="^argument 'count': "):
        p.count = "8"
    with pytest.raises(OverflowError):
        p.count = -1
    assert p.count == 7
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del p.count
    with pytest.raises(AttributeError):
        p.maybe = 3  # read-only
    with pytest.raises(AttributeError):
        p.unknown = 1  # no __dict__
    assert p == Probe(7, "b")


# --- repr, equality, order, hash, copies --------------------------------------

def test_debug_form_repr():
    assert repr(Probe(3, 'q"x', 4)) == 'Probe { count: 3, label: "q\\"x", maybe: Some(4) }'


def test_structural_equality_and_foreign_objects():
    assert Probe(1, "a") != Probe(1, "a", 9)
    assert Probe(1, "a", 2) == Probe(1, "a", 2)
    assert Probe(1, "a") != Probe(2, "a")
    assert (Probe(1, "a") == 5) is False
    assert (Probe(1, "a") != 5) is True


def test_inequality_consults_the_full_protocol():
    class EqualToEverything:
        def __eq__(self, other):
            return True

    assert (Probe(1, "a") != EqualToEverything()) is False


def test_order_is_less_than_only():
    small, big = Probe(1, "a"), Probe(2, "a")
    assert small < big and big > small
    assert not (big < small)
    with pytest.raises(TypeError):
        small <= big
    with pytest.raises(TypeError):
        small >= big
    assert sorted([big, small]) == [small, big]


@pytest.mark.parametrize("maybe, maybe_input", [
    (None, (0).to_bytes(8, "little")),
    (-2, (1).to_bytes(8, "little") + (-2).to_bytes(8, "little", signed=True)),
])
def test_record_hash_is_siphash13_of_the_fields_hash_input(maybe, maybe_input):
    hash_input = (0x01020304).to_bytes(4, "little") + b"ab\xff" + maybe_input
    expected = probe.siphash13(hash_input)
    expected = expected - 2**64 if expected >= 2**63 else expected
    assert hash(Probe(0x01020304, "ab", maybe)) == (-2 if expected == -1 else expected)


def test_deep_copy_is_equal_and_independent():
    p = Probe(1, "a", 2)
    q = copy.deepcopy(p)
    assert q == p and q is not p
    q.count = 5
    assert p.count == 1
    with pytest.raises(TypeError, match="^argument '_memo': 'list' object is not an instance of 'dict'$"):
        p.__deepcopy__([])


def test_property_reads_are_copies():
    p = Probe(1, "a")
    label = p.label
    label += "changed"
    assert p.label == "a"


# --- simple enumerations -------------------------------------------------------

def test_simple_enumeration():
    assert repr(ProbeKind.Alpha) == "ProbeKind.Alpha"
    assert int(ProbeKind.Beta) == 1
    assert ProbeKind.Beta == 1 and ProbeKind.Beta == ProbeKind.Beta
    assert ProbeKind.Alpha != ProbeKind.Beta and ProbeKind.Alpha != 1
    assert (ProbeKind.Alpha == "Alpha") is False
    assert (ProbeKind.Alpha == 2**80) is False
    with pytest.raises(TypeError):
        ProbeKind.Alpha < ProbeKind.Beta
    assert {ProbeKind.Beta: "b"}[1] == "b"
    assert hash(ProbeKind.Alpha) == hash(0)


# --- borrowing ---------------------------------------------------------------

def test_writing_while_reading_is_refused():
    p = Probe(1, "a")

    def mutate():
        p.count = 2

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        p.call_while_reading(mutate)
    assert p.count == 1


def test_reading_while_writing_is_refused():
    p = Probe(1, "a")
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        p.call_while_writing(lambda: p.count)
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        p.call_while_writing(lambda: p == Probe(1, "a"))
    # The borrow is released when the call ends, even after an error.
    p.count = 9
    assert p.count == 9


def test_shared_borrows_nest():
    p = Probe(1, "a")
    assert p.call_while_reading(lambda: p.call_while_reading(lambda: p.label)) == "a"


def test_record_arguments_are_borrowed_for_the_call():
    ledger, other = probe.Ledger(), probe.Ledger()
    other.credit("a", 3)
    ledger.credit("a", 1)
    ledger.absorb(other)
    assert repr(ledger) == 'Ledger { entries: {"a": 4} }'
    assert probe.total_of(ledger) == 4 and probe.size_of(other) == 1
    # Taking itself by reference while it changes itself is a borrow conflict.
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        ledger.absorb(ledger)
    with pytest.raises(TypeError, match="^argument 'other': 'Probe' object is not an instance of 'Ledger'$"):
        ledger.absorb(Probe(1, "a"))
    assert probe.total_of(ledger) == 4


def test_results_move_into_their_new_object():
    # A record a function returns by value, alone or inside a result that may
    # hold an error, is handed over, not copied; a deep copy copies once.
    assert probe.Counted.fresh().copies == 0
    assert probe.Counted.fresh_or_error(False).copies == 0
    assert copy.deepcopy(probe.Counted.fresh()).copies == 1
    with pytest.raises(probe.ProbeError, match="^no record$"):
        probe.Counted.fresh_or_error(True)


def test_boxed_records_copy_deeply():
    ledger = probe.Ledger()
    ledger.credit("a", 1)
    twin = copy.deepcopy(ledger)
    twin.credit("b", 2)
    assert twin != ledger and probe.size_of(ledger) == 1


@pytest.mark.parametrize("value", [0, -1, 2**100, -2**127, 2**127 - 1])
def test_over_aligned_records_keep_their_value(value):
    wide = probe.Wide(value)
    assert wide.value == value and repr(wide) == f"Wide {{ value: {value} }}"
    with pytest.raises(OverflowError):
        wide.value = 2**127
    assert wide.value == value


def test_operators_convert_each_operand_and_answer_not_implemented_otherwise():
    assert Probe(1, "a", 2) + 5 == Probe(6, "a", 2)
    assert ~Probe(0, "a") == Probe(2**32 - 1, "a")
    for bad in (lambda: 5 + Probe(1, "a"), lambda: Probe(1, "a") + "x",
                lambda: Probe(1, "a") + Probe(1, "a")):
        with pytest.raises(TypeError, match="unsupported operand type"):
            bad()


# --- text that has no UTF-8 form ---------------------------------------------

def test_text_without_a_utf8_form_raises_the_codecs_own_error():
    with pytest.raises(UnicodeEncodeError, match="surrogates not allowed"):
        probe.join("\ud800")
    with pytest.raises(UnicodeEncodeError):
        Probe(1, "a").label = "\udfff"


# --- failures ----------------------------------------------------------------

def test_core_errors_become_the_exception_their_mapping_names():
    # The test module maps the core's errors to an exception of its own.
    with pytest.raises(probe.ProbeError) as info:
        Probe(1, "a").core_error("x")
    assert type(info.value) is probe.ProbeError
    assert (probe.ProbeError.__module__, probe.ProbeError.__name__) == (PROBE_NAME, "ProbeError")
    assert probe.ProbeError.__bases__ == (Exception,) and probe.ProbeError.__doc__ is None
    assert str(info.value) == "x"


def test_internal_errors_derive_from_base_exception_and_leave_the_interpreter_usable():
    internal = internal_error_type()
    assert (internal.__module__, internal.__name__) == (PROBE_NAME, "InternalError")
    assert internal.__bases__ == (BaseException,)
    assert not issubclass(internal, Exception)
    with pytest.raises(internal, match="probe invariant"):
        Probe(1, "a").internal()
    with pytest.raises(internal, match="foreign failure"):
        Probe(1, "a").foreign_exception()
    assert Probe(2, "b").count == 2


def test_a_class_is_registered_once():
    # A second type would leave the instances of the first failing every
    # conversion to their own record.
    with pytest.raises(internal_error_type(), match="^class registered twice$"):
        probe.register_wide_again()
    assert probe.Wide(3).value == 3


def test_bad_alloc_becomes_memory_error():
    with pytest.raises(MemoryError):
        Probe(1, "a").out_of_memory()


# --- plain data in and out (from_dict readers, json properties) -------------

def test_plain_data_round_trips_in_order():
    data = {"z": 1, "a": [True, None, 2.5, "text", {"n": -3, "u": 2**64 - 1}], "m": {}}
    out = probe.json_round_trip(data)
    assert out == data
    assert list(out) == ["z", "a", "m"]
    assert type(out["a"][0]) is bool


@pytest.mark.parametrize(
    "ob,message",
    [
        ({"k": (1, 2)}, "invalid type: 'tuple' is not str, int, float, bool, None, list or dict"),
        ({"k": b"x"}, "invalid type: 'bytes' is not str, int, float, bool, None, list or dict"),
        ({1: "v"}, "mapping keys must be str"),
        ({"k": 2**64}, "integer out of range"),
        ({"k": -(2**63) - 1}, "integer out of range"),
    ],
)
def test_plain_data_mismatches_are_value_errors(ob, message):
    with pytest.raises(TypeError, match="^argument 'ob': 'list' object is not an instance of 'dict'$"):
        probe.json_round_trip([1])
    with pytest.raises(ValueError) as info:
        probe.json_round_trip(ob)
    assert str(info.value) == message


def test_reading_plain_data_is_linear_in_the_number_of_keys(run_python):
    # 200 000 keys take well under a second when each key is appended, and
    # most of a minute when each is looked up before insertion.
    done = run_python(
        "import _zol_toolkit_probe as p\n"
        "d = {str(i): i for i in range(200_000)}\n"
        "assert p.json_round_trip(d) == d\n", timeout=15)
    assert done.returncode == 0, done.stderr


def test_deep_nesting_is_refused_not_recursed():
    deep = {}
    for _ in range(100_000):
        deep = {"k": [deep]}
    with pytest.raises(ValueError, match="^nesting is too deep$"):
        probe.json_round_trip(deep)


# --- hashing facilities against independent implementations -----------------

@given(st.binary(max_size=600))
def test_keccak256_matches_pycryptodome(data):
    assert probe.keccak256(data) == keccak.new(digest_bits=256, data=data).digest()


def test_siphash13_matches_the_interpreter_with_a_zero_seed():
    samples = [bytes(range(n)) for n in range(1, 40)] + [b"a" * 1000]
    code = (
        "import sys\n"
        f"for s in {samples!r}:\n"
        "    print(hash(s) & (2**64 - 1))\n"
    )
    env = dict(os.environ, PYTHONHASHSEED="0")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
    interpreter = [int(line) for line in out.stdout.split()]
    assert interpreter == [probe.siphash13(s) for s in samples]


# --- diagnostics -------------------------------------------------------------

def test_debug_events_reach_python_logging(caplog):
    with caplog.at_level(logging.DEBUG, logger=PROBE_NAME):
        probe.emit_debug("100% done")
    assert [(r.name, r.levelno, r.getMessage()) for r in caplog.records] == [
        (PROBE_NAME, logging.DEBUG, "probe event: 100% done #42")
    ]


class ReadingHandler(logging.Handler):
    """Keeps each message with the receiver's count as a read sees it during
    the record, or the read's error; on the first record it calls `reenter`."""

    def __init__(self, receiver, reenter=None):
        super().__init__(level=logging.DEBUG)
        self.receiver, self.reenter, self.seen = receiver, reenter, []

    def emit(self, record):
        try:
            observed = self.receiver.count
        except RuntimeError as e:
            observed = str(e)
        self.seen.append((record.getMessage(), observed))
        if self.reenter is not None:
            reenter, self.reenter = self.reenter, None
            reenter()


@pytest.fixture
def debug_logger():
    logger = logging.getLogger(PROBE_NAME)
    saved, added = logger.level, []
    logger.setLevel(logging.DEBUG)

    def attach(handler):
        logger.addHandler(handler)
        added.append(handler)
        return handler

    yield attach
    for handler in added:
        logger.removeHandler(handler)
    logger.setLevel(saved)


def test_events_of_a_call_arrive_in_order_after_its_borrows(debug_logger):
    p = Probe(0, "a")
    handler = debug_logger(ReadingHandler(p, reenter=lambda: probe.emit_debug("from a handler")))
    p.log_while_writing("x", 3)
    assert handler.seen == [("probe write 0: x", 3), ("probe event: from a handler #42", 3),
                            ("probe write 1: x", 3), ("probe write 2: x", 3)]


def test_a_failing_call_delivers_its_events_and_keeps_its_error(debug_logger):
    p, inner = Probe(7, "a"), []

    def fail_inside_the_handler():
        # logging swallows a handler's exceptions, so the outcome is checked below.
        try:
            p.core_error("inner")
        except Exception as e:
            inner.append(str(e))

    handler = debug_logger(ReadingHandler(p, reenter=fail_inside_the_handler))
    with pytest.raises(Exception) as info:
        p.log_then_fail("outer")
    assert type(info.value) is probe.ProbeError and str(info.value) == "outer"
    assert handler.seen == [("probe failing: outer", 7)] and inner == ["inner"]


def test_level_changes_take_effect_at_once(caplog):
    logger, root = logging.getLogger(PROBE_NAME), logging.getLogger()
    root_level = root.level
    try:
        with caplog.at_level(logging.DEBUG, logger=PROBE_NAME):
            logger.setLevel(logging.INFO)
            probe.emit_debug("quiet")
            logger.setLevel(logging.DEBUG)
            probe.emit_debug("loud")
            root.setLevel(logging.ERROR)  # a change elsewhere in the tree
            logger.setLevel(logging.INFO)
            probe.emit_debug("quiet again")
        assert [r.getMessage() for r in caplog.records] == ["probe event: loud #42"]
    finally:
        root.setLevel(root_level)


# --- the toolkit stands alone --------------------------------------------------

SOURCES = pathlib.Path(__file__).resolve().parents[2] / "src"
PROBE_SOURCE = pathlib.Path(__file__).resolve().parent / "probe" / "toolkit_probe.cpp"


def test_the_toolkit_and_its_test_module_include_no_header_of_the_product():
    # The test module is built from the toolkit's sources alone, which holds
    # only while neither includes anything of src/python beyond bind/.
    toolkit = SOURCES / "python" / "bind"
    if not toolkit.is_dir():
        pytest.skip("the sources are not beside the tests")
    for source in sorted(toolkit.iterdir()) + [PROBE_SOURCE]:
        for header in re.findall(r'^#include "([^"]+)"', source.read_text(), re.MULTILINE):
            assert header.startswith("bind/") or (SOURCES / "core" / header).is_file(), (
                source.name, header)
