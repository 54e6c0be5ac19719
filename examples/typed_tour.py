"""A five-minute tour, fully annotated: decimals, keys, a state write and its
proof, a genesis state, a signed order intent. Type checkers run on this file
in make test (mypy --strict and pyright), and the test suite runs it.

Run with: APP_CONFIG=examples/app_config CONTRACT_DEPLOYMENT=example \\
          .venv/bin/python examples/typed_tour.py
"""
from datetime import datetime, timezone

from eth_account import Account

from zol_python.common import ProductSymbol, TokenSymbol, get_operator_context
from zol_python.common.enums import OrderSide, OrderType
from zol_python.common.requests.intents import OrderIntent
from zol_python.common.specs import SpecsKind
from zol_python.common.state import Balance, QuenteralSMT, Trader
from zol_python.common.state.keys import SpecsKey, StrategyKey, TraderKey
from zol_python.decimal import Decimal
from zol_python.h256 import H256

TRADER = "0x00" + "5a" * 20


def decimals() -> Decimal:
    price = Decimal("2315.4478912")
    size: Decimal = price * "0.125"  # operands: Decimal, str, int or float
    distinct: set[Decimal] = {size, size.recorded_amount(), Decimal("289.4309864")}
    assert len(distinct) == 2  # equal values hash alike, whatever their scale
    return size.recorded_amount()  # 6 places, truncated toward zero


def keys() -> tuple[TraderKey, H256]:
    trader = TraderKey(TRADER)
    strategy = StrategyKey(TRADER, StrategyKey.generate_strategy_id_hash("main"))
    position_word = strategy.as_position_key(ProductSymbol("ETHP")).encode_key()
    assert {trader, TraderKey(TRADER)} == {trader}  # keys hash by value
    return trader, position_word


def state_write(trader: TraderKey) -> tuple[H256, bytes]:
    tree = QuenteralSMT()
    tree.store_trader(trader, Trader("100.5", 0, "0x" + "00" * 20, False))
    stored: Trader | None = tree.trader(trader)
    assert stored is not None and stored.avail_zol_balance == Decimal("100.5")
    proof = tree.merkle_proof([trader.encode_key()]).as_bytes()
    return tree.root(), proof


def genesis() -> H256:
    specs: dict[SpecsKey, str] = {
        SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"):
            '(SingleNamePerpetual :name "ETHP" :underlying "ETH" :tick-size 0.1)',
    }
    fund = Balance(Decimal(1000), TokenSymbol.USDC)
    tree = QuenteralSMT.from_genesis(fund, 0, specs, datetime(2025, 1, 15, tzinfo=timezone.utc))
    return tree.root()


def signed_intent() -> tuple[str, str]:
    account = Account.create()  # a throwaway key, made for this run only
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "01" * 32,
                        "0.25", "2315.4478912", 0, None)
    digest: str = order.hash_eip712()
    signed = Account.unsafe_sign_hash(bytes.fromhex(digest[2:]), account.key)
    order.signature = "0x" + bytes(signed.signature).hex()
    recovered_digest, signer = order.recover_signer()
    assert recovered_digest == digest
    return signer, "0x00" + account.address[2:].lower()


def main() -> None:
    print(f"recorded size: {decimals()}")
    trader, position_word = keys()
    print(f"trader key: {trader.encode_key()}, position word: {position_word}")
    root, proof = state_write(trader)
    print(f"root {root}, proof of one key: {len(proof)} bytes")
    print(f"genesis root {genesis()}")
    context = get_operator_context()
    signer, expected = signed_intent()
    print(f"intent on chain {context.chain_id} signed by {signer}")
    assert signer == expected


if __name__ == "__main__":
    main()
