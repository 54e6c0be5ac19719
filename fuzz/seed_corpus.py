#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<name>/ from cases of the unit tests
(tests/core, tests/python) and the worked examples of the formats. The tree
and SipHash targets read their input through libFuzzer's FuzzedDataProvider;
their seeds are encoded for it by the Provider class below.

Run from anywhere: python3 fuzz/seed_corpus.py. Existing seeds written by this
script are replaced; other files in the corpus directories are left alone."""
import hashlib
import json
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

MAX96 = (1 << 96) - 1

# Decimal texts of the reader tests, and operand pairs of the arithmetic tests.
DECIMAL_TEXTS = [
    "0", "1.50", "-1.50", "+.5", "5.", "-0", "0.00", "007", "1_000.000_1", "1_", "1._5",
    "79228162514264337593543950335", "0.0000000000000000000000000001",
    "12345678901234567890.123456789", "0.00000000000000000000000000005",
    "0.00000000000000000000000000004999", "1.00000000000000000000000000005",
    "1.0000000000000000000000000000_5", "1.2345678901234567890123456789012",
    "7.92281625142643375935439503355", "79228162514264337593543950.3355",
    "9.99999999999999999999999999999", "", "-", ".", "+.", "1.2.3", "1,5", " 1", "+-1", "1-",
    "_1", "-_1", "._5", "79228162514264337593543950336", "79228162514264337593543950335.5",
    "0.00000000000000000000000000001x", "1e3", "1.5E-3", "1.50e1", "1.000e2", "1.5e3",
    "-2.5e+2", "1_0e1", "0e5", "-0e5", "1e-28", "1e28", "7.9228162514264337593543950335e28",
    "e5", "1e", "1e-", "1e1.5", "1e5e5", "1e-+5", "1e 5", "1e4294967296", "1e-29", "0.1e-28",
    "1e29", "8e28", "123456.1234567", "2.500000", "0.0000001", "-1.2345678",
]
DECIMAL_PAIRS = [
    ("1.5", "2.25"), ("1", "0.00"), ("-1.0", "1.0"), ("-0", "-0"), ("-0", "0"), ("1", "-3.5"),
    ("79228162514264337593543950334", "0.5"), ("79228162514264337593543950333", "0.5"),
    ("79228162514264337593543950334", "0.50000000001"), ("10", "3"), ("-7", "3"), ("1", "3"),
    ("1", "4"), ("1", "0"), ("55459713759985036315480765.235", "0.07"),
    ("0.0000000000000000000000000001", "0.0000000000000000000000000001"),
    ("79228162514264337593543950335", "79228162514264337593543950335"), ("2", "0.5"),
]


def decimal_state(mantissa, scale, negative):
    flags = (scale << 16) | (0x80000000 if negative else 0)
    return struct.pack("<I", flags) + mantissa.to_bytes(12, "little")


def decimal_seeds():
    # Text mode: an even first byte ("T"); state mode: an odd one ("S").
    for text in DECIMAL_TEXTS:
        yield b"T" + text.encode()
    for a, b in DECIMAL_PAIRS:
        yield b"T" + f"{a} {b}".encode()
    states = [(1, 0, False), (MAX96, 0, False), (MAX96, 28, True), (15, 1, False), (0, 2, True),
              (1, 28, False), (5, 1, True), (MAX96 // 3, 14, False), (999, 31, False)]
    for i, a in enumerate(states):
        b = states[(i + 3) % len(states)]
        yield (b"S" + decimal_state(*a) + decimal_state(*b) + struct.pack("<I", 6) +
               (10**6).to_bytes(16, "little") + struct.pack("<d", 0.1) + bytes(32))


# Hex texts of the reader tests.
HEX_TEXTS = [
    "0x00" + "aa" * 20, "00" + "bb" * 20, "0x" + "ab" * 25, "0x5FbDB2315678afecb367f032d93F642f64180aa3",
    "0x" + "0123456789abcdef" * 4, "0x0x00", "00xx", "0x0", "0g", "0x00g0", "g0", "'0", "\n0", "\x010",
    "\u00e9", "\u00ad0", "\u00a00", "0x0x" + "ab" * 31, "ab" * 32 + "00", "0x2576ebd1", "",
    "0X00", "0x" + "cd" * 65,
]


def hex_seeds():
    for text in HEX_TEXTS:
        yield text.encode("utf-8", "surrogateescape")


# Symbol texts of the symbol tests; the first six bytes of each input are also
# read as a packed symbol, so the worked packings come first in some seeds.
SYMBOL_TEXTS = [
    "ETHP", "BTCP", "ETHFH", "ETHPX", "ETHFHX", "ETHFQ", "FH", "E0TP", "AB P", "ETH\tP", "ZZZZFZ",
    "XPFFH", "ethp", "P", "", "ETHF", "ETHUSP", "ethP", " ETHP", "E\u00e9P", "ETHF\u00e9", "PX",
    "0P", "00P", "Bid", "Ask", "bid", "main", "A" * 32,
]
PACKED = [
    bytes([0x85, 0x22, 0x08, 0, 0, 0]), bytes([0x82, 0x0E, 0x08, 0, 0, 0]),
    bytes([0x85, 0x22, 0x03, 0, 0x48, 0]), bytes([0xFF] * 4 + [0, 0]), bytes([27, 0, 0, 0, 0, 0]),
    bytes([1, 0, 0, 0, 0, 0]), bytes(6), bytes([0x10, 0, 0, 0, 0, 0]),
    bytes([0x41, 0x0C, 0x52, 0x20, 0, 0]), bytes([0x85, 0x22, 0x03, 0, 0x80, 0]),
    bytes([0x85, 0x22, 0x03, 0, 0x46, 0]), bytes([0x85, 0x22, 0x03, 0, 0x50, 0]),
]


def symbol_seeds():
    for text in SYMBOL_TEXTS:
        yield text.encode()
    for packed in PACKED:
        # 60 bytes: the packed symbol, then USDC, ZOL and a third token address.
        yield packed + bytes([0x0B] * 14) + bytes([0x0A] * 20) + bytes([0x0B] * 20)


def key(head):
    return bytes(head) + bytes(32 - len(head))


def key_seeds():
    trader = [0] + [0xAA] * 20
    main_hash = [0x25, 0x76, 0xEB, 0xD1]
    words = [
        key([1] + trader), key([2] + trader + main_hash),
        key([3, 0x85, 0x22, 0x08, 0, 0, 0] + trader + main_hash),
        key([4, 0x85, 0x22, 0x03, 0, 0x48, 0] + list(range(25))),
        key([5, 0x82, 0x0E, 0x08, 0, 0, 0] + list(range(25))),
        key([6] + list(b"OrganicInsuranceFund")), key([6] + [0xEE] * 31),
        key([7] + trader), key([8] + trader), key([9, 0, 7, 8, 9]), key([9, 1]),
        key([10] + trader), key([11, 0, 0, 0, 0, 0, 0, 0, 1]), key([11] + [0xFF] * 8),
        key([11, 0, 0, 0, 0, 0, 0, 0, 1, 1]), key([12, 1, 2, 3]), key([1] + trader + [0] * 9 + [1]),
        key([2] + trader + main_hash + [1]), key([3, 0xFF, 0xFF, 0xFF, 0xFF]), key([4]),
        key([3, 0x10]), key([5, 0x41, 0x0C, 0x52, 0x20]),
    ]
    for i, word in enumerate(words):
        # The rest of the input is a strategy name.
        yield word + [b"main", b"", b"x" * 31, b"x" * 32][i % 4]


def deployment_seeds():
    addresses = {"quenteralAddress": "0x5FbDB2315678afecb367f032d93F642f64180aa3",
                 "zolAddress": "0x" + "0a" * 20, "usdcAddress": "0b" * 20,
                 "gnosisSafe": "0x" + "0c" * 20, "n": [1, 2]}
    meta = {"addresses": addresses, "chainId": 31337, "ethRpcUrl": "http://localhost:8545"}
    faucet = {"address": "0x" + "0d" * 20,
              "privateKey": "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80"}
    documents = [
        {"snapshot": meta}, {"snapshot": dict(meta, faucet=faucet), "geth": dict(meta, chainId=1)},
        {"x": dict(meta, faucet=None)}, {"x": dict(meta, chainId=18446744073709551615)},
        {"x": dict(meta, chainId=-1)}, {"x": dict(meta, chainId=1.0)}, {"x": 1}, [],
        {"x": {"addresses": {"quenteralAddress": "0x000000000000000000000000000000000000000g"}}},
        {"x": dict(meta, faucet=dict(faucet, privateKey="0x12"))},
    ]
    for document in documents:
        yield json.dumps(document).encode()
    yield b'{"x": ' + b"[" * 40 + b"]" * 40 + b"}"
    yield b'{"x": ' + b"[" * 32 + b"]" * 32 + b"}"
    yield json.dumps({"snapshot": meta}).encode() + b"\x00{}"
    yield b'{"snapshot": '


class Provider:
    """Builds input for FuzzedDataProvider: byte strings are taken from the
    front of the input, integers from the back (the last byte first, as the
    most significant one), each integer taking as many bytes as its range."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()

    def integral(self, value, lo, hi):
        span = hi - lo
        value -= lo
        shift = 0
        consumed = []
        while shift < 64 and (span >> shift) > 0:
            consumed.append((value >> shift) & 0xFF)
            shift += 8
        # The first byte consumed is the most significant.
        self.back.extend(reversed(consumed))
        return self

    def data(self, raw):
        self.front.extend(raw)
        return self

    def build(self):
        return bytes(self.front) + bytes(reversed(self.back))


