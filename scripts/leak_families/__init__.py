"""The families of the leak check, one module per area of the module tree.
Importing the package registers every family in FAMILIES."""
# In the order of the module tree, which is the order they run in.
from leak_families import primitives, common, keys, enums, requests  # noqa: F401 - they register
from leak_families.registry import FAMILIES  # noqa: F401 - the package's interface
