"""Leak families of zol_python.decimal and zol_python.h256."""
import copy
import pickle

from leak_families.registry import family, raises


@family
def decimal():
    from zol_python.decimal import Decimal, DecimalError
    from zol_python.common import ZolCommonError

    a, b, zero = Decimal("1.50"), Decimal(-3), Decimal(0)
    text, integer, real, state = "2.25", 7, 2.5, Decimal("-1.5").__getstate__()
    big, bad_text, surrogate = 2**127, "1,5", "\ud800"
    target = Decimal()

    def one_round():
        Decimal(), Decimal(None), Decimal(text), Decimal(integer), Decimal(real), Decimal(a)
        a + b, a - text, a * integer, a / b, a % b, a ** 2, b ** real, integer - a, text * a
        -a, abs(b), int(a), float(a), str(a), repr(a), hash(a)
        a < b, a <= text, a == integer, a != real, a > b, a >= zero
        a.recorded_amount(), a.to_usdc_grains(), a.to_zol_grains(), a.quantize(1)
        Decimal.from_usdc_grains(integer), Decimal.from_zol_grains(integer)
        target.__setstate__(state)
        target.__getstate__()
        copy.deepcopy(a), pickle.loads(pickle.dumps(a)), a.__reduce__()
        raises(DecimalError, Decimal, bad_text)
        raises(DecimalError, Decimal, surrogate)
        raises(DecimalError, Decimal, [])
        raises(DecimalError, Decimal, float("nan"))
        raises("InternalError", Decimal, 2**96)
        raises(DecimalError, lambda: a / zero)
        raises(DecimalError, lambda: a % zero)
        raises(DecimalError, lambda: a == None)  # noqa: E711 - comparing with None raises
        raises(DecimalError, lambda: a + bad_text)
        raises(DecimalError, lambda: a ** big)
        raises(DecimalError, b.to_usdc_grains)
        raises(ZolCommonError, Decimal.from_usdc_grains, big)
        raises(OverflowError, Decimal.from_usdc_grains, -1)
        raises(TypeError, a.quantize, text)
        raises(OverflowError, a.quantize, -1)
        raises(TypeError, target.__setstate__, text)
        raises("InternalError", target.__setstate__, b"short")
        raises(TypeError, Decimal, 1, 2)
        raises(TypeError, lambda: a // b)

    return one_round, [Decimal, DecimalError, ZolCommonError, a, b, zero, text, integer, real,
                       state, big, bad_text, surrogate, target]


@family
def h256():
    from zol_python.h256 import H256, H256Error

    raw, short, text = bytes(range(32)), b"\x00" * 31, "text"
    word, other = H256.from_bytes(raw), H256.zero()

    def one_round():
        H256.from_bytes(raw).as_bytes(), H256.zero().is_zero()
        word.get_bit(3), word.fork_height(other), word.parent_path(9), word.copy_bits(9)
        other.set_bit(200), other.clear_bit(200)
        word == other, word != raw, repr(word), str(word)
        other.__setstate__(word.__getstate__())
        copy.deepcopy(word), pickle.loads(pickle.dumps(word)), word.__reduce__()
        raises(H256Error, H256.from_bytes, short)
        raises(TypeError, H256.from_bytes, text)
        raises(OverflowError, word.get_bit, 256)
        raises(OverflowError, word.set_bit, -1)
        raises(TypeError, word.copy_bits, text)
        raises(TypeError, word.fork_height, raw)
        raises("InternalError", other.__setstate__, short)
        raises(TypeError, other.__setstate__, text)
        raises(TypeError, hash, word)
        raises(TypeError, H256)

    return one_round, [H256, H256Error, raw, short, text, word, other]