def siphash_seeds():
    paper_key = (0x0706050403020100, 0x0F0E0D0C0B0A0908)
    for (k0, k1), splits, message in [
        (paper_key, [], bytes(range(15))), ((0, 0), [], b""), ((0, 0), [1, 7], bytes(range(8))),
        ((2**64 - 1, 1), [3, 0, 24, 5], bytes(range(40))), ((0, 0), [8], b"record hash input"),
    ]:
        p = Provider().integral(k0, 0, 2**64 - 1).integral(k1, 0, 2**64 - 1)
        p.integral(len(splits), 0, 8)
        for n in splits:
            p.integral(n, 0, 24)
        yield p.data(message).build()


def tree_keys_input(keys):
    """A Provider holding the keys as fuzz/tree_keys.h reads them:
    ("word", 32 bytes) | ("flip", bit) | ("low", byte) | ("high", byte)."""
    p = Provider().integral(len(keys), 1, 16)
    modes = {"word": 0, "flip": 1, "low": 2, "high": 3}
    for mode, arg in keys:
        p.integral(modes[mode], 0, 3)
        if mode == "word":
            p.data(arg)
        else:
            p.integral(arg, 0, 255)
    return p


def tree_seed(keys, operations):
    """keys: ("word", 32 bytes) | ("flip", bit) | ("low", byte) | ("high", byte);
    operations: ("write", key index, value 0..3) | ("prove", mask, repeat) |
    ("copy", key index, value) | ("corrupt", entry index, kind 0..3)."""
    p = tree_keys_input(keys)
    last = len(keys) - 1
    for op in operations:
        if op[0] == "write":
            p.integral(0, 0, 9).integral(op[1], 0, last).integral(op[2], 0, 3)
        elif op[0] == "prove":
            p.integral(7 if op[2] else 6, 0, 9).integral(op[1], 0, 2**32 - 1)
        elif op[0] == "copy":
            p.integral(8, 0, 9).integral(op[1], 0, last).integral(op[2], 0, 3)
        else:
            p.integral(9, 0, 9).integral(op[1], 0, 255).integral(op[2], 0, 3)
    return p.build()


