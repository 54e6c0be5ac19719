import copy
import pickle

import pytest
from hypothesis import given, strategies as st

from zol_python.h256 import H256, H256Error

words = st.binary(min_size=32, max_size=32).map(H256.from_bytes)
bit_index = st.integers(min_value=0, max_value=255)


def as_int(word):
    """The tree order: the word as a little-endian unsigned integer."""
    return int.from_bytes(word.as_bytes(), "little")


def test_zero_and_single_bits():
    w = H256.zero()
    assert w.is_zero()
    w.set_bit(0)
    assert w.as_bytes() == b"\x01" + b"\x00" * 31
    assert str(w) == repr(w) == "0x01" + "0" * 62
    assert not w.is_zero()
    top = H256.zero()
    top.set_bit(255)
    assert top.as_bytes()[-1] == 0x80
    top.clear_bit(255)
    assert top.is_zero()


def test_fork_height_examples():
    a = H256.from_bytes(bytes(range(32)))
    assert a.fork_height(a) == 0
    b = H256.zero()
    b.set_bit(3)
    b.set_bit(200)
    assert b.fork_height(H256.zero()) == 200
    c = H256.zero()
    c.set_bit(0)
    assert c.fork_height(H256.zero()) == 0


@given(words, bit_index)
def test_bit_operations_match_integer_arithmetic(w, i):
    n = as_int(w)
    assert w.get_bit(i) == bool(n >> i & 1)
    assert as_int(w.copy_bits(i)) == n >> i << i
    expected_parent = 0 if i == 255 else n >> (i + 1) << (i + 1)
    assert as_int(w.parent_path(i)) == expected_parent
    changed = H256.from_bytes(w.as_bytes())
    changed.set_bit(i)
    assert as_int(changed) == n | 1 << i
    changed.clear_bit(i)
    assert as_int(changed) == n & ~(1 << i)


@given(words, words)
def test_fork_height_is_the_highest_differing_bit(a, b):
    diff = as_int(a) ^ as_int(b)
    assert a.fork_height(b) == (diff.bit_length() - 1 if diff else 0)


def test_parent_path_and_copy_bits_edges():
    w = H256.from_bytes(b"\xff" * 32)
    assert w.parent_path(255).is_zero()
    assert w.copy_bits(0) == w
    assert w.copy_bits(9).as_bytes() == b"\x00\xfe" + b"\xff" * 30


@pytest.mark.parametrize("method", ["get_bit", "set_bit", "clear_bit", "parent_path", "copy_bits"])
@pytest.mark.parametrize("bad", [-1, 256, 2**70])
def test_bit_index_out_of_range_leaves_word_unchanged(method, bad):
    w = H256.from_bytes(bytes(range(32)))
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        getattr(w, method)(bad)
    assert w.as_bytes() == bytes(range(32))


@pytest.mark.parametrize(
    "method,param", [("get_bit", "i"), ("set_bit", "i"), ("parent_path", "height"), ("copy_bits", "start")]
)
def test_non_integer_index_names_the_parameter(method, param):
    with pytest.raises(TypeError, match=f"^argument '{param}': 'str' object cannot be interpreted"):
        getattr(H256.zero(), method)("1")


@pytest.mark.parametrize("raw", [b"", b"\x00" * 31, b"\x00" * 33])
def test_from_bytes_wrong_length(raw):
    with pytest.raises(H256Error) as info:
        H256.from_bytes(raw)
    assert str(info.value) == "Invalid length for H256: could not convert slice to array"


@pytest.mark.parametrize("bad", [bytearray(32), "0" * 32, None, memoryview(bytes(32))])
def test_from_bytes_requires_bytes(bad):
    with pytest.raises(TypeError, match="^argument 'b': "):
        H256.from_bytes(bad)


def test_fork_height_requires_h256():
    with pytest.raises(TypeError, match="^argument 'key': 'bytes' object is not an instance of 'H256'$"):
        H256.zero().fork_height(bytes(32))


def test_no_constructor_no_hash_no_order():
    with pytest.raises(TypeError, match="^No constructor defined$"):
        H256()
    with pytest.raises(TypeError):
        hash(H256.zero())
    with pytest.raises(TypeError):
        H256.zero() < H256.zero()


def test_equality_is_structural_and_foreign_objects_are_unequal():
    a = H256.from_bytes(bytes(range(32)))
    b = H256.from_bytes(bytes(range(32)))
    assert a == b and not (a != b) and a is not b
    assert H256.zero() != a
    assert not (H256.zero() == b"\x00" * 32)
    assert H256.zero() != b"\x00" * 32


def test_results_are_copies():
    w = H256.zero()
    parent = w.parent_path(3)
    parent.set_bit(200)
    assert w.is_zero()


@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
def test_pickle_round_trip(protocol):
    w = H256.from_bytes(bytes(range(32)))
    restored = pickle.loads(pickle.dumps(w, protocol))
    assert restored == w and restored is not w


def test_state_and_copies():
    w = H256.from_bytes(bytes(range(32)))
    assert w.__getstate__() == bytes(range(32))
    other = H256.zero()
    assert other.__setstate__(w.__getstate__()) is None
    assert other == w
    assert copy.deepcopy(w) == w and copy.copy(w) == w


def test_setstate_failures_leave_the_word_unchanged():
    w = H256.from_bytes(bytes(range(32)))
    with pytest.raises(TypeError, match="^argument 'state': "):
        w.__setstate__(bytearray(32))
    internal = None
    try:
        w.__setstate__(b"\x01" * 31)
    except BaseException as e:  # the internal error is not an Exception
        internal = e
    assert internal is not None and not isinstance(internal, Exception)
    assert w.as_bytes() == bytes(range(32))


def test_class_surface():
    assert H256.__module__ == "zol_python.h256"
    assert H256.__name__ == H256.__qualname__ == "H256"
    assert H256.from_bytes.__text_signature__ == "($cls, b)"
    assert H256.zero.__text_signature__ == "()"
    assert H256.get_bit.__text_signature__ == "($self, i)"
    assert H256.__setstate__.__text_signature__ == "($self, state)"
    assert H256.__doc__
    with pytest.raises(TypeError):
        type("Sub", (H256,), {})
    with pytest.raises(AttributeError):
        H256.zero().anything = 1
