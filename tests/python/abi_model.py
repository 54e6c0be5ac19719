"""Models of the leaf field forms for the codec tests: amounts with their
I128 words, product symbols with their packed bytes and short texts, and the
eth_abi encoding of an item token."""
from fractions import Fraction

import eth_abi
from hypothesis import strategies as st

MAX_SCALED = 2**96 - 1  # the recorded maximum times 10^6


# --- models of the field forms ----------------------------------------------------

def decimal_text(mantissa, scale):
    sign = "-" if mantissa < 0 else ""
    digits = str(abs(mantissa)).rjust(scale + 1, "0")
    return sign + (digits[:-scale] + "." + digits[-scale:] if scale else digits)


def recorded_scaled(mantissa, scale):
    """value * 10^6 of the recorded amount: truncated toward zero to 6 places,
    capped above at the recorded maximum (there is no lower bound)."""
    value = Fraction(mantissa, 10**scale)
    if value > Fraction(MAX_SCALED, 10**6):
        return MAX_SCALED
    scaled = abs(value) * 10**6
    whole = scaled.numerator // scaled.denominator
    return -whole if value < 0 else whole


def i128_word(scaled):
    """The I128 word: byte 15 the sign, the magnitude recorded again, so
    capped at the recorded maximum for negative amounts too."""
    magnitude = min(abs(scaled), MAX_SCALED)
    return (1 << 128) + magnitude if scaled < 0 else magnitude


# An amount as (text given to the constructor, its I128 word value).
@st.composite
def amounts(draw, bound=2**96 - 1):
    mantissa = draw(st.integers(-bound, bound))
    scale = draw(st.integers(0, 28))
    return decimal_text(mantissa, scale), i128_word(recorded_scaled(mantissa, scale))


# Amounts that decode back to themselves: a negative amount below minus the
# recorded maximum encodes as that bound.
@st.composite
def round_trip_amounts(draw):
    return draw(amounts(bound=MAX_SCALED // 10**6))


u64 = st.integers(0, 2**64 - 1)
CHARSET = "0ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def pack_symbol(text):
    """The packed 6-byte form: 5-bit codes of the underlying and the kind letter."""
    kind_at = max(text.rfind("P"), text.rfind("F"))
    chars, quarter = text[:kind_at + 1], text[kind_at + 1:]
    n = sum(CHARSET.index(c) << (5 * k) for k, c in enumerate(chars))
    return n.to_bytes(4, "little") + bytes([ord(quarter) if quarter else 0, 0])


def short_text(text):
    raw = text.encode()
    return bytes([len(raw)]) + raw + bytes(31 - len(raw))


# "0" packs to nothing, so it is left out to keep texts unchanged.
symbols = st.builds(lambda u, p: u + p, st.text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", max_size=4),
                    st.sampled_from(["P", "FH", "FM", "FU", "FZ"])).filter(lambda s: len(s) >= 2)
trader_addresses = st.binary(min_size=20, max_size=20).map(lambda b: b"\x00" + b)
addresses = st.binary(min_size=20, max_size=20)
spec_texts = st.text(st.characters(blacklist_categories=("Cs",)), max_size=300)


def eth_encode(value_type, kind, value):
    return eth_abi.encode([f"(uint256,{value_type})"], [(kind, value)])
