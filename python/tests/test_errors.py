"""The exceptions: each a WpgError and the built-in a caller catches, with
the library's result code; the tables agree with the C headers."""

import os
import re
import subprocess
import sys

import pytest

import wpg
from wpg import _errors


@pytest.mark.parametrize("error, builtin", [
    (wpg.NotAPictureError, ValueError),
    (wpg.PictureNotFoundError, FileNotFoundError),
    (wpg.InputIsDirectoryError, IsADirectoryError),
    (wpg.TargetIsDirectoryError, IsADirectoryError),
    (wpg.TargetExistsError, FileExistsError),
    (wpg.SameFileError, ValueError),
    (wpg.WrongExtensionError, ValueError),
    (wpg.SpecialFileError, OSError),
    (wpg.WpgPermissionError, PermissionError),
    (wpg.WpgOSError, OSError),
    (wpg.TargetFolderMissingError, FileNotFoundError),
    (wpg.BudgetError, MemoryError),
    (wpg.InvalidArgumentError, ValueError),
])
def test_each_error_is_also_its_builtin(error, builtin):
    assert issubclass(error, wpg.WpgError) and issubclass(error, builtin)


def test_a_target_in_a_missing_folder_is_file_not_found(examples, tmp_path):
    target = tmp_path / "no such folder" / "out.wpg"
    with pytest.raises(FileNotFoundError) as caught:
        wpg.convert(examples / "first.wpg", target)
    assert isinstance(caught.value, wpg.TargetFolderMissingError) and caught.value.errno == 2
    assert str(target) in str(caught.value)


def test_a_missing_file_error_carries_the_code_and_the_errno(tmp_path):
    missing = tmp_path / "missing.wpg"
    with pytest.raises(FileNotFoundError) as caught:
        wpg.render(missing)
    error = caught.value
    assert isinstance(error, wpg.WpgError)
    assert (error.code, error.name) == (-10, "FLT_ERR_FILE_OPEN")
    assert error.meaning and error.errno == 2 and error.filename == str(missing)
    assert str(missing) in str(error)


def test_not_a_picture_carries_the_format_code(tmp_path):
    with pytest.raises(ValueError) as caught:
        wpg.info(b"\xffWPC" + bytes(40))
    assert isinstance(caught.value, wpg.NotAPictureError)
    assert caught.value.code < 0 and caught.value.name.startswith("FLT_ERR_")


def test_a_rendering_over_the_pixel_budget_is_a_memory_error(examples):
    with pytest.raises(MemoryError) as caught:
        wpg.render(examples / "curves.wpg", width=30000)  # 30000 x 22500 pixels
    assert isinstance(caught.value, wpg.BudgetError) and caught.value.name == "FLT_ERR_PIXEL_BUDGET"


def test_a_picture_over_the_budgets_is_a_memory_error(built):
    with pytest.raises(wpg.BudgetError) as caught:
        wpg.render(built / "costly_bitmap.wpg")
    assert isinstance(caught.value, MemoryError)
    assert caught.value.name in ("FLT_ERR_PIXEL_BUDGET", "FLT_ERR_WORK_LIMIT")


def test_a_refused_full_size_render_takes_none_of_its_size(built):
    # The 16383 x 16383 bitmap's full size is 1 GB of RGBA: the library
    # refuses the bitmap, and the process never holds that much.
    script = ("import sys, wpg\n"
              "try:\n    wpg.render(sys.argv[1])\nexcept wpg.BudgetError:\n    sys.exit(3)\n")
    child = subprocess.Popen([sys.executable, "-c", script, str(built / "costly_bitmap.wpg")])
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    assert child.returncode == 3
    assert usage.ru_maxrss < 256 * 1024  # kilobytes


def test_a_conversion_over_its_byte_limit_is_a_budget_error(built, tmp_path):
    target = tmp_path / "out.wpg"
    for convert in (lambda limit: wpg.convert(built / "hatched_pages.wpg", target, max_output_bytes=limit),
                    lambda limit: wpg.convert_to_bytes(built / "hatched_pages.wpg", max_output_bytes=limit)):
        with pytest.raises(wpg.BudgetError) as caught:
            convert(10000)
        assert caught.value.name == "FLT_ERR_OUTPUT_LIMIT"
        assert "10000 bytes" in str(caught.value)
        assert not target.exists()
    assert len(wpg.convert_to_bytes(built / "hatched_pages.wpg", max_output_bytes=0)) > 10000
    assert len(wpg.convert_to_bytes(built / "hatched_pages.wpg")) > 10000
    with pytest.raises(ValueError):
        wpg.convert_to_bytes(built / "hatched_pages.wpg", max_output_bytes=-1)


def header_defines(name, prefix):
    text = open(os.path.join(os.path.dirname(os.environ["WPG_EASY_HEADER"]), name)).read()
    return {m.group(1): int(m.group(2)) for m in re.finditer(rf"#define {prefix}(\w+) \(?(-?\d+)", text)}


def test_problem_kinds_are_the_headers():
    assert _errors.PROBLEM_KINDS == header_defines("easy.h", "WPG_PROBLEM_")


def test_constants_are_the_headers():
    easy = open(os.environ["WPG_EASY_HEADER"]).read()
    assert re.search(r"#define WPG_PICTURE_BYTE_LIMIT \(INT64_C\(1\) << (\d+)\)", easy).group(1) == "28"
    assert wpg.PICTURE_BYTE_LIMIT == 1 << 28
    assert re.search(r"#define WPG_CONVERT_OVERWRITE (\d+)u", easy).group(1) == str(wpg._CONVERT_OVERWRITE)
    codes = header_defines("result.h", "FLT_ERR_")
    # Every code the package maps by number is the header's (0, the corrupt
    # bitmap's, has a description but no name).
    result_h = open(os.path.join(os.path.dirname(os.environ["WPG_EASY_HEADER"]), "result.h")).read()
    for code in _errors._BY_CODE:
        assert code in codes.values() or (code == 0 and "case 0:" in result_h)
    assert codes["NO_MEMORY"] == -1 and codes["WORK_LIMIT"] == -18 and codes["FILE_OPEN"] == -10