def tree_seeds():
    word = hashlib.sha256(b"tree").digest()
    # Two keys that differ only in bit 0: the proof of both is L L H 0.
    yield tree_seed([("word", word), ("flip", 0)],
                    [("write", 0, 1), ("write", 1, 2), ("prove", 3, False), ("write", 0, 0),
                     ("prove", 3, True), ("write", 1, 0), ("prove", 1, False)])
    # Forks at heights 200 and 255 and in the low byte; absent keys proven too.
    yield tree_seed([("word", word), ("flip", 200), ("flip", 255), ("low", 7), ("high", 0)],
                    [("write", 0, 1), ("write", 1, 1), ("write", 2, 3), ("write", 3, 2),
                     ("prove", 0b11111, False), ("prove", 0b10101, True), ("write", 2, 3),
                     ("write", 4, 0), ("copy", 0, 0), ("write", 1, 0), ("prove", 0b00110, False)])
    # An empty tree: every key proves with the zero value.
    yield tree_seed([("word", word), ("flip", 9)], [("prove", 3, False)])
    # Corrupted stores: a missing branch, a missing leaf, a cycle, a lying branch.
    for kind in range(4):
        yield tree_seed([("word", word), ("flip", 100), ("low", 1)],
                        [("write", 0, 1), ("write", 1, 2), ("write", 2, 3), ("corrupt", 1, kind)])


