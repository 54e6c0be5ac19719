"""The conventions every class of the module shares, checked on every class
reachable from `import zol_python`. A new class adds one sample row; its own
behaviour is tested in the file of its submodule."""
import copy
import types

import pytest

import zol_python
from zol_python.common import OperatorContext, ProductSymbol, TokenSymbol
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common import specs, state, transactions
from zol_python.common.enums import OrderSide, OrderType, PositionSide, PriceDirection, TradeSide
from zol_python.common import requests
from zol_python.common.requests import AdvanceTime, intents
from zol_python.common.state import keys
from zol_python.decimal import Decimal
from zol_python.h256 import H256

ADDRESS = "0x00" + "ab" * 20
HASH25 = "0x" + "cd" * 25
NONCE = "0x" + "ef" * 32

PERPETUAL_TEXT = ('(SingleNamePerpetual :underlying "ETH" :tick-size 0.1 :max-order-notional '
                  '1000000 :max-taker-price-deviation 0.02 :min-order-size 0.0001)')
SPECS_FIELDS = dict(underlying="ETH", tick_size="0.1", max_order_notional=1000000,
                    max_taker_price_deviation="0.02", min_order_size="0.0001")

# One instance per class, for the instance-level checks. None: the class has
# no instance that can be made without outside configuration.
SAMPLES = {
    "Decimal": lambda: Decimal("1.5"),
    "H256": lambda: H256.zero(),
    "AdvanceTime": lambda: AdvanceTime(1, 2),
    "AdvanceEpoch": lambda: requests.AdvanceEpoch(1, AdvanceTime(1, 2)),
    "AdvanceSettlementEpoch": lambda: requests.AdvanceSettlementEpoch(
        1, AdvanceTime(1, 2), [requests.SettlementAction.TradeMining]),
    "Block": lambda: requests.Block(26),
    "IndexPrice": lambda: requests.IndexPrice("ETHP", 1, 2, {"t": "SingleNamePerpetual"}, 3),
    "MintPriceCheckpoint": lambda: requests.MintPriceCheckpoint(5),
    "UpdateProductListings": lambda: requests.UpdateProductListings([], []),
    "SettlementAction": lambda: requests.SettlementAction.PnlRealization,
    "OrderIntent": lambda: intents.OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit,
                                               NONCE, 1, 2, 0, None),
    "CancelOrderIntent": lambda: intents.CancelOrderIntent("ETHP", HASH25, NONCE, None),
    "CancelAllIntent": lambda: intents.CancelAllIntent("ETHP", "main", NONCE),
    "ProfileUpdateIntent": lambda: intents.ProfileUpdateIntent(NONCE, True),
    "WithdrawIntent": lambda: intents.WithdrawIntent("main", "0x" + "ab" * 20, 1, NONCE),
    "WithdrawZOLIntent": lambda: intents.WithdrawZOLIntent(1, NONCE),
    "InsuranceFundWithdrawIntent": lambda: intents.InsuranceFundWithdrawIntent("0x" + "ab" * 20,
                                                                               1, NONCE),
    "OrderSide": lambda: OrderSide.Ask,
    "OrderType": lambda: OrderType.StopLimit,
    "TraderKey": lambda: keys.TraderKey(ADDRESS),
    "StrategyKey": lambda: keys.StrategyKey(ADDRESS, "0x01020304"),
    "PositionKey": lambda: keys.PositionKey(ADDRESS, "0x01020304", "ETHP"),
    "BookOrderKey": lambda: keys.BookOrderKey("ETHP", HASH25),
    "PriceKey": lambda: keys.PriceKey("ETHP", HASH25),
    "InsuranceFundKey": lambda: keys.InsuranceFundKey(),
    "StatsKey": lambda: keys.StatsKey(ADDRESS),
    "SignerKey": lambda: keys.SignerKey(ADDRESS),
    "InsuranceFundContributionKey": lambda: keys.InsuranceFundContributionKey(ADDRESS),
    "EpochMetadataKey": lambda: keys.EpochMetadataKey(3),
    "SpecsKey": lambda: keys.SpecsKey(specs.SpecsKind.QuarterlyExpiryFuture, "ETHF{}"),
    "TradableProductKey": lambda: keys.TradableProductKey(
        keys.SpecsKey(specs.SpecsKind.QuarterlyExpiryFuture, "ETHF{}"),
        state.TradableProductParameters.QuarterlyExpiryFuture(specs.Quarter.June)),
    "TradableProductParameters": lambda: state.TradableProductParameters.QuarterlyExpiryFuture(
        specs.Quarter.December),
    "SpecsKind": lambda: specs.SpecsKind.KYC,
    "ProductSpecs": lambda: state.Specs(PERPETUAL_TEXT).as_product_specs(
        specs.SpecsKind.SingleNamePerpetual),
    "SingleNamePerpetual": lambda: specs.SingleNamePerpetual(**SPECS_FIELDS),
    # No operation gives Python an IndexFundPerpetual; see test_specs.py.
    "IndexFundPerpetual": None,
    "QuarterlyExpiryFuture": lambda: specs.QuarterlyExpiryFuture(**SPECS_FIELDS),
    "Quarter": lambda: specs.Quarter.September,
    "ItemKind": lambda: state.ItemKind.Stats,
    "Item": lambda: state.Stats(1, 2).as_item(),
    "BookOrder": lambda: state.BookOrder(OrderSide.Bid, 1, 2, ADDRESS, "0x01020304", 3, 4),
    "Stats": lambda: state.Stats(1, "2.5"),
    "Signer": lambda: state.Signer("ab" * 32),
    "Specs": lambda: state.Specs("(Perpetual)"),
    "TradableProduct": lambda: state.TradableProduct(),
    "EpochMetadata": lambda: state.EpochMetadata(1, {"ETHP": 3}),
    "QuenteralSMT": lambda: state.QuenteralSMT(),
    "MerkleProof": lambda: state.QuenteralSMT().merkle_proof([]),
    "StrategyUpdateKind": lambda: transactions.StrategyUpdateKind.Deposit,
    "InsuranceFundUpdateKind": lambda: transactions.InsuranceFundUpdateKind.Withdraw,
    "TraderUpdateKind": lambda: transactions.TraderUpdateKind.Profile,
    "PositionSide": lambda: PositionSide.Long,
    "TradeSide": lambda: TradeSide.Taker,
    "PriceDirection": lambda: PriceDirection.Flat,
    "Balance": lambda: state.Balance.default(),
    "Trader": lambda: state.Trader("1.5", 2, "0x" + "ab" * 20, True),
    "Strategy": lambda: state.Strategy("main"),
    "Position": lambda: state.Position(PositionSide.Short, "1.5", 100),
    "Price": lambda: state.Price(100, MarkPriceMetadata.Average(300, 3), 1, 2),
    "InsuranceFund": lambda: state.InsuranceFund.default(),
    "InsuranceFundContribution": lambda: state.InsuranceFundContribution.default(),
    "MarkPriceMetadata": lambda: MarkPriceMetadata.Ema("0.25"),
    "ProductSymbol": lambda: ProductSymbol("ETHP"),
    "TokenSymbol": lambda: TokenSymbol.USDC,
    "OperatorContext": None,  # needs a deployment file; see test_operator_context.py
}

