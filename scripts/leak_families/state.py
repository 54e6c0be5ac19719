"""Leak families of QuenteralSMT and MerkleProof: reads, writes, listings,
proofs, deep copy and genesis."""
import copy

from leak_families.items import one_of_each_kind
from leak_families.registry import family, raises

# The tree's methods of each kind, in the order of one_of_each_kind:
# (reader, lister); the writer is "store_" + reader.
KINDS = [("trader", "all_traders"), ("strategy", "all_strategies"),
         ("position", "all_positions"), ("book_order", "all_book_orders"),
         ("price", "all_prices"), ("insurance_fund", "all_insurance_funds"),
         ("stats", "all_stats"), ("signer", "all_signers"), ("specs", "all_specs"),
         ("insurance_fund_contribution", "all_insurance_fund_contributions"),
         ("epoch_metadata", "all_epoch_metadatas"),
         ("tradable_product", "all_tradable_products")]


def one_key_of_each_kind():
    """A key for each record of one_of_each_kind, in the same order."""
    from zol_python.common.specs import SpecsKind
    from zol_python.common.state import keys

    trader, strategy_hash = "0x00" + "ab" * 20, "0x01020304"
    return [keys.TraderKey(trader), keys.StrategyKey(trader, strategy_hash),
            keys.PositionKey(trader, strategy_hash, "ETHP"),
            keys.BookOrderKey("ETHP", "0x" + "11" * 25), keys.PriceKey("ETHP", "0x" + "22" * 25),
            keys.InsuranceFundKey(), keys.StatsKey(trader), keys.SignerKey(trader),
            keys.SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"),
            keys.InsuranceFundContributionKey(trader), keys.EpochMetadataKey(2),
            keys.TradableProductKey(keys.SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"))]


@family(cost=3)
def tree():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.state import MerkleProof, QuenteralSMT, Trader
    from zol_python.common.state.keys import StatsKey, TraderKey
    from zol_python.h256 import H256

    records, keys = one_of_each_kind(), one_key_of_each_kind()
    words = [key.encode_key() for key in keys]
    items = [record.as_item() for record in records]
    symbol, text, lower = ProductSymbol("ETHP"), "ETHP", "ethp"
    stats_word, not_a_word = StatsKey("0x00" + "cd" * 20).encode_key(), b"x" * 32
    trader_item = Trader.default().as_item()
    # A leaf under a trader key with a non-zero tail, which a listing cannot decode.
    undecodable = bytearray(TraderKey("0x00" + "ef" * 20).encode_key().as_bytes())
    undecodable[31] = 1
    broken = QuenteralSMT()
    broken.store_item_by_key(H256.from_bytes(bytes(undecodable)), trader_item)

    def one_round():
        smt = QuenteralSMT()
        for (reader, lister), key, record in zip(KINDS, keys, records):
            getattr(smt, "store_" + reader)(key, record)
            getattr(smt, reader)(key), getattr(smt, lister)()
        for word, item in zip(words, items):
            smt.store_item_by_key(word, item)
        smt.root(), smt.all_leaves(), smt.all_prices_for_symbol(symbol)
        smt.all_positions_for_symbol(text), smt.all_book_orders_for_symbol(text)
        proof = smt.merkle_proof(words)
        proof.as_bytes(), repr(proof), repr(smt)
        twin = copy.deepcopy(smt)
        for (reader, _), key in zip(KINDS, keys):
            getattr(twin, "store_" + reader)(key)
            getattr(twin, reader)(key)
        twin.store_item_by_key(words[0], None)
        leaves = smt.all_leaves()
        rebuilt = QuenteralSMT.from_leaves(leaves, smt.root())
        rebuilt.store_items([(words[0], None), (words[1], items[1])])
        raises(ZolCommonError, QuenteralSMT.from_leaves, leaves[1:], smt.root())
        raises(ZolCommonError, rebuilt.store_items, [(words[2], None), (stats_word, trader_item)])
        raises(TypeError, rebuilt.store_items, text)
        raises(ZolCommonError, smt.store_item_by_key, stats_word, trader_item)
        raises(TypeError, smt.store_trader, keys[6], records[0])
        raises(TypeError, smt.store_stats, keys[6], records[0])
        raises(TypeError, smt.trader, words[0])
        raises(TypeError, smt.store_item_by_key, words[0], records[0])
        raises(TypeError, smt.merkle_proof, text)
        raises(TypeError, smt.merkle_proof, [words[0], not_a_word])
        raises(ZolCommonError, smt.all_prices_for_symbol, lower)
        raises("InternalError", broken.all_traders)
        raises(TypeError, QuenteralSMT, 1)
        raises(TypeError, MerkleProof)

    return one_round, [QuenteralSMT, MerkleProof, ZolCommonError, symbol, text, lower,
                       stats_word, trader_item, not_a_word, broken, *records, *keys, *words,
                       *items]


@family
def genesis():
    from datetime import datetime, timedelta, timezone

    from zol_python.common import TokenSymbol, ZolCommonError
    from zol_python.common.specs import SpecsKind
    from zol_python.common.state import Balance, QuenteralSMT
    from zol_python.common.state.keys import SpecsKey
    from zol_python.decimal import Decimal

    fund = Balance.new_from_many({TokenSymbol.USDC: Decimal("1000.5"), TokenSymbol.ZOL: Decimal(3)})
    specs = {
        SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"):
            '(SingleNamePerpetual :name "ETHP" :underlying "ETH" :tick-size 0.1)',
        SpecsKey(SpecsKind.IndexFundPerpetual, "DEFIP"):
            '(IndexFundPerpetual :name "DEFIP" :allocation {"ETH" 0.5 "BTC" 0.5})',
        SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}"):
            '(QuarterlyExpiryFuture :underlying "ETH" :tick-size 0.1)',
        SpecsKey(SpecsKind.MarketGateway, "GW"): "(Gateway)",
    }
    too_long = {SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ABCDEFGHIJKLMNOPQRSTF{}"): "(y)"}
    by_name, fee_pool = {"ETHP": "(x)"}, "12.3456789"
    at = datetime(2025, 3, 21, 8, tzinfo=timezone.utc)
    naive, not_utc = datetime(2025, 1, 1), datetime(2025, 1, 1, tzinfo=timezone(timedelta(hours=1)))

    def one_round():
        QuenteralSMT.from_genesis(fund, fee_pool, specs, at).root()
        raises(ZolCommonError, QuenteralSMT.from_genesis, fund, fee_pool, too_long, at)
        raises(TypeError, QuenteralSMT.from_genesis, fund, fee_pool, by_name, at)
        raises(TypeError, QuenteralSMT.from_genesis, specs, fee_pool, specs, at)
        raises(TypeError, QuenteralSMT.from_genesis, fund, fee_pool, specs, naive)
        raises(ValueError, QuenteralSMT.from_genesis, fund, fee_pool, specs, not_utc)

    return one_round, [QuenteralSMT, ZolCommonError, fund, specs, too_long, by_name, fee_pool,
                       at, naive, not_utc, *specs, *specs.values()]


@family
def proof_verification():
    from zol_python.common import ZolCommonError
    from zol_python.common.state import QuenteralSMT, Stats, Trader
    from zol_python.common.state.keys import StatsKey

    smt = QuenteralSMT()
    words = [StatsKey("0x00" + f"{n:02x}" * 20).encode_key() for n in (1, 2, 3)]
    items = [Stats(1, 2).as_item(), Stats(3, 4).as_item()]
    for word, item in zip(words, items):
        smt.store_item_by_key(word, item)
    root, program = smt.root(), smt.merkle_proof(words).as_bytes()
    leaves = [(words[0], items[0]), (words[1], items[1]), (words[2], None)]
    conflicting = leaves + [(words[0], items[1])]
    mismatched = [(words[0], Trader.default().as_item())]
    pairs_as_lists = [list(pair) for pair in leaves]
    truncated = program[:-1]

    def one_round():
        QuenteralSMT.verify_merkle_proof(root, program, leaves)
        smt.verify_merkle_proof(words[0], program, leaves)
        QuenteralSMT.verify_merkle_proof(root, b"", leaves)
        raises(ZolCommonError, QuenteralSMT.verify_merkle_proof, root, truncated, leaves)
        raises(ZolCommonError, QuenteralSMT.verify_merkle_proof, root, program, conflicting)
        raises(ZolCommonError, QuenteralSMT.verify_merkle_proof, root, program, mismatched)
        raises(TypeError, QuenteralSMT.verify_merkle_proof, root, program, pairs_as_lists)
        raises(TypeError, QuenteralSMT.verify_merkle_proof, root, program, "ab")

    return one_round, [QuenteralSMT, ZolCommonError, smt, root, program, truncated, *words,
                       *items, *leaves, conflicting, mismatched, pairs_as_lists]
