import copy
import math
import pickle
import sys
from fractions import Fraction

import pytest
from hypothesis import assume, example, given, settings, strategies as st

import zol_python
from zol_python.common import ZolCommonError
from zol_python.decimal import Decimal, DecimalError

import decimal_model as model
from internal_error import InternalError

MAX = 2**96 - 1
MAX_TEXT = "79228162514264337593543950335"
MATH = "Check math operation error"


def parts(d):
    return model.parts(d)


# --- module and class surface ---------------------------------------------------------------

def test_module_members_and_exception_type():
    assert zol_python.decimal.__all__ == ["Decimal", "DecimalError"]
    assert DecimalError.__bases__ == (Exception,)
    assert (DecimalError.__module__, DecimalError.__name__) == ("decimal", "DecimalError")
    assert DecimalError.__doc__ is None
    assert Decimal.__text_signature__ == "(maybe_value=None)"
    assert Decimal.quantize.__text_signature__ == "($self, precision)"
    assert Decimal.from_usdc_grains.__text_signature__ == "($cls, u)"


def test_class_conventions_and_absences():
    d = Decimal(1)
    with pytest.raises(TypeError):
        type("Sub", (Decimal,), {})
    with pytest.raises(AttributeError):
        d.x = 1
    assert not hasattr(Decimal, "__deepcopy__")
    for absent in ("__floordiv__", "__divmod__", "__pos__", "__bool__", "__round__",
                   "__trunc__", "__floor__", "__ceil__", "__index__"):
        assert not hasattr(Decimal, absent), absent
    with pytest.raises(TypeError):
        d // 2
    with pytest.raises(TypeError):
        2 // d
    with pytest.raises(TypeError):
        divmod(d, 2)
    with pytest.raises(TypeError):
        +d
    assert bool(Decimal(0)) and bool(-Decimal(0)) and bool(Decimal("0.00"))


# --- construction -----------------------------------------------------------------------------

class IndexOnly:
    def __index__(self):
        return 42


class FloatOnly:
    def __float__(self):
        return 2.5


@pytest.mark.parametrize("value, text", [
    (None, "0"),
    ("1.50", "1.50"),
    ("-0", "-0"),
    ("+.5", "0.5"),
    ("1_000", "1000"),
    ("1e3", "1000"),
    ("1.5E-3", "0.0015"),
    (MAX_TEXT, MAX_TEXT),
    (0, "0"),
    (-7, "-7"),
    (True, "1"),
    (False, "0"),
    (MAX, MAX_TEXT),
    (-MAX, "-" + MAX_TEXT),
    (1.5, "1.5"),
    (0.1, "0.1"),
    (1 / 3, "0.3333333333333333"),
    (2.5, "2.5"),
    (-0.0, "-0"),
    (1e-30, "0"),
    (2.0**90, "1237940039285380274899124224"),
    (IndexOnly(), "42"),
    (FloatOnly(), "2.5"),
])
def test_constructor_accepts(value, text):
    d = Decimal() if value is None else Decimal(value)
    assert str(d) == text
    assert str(Decimal(value)) == text


def test_constructor_keeps_a_decimal_representation():
    src = Decimal("1.500")
    assert str(Decimal(src)) == "1.500"
    assert str(Decimal(maybe_value="2.0")) == "2.0"


@pytest.mark.parametrize("value, message", [
    ("1,5", "Invalid value for decimal"),
    ("", "Invalid value for decimal"),
    ("abc", "Invalid value for decimal"),
    (" 1", "Invalid value for decimal"),
    ("1e29", "Invalid value for decimal"),
    ("79228162514264337593543950336", "Invalid value for decimal"),
    ("\ud800", "Invalid value for decimal"),
    (float("nan"), "Invalid value for decimal"),
    (float("inf"), "Invalid value for decimal"),
    (1e30, "Invalid value for decimal"),
    (2**128, "Invalid value for decimal"),       # beyond 128 bits: as a float, too large
    (-(2**200), "Invalid value for decimal"),
    (10**400, "invalid value for decimal"),      # no float value at all
    ([], "invalid value for decimal"),
    (b"1", "invalid value for decimal"),
    (object(), "invalid value for decimal"),
    (1j, "invalid value for decimal"),
])
def test_constructor_rejects(value, message):
    with pytest.raises(DecimalError) as info:
        Decimal(value)
    assert str(info.value) == message


