"""An independent model of the decimal rules, written with exact fractions.

Each function returns the expected (negative, mantissa, scale) of a result,
or None when the result overflows, so tests can compare digits and scale,
not just the number.
"""
from fractions import Fraction
import math

MAX = 2**96 - 1
MAX_SCALE = 28


def parts(d):
    """(negative, mantissa, scale) of a zol Decimal, read from its text."""
    text = str(d)
    negative = text.startswith("-")
    text = text.lstrip("-")
    whole, _, frac = text.partition(".")
    return negative, int(whole + frac), len(frac)


def value(negative, mantissa, scale):
    v = Fraction(mantissa, 10**scale)
    return -v if negative else v


def text(negative, mantissa, scale):
    digits = str(mantissa).rjust(scale + 1, "0")
    body = digits if scale == 0 else digits[:-scale] + "." + digits[-scale:]
    return ("-" if negative else "") + body


def round_half_even(x):
    """x >= 0 a Fraction; nearest integer, ties to even."""
    floor = math.floor(x)
    rest = x - floor
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and floor % 2 == 1):
        return floor + 1
    return floor


def round_half_up(x):
    return math.floor(x + Fraction(1, 2))


def fit_half_even(exact, scale, negative):
    """Drops digits of `exact` (>= 0) from `scale` down until it fits."""
    k = max(0, scale - MAX_SCALE)
    while k <= scale:
        m = round_half_even(exact * 10 ** (scale - k))
        if m <= MAX:
            return negative, m, scale - k
        k += 1
    return None


def add(a, b):
    (na, ma, sa), (nb, mb, sb) = a, b
    exact = value(*a) + value(*b)
    scale = max(sa, sb)
    if exact == 0:
        return na and nb, 0, scale
    return fit_half_even(abs(exact), scale, exact < 0)


def mul(a, b):
    (na, ma, sa), (nb, mb, sb) = a, b
    return fit_half_even(abs(value(*a) * value(*b)), sa + sb, na != nb)


def div(a, b):
    (na, m1, s1), (nb, m2, s2) = a, b
    if m2 == 0:
        return None
    s = s1 - s2
    if s < 0:
        q, r = divmod(m1 * 10 ** (-s), m2)
        s = 0
    else:
        q, r = divmod(m1, m2)
    if q > MAX:
        return None
    while r and s < MAX_SCALE:
        nq = q * 10 + (r * 10) // m2
        if nq > MAX:
            break
        q, r, s = nq, (r * 10) % m2, s + 1
    if r and (2 * r > m2 or (2 * r == m2 and q % 2)):
        q += 1
        if q > MAX:
            if s == 0:
                return None
            q, s = (q + 5) // 10, s - 1
    return na != nb, q, s


def rem(a, b):
    (na, m1, s1), (nb, m2, s2) = a, b
    if m2 == 0:
        return None
    scale = max(s1, s2)
    r = (m1 * 10 ** (scale - s1)) % (m2 * 10 ** (scale - s2))
    return na, r, scale


def from_float(x):
    """The float conversion: one half-up rounding of the exact binary value to
    the most places that fit, then half-up digit drops while the mantissa is
    2^52 or more, then trailing zeros removed."""
    if math.isnan(x) or math.isinf(x):
        return None
    negative = math.copysign(1.0, x) < 0
    exact = abs(Fraction(x))
    if exact == 0:
        return negative, 0, 0
    if exact.denominator == 1:
        return (negative, int(exact), 0) if exact <= MAX else None
    scale = MAX_SCALE
    while round_half_up(exact * 10**scale) > MAX:
        scale -= 1
    m = round_half_up(exact * 10**scale)
    while scale > 0 and m >= 2**52:
        m, digit = divmod(m, 10)
        if digit >= 5:
            m += 1
        scale -= 1
    while scale > 0 and m % 10 == 0:
        m //= 10
        scale -= 1
    if m == 0:
        scale = 0
    return negative, m, scale
