"""The operator context (get_operator_context, OperatorContext) and the token
symbols that read it. Every case runs in a fresh interpreter, because the
context is read once per process and a failed first read fails for good."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

QUENTERAL = "0x5FbDB2315678afecb367f032d93F642f64180aa3"
ZOL = "0x" + "0a" * 20
USDC = "0x" + "0b" * 20
SECRET = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80"


def description(chain_id, **extra):
    meta = {
        "addresses": {"quenteralAddress": QUENTERAL, "zolAddress": ZOL, "usdcAddress": USDC,
                      "safe": "0x" + "0c" * 20},
        "chainId": chain_id,
        "ethRpcUrl": "http://localhost:8545",
    }
    meta.update(extra)
    return meta


@pytest.fixture
def config_dir(tmp_path):
    """An APP_CONFIG directory; write(text_or_obj) sets its addresses.json."""
    (tmp_path / "ethereum").mkdir()

    def write(content):
        text = content if isinstance(content, str) else json.dumps(content)
        (tmp_path / "ethereum" / "addresses.json").write_text(text)
        return tmp_path

    return write


def run(code, app_config=None, deployment=None):
    """Runs `code` in a new interpreter with exactly the given context variables
    (str, or bytes for values that are not UTF-8) and returns the JSON value it
    prints last."""
    env = {k: v for k, v in os.environb.items()
           if k not in (b"APP_CONFIG", b"CONTRACT_DEPLOYMENT")}
    if app_config is not None:
        env[b"APP_CONFIG"] = os.fsencode(app_config)
    if deployment is not None:
        env[b"CONTRACT_DEPLOYMENT"] = os.fsencode(deployment)
    prelude = textwrap.dedent("""
        import json, os
        from zol_python.common import get_operator_context, OperatorContext, TokenSymbol

        def attempt(fn):
            try:
                return {"ok": fn()}
            except BaseException as e:
                return {"type": type(e).__name__, "is_exception": isinstance(e, Exception),
                        "message": str(e)}
    """)
    done = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.strip().splitlines()[-1])


READ = """
    ctx = get_operator_context()
    print(json.dumps([ctx.chain_id, ctx.contract_address]))
"""


def test_snapshot_is_the_default_deployment(config_dir):
    app = config_dir({"snapshot": description(31337), "geth": description(1337)})
    assert run(READ, app) == [31337, QUENTERAL.lower()]


def test_the_named_deployment_is_used(config_dir):
    app = config_dir({"snapshot": description(31337), "geth": description(1337)})
    assert run(READ, app, deployment="geth") == [1337, QUENTERAL.lower()]


def test_a_later_change_of_the_deployment_has_no_effect(config_dir):
    app = config_dir({"snapshot": description(1), "geth": description(2)})
    code = """
        first = get_operator_context().chain_id
        os.environ["CONTRACT_DEPLOYMENT"] = "geth"
        print(json.dumps([first, get_operator_context().chain_id]))
    """
    assert run(code, app) == [1, 1]


def test_a_deployment_name_that_is_not_utf8_means_snapshot(config_dir):
    app = config_dir({"snapshot": description(77)})
    assert run(READ, app, deployment=b"\xff")[0] == 77


def test_an_app_config_that_is_not_utf8_is_not_set():
    code = "print(json.dumps(attempt(lambda: get_operator_context())))"
    failure = run(code, app_config=b"/tmp/\xff")
    assert failure["type"] == "InternalError"
    assert failure["message"].startswith(
        "APP_CONFIG not set: environment variable was not valid unicode: ")


@pytest.mark.parametrize("faucet", [
    {},
    {"faucet": None},
    {"faucet": {"address": "0x" + "0d" * 20, "privateKey": "0x" + SECRET}},
])
def test_faucet_is_optional(config_dir, faucet):
    app = config_dir({"snapshot": description(5, **faucet)})
    assert run(READ, app)[0] == 5


def test_context_objects(config_dir):
    app = config_dir({"snapshot": description(5)})
    code = """
        a, b = get_operator_context(), get_operator_context()
        print(json.dumps([a is b, a == b, a == a, hash(a) == hash(a),
                          attempt(lambda: OperatorContext())["message"],
                          OperatorContext.__doc__]))
    """
    assert run(code, app) == [
        False, False, True, True, "No constructor defined",
        "Application-layer environment information, held globally so that functions need not "
        "pass it around."]


def test_token_symbols_and_addresses(config_dir):
    app = config_dir({"snapshot": description(5)})
    code = """
        usdc, zol = TokenSymbol.USDC.address(), TokenSymbol.ZOL.address()
        print(json.dumps([usdc, zol,
                          TokenSymbol.from_address(usdc) == TokenSymbol.USDC,
                          TokenSymbol.from_address(zol.upper().replace("0X", "0x")) == TokenSymbol.ZOL,
                          attempt(lambda: TokenSymbol.from_address("0x" + "0c" * 20)),
                          attempt(lambda: TokenSymbol.from_address("0x12")),
                          repr(TokenSymbol.USDC), repr(TokenSymbol.ZOL), int(TokenSymbol.ZOL),
                          TokenSymbol.ZOL == 1, TokenSymbol.USDC != TokenSymbol.ZOL,
                          attempt(lambda: TokenSymbol())["message"]]))
    """
    result = run(code, app)
    assert result[:4] == [USDC, ZOL, True, True]
    unknown, malformed = result[4], result[5]
    assert unknown["is_exception"] is False and unknown["type"] == "InternalError"
    assert malformed == {"type": "ZolCommonError", "is_exception": True,
                         "message": "Invalid input length"}
    assert result[6:] == ["TokenSymbol.USDC", "TokenSymbol.ZOL", 1, True, True,
                          "No constructor defined"]


FIRST_AND_SECOND = """
    first = attempt(lambda: get_operator_context().chain_id)
    os.environ["APP_CONFIG"] = os.environ["GOOD_CONFIG"]
    os.environ["CONTRACT_DEPLOYMENT"] = "snapshot"
    second = attempt(lambda: get_operator_context().chain_id)
    third = attempt(lambda: TokenSymbol.USDC.address())
    print(json.dumps([first, second, third]))
