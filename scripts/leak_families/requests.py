"""Leak families of zol_python.common.requests."""
from leak_families.registry import family, raises, read_properties


@family
def advance_time():
    from zol_python.common import ZolCommonError
    from zol_python.common.requests import AdvanceTime

    value, stamp, too_big = 2**64 - 1, -(2**63), 2**64
    made = AdvanceTime(1, 2)

    def one_round():
        AdvanceTime(value, stamp), repr(made)
        AdvanceTime.from_json(made.json)
        raises(ZolCommonError, AdvanceTime.from_json, {"t": "AdvanceTime", "c": {"value": -1}})
        read_properties(made)
        raises(OverflowError, AdvanceTime, too_big, stamp)
        raises(OverflowError, AdvanceTime, -1, stamp)
        raises(TypeError, AdvanceTime, value, "1")
        raises(TypeError, AdvanceTime, value)

    return one_round, [AdvanceTime, value, stamp, too_big, made]


@family
def operator_requests():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.requests import (AdvanceEpoch, AdvanceSettlementEpoch, AdvanceTime,
                                            Block, IndexPrice, MintPriceCheckpoint,
                                            SettlementAction, UpdateProductListings)
    from zol_python.common.specs import Quarter, SpecsKind
    from zol_python.common.state import TradableProductParameters
    from zol_python.common.state.keys import SpecsKey, TradableProductKey

    time, symbol = AdvanceTime(10, -1), ProductSymbol("ETHFH")
    futures = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
    june = TradableProductKey(futures,
                              TradableProductParameters.QuarterlyExpiryFuture(Quarter.June))
    perpetual = TradableProductKey(SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"))
    additions, removals = [june, perpetual], (perpetual,)
    actions = [SettlementAction.TradeMining, SettlementAction.PnlRealization,
               SettlementAction.FundingDistribution, SettlementAction.FuturesExpiry(Quarter.March)]
    fund = {"t": "IndexFundPerpetual", "c": {"ETH": "0.25", "BTC": "0.7500001"}}
    single, unknown_variant = {"t": "SingleNamePerpetual"}, {"t": "Perp"}
    price, prev_price, timestamp, text = "1.23456789", -2, 7, "ETHP"
    made = [AdvanceEpoch(3, time), AdvanceSettlementEpoch(4, time, actions), Block(26),
            MintPriceCheckpoint(5), UpdateProductListings(additions, removals),
            IndexPrice(symbol, price, prev_price, fund, timestamp)]
    half_listed, wrong_action = [june, futures], [actions[0], Quarter.March]
    documents = [(type(request), request.json) for request in made]
    bad_listing = {"t": "UpdateProductListings", "c": {"additions": [{}], "removals": []}}
    bad_action = {"t": "AdvanceSettlementEpoch",
                  "c": documents[1][1]["c"] | {"actions": [{"t": "futuresExpiry"}]}}

    def one_round():
        AdvanceEpoch(3, time), AdvanceSettlementEpoch(4, time, actions), Block(26)
        MintPriceCheckpoint(5), UpdateProductListings(additions, removals)
        IndexPrice(text, price, prev_price, single, timestamp).hash(), made[5].hash()
        read_properties(*made)
        for cls, document in documents:
            cls.from_json(document)
        raises(ZolCommonError, UpdateProductListings.from_json, bad_listing)
        raises(ZolCommonError, AdvanceSettlementEpoch.from_json, bad_action)
        raises(ZolCommonError, Block.from_json, {"t": "Block", "c": "0x01"})
        for request in made:
            repr(request)
        SettlementAction.FuturesExpiry(Quarter.December).futures_quarter()
        for action in actions:
            action.futures_quarter(), hash(action), repr(action), action == actions[3]
        raises(OverflowError, Block, -1)
        raises(OverflowError, MintPriceCheckpoint, 2**64)
        raises(OverflowError, AdvanceEpoch, -1, time)
        raises(OverflowError, IndexPrice, text, price, prev_price, single, -1)
        raises(TypeError, AdvanceEpoch, 1, timestamp)
        raises(TypeError, AdvanceSettlementEpoch, 1, time, text)
        raises(TypeError, AdvanceSettlementEpoch, 1, time, wrong_action)
        raises(TypeError, UpdateProductListings, text, removals)
        raises(TypeError, UpdateProductListings, additions, half_listed)
        raises(TypeError, IndexPrice, text, price, text, single, timestamp)
        raises(TypeError, IndexPrice, text, price, prev_price, [single], timestamp)
        raises(ZolCommonError, IndexPrice, text, price, prev_price, unknown_variant, timestamp)
        raises(ZolCommonError, IndexPrice, "ethp", price, prev_price, single, timestamp)
        raises(TypeError, SettlementAction.FuturesExpiry, 0)
        raises(TypeError, SettlementAction)
        raises(TypeError, lambda: actions[0] < actions[1])
        raises(AttributeError, setattr, made[0], "epoch_id", 2)

    return one_round, [AdvanceEpoch, AdvanceSettlementEpoch, Block, IndexPrice,
                       MintPriceCheckpoint, SettlementAction, UpdateProductListings,
                       ZolCommonError, time, symbol, futures, june, perpetual, additions, removals,
                       fund, single, unknown_variant, price, prev_price, timestamp, text,
                       half_listed, wrong_action, *actions, *made]
