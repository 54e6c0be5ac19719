"""An independent model of the accounting formulas, on top of decimal_model.

Values are (negative, mantissa, scale) triples, as in decimal_model, so that
tests compare digits and scale, not just numbers. Arithmetic that the decimal
type cannot represent raises Overflow carrying the text the module reports.
"""
import decimal_model as dm

ZERO = (False, 0, 0)
ONE = (False, 1, 0)
RECORDED_MAX = (False, dm.MAX, 6)

EMPTY, LONG, SHORT = "Empty", "Long", "Short"

FUNDING_UPPER_BOUND = (False, 5, 3)
FUNDING_LOWER_BOUND = (True, 5, 3)
MAKER_FEE = (False, 0, 0)
TAKER_FEE = (False, 2, 3)


class Overflow(Exception):
    """The decimal type could not hold a result; str() is the module's text."""


def value(x):
    return dm.value(*x)


def text(x):
    return dm.text(*x)


def negate(x):
    return (not x[0], x[1], x[2])


def _checked(result, message):
    if result is None:
        raise Overflow(message)
    return result


def add(a, b):
    return _checked(dm.add(a, b), "Addition overflowed")


def sub(a, b):
    return _checked(dm.add(a, negate(b)), "Subtraction overflowed")


def mul(a, b):
    return _checked(dm.mul(a, b), "Multiplication overflowed")


def div(a, b):
    if b[1] == 0:
        raise Overflow("Division by zero")
    return _checked(dm.div(a, b), "Division overflowed")


def record(x):
    """The recorded amount: capped at the recorded maximum, truncated toward
    zero to 6 places, trailing zeros removed, zero positive at scale 0."""
    if value(x) > value(RECORDED_MAX):
        x = RECORDED_MAX
    negative, mantissa, scale = x
    if scale > 6:
        mantissa //= 10 ** (scale - 6)
        scale = 6
    while scale > 0 and mantissa % 10 == 0:
        mantissa //= 10
        scale -= 1
    return ZERO if mantissa == 0 else (negative, mantissa, scale)


# --- positions: (side, balance, avg_entry_price), the amounts recorded -------------------

def avg_pnl(side, avg_entry_price, ref_price):
    if side == LONG:
        return sub(ref_price, avg_entry_price)
    if side == SHORT:
        return sub(avg_entry_price, ref_price)
    return ZERO


def unrealized_pnl(side, avg_entry_price, ref_price, amount):
    return mul(avg_pnl(side, avg_entry_price, ref_price), amount)


def avg_entry_price(position, price, amount):
    side, balance, avg = position
    if side == EMPTY:
        return price
    return div(add(mul(avg, balance), mul(price, amount)), add(balance, amount))


def increase(position, price, amount):
    side, balance, _ = position
    avg = record(avg_entry_price(position, price, amount))
    return (side, record(add(balance, amount)), avg), ZERO


def decrease(position, price, amount):
    side, balance, avg = position
    pnl = mul(amount, avg_pnl(side, avg, price))
    balance = record(sub(balance, amount))
    return (EMPTY if balance[1] == 0 else side, balance, avg), pnl


class CrossOverEmpty(Exception):
    pass


def cross_over(position, price, amount):
    side, balance, avg = position
    pnl = unrealized_pnl(side, avg, price, balance)
    if side == EMPTY:
        raise CrossOverEmpty()
    flipped = SHORT if side == LONG else LONG
    return (flipped, record(sub(amount, balance)), record(price)), pnl


def bankruptcy_price(position, mark_price, account_total_value):
    side, balance, _ = position
    if side == EMPTY:
        raise Overflow("Bankruptcy price not applicable to empty position")
    sign = ONE if side == LONG else negate(ONE)
    return sub(mark_price, mul(sign, div(account_total_value, balance)))


# --- prices and fees ------------------------------------------------------------------------

def mark_price(index_price, metadata):
    """metadata: ("Ema", ema) or ("Average", accum, count); all amounts recorded."""
    if metadata[0] == "Average":
        _, accum, count = metadata
        return record(div(add(accum, index_price), (False, count + 1, 0)))
    ema = metadata[1]
    if ema[0]:
        floor = mul(FUNDING_LOWER_BOUND, index_price)
        premium = ema if value(ema) > value(floor) else floor
    else:
        cap = mul(FUNDING_UPPER_BOUND, index_price)
        premium = cap if value(cap) < value(ema) else ema
    return record(add(index_price, premium))


def trading_fee(taker, amount, price):
    return mul(mul(amount, price), TAKER_FEE if taker else MAKER_FEE)