@pytest.mark.parametrize("value", [2**96, -(2**96), 2**127 - 1, -(2**127)])
def test_integers_between_96_and_128_bits_are_internal_failures(value):
    with pytest.raises(InternalError):
        Decimal(value)


def test_constructor_argument_errors():
    with pytest.raises(TypeError):
        Decimal(1, 2)
    with pytest.raises(TypeError):
        Decimal(value=1)


# --- text ---------------------------------------------------------------------------------

@pytest.mark.parametrize("value, text", [
    ("0.005", "0.005"), ("0.00", "0.00"), ("1.50", "1.50"), ("-0.00", "-0.00"),
    ("0.0000000000000000000000000001", "0.0000000000000000000000000001"),
])
def test_str_and_repr(value, text):
    assert str(Decimal(value)) == text
    assert repr(Decimal(value)) == "Decimal { inner: " + text + " }"


# --- arithmetic ------------------------------------------------------------------------------

@pytest.mark.parametrize("expr, text", [
    (lambda: Decimal("1.5") + Decimal("2.25"), "3.75"),
    (lambda: Decimal(1) + "0.00", "1.00"),
    (lambda: "0.00" + Decimal(1), "1.00"),
    (lambda: 10 - Decimal(3), "7"),
    (lambda: Decimal(3) - 10, "-7"),
    (lambda: 1.5 * Decimal(2), "3.0"),
    (lambda: Decimal("0.00") * Decimal("0.0"), "0.000"),
    (lambda: Decimal(1) / 4, "0.25"),
    (lambda: 1 / Decimal(4), "0.25"),
    (lambda: Decimal(2) / 3, "0.6666666666666666666666666667"),
    (lambda: Decimal(1) / Decimal("10.000000000000000000000000003"),
     "0.1000000000000000000000000000"),
    (lambda: Decimal(-7) % 3, "-1"),
    (lambda: 7 % Decimal(-3), "1"),
    (lambda: Decimal("7.5") % 2, "1.5"),
    (lambda: Decimal(2) ** 10, "1024"),
    (lambda: 2 ** Decimal(10), "1024"),
    (lambda: pow(Decimal(2), 3, 5), "8"),
    (lambda: Decimal("1.10") ** 2, "1.21"),
    (lambda: Decimal(2) ** -2, "0.25"),
    (lambda: Decimal(0) ** 0, "1"),
    (lambda: -Decimal(0), "-0"),
    (lambda: -Decimal("-1.50"), "1.50"),
    (lambda: abs(Decimal("-1.50")), "1.50"),
    (lambda: abs(-Decimal(0)), "0"),
])
def test_operator_table(expr, text):
    assert str(expr()) == text


@pytest.mark.parametrize("expr", [
    lambda: Decimal(1) / 0,
    lambda: 1 / Decimal(0),
    lambda: Decimal(1) % 0,
    lambda: Decimal(MAX_TEXT) + 1,
    lambda: Decimal(MAX_TEXT) * 2,
    lambda: -Decimal(MAX_TEXT) - 1,
    lambda: Decimal(2) ** 100,
    lambda: Decimal(2) ** 4294967296,
])
def test_math_errors(expr):
    with pytest.raises(DecimalError) as info:
        expr()
    assert str(info.value) == MATH


@pytest.mark.parametrize("other, message", [
    (None, "invalid value for decimal"),
    ([], "invalid value for decimal"),
    ("x", "Invalid value for decimal"),
    (float("nan"), "Invalid value for decimal"),
])
def test_operands_are_converted_in_both_orders(other, message):
    d = Decimal("1.5")
    for op in (lambda: d + other, lambda: other + d, lambda: d * other, lambda: other / d,
               lambda: d ** other, lambda: d % other, lambda: other - d):
        with pytest.raises(DecimalError) as info:
            op()
        assert str(info.value) == message
    assert str(d) == "1.5"


def test_in_place_operators_make_new_objects():
    a = Decimal(1)
    b = a
    a += 2
    assert str(a) == "3" and str(b) == "1"
    a **= 2
    assert str(a) == "9"


# --- comparison and hash ------------------------------------------------------------------

