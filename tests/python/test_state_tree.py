"""QuenteralSMT and MerkleProof, checked against an independent model.

The model is a dict from key bytes to item object. Its root is computed from
the definition of the full 256-level tree (tree_model), and proofs are
replayed by the stack machine written there from the program's definition."""
import copy
import logging
import random

import pytest

from zol_python.common import ProductSymbol, TokenSymbol, ZolCommonError
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common.enums import OrderSide, PositionSide
from zol_python.common.state import (Balance, BookOrder, EpochMetadata, InsuranceFund,
                                     InsuranceFundContribution, MerkleProof, Position, Price,
                                     QuenteralSMT, Signer, Stats, Strategy, Trader)
from zol_python.common.state.keys import (BookOrderKey, EpochMetadataKey, InsuranceFundContributionKey,
                                          InsuranceFundKey, PositionKey, PriceKey, SignerKey,
                                          StatsKey, StrategyKey, TraderKey)
from zol_python.decimal import Decimal
from zol_python.h256 import H256

from internal_error import InternalError
from tree_model import ZERO, hash_leaf, keccak256, model_root, replay, value_word

SYMBOLS = ["ETHP", "BTCP", "SOLFH"]


# --- the kinds ------------------------------------------------------------------

def address(n):
    return "0x00" + f"{n:02x}" * 20


def hash25(n):
    return "0x" + f"{n:02x}" * 25


def strategy_hash(n):
    return "0x" + f"{n:02x}" * 4


def balance(rng):
    out = Balance(Decimal(rng.randrange(0, 10**6)) / Decimal(1000), TokenSymbol.USDC)
    if rng.random() < 0.5:
        out[TokenSymbol.ZOL] = Decimal(rng.randrange(-50, 50))
    return out


def make_strategy(rng):
    s = Strategy(rng.choice(["main", "alt", ""]))
    s.avail_collateral = balance(rng)
    s.max_leverage = rng.randrange(1, 20)
    s.frozen = rng.random() < 0.2
    return s


def make_price(rng):
    metadata = (MarkPriceMetadata.Ema(str(rng.randrange(100)))
                if rng.random() < 0.5 else MarkPriceMetadata.Average(rng.randrange(1000), 3))
    return Price(str(rng.randrange(1, 10**5)), metadata, rng.randrange(100), rng.randrange(10**9))


def make_contribution(rng):
    return InsuranceFundContribution(balance(rng), balance(rng))


def make_epoch(rng):
    return EpochMetadata(rng.randrange(1000), {s: rng.randrange(2**64) for s in SYMBOLS[:2]})


# name -> (getter, writer, listing, key factory, record factory, record class)
KINDS = {
    "trader": ("trader", "store_trader", "all_traders",
               lambda n: TraderKey(address(n)),
               lambda rng: Trader(str(rng.randrange(10**6)), rng.randrange(9),
                                  "0x" + f"{rng.randrange(256):02x}" * 20, rng.random() < 0.5),
               Trader),
    "strategy": ("strategy", "store_strategy", "all_strategies",
                 lambda n: StrategyKey(address(n), strategy_hash(n)), make_strategy, Strategy),
    "position": ("position", "store_position", "all_positions",
                 lambda n: PositionKey(address(n), strategy_hash(n), SYMBOLS[n % 3]),
                 lambda rng: Position(PositionSide.Long, str(rng.randrange(1, 99)), 100), Position),
    "book_order": ("book_order", "store_book_order", "all_book_orders",
                   lambda n: BookOrderKey(SYMBOLS[n % 3], hash25(n)),
                   lambda rng: BookOrder(OrderSide.Ask, rng.randrange(1, 9), rng.randrange(99),
                                         address(rng.randrange(9)), strategy_hash(1),
                                         rng.randrange(99), rng.randrange(99)), BookOrder),
    "price": ("price", "store_price", "all_prices",
              lambda n: PriceKey(SYMBOLS[n % 3], hash25(n)), make_price, Price),
    "insurance_fund": ("insurance_fund", "store_insurance_fund", "all_insurance_funds",
                       lambda n: InsuranceFundKey(),
                       lambda rng: InsuranceFund(Decimal(rng.randrange(10**6)), TokenSymbol.USDC),
                       InsuranceFund),
    "stats": ("stats", "store_stats", "all_stats", lambda n: StatsKey(address(n)),
              lambda rng: Stats(rng.randrange(99), str(rng.randrange(99)) + ".5"), Stats),
    "signer": ("signer", "store_signer", "all_signers", lambda n: SignerKey(address(n)),
               lambda rng: Signer(f"{rng.randrange(256):02x}" * 32), Signer),
    "insurance_fund_contribution": (
        "insurance_fund_contribution", "store_insurance_fund_contribution",
        "all_insurance_fund_contributions", lambda n: InsuranceFundContributionKey(address(n)),
        make_contribution, InsuranceFundContribution),
    "epoch_metadata": ("epoch_metadata", "store_epoch_metadata", "all_epoch_metadatas",
                       lambda n: EpochMetadataKey(n), make_epoch, EpochMetadata),
}
FILTERED = [("all_prices_for_symbol", "price"), ("all_positions_for_symbol", "position"),
            ("all_book_orders_for_symbol", "book_order")]