# Classes whose comparisons are their own: Decimal compares with anything its
# constructor accepts and raises DecimalError for anything else.
OWN_COMPARISON = {"Decimal"}


def reachable_classes():
    found = []

    def walk(module):
        for name in getattr(module, "__all__", []):
            value = getattr(module, name)
            if isinstance(value, types.ModuleType):
                walk(value)
            elif isinstance(value, type) and not issubclass(value, BaseException):
                found.append((module, value))

    walk(zol_python)
    return found


CLASSES = reachable_classes()
IDS = [cls.__name__ for _, cls in CLASSES]


def test_every_class_has_a_sample_row():
    assert sorted(IDS) == sorted(SAMPLES)


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_classes_are_sealed_slotless_and_named_plainly(module, cls):
    assert cls.__bases__ == (object,)
    assert cls.__module__ == f"zol_python.{module.__name__}" or cls.__module__.endswith(
        "." + module.__name__)
    assert "." not in cls.__name__ and cls.__qualname__ == cls.__name__
    assert cls.__dictoffset__ == 0 and cls.__weakrefoffset__ == 0
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_text_signatures_name_their_receiver(module, cls):
    for name, member in vars(cls).items():
        if name.startswith("__") and name not in ("__deepcopy__", "__getstate__",
                                                  "__setstate__"):
            continue
        if isinstance(member, types.MethodDescriptorType):
            assert member.__text_signature__.startswith("($self"), name
        elif isinstance(member, types.ClassMethodDescriptorType):
            assert member.__text_signature__.startswith("($cls"), name
        elif isinstance(member, staticmethod):
            assert not member.__func__.__text_signature__.startswith("($"), name
    if "__deepcopy__" in vars(cls):
        assert cls.__deepcopy__.__text_signature__ == "($self, _memo)"


