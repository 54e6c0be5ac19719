"""Native bindings and utilities for Python."""

__all__ = ['decimal', 'h256', 'common']

from zol_python import decimal as decimal
from zol_python import h256 as h256
from zol_python import common as common
