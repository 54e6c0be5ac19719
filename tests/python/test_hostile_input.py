"""Hostile input from Python: huge texts, text that has no UTF-8 form, text
with NUL bytes, deployment files that are deep, huge or not JSON, and symbol
bytes that unpack but do not parse. Each must give its documented exception
(or value), never a crash, a hang or a blow-up of memory.

The big inputs run in a fresh interpreter that reports how far its peak
memory rose during the call; the bound is a small multiple of the input's
size, so a reader that copies per character or builds the whole of a deep
document fails while one that reads once passes. Those runs are also cut off
after a while, so a reader that hangs fails too."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

from internal_error import InternalError
from zol_python.common import ProductSymbol, TokenSymbol, ZolCommonError
from zol_python.common.enums import OrderSide
from zol_python.common.specs import SingleNamePerpetual, SpecsKind
from zol_python.common.state import Specs
from zol_python.common.state.keys import (BookOrderKey, InsuranceFundContributionKey,
                                          PositionKey, PriceKey, SignerKey, SpecsKey,
                                          StatsKey, StrategyKey, TraderKey)
from zol_python.common.transactions import (InsuranceFundUpdateKind, StrategyUpdateKind,
                                            TraderUpdateKind)
from zol_python.decimal import Decimal, DecimalError
from zol_python.h256 import H256

MIB = 1 << 20
TRADER = "0x00" + "aa" * 20
STRATEGY = "0x2576ebd1"
HASH25 = "0x" + "ab" * 25


def run_measured(code, env=None, timeout=120):
    """Runs `code` in a new interpreter (the current environment plus `env`)
    and returns the JSON value it prints last. The code calls measured(fn),
    which returns {"ok": value} or {"type", "message"} and records in
    "growth_kib" how far the process's peak memory rose during fn()."""
    prelude = textwrap.dedent("""
        import json

        def rss_kib(field):
            with open("/proc/self/status") as status:
                for line in status:
                    if line.startswith(field + ":"):
                        return int(line.split()[1])

        def measured(fn):
            # The peak of this process image only (getrusage would report the
            # parent's peak, kept across exec); "5" resets it to the current size.
            with open("/proc/self/clear_refs", "w") as clear:
                clear.write("5")
            before = rss_kib("VmRSS")
            try:
                out = {"ok": fn()}
            except BaseException as e:
                out = {"type": type(e).__name__, "message": str(e)}
            out["growth_kib"] = rss_kib("VmHWM") - before
            return out
    """)
    full_env = dict(os.environ)
    full_env.update(env or {})
    if "ASAN_OPTIONS" in full_env:
        # AddressSanitizer holds freed memory back (its quarantine), which
        # would count as growth here; this child reuses it as a plain run does.
        full_env["ASAN_OPTIONS"] += ":quarantine_size_mb=0"
    # A hang is a failure too: the run is cut off well after any sane reader
    # would have finished.
    done = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, env=full_env, timeout=timeout)
    assert done.returncode == 0, done.stderr[-4000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


# --- huge texts ---------------------------------------------------------------

TEN_MB = 10 * MIB


@pytest.mark.parametrize("label,make_text,expected", [
    ("integer digits beyond 96 bits", "'1' * n", "Invalid value for decimal"),
    ("fraction digits beyond 28 places", "'0.' + '1' * n", "0.1111111111111111111111111111"),
    ("leading zeros", "'0' * n + '1'", "1"),
    ("separators", "'1' + '_' * n", "1"),
    ("exponent digits", "'1e' + '9' * n", "Invalid value for decimal"),
    ("a bad character at the end", "'1' * n + 'x'", "Invalid value for decimal"),
    ("points", "'.' * n", "Invalid value for decimal"),
])
def test_ten_megabyte_decimal_text(label, make_text, expected):
    code = f"""
        from zol_python.decimal import Decimal
        n = {TEN_MB}
        text = {make_text}
        as_value = measured(lambda: str(Decimal(text)))
        as_operand = measured(lambda: str(Decimal(1) * text))
        print(json.dumps([as_value, as_operand]))
    """
    for result in run_measured(code):
        if expected[0].isdigit():
            assert result.get("ok") == expected, result
        else:
            assert (result.get("type"), result.get("message")) == ("DecimalError", expected)
        assert result["growth_kib"] * 1024 < 4 * TEN_MB, result


ONE_MB = MIB


@pytest.mark.parametrize("label,make,message", [
    ("TraderKey", lambda t: TraderKey(t), "Expected exactly 21 bytes"),
    ("StatsKey", lambda t: StatsKey(t), "Expected exactly 21 bytes"),
    ("StrategyKey", lambda t: StrategyKey(TRADER, t), "Expected exactly 4 bytes"),
    ("BookOrderKey", lambda t: BookOrderKey("ETHP", t), "Expected exactly 25 bytes"),
    ("PriceKey", lambda t: PriceKey("ETHP", t), "Expected exactly 25 bytes"),
])
def test_one_megabyte_hex_text_of_the_wrong_length(label, make, message):
    for text in ["0x" + "ab" * (ONE_MB // 2), "ab" * (ONE_MB // 2), "0x" * (ONE_MB // 2)]:
        with pytest.raises(ZolCommonError) as e:
            make(text)
        assert str(e.value) == message


@pytest.mark.parametrize("text,message", [
    ("0x" + "a" * (ONE_MB + 1), "Error parsing string into struct: OddLength"),
    ("ab" * (ONE_MB // 2 - 1) + "zz",
     f"Error parsing string into struct: InvalidHexCharacter {{ c: 'z', index: {ONE_MB - 2} }}"),
    # Bytes, not characters: the two bytes of "\u00e9" make the length even.
    ("0x" + "ab" * (ONE_MB // 2) + "\u00e9",
     f"Error parsing string into struct: InvalidHexCharacter {{ c: '\u00c3', index: {ONE_MB} }}"),
], ids=["odd length", "bad digits at the end", "a two-byte character at the end"])
def test_one_megabyte_malformed_hex_text(text, message):
    with pytest.raises(ZolCommonError) as e:
        TraderKey(text)
    assert str(e.value) == message


def test_one_megabyte_strict_hex_text():
    # Parsed before the operator context is needed, so this process's
    # context is never touched.
    for text in ["0x" + "ab" * (ONE_MB // 2), "ab" * (ONE_MB // 2) + "a"]:
        with pytest.raises(ZolCommonError) as e:
            TokenSymbol.from_address(text)
        assert str(e.value) == "Invalid input length"


def test_one_megabyte_hex_text_costs_about_its_size():
    code = f"""
        from zol_python.common.state.keys import TraderKey
        text = "0x" + "ab" * {ONE_MB // 2}
        print(json.dumps(measured(lambda: TraderKey(text))))
    """
    result = run_measured(code)
    assert result["message"] == "Expected exactly 21 bytes"
    assert result["growth_kib"] * 1024 < 4 * ONE_MB, result


def test_long_symbol_and_order_side_texts():
    long = "E" * ONE_MB
    with pytest.raises(ZolCommonError) as e:
        ProductSymbol(long + "P")
    # The message echoes the whole underlying, however long.
    assert str(e.value) == ("Error parsing string into struct: Expected up to 4 ASCII "
                            f'characters for underlying symbol; got Ok("{long}")')
    with pytest.raises(ZolCommonError) as e:
        OrderSide(long)
    assert str(e.value) == f"Error parsing string into struct: Invalid order side: {long}"
    with pytest.raises(ZolCommonError) as e:
        StrategyKey.generate_strategy_id_hash(long)
    assert str(e.value) == "Bytes32 has 31 utf8 bytes prefixed with 1 length byte"


# Messages that echo the caller's input hold all of it: each input here is
# 1000 characters, far beyond any length a message might be cut to.
LONG = "x" * 1000
SPECS_FIELDS = (":tick-size 0.1 :max-order-notional 1 :max-taker-price-deviation 0.02 "
                ":min-order-size 0.0001")
PARSE = "Error parsing string into struct: "


def perpetual_of(text):
    return Specs(text).as_product_specs(SpecsKind.SingleNamePerpetual)


WHOLE_INPUT_MESSAGES = [
    ("specification text that is no structure", lambda: perpetual_of(f'"{LONG}"'),
     f'{PARSE}"{LONG}"'),
    ("jq input that is not JSON",
     lambda: perpetual_of(f'(SingleNamePerpetual :underlying (transform (jq "a") "{LONG}") '
                          f"{SPECS_FIELDS})"),
     f"Expected JSON input, got {LONG}"),
    ("jq input nested past the bound",
     lambda: perpetual_of(f'(transform (jq "a") "{"[" * 300 + "]" * 300}")'),
     "Expected JSON input, got " + "[" * 300 + "]" * 300),
    ("value of the wrong type",
     lambda: perpetual_of(f'(SingleNamePerpetual :underlying "ETH" :tick-size "{LONG}" '
                          ":max-order-notional 1 :max-taker-price-deviation 0.02 "
                          ":min-order-size 0.0001)"),
     f'Wrong type Str("{LONG}")'),
    ("structure of another name",
     lambda: perpetual_of(f'({"Ab" * 500} :underlying "ETH" {SPECS_FIELDS})'),
     "Expected SingleNamePerpetual, got " + "Ab" * 500),
    ("underlying in a specification text",
     lambda: perpetual_of(f'(SingleNamePerpetual :underlying "{LONG}" {SPECS_FIELDS})'),
     f'{PARSE}Expected up to 4 ASCII characters for underlying symbol; got Ok("{LONG}")'),
    ("underlying of a product symbol", lambda: ProductSymbol(LONG + "P"),
     f'{PARSE}Expected up to 4 ASCII characters for underlying symbol; got Ok("{LONG}")'),
    ("underlying keyword of a specs constructor",
     lambda: SingleNamePerpetual(underlying=LONG, tick_size=1, max_order_notional=1,
                                 max_taker_price_deviation=1, min_order_size=1),
     "Unexpected type for `underlying` field: ZolCommonError: "
     f'{PARSE}Expected up to 4 ASCII characters for underlying symbol; got Ok("{LONG}")'),
    ("order side", lambda: OrderSide(LONG), f"{PARSE}Invalid order side: {LONG}"),
    ("specs kind", lambda: SpecsKind(LONG), f"{PARSE}Unable to parse {LONG} as SpecsKind"),
    ("specs name", lambda: SpecsKey(SpecsKind.KYC, LONG), f"Specs name too long {LONG}"),
    ("strategy update kind", lambda: StrategyUpdateKind(LONG),
     f'Invalid StrategyUpdateKind value "{LONG}"'),
    ("trader update kind, two-byte characters", lambda: TraderUpdateKind("é" * 1000),
     'Invalid TraderUpdateKind value "' + "é" * 1000 + '"'),
    ("insurance fund update kind", lambda: InsuranceFundUpdateKind(LONG),
     f'Invalid InsuranceFundUpdateKind value "{LONG}"'),
]


@pytest.mark.parametrize("label, call, message", WHOLE_INPUT_MESSAGES,
                         ids=[row[0] for row in WHOLE_INPUT_MESSAGES])
def test_messages_carry_the_whole_input(label, call, message):
    with pytest.raises(ZolCommonError) as e:
        call()
    assert str(e.value) == message


def test_unexpected_keyword_names_are_whole():
    with pytest.raises(TypeError) as e:
        TraderKey(TRADER, **{LONG: 1})
    assert str(e.value) == f"TraderKey() got an unexpected keyword argument '{LONG}'"


# --- text without a UTF-8 form, and text that is not str ----------------------

# Every parameter that takes plain text, with a call that passes `t` to it.
TEXT_PARAMETERS = [
    ("ProductSymbol(symbol)", "symbol", lambda t: ProductSymbol(t)),
    ("OrderSide(name)", "name", lambda t: OrderSide(t)),
    ("TokenSymbol.from_address(address)", "address", lambda t: TokenSymbol.from_address(t)),
    ("TraderKey(inner)", "inner", lambda t: TraderKey(t)),
    ("SignerKey(inner)", "inner", lambda t: SignerKey(t)),
    ("InsuranceFundContributionKey(inner)", "inner", lambda t: InsuranceFundContributionKey(t)),
    ("StatsKey(trader)", "trader", lambda t: StatsKey(t)),
    ("StrategyKey(trader_address)", "trader_address", lambda t: StrategyKey(t, STRATEGY)),
    ("StrategyKey(strategy_id_hash)", "strategy_id_hash", lambda t: StrategyKey(TRADER, t)),
    ("StrategyKey.generate_strategy_id_hash(strategy_id)", "strategy_id",
     lambda t: StrategyKey.generate_strategy_id_hash(t)),
    ("PositionKey(trader_address)", "trader_address",
     lambda t: PositionKey(t, STRATEGY, "ETHP")),
    ("PositionKey(strategy_id_hash)", "strategy_id_hash",
     lambda t: PositionKey(TRADER, t, "ETHP")),
    ("PositionKey(symbol)", "symbol", lambda t: PositionKey(TRADER, STRATEGY, t)),
    ("BookOrderKey(symbol)", "symbol", lambda t: BookOrderKey(t, HASH25)),
    ("BookOrderKey(order_hash)", "order_hash", lambda t: BookOrderKey("ETHP", t)),
    ("PriceKey(symbol)", "symbol", lambda t: PriceKey(t, HASH25)),
    ("PriceKey(index_price_hash)", "index_price_hash", lambda t: PriceKey("ETHP", t)),
]

# Lone surrogates: a high one, and the form os.fsdecode gives the byte 0xff.
UNENCODABLE = ["\ud800", "\udcff", "ETH\ud800P", "0x" + "aa" * 20 + "\udcff"]


@pytest.mark.parametrize("text", UNENCODABLE, ids=repr)
@pytest.mark.parametrize("label,name,call", TEXT_PARAMETERS, ids=[p[0] for p in TEXT_PARAMETERS])
def test_text_without_a_utf8_form_raises_the_codec_error(label, name, call, text):
    with pytest.raises(UnicodeEncodeError):
        call(text)


@pytest.mark.parametrize("value", [b"\xff", b"ETHP", bytearray(b"\xff"), 7, None])
@pytest.mark.parametrize("label,name,call", TEXT_PARAMETERS, ids=[p[0] for p in TEXT_PARAMETERS])
def test_text_parameters_take_only_str(label, name, call, value):
    with pytest.raises(TypeError) as e:
        call(value)
    assert str(e.value).startswith(f"argument '{name}': "), str(e.value)


# A decimal argument reads a str as decimal text; a str with no UTF-8 form is
# not decimal text, which is the documented "Invalid value for decimal".
DECIMAL_USES = [
    ("Decimal(t)", lambda t: Decimal(t)),
    ("Decimal(1) + t", lambda t: Decimal(1) + t),
    ("t - Decimal(1)", lambda t: t - Decimal(1)),
    ("Decimal(1) ** t", lambda t: Decimal(1) ** t),
    ("Decimal(1) < t", lambda t: Decimal(1) < t),
    ("Decimal(1) == t", lambda t: Decimal(1) == t),
]


@pytest.mark.parametrize("text", UNENCODABLE + ["1\ud800", "1e\udcff"], ids=repr)
@pytest.mark.parametrize("label,call", DECIMAL_USES, ids=[u[0] for u in DECIMAL_USES])
def test_decimal_text_without_a_utf8_form(label, call, text):
    with pytest.raises(DecimalError) as e:
        call(text)
    assert str(e.value) == "Invalid value for decimal"


# --- NUL bytes inside text ------------------------------------------------------

# A NUL byte is part of the text: a reader that stopped at it would accept
# the valid prefix.
@pytest.mark.parametrize("label,call,exception,message", [
    ("decimal", lambda: Decimal("1\x005"), DecimalError, "Invalid value for decimal"),
    ("decimal operand", lambda: Decimal(1) + "2\x00", DecimalError, "Invalid value for decimal"),
    ("order side", lambda: OrderSide("Bid\x00x"), ZolCommonError,
     "Error parsing string into struct: Invalid order side: Bid\x00x"),
    ("trader address", lambda: TraderKey(TRADER + "\x00"), ZolCommonError,
     "Error parsing string into struct: OddLength"),
    ("trader address, even", lambda: TraderKey(TRADER + "\x00\x00"), ZolCommonError,
     "Error parsing string into struct: InvalidHexCharacter { c: '\\0', index: 42 }"),
    ("symbol", lambda: ProductSymbol("ET\x00HP"), ZolCommonError,
     "Conversion error: Illegal character in 0 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    ("token address", lambda: TokenSymbol.from_address("0x" + "ab" * 19 + "\x00a"),
     ZolCommonError, "Invalid character '\x00' at position 38"),
])
def test_nul_bytes_are_part_of_the_text(label, call, exception, message):
    with pytest.raises(exception) as e:
        call()
    assert str(e.value) == message


def test_nul_bytes_enter_the_strategy_id_hash():
    plain = StrategyKey.generate_strategy_id_hash("main")
    assert plain == "0x2576ebd1"
    assert StrategyKey.generate_strategy_id_hash("main\x00") != plain
    assert StrategyKey.generate_strategy_id_hash("ma\x00in") != plain


# --- symbols that unpack but do not parse again -----------------------------------

NEVER_FAILS = "Unpacking bytes from a ProductSymbol should never fail"


@pytest.mark.parametrize("text", ["PX", "0P", "00P"])
def test_parsed_symbols_that_pack_to_the_kind_code_alone(text):
    symbol = ProductSymbol(text)
    assert str(symbol) == "P" and repr(symbol) == 'ProductSymbol("P")'
    for read in (symbol.is_perpetual, symbol.is_future):
        with pytest.raises(InternalError) as e:
            read()
        assert str(e.value) == NEVER_FAILS
    # Passed on, its text is parsed again and refused.
    with pytest.raises(ZolCommonError) as e:
        PositionKey(TRADER, STRATEGY, symbol)
    assert str(e.value) == ("Error parsing string into struct: "
                            "Expected at least 2 characters for product symbol")


# Packed symbol bytes that unpack (so the key decoders accept them) to a
# text that does not parse again.
UNPARSABLE_SYMBOLS = [
    ("the kind code alone", bytes([0x10, 0, 0, 0, 0, 0]), "P"),
    ("six codes", bytes([0x41, 0x0C, 0x52, 0x20, 0, 0]), "ABCDEP"),
    ("quarter byte 0x80", bytes([0x85, 0x22, 0x03, 0x00, 0x80, 0x00]), "ETHF\u0080"),
    ("quarter letter F", bytes([0x85, 0x22, 0x03, 0x00, 0x46, 0x00]), "ETHFF"),
]


@pytest.mark.parametrize("label,packed,text", UNPARSABLE_SYMBOLS,
                         ids=[s[0] for s in UNPARSABLE_SYMBOLS])
@pytest.mark.parametrize("key_class,kind,tail", [
    (PositionKey, 3, bytes(range(1, 26))),
    (BookOrderKey, 4, bytes(range(1, 26))),
    (PriceKey, 5, bytes(range(1, 26))),
])
def test_decoded_keys_with_symbols_that_do_not_parse(label, packed, text, key_class, kind, tail):
    raw = bytes([kind]) + packed + tail
    key = key_class.decode_key(H256.from_bytes(raw))
    assert key.encode_key().as_bytes() == raw
    assert str(key.symbol) == text
    assert f'ProductSymbol("{text}")' in repr(key)
    for read in (key.symbol.is_perpetual, key.symbol.is_future):
        with pytest.raises(InternalError) as e:
            read()
        assert str(e.value) == NEVER_FAILS


# --- the deployment file ------------------------------------------------------------

def deployment(chain_id=5):
    return {"addresses": {"quenteralAddress": "0x" + "01" * 20, "zolAddress": "0x" + "02" * 20,
                          "usdcAddress": "0x" + "03" * 20},
            "chainId": chain_id, "ethRpcUrl": "http://localhost:8545"}


def load_context(tmp_path, content):
    """Writes `content` (bytes) as addresses.json and reads the operator
    context in a new interpreter; returns the measured outcome."""
    (tmp_path / "ethereum").mkdir(exist_ok=True)
    (tmp_path / "ethereum" / "addresses.json").write_bytes(content)
    code = """
        from zol_python.common import get_operator_context
        print(json.dumps(measured(lambda: get_operator_context().chain_id)))
    """
    env = {"APP_CONFIG": str(tmp_path), "CONTRACT_DEPLOYMENT": "snapshot"}
    return run_measured(code, env)


def nested(depth, opening, closing):
    return opening * depth + closing * depth


VALID = json.dumps({"snapshot": deployment()}).encode()
BIG = 16 * MIB  # the largest file read


HOSTILE_FILES = [
    ("arrays nested 100 000 deep", nested(100_000, b"[", b"]"),
     "Cannot parse addresses.json: nesting deeper than 32 levels"),
    ("objects nested 100 000 deep", b'{"a":' * 100_000 + b"1" + b"}" * 100_000,
     "Cannot parse addresses.json: nesting deeper than 32 levels"),
    ("100 000 deep inside a description",
     b'{"snapshot": {"addresses": ' + nested(100_000, b"[", b"]") + b"}}",
     "Cannot parse addresses.json: nesting deeper than 32 levels"),
    ("100 000 deep, never closed", b"[" * 100_000,
     "Cannot parse addresses.json: nesting deeper than 32 levels"),
    ("a NUL and garbage after a valid file", VALID + b"\x00garbage",
     f"Cannot parse addresses.json: NUL byte at offset {len(VALID)}"),
    ("a NUL after a valid file", VALID + b"\x00",
     f"Cannot parse addresses.json: NUL byte at offset {len(VALID)}"),
    ("a string that is not UTF-8", VALID.replace(b"localhost", b"local\xffhost"),
     "Cannot parse addresses.json: [json.exception.parse_error.101] parse error"),
    ("a name that is not UTF-8", VALID.replace(b"snapshot", b"snap\xc3shot"),
     "Cannot parse addresses.json: [json.exception.parse_error.101] parse error"),
    ("no JSON at all", b"\xff\xfe\x00\x01",
     "Cannot parse addresses.json: NUL byte at offset 2"),
]


@pytest.mark.parametrize("label,content,message", HOSTILE_FILES,
                         ids=[row[0] for row in HOSTILE_FILES])
def test_hostile_deployment_files(tmp_path, label, content, message):
    result = load_context(tmp_path, content)
    assert result["type"] == "InternalError", result
    assert result["message"].startswith(message), result["message"][:500]


# Contents are built per test: held all at once they would take 96 MiB.
BIG_FILES = [
    # Read whole, such a file used to cost 40 times its size before the
    # depth was looked at.
    ("16 MiB nested 8 million deep", lambda: nested(BIG // 2, b"[", b"]"),
     "Cannot parse addresses.json: nesting deeper than 32 levels"),
    ("16 MiB of one flat array", lambda: b"[" + b"0," * (BIG // 2 - 2) + b"0]",
     "Cannot parse addresses.json: more than 65536 JSON values"),
    # Closing each object used to rescan the array: hours for this file.
    ("16 MiB array of empty objects", lambda: b"[" + b"{}," * (BIG // 3 - 1) + b"{}]",
     "Cannot parse addresses.json: more than 65536 JSON values"),
    ("one string of 16 MiB", lambda: b'"' + b"a" * (BIG - 2) + b'"',
     "Cannot parse addresses.json: expected an object of deployment descriptions"),
    ("an unterminated string of 16 MiB", lambda: b'{"' + b"a" * (BIG - 2),
     "Cannot parse addresses.json: [json.exception.parse_error.101] parse error"),
    ("larger than 16 MiB", lambda: b" " * BIG + b"{}",
     "Cannot parse addresses.json: "),
]


@pytest.mark.parametrize("label,make_content,message", BIG_FILES,
                         ids=[row[0] for row in BIG_FILES])
def test_sixteen_megabyte_deployment_files_cost_about_their_size(tmp_path, label, make_content,
                                                                message):
    result = load_context(tmp_path, make_content())
    assert result["type"] == "InternalError", result
    assert result["message"].startswith(message), result["message"][:500]
    assert len(result["message"]) < 1000
    # The JSON reader keeps two growing copies of the token it reads and
    # quotes all of it in its own error, so one long token costs up to about
    # eight times its size; building a whole deep document cost forty.
    assert result["growth_kib"] * 1024 < 16 * BIG, result