def test_comparisons_are_numeric():
    assert Decimal("1.0") == 1
    assert Decimal("1.50") == Decimal("1.5") == Decimal(1.5) == 1.5
    assert -Decimal(0) == 0
    assert Decimal(1) < 2 and 2 > Decimal(1) and Decimal(1) <= "1.0" and Decimal(2) >= 1.5
    assert Decimal(1) != "1.01"
    assert not (Decimal(1) != 1)
    assert sorted([Decimal(3), Decimal("-1"), Decimal("2.5")]) == [-1, Decimal("2.5"), 3]


@pytest.mark.parametrize("other, message", [
    (None, "invalid value for decimal"),
    (object(), "invalid value for decimal"),
    ("not a number", "Invalid value for decimal"),
])
def test_comparison_with_unconvertible_values_raises(other, message):
    for op in (lambda: Decimal(1) == other, lambda: Decimal(1) != other,
               lambda: Decimal(1) < other, lambda: other > Decimal(1)):
        with pytest.raises(DecimalError) as info:
            op()
        assert str(info.value) == message


def test_hash():
    assert hash(Decimal(1)) == 16777216
    assert hash(Decimal("1.50")) == hash(Decimal("1.5")) == hash(Decimal(1.5))
    assert hash(-Decimal(0)) == hash(Decimal("0.000")) == 0
    assert hash(Decimal(1)) != hash(1)
    assert len({Decimal("2.0"), Decimal(2), Decimal("2.000")}) == 1


def expected_hash(d):
    """The numeric hash, recomputed from the normalized pickled state."""
    negative, m, s = parts(d)
    while s > 0 and m % 10 == 0:
        m //= 10
        s -= 1
    if m == 0:
        negative, s = False, 0
    flags = s << 16 | (1 << 31 if negative else 0)
    state = flags.to_bytes(4, "little") + m.to_bytes(12, "little")
    h = int.from_bytes(bytes(x ^ y for x, y in zip(state[:8], state[8:])), "big")
    if h >= 2**64 - 2:
        return -2
    return h - 2**64 if h >= 2**63 else h


# --- quantize, int, float ------------------------------------------------------------------

@pytest.mark.parametrize("value, precision, text", [
    ("1.2049", 2, "1.20"), ("-1.999", 0, "-1"), ("1.5", 6, "1.5"), ("1.5", 2**32 - 1, "1.5"),
    ("-0.001", 2, "0.00"), ("0.000", 1, "0.0"),
])
def test_quantize(value, precision, text):
    assert str(Decimal(value).quantize(precision)) == text


def test_quantize_argument_errors():
    with pytest.raises(OverflowError):
        Decimal(1).quantize(-1)
    with pytest.raises(OverflowError):
        Decimal(1).quantize(2**32)
    with pytest.raises(TypeError) as info:
        Decimal(1).quantize("2")
    assert str(info.value).startswith("argument 'precision': ")


def test_int_and_float():
    assert int(Decimal("-1.999")) == -1
    assert int(Decimal(MAX_TEXT)) == MAX
    assert int(Decimal("0.5")) == 0
    assert float(Decimal("0.1")) == 0.1
    assert float(Decimal(MAX_TEXT)) == 2.0**96
    assert math.copysign(1, float(-Decimal(0))) == -1


# --- grains and recorded amounts ---------------------------------------------------------

def test_grains():
    assert Decimal("1.0000009").to_usdc_grains() == 1000000
    assert Decimal("1.5").to_zol_grains() == 1500000000000000000
    assert Decimal("79228162514264337593543.950335").to_usdc_grains() == MAX
    for negative in ("-0.1", "-0", "-0.0000001"):
        with pytest.raises(DecimalError) as info:
            Decimal(negative).to_usdc_grains()
        assert str(info.value) == "Couldn't cast to u128 because overflow"
    with pytest.raises(InternalError) as info:
        Decimal(MAX_TEXT).to_usdc_grains()
    assert str(info.value) == "Multiplication overflowed"


