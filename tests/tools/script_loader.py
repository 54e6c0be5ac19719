"""Loads the project's scripts by path, as the tools' tests check them."""
import importlib.util
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]  # the source tree: these check its scripts


def load(path, name):
    spec = importlib.util.spec_from_file_location(name, ROOT / path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