# Every text signature the module shows by contract, character for character:
# "Class" is the constructor, "Class.member" a method, "common.name" a
# function of zol_python.common. An optional parameter shows "=None" only
# where the table does: the tree's writers accept an omitted maybe_inner but
# show it bare.
ITEM_CLASSES = ["Trader", "Strategy", "Position", "BookOrder", "Price", "InsuranceFund", "Stats",
                "Signer", "Specs", "TradableProduct", "InsuranceFundContribution",
                "EpochMetadata"]
KEY_CLASSES = ["TraderKey", "StrategyKey", "PositionKey", "BookOrderKey", "PriceKey",
               "InsuranceFundKey", "StatsKey", "SignerKey", "SpecsKey", "TradableProductKey",
               "InsuranceFundContributionKey", "EpochMetadataKey"]
INTENT_CLASSES = ["OrderIntent", "CancelOrderIntent", "CancelAllIntent", "WithdrawIntent",
                  "WithdrawZOLIntent", "InsuranceFundWithdrawIntent", "ProfileUpdateIntent"]
TREE_KINDS = [("trader", "store_trader", "all_traders"),
              ("strategy", "store_strategy", "all_strategies"),
              ("position", "store_position", "all_positions"),
              ("book_order", "store_book_order", "all_book_orders"),
              ("price", "store_price", "all_prices"),
              ("insurance_fund", "store_insurance_fund", "all_insurance_funds"),
              ("stats", "store_stats", "all_stats"),
              ("signer", "store_signer", "all_signers"),
              ("specs", "store_specs", "all_specs"),
              ("tradable_product", "store_tradable_product", "all_tradable_products"),
              ("insurance_fund_contribution", "store_insurance_fund_contribution",
               "all_insurance_fund_contributions"),
              ("epoch_metadata", "store_epoch_metadata", "all_epoch_metadatas")]