def tree_batch_seed(keys, before, batch):
    """keys as for tree_seed; before, batch: lists of (key index, value 0..3)."""
    p = tree_keys_input(keys)
    last = len(keys) - 1
    for writes, most in ((before, 24), (batch, 48)):
        p.integral(len(writes), 0, most)
        for index, value in writes:
            p.integral(index, 0, last).integral(value, 0, 3)
    return p.integral(0, 0, 1).build()  # the store stays sound


def tree_batch_seeds():
    word = hashlib.sha256(b"tree batch").digest()
    keys = [("word", word), ("flip", 0), ("flip", 200), ("low", 7), ("high", 3)]
    # Overwrites, a delete, a new key, a repeated key and a delete of an absent one.
    yield tree_batch_seed(keys, [(0, 1), (1, 2), (2, 3)],
                          [(0, 2), (1, 0), (3, 1), (3, 2), (4, 0)])
    # Into an empty tree, the last write of a key deleting it.
    yield tree_batch_seed(keys, [], [(0, 1), (1, 1), (2, 1), (0, 0)])
    # Everything deleted at once.
    yield tree_batch_seed(keys, [(0, 1), (1, 2)], [(1, 0), (0, 0), (2, 0)])


def proof_verify_seed_arbitrary(leaves, program):
    """leaves: (key, value word) pairs of 32 bytes each; program: bytes."""
    p = Provider().integral(1, 0, 255).integral(len(leaves), 0, 16)
    for k, v in leaves:
        p.data(k).data(v)
    return p.data(program).build()


def proof_verify_seed_tree(first, steps, values, mask, repeat):
    """first: 32 bytes; steps: ("word", 32 bytes) | ("flip", bit) for each
    further key; values: 0..3 per key (0 absent); mask: the keys proven."""
    p = Provider().integral(0, 0, 255).integral(1 + len(steps), 1, 24).data(first)
    for mode, arg in steps:
        if mode == "word":
            p.integral(1, 0, 255).data(arg)
        else:
            p.integral(0, 0, 255).integral(arg, 0, 255)
    for v in values:
        p.integral(v, 0, 3)
    p.integral(mask, 0, 2**32 - 1).integral(1 if repeat else 0, 0, 255)
    return p.integral(0, 0, 2**16).integral(1, 1, 255).integral(0, 0, 2**16).build()


def proof_verify_seeds():
    a = hashlib.sha256(b"proof").digest()
    a0 = bytes([a[0] ^ 1]) + a[1:]
    v = hashlib.sha256(b"value").digest()
    # The programs of the unit tests: one leaf, two keys differing in bit 0, and faults.
    yield proof_verify_seed_arbitrary([(a, v)], b"\x4c")
    yield proof_verify_seed_arbitrary([(a, v), (a0, v)], b"\x4c\x4c\x48\x00")
    yield proof_verify_seed_arbitrary([(a, v)], b"\x4c\x50\x03" + v)
    yield proof_verify_seed_arbitrary([(a, v)], b"\x4c\x41")
    yield proof_verify_seed_arbitrary([(a, v), (a0, bytes(32))], b"\x4c\x4c\x48\x09")
    # Trees: bit-0 neighbours, forks high and low, absent and repeated keys, empty.
    yield proof_verify_seed_tree(a, [("flip", 0)], [1, 2], 0b11, False)
    yield proof_verify_seed_tree(a, [("flip", 0)], [1, 2], 0b01, True)
    yield proof_verify_seed_tree(a, [("flip", 200), ("flip", 255), ("word", v), ("flip", 7)],
                                 [1, 0, 3, 2, 1], 0b10110, False)
    yield proof_verify_seed_tree(a, [("flip", 9)], [0, 0], 0b11, False)


def keccak_seeds():
    yield b""
    yield b"abc"
    yield bytes(range(64))
    yield bytes(135)
    yield bytes(136)
    yield bytes(range(200))
    yield key([4, 0x6D, 0x61, 0x69, 0x6E])


