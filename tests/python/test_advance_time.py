"""AdvanceTime (zol_python.common.requests): the stamped time value surface."""
import pytest

from zol_python.common.requests import AdvanceTime


def test_value_and_timestamp():
    t = AdvanceTime(10, -1)
    assert t.value == 10 and t.timestamp == -1
    assert repr(t) == "StampedTimeValue { value: 10, timestamp: -1 }"
    top = AdvanceTime(2**64 - 1, -(2**63))
    assert repr(top) == ("StampedTimeValue { value: 18446744073709551615, "
                         "timestamp: -9223372036854775808 }")
    assert AdvanceTime.__text_signature__ == "(value, timestamp)"


@pytest.mark.parametrize("args,error,prefix", [
    ((-1, 0), OverflowError, "out of range integral type conversion attempted"),
    ((2**64, 0), OverflowError, "out of range integral type conversion attempted"),
    ((0, 2**63), OverflowError, "out of range integral type conversion attempted"),
    ((0, -(2**63) - 1), OverflowError, "out of range integral type conversion attempted"),
    (("1", 0), TypeError, "argument 'value': "),
    ((0, 1.5), TypeError, "argument 'timestamp': "),
])
def test_out_of_range_or_wrong_type(args, error, prefix):
    with pytest.raises(error) as e:
        AdvanceTime(*args)
    assert str(e.value).startswith(prefix)


def test_read_only_and_identity_equality():
    t = AdvanceTime(1, 2)
    with pytest.raises(AttributeError):
        t.value = 3
    assert t != AdvanceTime(1, 2)
    assert t == t