def kind_of_key(key_bytes):
    return {1: "trader", 2: "strategy", 3: "position", 4: "book_order", 5: "price",
            6: "insurance_fund", 7: "stats", 8: "signer", 10: "insurance_fund_contribution",
            11: "epoch_metadata"}[key_bytes[0]]


def as_set(entries):
    """A listing as a set of (key class, key bytes, item encoding)."""
    return {(type(k).__name__, k.encode_key().as_bytes(), v.abi_encoded_value()) for k, v in entries}


def model_listing(model, kind):
    record_class = KINDS[kind][5]
    return {(type(key).__name__, word, item.abi_encoded_value())
            for word, (key, item) in model.items() if type(item) is record_class}


def check_against_model(tree, model, rng):
    flat = {word: item for word, (_, item) in model.items()}
    assert tree.root().as_bytes() == model_root(flat)
    for name, (getter, _, listing, _, _, cls) in KINDS.items():
        assert as_set(getattr(tree, listing)()) == model_listing(model, name), name
    for method, kind in FILTERED:
        symbol = rng.choice(SYMBOLS)
        expected = {e for e in model_listing(model, kind)
                    if type(model[e[1]][0]).decode_key(H256.from_bytes(e[1])).symbol
                    == ProductSymbol(symbol)}
        assert as_set(getattr(tree, method)(symbol)) == expected, method
    leaves = {(w.as_bytes(), i.abi_encoded_value()) for w, i in tree.all_leaves()}
    assert leaves == {(w, i.abi_encoded_value()) for w, i in flat.items()}
    for word, (key, item) in model.items():
        got = getattr(tree, KINDS[kind_of_key(word)][0])(key)
        assert type(got) is type(item) and got == item


def check_proof(tree, model, rng):
    present = rng.sample(sorted(model), min(len(model), rng.randrange(1, 6)))
    absent = [KINDS[rng.choice(list(KINDS))][3](rng.randrange(100, 200)).encode_key().as_bytes()
              for _ in range(rng.randrange(0, 3))]
    absent = [w for w in absent if w not in model]
    asked = present + absent
    rng.shuffle(asked)
    proof = tree.merkle_proof([H256.from_bytes(w) for w in asked])
    leaves = [(w, value_word(model[w][1]) if w in model else ZERO) for w in set(asked)]
    assert replay(proof.as_bytes(), leaves) == tree.root().as_bytes()
    if present:
        # The same program with a wrong value for a present key misses the root.
        wrong = [(w, keccak256(v) if w == present[0] else v) for w, v in leaves]
        assert replay(proof.as_bytes(), wrong) != tree.root().as_bytes()


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_random_writes_and_deletes_agree_with_the_model(operator_context, seed):
    rng = random.Random(seed)
    tree = QuenteralSMT()
    model = {}  # key bytes -> (key object, item object)
    for step in range(150):
        kind = rng.choice(list(KINDS))
        getter, writer, _, make_key, make_record, _ = KINDS[kind]
        key = make_key(rng.randrange(1, 9))
        word = key.encode_key().as_bytes()
        if rng.random() < 0.25:
            if rng.random() < 0.5:
                root = getattr(tree, writer)(key, None)
            else:
                root = tree.store_item_by_key(key.encode_key())
            model.pop(word, None)
        else:
            record = make_record(rng)
            if rng.random() < 0.8:
                root = getattr(tree, writer)(key, record)
            else:
                root = tree.store_item_by_key(key.encode_key(), record.as_item())
            model[word] = (key, copy.deepcopy(record))
        assert root == tree.root(), step
        check_against_model(tree, model, rng)
        if step % 5 == 0:
            check_proof(tree, model, rng)