# The curve's generator, as a session key's uncompressed public key.
GENERATOR = bytes.fromhex(
    "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8")


def session_key_seeds():
    yield GENERATOR
    yield GENERATOR[1:]
    yield b"\x02" + GENERATOR[1:]
    yield GENERATOR[:-1] + bytes([GENERATOR[-1] ^ 1])
    yield ("0x" + GENERATOR.hex()).encode()
    yield GENERATOR[1:].hex().upper().encode()


NONCE, SIGNATURE = "0x" + "01" * 32, "0x" + "ab" * 64 + "1b"
REQUEST_DOCUMENTS = [
    {"t": "Order", "c": {"symbol": "ETHP", "strategy": "main", "side": "Bid", "orderType": 3,
                         "nonce": NONCE, "amount": "1.5", "price": "2000", "stopPrice": "0",
                         "sessionKeySignature": None, "signature": SIGNATURE}},
    {"t": "CancelOrder", "c": {"symbol": "BTCFH", "orderHash": "0x" + "02" * 25, "nonce": NONCE,
                               "sessionKeySignature": SIGNATURE, "signature": SIGNATURE}},
    {"t": "CancelAll", "c": {"symbol": "ETHP", "strategy": "alt", "nonce": NONCE,
                             "signature": SIGNATURE}},
    {"t": "Withdraw", "c": {"strategyId": "main", "currency": "0x" + "0b" * 20,
                            "amount": "12.345678", "nonce": NONCE, "signature": SIGNATURE}},
    {"t": "WithdrawZOL", "c": {"amount": "7.000001", "nonce": NONCE, "signature": SIGNATURE}},
    {"t": "InsuranceFundWithdraw", "c": {"currency": "0x" + "0b" * 20, "amount": "100",
                                         "nonce": NONCE, "signature": SIGNATURE}},
    {"t": "ProfileUpdate", "c": {"nonce": NONCE, "payFeesInZol": True, "signature": SIGNATURE}},
    {"t": "IndexPrice", "c": {"symbol": "ETHFH", "price": "1.234567", "prevPrice": "-2",
                              "metadata": {"t": "IndexFundPerpetual",
                                           "c": {"BTC": "0.7500001", "ETH": "0.25"}},
                              "timestamp": 7}},
    {"t": "Block", "c": "0x1a"},
    {"t": "AdvanceTime", "c": {"value": 10, "timestamp": -1}},
    {"t": "AdvanceEpoch", "c": {"epochId": 3, "time": {"value": 10, "timestamp": -1}}},
    {"t": "AdvanceSettlementEpoch", "c": {
        "epochId": 4, "time": {"value": 10, "timestamp": 2},
        "actions": [{"t": "tradeMining"}, {"t": "pnlRealization"}, {"t": "fundingDistribution"},
                    {"t": "futuresExpiry", "c": {"quarter": "March"}}]}},
    {"t": "PriceCheckpoint", "c": {"timeValue": 5}},
    {"t": "UpdateProductListings", "c": {
        "additions": [{"specs": {"kind": "QUARTERLYEXPIRYFUTURE", "name": "ETHF{}"},
                       "parameters": {"t": "QuarterlyExpiryFuture", "c": "June"}}],
        "removals": [{"specs": {"kind": "SINGLENAMEPERP", "name": "ETHP"}, "parameters": None}]}},
]


def request_json_seeds():
    for document in REQUEST_DOCUMENTS:
        yield json.dumps(document).encode()


SEEDS = {
    "decimal": decimal_seeds, "hex": hex_seeds, "symbols": symbol_seeds, "keys": key_seeds,
    "deployment": deployment_seeds, "keccak": keccak_seeds, "siphash": siphash_seeds,
    "tree": tree_seeds, "tree_batch": tree_batch_seeds, "proof_verify": proof_verify_seeds,
    "session_key": session_key_seeds, "request_json": request_json_seeds,
}


def main():
    for name, make in SEEDS.items():
        directory = CORPUS / name
        directory.mkdir(parents=True, exist_ok=True)
        for old in directory.glob("seed-*"):
            old.unlink()
        for content in make():
            digest = hashlib.sha1(content).hexdigest()[:16]
            (directory / f"seed-{digest}").write_bytes(content)


if __name__ == "__main__":
    main()
