"""The unity-batch name check on a batch compiled here: two files whose
file-local helpers share a name fail it, whatever their parameters; a
name used once per namespace, or a method of a file-local class, does not."""
import shutil
import subprocess

import pytest

from script_loader import load

check_unity_names = load("scripts/check_unity_names.py", "check_unity_names")

pytestmark = pytest.mark.skipif(
    not (shutil.which("clang++-19") and shutil.which("llvm-dwarfdump-19")),
    reason="needs clang 19 and llvm-dwarfdump-19")

DIGITS = """namespace app {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace
bool digits(const char* s) { return is_digit(s[0]); }
}  // namespace app
"""


def batch(tmp_path, sources):
    """Compiles the sources as one unity batch laid out as CMake does."""
    unity = tmp_path / "CMakeFiles" / "target.dir" / "Unity"
    unity.mkdir(parents=True)
    includes = []
    for name, text in sources.items():
        (tmp_path / name).write_text(text)
        includes.append(f'#include "{tmp_path / name}"\n')
    (unity / "unity_0_cxx.cxx").write_text("".join(includes))
    subprocess.run(["clang++-19", "-std=c++20", "-g", "-O0", "-c", str(unity / "unity_0_cxx.cxx"),
                    "-o", str(unity / "unity_0_cxx.cxx.o")], check=True)
    return tmp_path


def test_two_files_with_a_helper_of_one_name_fail(tmp_path):
    other = """namespace app {
namespace {
bool is_digit(int c) { return c == 0; }
}  // namespace
bool zero(int c) { return is_digit(c); }
}  // namespace app
"""
    build = batch(tmp_path, {"digits.cpp": DIGITS, "zero.cpp": other})
    with pytest.raises(SystemExit) as failure:
        check_unity_names.main(build)
    message = str(failure.value)
    assert "app::(anonymous namespace)::is_digit" in message
    assert "digits.cpp" in message and "zero.cpp" in message


def test_distinct_names_namespaces_and_class_members_pass(tmp_path, capsys):
    other = """#include <string>
namespace app::text {
namespace {
bool is_digit(char c) { return c == '0'; }  // another namespace
struct Reader { bool digits() const { return true; } };
}  // namespace
bool zero(char c) { return is_digit(c) && Reader{}.digits(); }
static int twice(int x) { return 2 * x; }
int four() { return twice(2); }
}  // namespace app::text
"""
    build = batch(tmp_path, {"digits.cpp": DIGITS, "zero.cpp": other})
    check_unity_names.main(build)
    assert "unity targets target: no file-local name shared" in capsys.readouterr().out


def test_static_functions_of_one_name_fail(tmp_path):
    first = "static int twice(int x) { return 2 * x; }\nint four() { return twice(2); }\n"
    second = "static long twice(long x) { return x + x; }\nlong six() { return twice(3L); }\n"
    build = batch(tmp_path, {"first.cpp": first, "second.cpp": second})
    with pytest.raises(SystemExit, match="::twice is defined in .*first.cpp and .*second.cpp"):
        check_unity_names.main(build)