TEXT_SIGNATURES = {
    # decimal and h256
    "Decimal": "(maybe_value=None)",
    "Decimal.recorded_amount": "($self)",
    "Decimal.to_usdc_grains": "($self)",
    "Decimal.to_zol_grains": "($self)",
    "Decimal.from_usdc_grains": "($cls, u)",
    "Decimal.from_zol_grains": "($cls, u)",
    "Decimal.quantize": "($self, precision)",
    "Decimal.__getstate__": "($self)",
    "Decimal.__setstate__": "($self, state)",
    "H256.from_bytes": "($cls, b)",
    "H256.as_bytes": "($self)",
    "H256.zero": "()",
    "H256.is_zero": "($self)",
    "H256.get_bit": "($self, i)",
    "H256.set_bit": "($self, i)",
    "H256.clear_bit": "($self, i)",
    "H256.fork_height": "($self, key)",
    "H256.parent_path": "($self, height)",
    "H256.copy_bits": "($self, start)",
    "H256.__getstate__": "($self)",
    "H256.__setstate__": "($self, state)",
    # common
    "common.get_operator_context": "()",
    "ProductSymbol": "(symbol)",
    "ProductSymbol.is_perpetual": "($self)",
    "ProductSymbol.is_future": "($self)",
    "ProductSymbol.futures_quarter": "($self)",
    "ProductSymbol.price_metadata": "($self)",
    "TokenSymbol.from_address": "($cls, address)",
    "TokenSymbol.address": "($self)",
    "OrderSide": "(name)",
    # requests and intents
    "IndexPrice": "(symbol, price, prev_price, metadata, timestamp)",
    "IndexPrice.hash": "($self)",
    "Block": "(number)",
    "AdvanceTime": "(value, timestamp)",
    "AdvanceEpoch": "(epoch_id, time)",
    "AdvanceSettlementEpoch": "(epoch_id, time, actions)",
    "MintPriceCheckpoint": "(time_value)",
    "UpdateProductListings": "(additions, removals)",
    "SettlementAction.FuturesExpiry": "($cls, quarter)",
    "SettlementAction.futures_quarter": "($self)",
    "OrderIntent": ("(symbol, strategy, side, order_type, nonce, amount, price, stop_price, "
                    "session_key_signature, signature=None)"),
    "CancelOrderIntent": "(symbol, order_hash, nonce, session_key_signature, signature=None)",
    "CancelAllIntent": "(symbol, strategy, nonce, signature=None)",
    "WithdrawIntent": "(strategy_id, currency, amount, nonce, signature=None)",
    "WithdrawZOLIntent": "(amount, nonce, signature=None)",
    "InsuranceFundWithdrawIntent": "(currency, amount, nonce, signature=None)",
    "ProfileUpdateIntent": "(nonce, pay_fees_in_zol, signature=None)",
    "OrderIntent.hash": "($self)",
    **{f"{c}.hash_eip712": "($self, message_metadata=None)" for c in INTENT_CLASSES},
    **{f"{c}.recover_signer": "($self)" for c in INTENT_CLASSES},
    # enums and transactions
    "TradeSide.trading_fee": "($self, amount, price)",
    "StrategyUpdateKind": "(name)",
    "TraderUpdateKind": "(name)",
    "InsuranceFundUpdateKind": "(name)",
    # state: items
    "ItemKind": "(value)",
    "Item.item_kind": "($self)",
    "Item.abi_encoded_value": "($self)",
    "Item.abi_decode_value_into_item": "($cls, kind, abi_encoded_value)",
    "Item.decode_key": "($cls, kind, encoded_key)",
    **{f"{c}.as_item": "($self)" for c in ITEM_CLASSES},
    **{f"{c}.from_item": "($cls, item)" for c in ITEM_CLASSES},
    **{f"{c}.is_void": "($self)" for c in ITEM_CLASSES},
    **{f"{c}.abi_encoded_value": "($self)" for c in ITEM_CLASSES},
    **{f"{c}.abi_decode_value_into_item": "($cls, abi_encoded_value)" for c in ITEM_CLASSES},
    **{f"{c}.default": "($cls)" for c in ["Trader", "Position", "InsuranceFund", "Stats",
                                          "InsuranceFundContribution", "EpochMetadata",
                                          "Balance"]},
    "Balance": "(amount, address)",
    "Balance.new_from_many": "($cls, amounts)",
    "Balance.total_value": "($self)",
    "Balance.amounts": "($self)",
    "Trader": "(avail_zol_balance, locked_zol_balance, referral_address, pay_fees_in_zol)",
    "Strategy": "(strategy_id)",
    "Strategy.update_avail_collateral": "($self, symbol, amount)",
    "Strategy.update_locked_collateral": "($self, symbol, amount)",
    "Position": "(side, balance, avg_entry_price)",
    "Position.avg_pnl": "($self, price)",
    "Position.unrealized_pnl": "($self, price)",
    "Position.increase": "($self, price, amount)",
    "Position.decrease": "($self, price, amount)",
    "Position.cross_over": "($self, price, amount)",
    "Position.bankruptcy_price": "($self, mark_price, account_total_value)",
    "BookOrder": ("(side, amount, price, trader_address, strategy_id_hash, book_ordinal, "
                  "time_value)"),
    "Price": "(index_price, mark_price_metadata, ordinal, time_value)",
    "Stats": "(maker_volume, taker_volume)",
    "Signer": "(inner)",
    "Specs": "(inner)",
    "Specs.as_product_specs": "($self, specs_kind)",
    "TradableProduct": "()",
    "InsuranceFund": "(amount, symbol)",
    "InsuranceFund.new_from_many": "($cls, amounts)",
    "InsuranceFund.total_value": "($self)",
    "InsuranceFund.amounts": "($self)",
    "InsuranceFundContribution": "(avail_balance, locked_balance)",
    "InsuranceFundContribution.update_avail_balance": "($self, symbol, amount)",
    "InsuranceFundContribution.update_locked_balance": "($self, symbol, amount)",
    "EpochMetadata": "(zol_fee_pool, next_book_ordinals)",
    # state: the tree and its proofs
    "QuenteralSMT": "()",
    "QuenteralSMT.from_genesis": "($cls, insurance_fund_cap, zol_fee_pool, specs, current_time)",
    "QuenteralSMT.root": "($self)",
    **{f"QuenteralSMT.{getter}": "($self, key)" for getter, _, _ in TREE_KINDS},
    **{f"QuenteralSMT.{writer}": "($self, key, maybe_inner)" for _, writer, _ in TREE_KINDS},
    **{f"QuenteralSMT.{listing}": "($self)" for _, _, listing in TREE_KINDS},
    "QuenteralSMT.store_item_by_key": "($self, key, maybe_inner)",
    "QuenteralSMT.all_prices_for_symbol": "($self, symbol)",
    "QuenteralSMT.all_positions_for_symbol": "($self, symbol)",
    "QuenteralSMT.all_book_orders_for_symbol": "($self, symbol)",
    "QuenteralSMT.all_leaves": "($self)",
    "QuenteralSMT.merkle_proof": "($self, keys)",
    "MerkleProof.as_bytes": "($self)",
    # state: keys
    **{f"{c}.encode_key": "($self)" for c in KEY_CLASSES},
    **{f"{c}.decode_key": "($cls, value)" for c in KEY_CLASSES},
    "TraderKey": "(inner)",
    "StrategyKey": "(trader_address, strategy_id_hash)",
    "StrategyKey.generate_strategy_id_hash": "(strategy_id)",
    "StrategyKey.as_position_key": "($self, symbol)",
    "PositionKey": "(trader_address, strategy_id_hash, symbol)",
    "PositionKey.as_strategy_key": "($self)",
    "BookOrderKey": "(symbol, order_hash)",
    "PriceKey": "(symbol, index_price_hash)",
    "InsuranceFundKey": "()",
    "StatsKey": "(trader)",
    "StatsKey.as_trader_key": "($self)",
    "SignerKey": "(inner)",
    "InsuranceFundContributionKey": "(inner)",
    "EpochMetadataKey": "(epoch_id)",
    "SpecsKey": "(kind, name)",
    "SpecsKey.current_tradable_products": "($self, current_time)",
    "SpecsKey.has_lifecycle": "($self)",
    "TradableProductKey": "(specs, parameters=None)",
    "TradableProductKey.as_product_symbol": "($self)",
    # specs
    "SpecsKind": "(kind)",
    "SingleNamePerpetual": "(**kwds)",
    "IndexFundPerpetual": "(**kwds)",
    "QuarterlyExpiryFuture": "(**kwds)",
    "ProductSpecs.SingleNamePerpetual": "($cls, single_name_perpetual)",
    "ProductSpecs.IndexFundPerpetual": "($cls, index_fund_perpetual)",
    "ProductSpecs.QuarterlyExpiryFuture": "($cls, quarterly_expiry_future)",
    "ProductSpecs.underlying_symbols": "($self)",
    "Quarter": "(name)",
    "Quarter.find_quarter": "($cls, datetime)",
    "Quarter.expiry_date_after": "($self, datetime)",
    "Quarter.upcoming_expiry_date": "($cls, current_time)",
    "Quarter.next": "($self)",
    "TradableProductParameters.QuarterlyExpiryFuture": "($cls, quarter)",
    "TradableProductParameters.futures_quarter": "($self)",
    "TradableProductParameters.from_dict": "($cls, ob)",
    # accounting
    "MarkPriceMetadata.Ema": "($cls, ema)",
    "MarkPriceMetadata.Average": "($cls, accum, count)",
    "MarkPriceMetadata.ema": "($self)",
    "MarkPriceMetadata.average": "($self)",
    "MarkPriceMetadata.from_dict": "($cls, ob)",
}