def test_empty_tree():
    tree = QuenteralSMT()
    assert tree.root().is_zero()
    for getter, _, listing, make_key, _, _ in KINDS.values():
        assert getattr(tree, getter)(make_key(1)) is None
        assert getattr(tree, listing)() == []
    assert tree.all_leaves() == []
    for method, _ in FILTERED:
        assert getattr(tree, method)("ETHP") == []


def test_writes_return_the_root_and_the_last_delete_gives_zero():
    tree, key = QuenteralSMT(), TraderKey(address(1))
    trader = Trader("1.5", 2, "0x" + "ab" * 20, True)
    assert tree.store_trader(key, trader) == tree.root()
    assert tree.root().as_bytes() == hash_leaf(key.encode_key().as_bytes(), value_word(trader))
    assert tree.store_trader(key) == H256.zero()
    assert tree.trader(key) is None


def test_items_are_copied_in_and_out():
    tree, key = QuenteralSMT(), StatsKey(address(1))
    stats = Stats(1, 2)
    tree.store_stats(key, stats)
    stats.maker_volume = 9
    assert tree.stats(key) == Stats(1, 2)
    tree.stats(key).taker_volume = 7
    assert tree.stats(key) == Stats(1, 2)


def test_untyped_write():
    typed, untyped = QuenteralSMT(), QuenteralSMT()
    key, trader = TraderKey(address(2)), Trader.default()
    root = typed.store_trader(key, trader)
    assert untyped.store_item_by_key(key.encode_key(), trader.as_item()) == root
    with pytest.raises(ZolCommonError, match="^key and item discriminant mismatch$"):
        untyped.store_item_by_key(StatsKey(address(2)).encode_key(), trader.as_item())
    assert untyped.root() == root
    # A delete checks nothing: byte 0 of the word may be anything.
    odd = H256.from_bytes(b"\xff" + bytes(31))
    assert untyped.store_item_by_key(odd, None) == root
    assert untyped.store_item_by_key(key.encode_key(), None) == H256.zero()


def test_listing_meets_a_key_it_cannot_decode():
    tree = QuenteralSMT()
    word = bytearray(TraderKey(address(3)).encode_key().as_bytes())
    word[31] = 1  # byte 0 says trader, but the tail must be zero
    tree.store_item_by_key(H256.from_bytes(bytes(word)), Trader.default().as_item())
    with pytest.raises(InternalError) as e:
        tree.all_traders()
    assert str(e.value) == ("key item mismatch: Expected only zeroes to remain after extracting "
                            "the trader address")
    assert tree.all_stats() == []  # the tree stays usable


def test_filtered_listings_are_the_listing_restricted_to_the_symbol():
    tree = QuenteralSMT()
    for n in range(6):
        tree.store_price(PriceKey(SYMBOLS[n % 3], hash25(n)), make_price(random.Random(n)))
    for symbol in SYMBOLS:
        expected = {e for e in as_set(tree.all_prices())
                    if PriceKey.decode_key(H256.from_bytes(e[1])).symbol == ProductSymbol(symbol)}
        assert len(expected) == 2
        assert as_set(tree.all_prices_for_symbol(symbol)) == expected
        assert as_set(tree.all_prices_for_symbol(ProductSymbol(symbol))) == expected