def test_from_grains():
    assert str(Decimal.from_usdc_grains(1500000)) == "1.500000"
    assert str(Decimal.from_zol_grains(10**18)) == "1.000000000000000000"
    assert str(Decimal.from_usdc_grains(0)) == "0.000000"
    with pytest.raises(ZolCommonError) as info:
        Decimal.from_usdc_grains(2**127)
    assert str(info.value) == "out of range integral type conversion attempted"
    with pytest.raises(InternalError):
        Decimal.from_zol_grains(2**96)
    for bad in (-1, 2**128):
        with pytest.raises(OverflowError):
            Decimal.from_usdc_grains(bad)


@pytest.mark.parametrize("value, text", [
    ("1.23456789", "1.234567"), ("-1.2345678", "-1.234567"), ("2.500000", "2.5"),
    ("0.0000001", "0"), ("-0.0000001", "0"), ("123456.1234567", "123456.123456"),
    ("5.000", "5"), (10**23, "79228162514264337593543.950335"),
    (-(10**23), "-100000000000000000000000"),
])
def test_recorded_amount(value, text):
    recorded = Decimal(value).recorded_amount()
    assert str(recorded) == text
    assert str(recorded.recorded_amount()) == text


# --- pickling state -----------------------------------------------------------------------

@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
@pytest.mark.parametrize("text", ["-1.50", "0.00", "-0", MAX_TEXT, "0.0000000000000000000000000001"])
def test_pickle_round_trip_keeps_the_representation(protocol, text):
    d = Decimal(text)
    assert str(pickle.loads(pickle.dumps(d, protocol))) == text
    assert str(copy.copy(d)) == text and str(copy.deepcopy(d)) == text


def test_state_layout():
    state = Decimal("-1.50").__getstate__()
    assert state == (0x80020000).to_bytes(4, "little") + (150).to_bytes(12, "little")


@pytest.mark.parametrize("flags, mantissa, text", [
    (0x7FE0FFFF | 1 << 16, 15, "1.5"),
    (29 << 16, 15, "0.0000000000000000000000000002"),
    (30 << 16, 150, "0.0000000000000000000000000002"),
    (31 << 16, 1499, "0.0000000000000000000000000001"),
    (0x80000000, 0, "-0"),
])
def test_setstate_normalizes(flags, mantissa, text):
    d = Decimal()
    assert d.__setstate__(flags.to_bytes(4, "little") + mantissa.to_bytes(12, "little")) is None
    assert str(d) == text


def test_setstate_replaces_the_hash_too():
    d = Decimal(1)
    assert hash(d) == 16777216
    d.__setstate__(Decimal("2.50").__getstate__())
    assert str(d) == "2.50" and hash(d) == hash(Decimal("2.5"))


def test_setstate_rejects_bad_states_and_leaves_the_value():
    d = Decimal("2.5")
    with pytest.raises(TypeError) as info:
        d.__setstate__(bytearray(16))
    assert str(info.value).startswith("argument 'state': ")
    with pytest.raises(InternalError):
        d.__setstate__(b"\x00" * 15)
    assert str(d) == "2.5"


# --- properties against exact rational arithmetic ----------------------------------------

mantissas = st.one_of(st.integers(0, 10**12), st.integers(0, MAX))
decimals = st.builds(
    lambda neg, m, s: model.text(neg, m, s), st.booleans(), mantissas, st.integers(0, 28))
typical = st.builds(
    lambda neg, m, s: model.text(neg, m, s), st.booleans(), st.integers(0, 10**12),
    st.integers(0, 6))
operands = st.one_of(typical, decimals)


def check(result, expected):
    if expected is None:
        assert isinstance(result, DecimalError) and str(result) == MATH
    else:
        assert not isinstance(result, Exception), result
        assert str(result) == model.text(*expected)


def attempt(fn):
    try:
        return fn()
    except DecimalError as e:
        return e


@settings(max_examples=400)
@given(operands, operands)
def test_add_and_sub_match_the_exact_model(a, b):
    da, db = Decimal(a), Decimal(b)
    pa, pb = parts(da), parts(db)
    check(attempt(lambda: da + db), model.add(pa, pb))
    neg_b = (not pb[0], pb[1], pb[2])
    check(attempt(lambda: da - db), model.add(pa, neg_b))


@settings(max_examples=400)
@given(operands, operands)
def test_mul_matches_the_exact_model(a, b):
    da, db = Decimal(a), Decimal(b)
    check(attempt(lambda: da * db), model.mul(parts(da), parts(db)))


