"""A small pure-Python model of secp256k1 public-key recovery, written from
the curve's definition, to check recoveries that wallets never produce
(recovery ids 2 and 3) and r values that name no curve point."""
from Crypto.Hash import keccak

P = 2**256 - 2**32 - 977
N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
     0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def _add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % P == 0:
        return None
    if a == b:
        slope = 3 * a[0] * a[0] * pow(2 * a[1], -1, P) % P
    else:
        slope = (b[1] - a[1]) * pow(b[0] - a[0], -1, P) % P
    x = (slope * slope - a[0] - b[0]) % P
    return x, (slope * (a[0] - x) - a[1]) % P


def _mul(k, point):
    result = None
    while k:
        if k & 1:
            result = _add(result, point)
        point = _add(point, point)
        k >>= 1
    return result


def lift_x(x, odd):
    """The curve point with x coordinate `x` and y of the given parity, or None."""
    if x >= P:
        return None
    rhs = (pow(x, 3, P) + 7) % P
    y = pow(rhs, (P + 1) // 4, P)
    if y * y % P != rhs:
        return None
    return x, y if (y & 1) == odd else P - y


def recover(digest, r, s, recovery_id):
    """The public key (x, y) that (r, s, recovery_id) recovers over `digest`, or None."""
    if not (0 < r < N and 0 < s < N):
        return None
    point = lift_x(r + (N if recovery_id >= 2 else 0), recovery_id & 1)
    if point is None:
        return None
    e = int.from_bytes(digest, "big") % N
    r_inv = pow(r, -1, N)
    return _add(_mul(s * r_inv % N, point), _mul((-e * r_inv) % N, G))


def public_key(secret):
    """The public key (x, y) of a secret scalar."""
    return _mul(secret, G)


def address(key):
    """The 20-byte Ethereum address of a public key (x, y)."""
    raw = key[0].to_bytes(32, "big") + key[1].to_bytes(32, "big")
    return keccak.new(digest_bits=256, data=raw).digest()[-20:]