def test_deep_copy_is_independent():
    tree = QuenteralSMT()
    tree.store_stats(StatsKey(address(1)), Stats(1, 2))
    twin = copy.deepcopy(tree)
    assert twin is not tree and twin.root() == tree.root()
    assert twin.stats(StatsKey(address(1))) == Stats(1, 2)
    root = tree.root()
    twin.store_stats(StatsKey(address(2)), Stats(3, 4))
    assert tree.root() == root and tree.stats(StatsKey(address(2))) is None
    tree.store_stats(StatsKey(address(1)), None)
    assert twin.stats(StatsKey(address(1))) == Stats(1, 2)


def test_debug_forms():
    tree = QuenteralSMT()
    assert repr(tree).startswith(
        "QuenteralSMT { inner: SparseMerkleTree { store: ConcurrentStore { branches_map: ")
    tree.store_stats(StatsKey(address(1)), Stats(1, 2))
    assert "Stats(Stats { maker_volume: " in repr(tree)
    assert repr(tree.merkle_proof([StatsKey(address(1)).encode_key()])) == \
        "MerkleProof { inner: CompiledMerkleProof([76]) }"
    assert repr(tree.merkle_proof([])) == "MerkleProof { inner: CompiledMerkleProof([]) }"


def test_proof_programs_of_small_trees(operator_context):
    tree = QuenteralSMT()
    a = H256.from_bytes(b"\x02" + b"\x11" * 21 + bytes(10))
    b = H256.from_bytes(b"\x03" + b"\x11" * 21 + bytes(10))  # differs from a in bit 0 only
    # On an empty tree both keys pair with zero and merge at their fork height.
    assert tree.merkle_proof([b, a]).as_bytes() == b"\x4c\x4c\x48\x00"
    strategy = make_strategy(random.Random(1))
    tree.store_item_by_key(a, strategy.as_item())
    assert tree.merkle_proof([a]).as_bytes() == b"\x4c"
    tree.store_item_by_key(b, Position.default().as_item())
    assert tree.merkle_proof([a, b]).as_bytes() == b"\x4c\x4c\x48\x00"
    assert tree.merkle_proof([b, a, b]).as_bytes() == b"\x4c\x4c\x48\x00"
    # Alone, b needs its neighbour's leaf word as the sibling at height 0.
    leaf_a = hash_leaf(a.as_bytes(), value_word(strategy))
    assert tree.merkle_proof([b]).as_bytes() == b"\x4c\x50\x00" + leaf_a


def test_merkle_proof_leaves_the_tree_unchanged():
    tree = QuenteralSMT()
    tree.store_stats(StatsKey(address(1)), Stats(1, 2))
    before = (tree.root(), repr(tree))
    tree.merkle_proof([StatsKey(address(1)).encode_key(), StatsKey(address(9)).encode_key()])
    assert (tree.root(), repr(tree)) == before


def test_merkle_proof_class():
    proof = QuenteralSMT().merkle_proof(())
    assert type(proof) is MerkleProof and proof.as_bytes() == b""
    assert proof != QuenteralSMT().merkle_proof([])  # identity
    with pytest.raises(TypeError, match="^No constructor defined$"):
        MerkleProof()


