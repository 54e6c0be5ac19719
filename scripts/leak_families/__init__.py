"""The families of the leak check, one module per area of the module tree.
Importing the package registers every family in FAMILIES."""
# The families run in the order of these imports.
from leak_families import (primitives, common, keys, enums, requests, intents,  # noqa: F401
                            transactions, specs, accounting, items, state)
from leak_families.registry import FAMILIES  # noqa: F401 - the package's interface
