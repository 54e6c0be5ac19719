#!/usr/bin/env python3
"""Leak check of the bound classes: every method family, error paths
included, called many times in a row.

For each family, one round calls every member of the family's classes once,
each failing call with the exception it must raise. After a warm-up the
script runs --count rounds and fails when
  - the reference count of a receiver, an argument, a class or an exception
    type changed (a reference taken and never given back, or a leaked
    instance, which holds a reference to its class);
  - the interpreter's allocator holds more blocks than before (Python
    objects that were never freed), unless objects come from malloc
    (PYTHONMALLOC=malloc, as under the sanitizers);
  - the process's resident memory grew by more than --rss-limit-kib (memory
    of the native code that was never freed); --no-rss skips this, for runs
    under AddressSanitizer, whose quarantine holds freed memory on purpose.
Object and reference leaks show after a single round; native memory needs
enough rounds to rise above the noise (about a million for a few bytes per
call). The default --count keeps `make test` fast; `make leak-check` runs
a million rounds per family.

The operator context is read from a deployment file written to a temporary
directory (APP_CONFIG), since a failed first read would fail for good."""
import argparse
import copy
import gc
import json
import os
import pickle
import sys
import tempfile
import time

QUENTERAL = "0x5FbDB2315678afecb367f032d93F642f64180aa3"
USDC = "0x" + "0b" * 20
ZOL = "0x" + "0a" * 20


def write_deployment(directory):
    ethereum = os.path.join(directory, "ethereum")
    os.makedirs(ethereum, exist_ok=True)
    meta = {"addresses": {"quenteralAddress": QUENTERAL, "zolAddress": ZOL, "usdcAddress": USDC},
            "chainId": 31337, "ethRpcUrl": "http://localhost:8545"}
    with open(os.path.join(ethereum, "addresses.json"), "w") as f:
        json.dump({"snapshot": meta}, f)


def raises(expected, call, *args):
    """Calls call(*args) and checks that it raises `expected`, a type or, for
    the internal-error exception the module does not export, its name."""
    try:
        call(*args)
    except BaseException as e:  # noqa: BLE001 - the internal error derives from BaseException
        if isinstance(expected, str) and type(e).__name__ == expected:
            return
        if isinstance(expected, type) and isinstance(e, expected):
            return
        raise AssertionError(f"{call!r}{args!r} raised {type(e).__name__}: {e}") from e
    raise AssertionError(f"{call!r}{args!r} did not raise {expected}")


FAMILIES = {}


def family(function):
    """Registers a family: a function returning (one round, objects to watch)."""
    FAMILIES[function.__name__] = function
    return function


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
        copy.deepcopy(a), pickle.loads(pickle.dumps(a))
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
        copy.deepcopy(word), pickle.loads(pickle.dumps(word))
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


@family
def keys():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.state import keys as k
    from zol_python.h256 import H256

    trader, strategy, hash25 = "0x00" + "aa" * 20, "0x2576ebd1", "0x" + "ab" * 25
    symbol, name, epoch = ProductSymbol("ETHFH"), "main", 2**64 - 1
    made = [k.TraderKey(trader), k.StrategyKey(trader, strategy),
            k.PositionKey(trader, strategy, symbol), k.BookOrderKey("ETHP", hash25),
            k.PriceKey(symbol, hash25), k.InsuranceFundKey(), k.StatsKey(trader),
            k.SignerKey(trader), k.InsuranceFundContributionKey(trader), k.EpochMetadataKey(epoch)]
    words = [key.encode_key() for key in made]
    wrong = H256.from_bytes(bytes([13]) + bytes(31))
    stray = H256.from_bytes(bytes([3, 0xFF, 0xFF, 0xFF, 0xFF]) + bytes(27))
    bad_hex, short_hex = "0xzz", "0xabcd"

    def one_round():
        k.TraderKey(trader), k.StrategyKey(trader, strategy), k.PositionKey(trader, strategy, "ETHP")
        k.BookOrderKey(symbol, hash25), k.PriceKey("BTCP", hash25), k.InsuranceFundKey()
        k.StatsKey(trader), k.SignerKey(trader), k.InsuranceFundContributionKey(trader)
        k.EpochMetadataKey(epoch)
        for key, word in zip(made, words):
            cls = type(key)
            key.encode_key(), cls.decode_key(word), repr(key), hash(key), copy.deepcopy(key)
            key == key, key < key
            raises(ZolCommonError, cls.decode_key, wrong)
            raises(TypeError, cls.decode_key, trader)
        made[1].trader_address, made[1].strategy_id_hash, made[2].symbol, made[3].order_hash
        made[4].index_price_hash, made[6].trader, made[9].epoch_id
        made[1].as_position_key(symbol), made[2].as_strategy_key(), made[6].as_trader_key()
        k.StrategyKey.generate_strategy_id_hash(name)
        raises(ZolCommonError, k.TraderKey, bad_hex)
        raises(ZolCommonError, k.TraderKey, short_hex)
        raises(ZolCommonError, k.StrategyKey, trader, hash25)
        raises(ZolCommonError, k.BookOrderKey, "ethp", hash25)
        raises(ZolCommonError, k.PositionKey.decode_key, stray)
        raises(ZolCommonError, k.StrategyKey.generate_strategy_id_hash, name * 8)
        raises(TypeError, k.TraderKey, epoch)
        raises(TypeError, made[1].as_position_key, "ETHP")
        raises(OverflowError, k.EpochMetadataKey, -1)
        raises(TypeError, k.EpochMetadataKey)

    return one_round, [k.TraderKey, k.PositionKey, k.EpochMetadataKey, ZolCommonError, trader,
                       strategy, hash25, symbol, name, epoch, wrong, stray, bad_hex, short_hex,
                       *made, *words]