"""


@pytest.mark.parametrize("setup,prefix", [
    ("unset", "APP_CONFIG not set"),
    ("no file", "Cannot initialize app context without addresses.json"),
    ("malformed", "Cannot parse addresses.json"),
    ("wrong shape", "Cannot parse addresses.json"),
    ("unknown deployment", "CONTRACT_DEPLOYMENT not found in addresses.json"),
])
def test_initialisation_failures_are_internal_errors_for_good(tmp_path, config_dir, setup, prefix):
    good = config_dir({"snapshot": description(9)})
    bad = tmp_path / "bad"
    (bad / "ethereum").mkdir(parents=True)
    app, deployment = str(bad), None
    if setup == "unset":
        app = None
    elif setup == "malformed":
        (bad / "ethereum" / "addresses.json").write_text('{"snapshot": ')
    elif setup == "wrong shape":
        (bad / "ethereum" / "addresses.json").write_text('{"snapshot": {"chainId": -1}}')
    elif setup == "unknown deployment":
        app, deployment = str(good), "geth"
    env_code = f"os.environ['GOOD_CONFIG'] = {str(good)!r}\n"
    first, second, third = run(env_code + textwrap.dedent(FIRST_AND_SECOND), app, deployment)
    assert first["type"] == "InternalError" and first["is_exception"] is False
    assert first["message"].startswith(prefix), first
    # Fixing the environment does not help: the one-time start failed.
    for later in (second, third):
        assert later["type"] == "InternalError" and later["is_exception"] is False
        assert not later["message"].startswith(prefix)
        assert "failed earlier" in later["message"]


def test_the_description_event_redacts_the_faucet_key(config_dir):
    app = config_dir({"snapshot": description(
        5, faucet={"address": "0x" + "0d" * 20, "privateKey": SECRET})})
    code = """
        import logging
        records = []
        class Keep(logging.Handler):
            def emit(self, record):
                records.append(record.getMessage())
        logger = logging.getLogger("zol_python")
        logger.setLevel(logging.DEBUG)
        logger.addHandler(Keep())
        get_operator_context()
        print(json.dumps(records))
    """
    records = run(code, app)
    described = [r for r in records if r.startswith("Read from addresses.json: ")]
    assert len(described) == 1
    assert "<redacted>" in described[0] and "chain_id: 5" in described[0]
    assert all(SECRET[:16] not in r for r in records)
    assert any(r.startswith("Environment app context snapshot") for r in records)


def test_a_logging_handler_that_waits_cannot_hang_a_concurrent_first_use(config_dir):
    # The first use logs while it initialises; a handler that gives up the
    # interpreter lock lets the second thread ask for the context meanwhile.
    app = config_dir({"snapshot": description(7)})
    code = """
        import logging, threading, time

        class Slow(logging.Handler):
            def emit(self, record):
                time.sleep(0.2)

        logger = logging.getLogger("zol_python")
        logger.setLevel(logging.DEBUG)
        logger.addHandler(Slow())
        results = []
        threads = [threading.Thread(target=lambda: results.append(get_operator_context().chain_id))
                   for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(json.dumps(results))
    """
    assert run(code, app) == [7, 7]