def shown_signature(path):
    """The __text_signature__ that `path` ("Class", "Class.member" or
    "common.function") shows; a static method shows its function's."""
    owners = {cls.__name__: cls for _, cls in CLASSES} | {"common": zol_python.common}
    owner_name, _, member = path.partition(".")
    owner = owners[owner_name]
    if not member:
        return owner.__text_signature__
    value = vars(owner)[member]
    if isinstance(value, staticmethod):
        value = value.__func__
    return value.__text_signature__


@pytest.mark.parametrize("path", sorted(TEXT_SIGNATURES))
def test_text_signatures_match_the_table(path):
    assert shown_signature(path) == TEXT_SIGNATURES[path]


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_instances_follow_the_shared_protocols(module, cls):
    make = SAMPLES[cls.__name__]
    if make is None:
        pytest.skip("no configuration-free instance")
    obj = make()
    with pytest.raises(AttributeError):
        obj.not_a_member = 1
    if "__eq__" in vars(cls) and cls.__name__ not in OWN_COMPARISON:
        assert (obj == object()) is False and (obj != object()) is True
        assert obj == make()
    if "__deepcopy__" in vars(cls):
        twin = copy.deepcopy(obj)
        # A class without equality of its own (QuenteralSMT) compares by
        # identity; its copies are checked by content in its own tests.
        assert twin is not obj and type(twin) is cls
        if "__eq__" in vars(cls):
            assert twin == obj
        with pytest.raises(TypeError, match="^argument '_memo': "):
            obj.__deepcopy__([])
    if cls.__hash__ is not None and "__eq__" in vars(cls):
        assert hash(obj) == hash(make())
    for name, member in vars(cls).items():
        if isinstance(member, types.GetSetDescriptorType):
            with pytest.raises(AttributeError):
                delattr(obj, name)


def test_classes_without_a_constructor_say_so():
    with pytest.raises(TypeError, match="^No constructor defined$"):
        OperatorContext()
    with pytest.raises(TypeError, match="^No constructor defined$"):
        H256()