@settings(max_examples=400)
@given(operands, operands)
@example("1", "3")
@example("55459713759985036315480765.235", "0.07")
def test_div_matches_the_digit_rule_and_rounds_to_nearest(a, b):
    da, db = Decimal(a), Decimal(b)
    result = attempt(lambda: da / db)
    check(result, model.div(parts(da), parts(db)))
    if not isinstance(result, Exception):
        exact = Fraction(a) / Fraction(b)
        ulp = Fraction(1, 10 ** parts(result)[2])
        assert abs(Fraction(str(result)) - exact) <= ulp / 2


@settings(max_examples=300)
@given(operands, operands)
def test_rem_is_exact_with_the_sign_of_the_dividend(a, b):
    da, db = Decimal(a), Decimal(b)
    result = attempt(lambda: da % db)
    check(result, model.rem(parts(da), parts(db)))
    if not isinstance(result, Exception) and Fraction(b) != 0:
        fa, fb = Fraction(a), Fraction(b)
        q = abs(fa) // abs(fb)
        assert Fraction(str(result)) == fa - (q if (fa < 0) == (fb < 0) else -q) * fb


@settings(max_examples=300)
@given(operands, operands)
def test_comparisons_match_fractions(a, b):
    fa, fb = Fraction(a), Fraction(b)
    da, db = Decimal(a), Decimal(b)
    assert (da < db) == (fa < fb)
    assert (da == db) == (fa == fb)
    assert (da >= b) == (fa >= fb)
    if fa == fb:
        assert hash(da) == hash(db)


@settings(max_examples=300)
@given(operands)
def test_hash_and_state_follow_the_documented_layout(a):
    d = Decimal(a)
    assert hash(d) == expected_hash(d)
    negative, m, s = parts(d)
    assert d.__getstate__() == ((s << 16) | (negative << 31)).to_bytes(4, "little") + \
        m.to_bytes(12, "little")


@settings(max_examples=500)
@given(st.floats(allow_nan=False, allow_infinity=False))
@example(0.1)
@example(1.15)
@example(2.0**-1074)
def test_float_conversion_matches_the_model(x):
    expected = model.from_float(x)
    try:
        d = Decimal(x)
    except DecimalError as e:
        assert expected is None and str(e) == "Invalid value for decimal"
        return
    assert str(d) == model.text(*expected)


@settings(max_examples=300)
@given(decimals)
def test_text_round_trip_and_float_nearest(text):
    d = Decimal(text)
    assert str(d) == text
    assert float(d) == float(Fraction(text))
    assert int(d) == int(Fraction(text))


@settings(max_examples=300)
@given(operands, st.integers(0, 30))
def test_quantize_truncates_toward_zero(a, precision):
    d = Decimal(a)
    q = d.quantize(precision)
    negative, m, s = parts(d)
    if s <= precision:
        assert str(q) == str(d)
    else:
        assert parts(q)[2] == precision
        assert Fraction(str(q)) == Fraction(int(Fraction(a) * 10**precision), 10**precision)


@settings(max_examples=300)
@given(operands)
def test_recorded_amount_truncates_to_six_places(a):
    r = Decimal(a).recorded_amount()
    cap = Fraction("79228162514264337593543.950335")
    exact = min(Fraction(a), cap)
    expected = Fraction(int(exact * 10**6), 10**6)
    assert Fraction(str(r)) == expected
    assert str(r) == str(r.recorded_amount())
    assert parts(r)[2] <= 6 and (parts(r)[2] == 0 or parts(r)[1] % 10 != 0)


@settings(max_examples=300)
@given(st.text(max_size=40))
def test_hostile_text_raises_only_the_documented_error(text):
    try:
        d = Decimal(text)
    except DecimalError as e:
        assert str(e) == "Invalid value for decimal"
    else:
        assert Decimal(str(d)) == d


@settings(max_examples=200)
@given(st.integers())
def test_any_int_is_exact_or_rejected(n):
    if abs(n) <= MAX:
        assert int(Decimal(n)) == n and str(Decimal(n)) == str(n)
    elif abs(n) < 2**127 or n == -(2**127):
        with pytest.raises(InternalError):
            Decimal(n)
    else:
        with pytest.raises(DecimalError):
            Decimal(n)