@family
def product_symbol():
    from zol_python.common import ProductSymbol, ZolCommonError

    perpetual, future, kind_alone = ProductSymbol("ETHP"), ProductSymbol("ETHFH"), ProductSymbol("PX")
    text, lower, long_text = "BTCP", "ethp", "E" * 100 + "P"

    def one_round():
        ProductSymbol(text), str(future), repr(future), len(perpetual), hash(perpetual)
        perpetual == future, perpetual != future, copy.deepcopy(future)
        perpetual.is_perpetual(), future.is_future(), str(kind_alone)
        raises(ZolCommonError, ProductSymbol, lower)
        raises(ZolCommonError, ProductSymbol, long_text)
        raises(TypeError, ProductSymbol, 7)
        raises("InternalError", kind_alone.is_perpetual)
        raises(TypeError, lambda: perpetual < future)

    return one_round, [ProductSymbol, ZolCommonError, perpetual, future, kind_alone, text,
                       lower, long_text]


@family
def order_side():
    from zol_python.common import ZolCommonError
    from zol_python.common.enums import OrderSide

    bid, name, wrong = OrderSide.Bid, "Ask", "bid"

    def one_round():
        OrderSide(name), repr(bid), int(bid), bid == OrderSide.Ask, bid == 0, bid != 1
        raises(ZolCommonError, OrderSide, wrong)
        raises(TypeError, OrderSide, 0)

    return one_round, [OrderSide, ZolCommonError, bid, name, wrong]


@family
def advance_time():
    from zol_python.common.requests import AdvanceTime

    value, stamp, too_big = 2**64 - 1, -(2**63), 2**64
    made = AdvanceTime(1, 2)

    def one_round():
        AdvanceTime(value, stamp), made.value, made.timestamp, repr(made)
        raises(OverflowError, AdvanceTime, too_big, stamp)
        raises(OverflowError, AdvanceTime, -1, stamp)
        raises(TypeError, AdvanceTime, value, "1")
        raises(TypeError, AdvanceTime, value)

    return one_round, [AdvanceTime, value, stamp, too_big, made]


@family
def token_symbol():
    from zol_python.common import TokenSymbol, ZolCommonError

    usdc, unknown, malformed = TokenSymbol.USDC, "0x" + "0c" * 20, "0x12"

    def one_round():
        usdc.address(), TokenSymbol.ZOL.address(), TokenSymbol.from_address(USDC)
        TokenSymbol.from_address(ZOL), repr(usdc), int(usdc), usdc == 0, usdc != TokenSymbol.ZOL
        raises("InternalError", TokenSymbol.from_address, unknown)
        raises(ZolCommonError, TokenSymbol.from_address, malformed)
        raises(TypeError, TokenSymbol.from_address, 1)
        raises(TypeError, TokenSymbol)

    return one_round, [TokenSymbol, ZolCommonError, usdc, unknown, malformed]


@family
def operator_context():
    from zol_python.common import OperatorContext, get_operator_context

    held = get_operator_context()

    def one_round():
        context = get_operator_context()
        context.contract_address, context.chain_id, context == held, hash(context), repr(context)
        raises(TypeError, OperatorContext)
        raises(TypeError, get_operator_context, 1)

    return one_round, [OperatorContext, get_operator_context, held]


def rss_kib():
    with open("/proc/self/statm") as f:
        resident_pages = int(f.read().split()[1])
    return resident_pages * os.sysconf("SC_PAGE_SIZE") // 1024


def check(name, count, rss_limit_kib, check_rss):
    one_round, watched = FAMILIES[name]()
    for _ in range(max(1000, count // 100)):  # caches, free lists, arenas
        one_round()
    gc.collect()
    references = [sys.getrefcount(obj) for obj in watched]
    blocks, rss, start = sys.getallocatedblocks(), rss_kib(), time.monotonic()
    for _ in range(count):
        one_round()
    gc.collect()
    seconds = time.monotonic() - start
    grown_blocks, grown_rss = sys.getallocatedblocks() - blocks, rss_kib() - rss
    # Counted exactly as before the rounds, so that the counting adds the same.
    after = [sys.getrefcount(obj) for obj in watched]
    problems = [f"reference count of {obj!r:.60} went from {b} to {a}"
                for obj, b, a in zip(watched, references, after) if a != b]
    # The interpreter's free lists and caches hold a varying number of blocks
    # (up to a few hundred); a leak in any call adds one block every round.
    if grown_blocks > 256:
        problems.append(f"{grown_blocks} more allocated blocks")
    if check_rss and grown_rss > rss_limit_kib:
        problems.append(f"resident memory grew by {grown_rss} KiB")
    print(f"{name:17} {count} rounds in {seconds:6.1f} s: blocks {grown_blocks:+d}, "
          f"resident memory {grown_rss:+d} KiB" + ("" if check_rss else " (not checked)"))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=20_000, help="rounds per family")
    parser.add_argument("--rss-limit-kib", type=int, default=2048,
                        help="resident memory growth allowed per family")
    parser.add_argument("--no-rss", action="store_true", help="do not check resident memory")
    parser.add_argument("families", nargs="*", metavar="family",
                        help=f"families to check (default: all): {', '.join(FAMILIES)}")
    args = parser.parse_args()
    unknown = set(args.families) - set(FAMILIES)
    if unknown:
        parser.error(f"unknown families: {', '.join(sorted(unknown))}")

    with tempfile.TemporaryDirectory() as config:
        write_deployment(config)
        os.environ["APP_CONFIG"] = config
        os.environ["CONTRACT_DEPLOYMENT"] = "snapshot"
        failed = False
        for name in args.families or FAMILIES:
            for problem in check(name, args.count, args.rss_limit_kib, not args.no_rss):
                print(f"  LEAK {name}: {problem}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