TREE = QuenteralSMT()
WORD = TraderKey(address(1)).encode_key()
ARGUMENT_ERRORS = [
    (lambda: TREE.trader(StatsKey(address(1))),
     "argument 'key': 'StatsKey' object is not an instance of 'TraderKey'"),
    (lambda: TREE.store_trader(WORD, None),
     "argument 'key': 'H256' object is not an instance of 'TraderKey'"),
    (lambda: TREE.store_stats(StatsKey(address(1)), Trader.default()),
     "argument 'maybe_inner': 'Trader' object is not an instance of 'Stats'"),
    (lambda: TREE.store_item_by_key(TraderKey(address(1)), None),
     "argument 'key': 'TraderKey' object is not an instance of 'H256'"),
    (lambda: TREE.store_item_by_key(WORD, Trader.default()),
     "argument 'maybe_inner': 'Trader' object is not an instance of 'Item'"),
    (lambda: TREE.all_prices_for_symbol(5),
     "argument 'symbol': 'int' object is not an instance of 'ProductSymbol'"),
    (lambda: TREE.merkle_proof("ab"), "argument 'keys': Can't extract `str` to `Vec`"),
    (lambda: TREE.merkle_proof([WORD, b"x" * 32]),
     "argument 'keys': 'bytes' object is not an instance of 'H256'"),
    (lambda: TREE.merkle_proof(7), "argument 'keys': 'int' object is not an instance of 'Sequence'"),
    (lambda: TREE.__deepcopy__([]), "argument '_memo': 'list' object is not an instance of 'dict'"),
    (lambda: TREE.trader(), "trader() missing required argument 'key' (pos 1)"),
]


@pytest.mark.parametrize("call, message", ARGUMENT_ERRORS)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_symbol_text_errors_come_from_the_symbol():
    with pytest.raises(ZolCommonError, match="^Error parsing string into struct: Expected a "
                                             "character representing the product type$"):
        TREE.all_positions_for_symbol("ETH!")


def test_a_writer_cannot_run_inside_another_method(operator_context):
    """A strategy listing decodes keys, which raises a trace event; a handler
    that writes to the tree runs only once the listing has let go of it."""
    tree = QuenteralSMT()
    key = StrategyKey(address(1), strategy_hash(1))
    tree.store_strategy(key, Strategy("main"))
    seen = []

    class WriteBack(logging.Handler):
        def emit(self, record):
            try:
                tree.store_strategy(key, None)
            except RuntimeError as e:
                seen.append(str(e))

    logger = logging.getLogger("zol_python")
    handler, level = WriteBack(level=1), logger.level
    logger.addHandler(handler)
    logger.setLevel(1)
    try:
        listed = tree.all_strategies()
    finally:
        logger.removeHandler(handler)
        logger.setLevel(level)
    assert seen == []
    assert [k for k, _ in listed] == [key] and tree.strategy(key) is None


def test_kind_coverage():
    """The getters, writers and listings of every kind with a key class."""
    names = {n for n in dir(QuenteralSMT) if not n.startswith("_")}
    for getter, writer, listing, _, _, _ in KINDS.values():
        assert {getter, writer, listing} <= names
    assert QuenteralSMT.__doc__ == "Wrapped Quenteral Sparse Merkle Tree."
    assert QuenteralSMT.store_trader.__text_signature__ == "($self, key, maybe_inner)"
    assert QuenteralSMT.merkle_proof.__text_signature__ == "($self, keys)"


def test_specs_and_tradable_products_are_stored_read_and_listed():
    from zol_python.common.specs import Quarter, SpecsKind
    from zol_python.common.state import Specs, TradableProduct, TradableProductParameters
    from zol_python.common.state.keys import SpecsKey, TradableProductKey

    perpetual = SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")
    futures = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
    june = TradableProductKey(futures, TradableProductParameters.QuarterlyExpiryFuture(Quarter.June))
    tree = QuenteralSMT()
    text = '(SingleNamePerpetual :underlying "ETH" :tick-size 0.1)'
    tree.store_specs(perpetual, Specs(text))
    root = tree.store_tradable_product(june, TradableProduct())
    assert tree.specs(perpetual) == Specs(text) and tree.specs(futures) is None
    assert tree.tradable_product(june) == TradableProduct()
    assert tree.all_specs() == [(perpetual, Specs(text))]
    assert tree.all_tradable_products() == [(june, TradableProduct())]
    assert tree.store_tradable_product(june, None) != root
    assert tree.tradable_product(june) is None and tree.all_tradable_products() == []
