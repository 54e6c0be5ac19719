"""Leak families of the accounting records (balances, strategies, traders,
positions, prices) and zol_python.common.accounting. Their item surface
(as_item, the leaf codec, deep copy) is the items family's."""
import copy

from leak_families.registry import family, raises, read_properties


@family(cost=2)
def balances():
    from zol_python.common import TokenSymbol, ZolCommonError
    from zol_python.common.state import (Balance, InsuranceFund, InsuranceFundContribution,
                                         Strategy, Trader)
    from zol_python.decimal import Decimal

    usdc, zol = TokenSymbol.USDC, TokenSymbol.ZOL
    amount, zero, text, integer = Decimal("10.5000001"), Decimal(0), "2.5", 3
    many, empty, by_name = {usdc: amount, zol: Decimal(1)}, {}, {"USDC": amount}
    held = Balance(amount, usdc)
    strategy, trader = Strategy("main"), Trader(text, integer, "0x" + "00" * 20, True)
    contribution = InsuranceFundContribution(held, Balance.default())
    name, too_long, referral = "main", "x" * 32, "0x" + "0c" * 20

    def one_round():
        for cls in (Balance, InsuranceFund):
            made = cls(amount, usdc)
            cls.default(), cls.new_from_many(many), made.total_value(), made.amounts(), repr(made)
            made[zol] = amount
            made[usdc] = zero
            made[zol], len(made)
            raises(TypeError, cls, text, usdc)
            raises(ZolCommonError, cls.new_from_many, empty)
            raises(TypeError, cls.new_from_many, by_name)
            raises(TypeError, made.__getitem__, integer)
            raises(TypeError, made.__setitem__, usdc, text)
            raises(NotImplementedError, made.__delitem__, usdc)
        Strategy(name), strategy.update_avail_collateral(zol, amount)
        strategy.update_locked_collateral(usdc, amount), repr(strategy)
        strategy.strategy_id, strategy.max_leverage, strategy.frozen = name, integer, False
        strategy.avail_collateral, strategy.locked_collateral = held, held
        Trader(amount, text, referral, False), Trader.default(), repr(trader)
        trader.avail_zol_balance, trader.locked_zol_balance = amount, text
        trader.referral_address, trader.pay_fees_in_zol = referral, True
        InsuranceFundContribution(held, held), InsuranceFundContribution.default()
        contribution.update_avail_balance(zol, amount)
        contribution.update_locked_balance(usdc, amount)
        contribution.avail_balance, contribution.locked_balance = held, held
        repr(contribution)
        read_properties(strategy, trader, contribution)
        raises(ZolCommonError, Strategy, too_long)
        raises(ZolCommonError, setattr, strategy, "strategy_id", too_long)
        raises(TypeError, setattr, strategy, "avail_collateral", many)
        raises(OverflowError, setattr, strategy, "max_leverage", -1)
        raises(TypeError, setattr, strategy, "frozen", integer)
        raises(TypeError, strategy.update_avail_collateral, zol, integer)
        raises(TypeError, strategy.update_locked_collateral, integer, amount)
        raises(ZolCommonError, Trader, amount, text, name, False)
        raises(TypeError, Trader, name, text, referral, False)
        raises(TypeError, setattr, trader, "avail_zol_balance", many)
        raises(ZolCommonError, setattr, trader, "referral_address", name)
        raises(TypeError, setattr, trader, "pay_fees_in_zol", integer)
        raises(TypeError, InsuranceFundContribution, held, many)
        raises(TypeError, contribution.update_avail_balance, zol, text)
        raises(TypeError, setattr, contribution, "locked_balance", integer)

    return one_round, [Balance, InsuranceFund, InsuranceFundContribution, Strategy, Trader,
                       ZolCommonError, usdc, zol, amount, zero, text, integer, many, empty,
                       by_name, held, strategy, trader, contribution, name, too_long, referral]


@family
def positions():
    from zol_python.common.enums import PositionSide
    from zol_python.common.state import Position
    from zol_python.decimal import Decimal

    long, short, empty = PositionSide.Long, PositionSide.Short, PositionSide.Empty
    price, amount, larger = Decimal("2000.5"), Decimal("1.25"), Decimal(3)
    largest, text = Decimal(2**96 - 1), "100"
    held, nothing = Position(long, 2, 1900), Position(empty, 2, 100)

    def one_round():
        Position(short, text, 2.5), Position.default(), repr(held)
        held.avg_pnl(price), held.unrealized_pnl(price), held.increase(price, amount)
        held.decrease(price, amount), held.cross_over(price, larger)
        held.bankruptcy_price(price, amount)
        held.side, held.balance, held.avg_entry_price = long, 2, text
        read_properties(held)
        raises("InternalError", held.increase, largest, larger)
        raises("InternalError", nothing.bankruptcy_price, price, amount)
        raises("InternalError", nothing.cross_over, price, amount)
        raises(TypeError, held.avg_pnl, text)
        raises(TypeError, held.decrease, price, 1)
        raises(TypeError, Position, text, 1, 1)
        raises(TypeError, Position, long, "x", 1)
        raises(TypeError, setattr, held, "side", 1)
        raises(AttributeError, delattr, held, "balance")

    return one_round, [Position, PositionSide, long, short, empty, price, amount, larger,
                       largest, text, held, nothing]


@family
def prices():
    from zol_python.common.accounting import MarkPriceMetadata
    from zol_python.common.state import Price

    ema, average = MarkPriceMetadata.Ema("1.2345678"), MarkPriceMetadata.Average("10.5", 3)
    ema_form = {"t": "Ema", "c": "1.5"}
    average_form = {"t": "Average", "c": {"accum": 1, "count": 2}}
    unknown_variant = {"t": "EMA", "c": 1}
    bad_count = {"t": "Average", "c": {"accum": 1, "count": -1}}
    index, text, ordinal = "2000.25", "x", 2**64 - 1
    held = Price(index, ema, 7, 9)

    def one_round():
        MarkPriceMetadata.Ema(index), MarkPriceMetadata.Average(index, ordinal)
        ema.ema(), ema.average(), average.ema(), average.average(), repr(average)
        MarkPriceMetadata.from_dict(ema_form), MarkPriceMetadata.from_dict(average_form)
        copy.deepcopy(average), ema == average, ema != ema
        Price(index, average, ordinal, 0), repr(held)
        held.index_price, held.mark_price_metadata, held.ordinal, held.time_value = index, ema, 7, 9
        read_properties(held)
        raises(TypeError, MarkPriceMetadata.Ema, text)
        raises(OverflowError, MarkPriceMetadata.Average, index, -1)
        raises(ValueError, MarkPriceMetadata.from_dict, unknown_variant)
        raises(ValueError, MarkPriceMetadata.from_dict, bad_count)
        raises(TypeError, MarkPriceMetadata.from_dict, text)
        raises(TypeError, MarkPriceMetadata)
        raises(TypeError, hash, ema)
        raises(TypeError, Price, text, ema, 0, 0)
        raises(TypeError, Price, index, ema_form, 0, 0)
        raises(OverflowError, setattr, held, "ordinal", -1)
        raises(AttributeError, setattr, held, "mark_price", index)

    return one_round, [MarkPriceMetadata, Price, ema, average, ema_form, average_form,
                       unknown_variant, bad_count, index, text, ordinal, held]
