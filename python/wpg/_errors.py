"""The package's exceptions: one WpgError subclass per kind of problem the
library reports (wpgLastProblem), each also the built-in exception a Python
caller already catches for it."""

import ctypes
import errno
from typing import Dict, Optional, Type

from ._library import CProblem, lib


class WpgError(Exception):
    """A call of the library failed. `code` is its result code (FLT_ERR_...)
    with its `name` and `meaning`; `problem` the library's kind of problem
    (WPG_PROBLEM_...); `errno` the system's error behind it, when any."""

    code: int
    name: str
    meaning: str
    problem: int
    text: str

    def __str__(self) -> str:
        return self.text


class NotAPictureError(WpgError, ValueError):
    """The input is not a WPG picture the library reads, or a malformed one."""


class PictureNotFoundError(WpgError, FileNotFoundError):
    """The input file does not exist."""


class InputIsDirectoryError(WpgError, IsADirectoryError):
    """The input names a folder."""


class TargetIsDirectoryError(WpgError, IsADirectoryError):
    """The output names a folder."""


class TargetExistsError(WpgError, FileExistsError):
    """The output is an existing WPG picture and overwriting was not asked,
    or another writer took the new name first."""


class SameFileError(WpgError, ValueError):
    """The output is the input itself (by name, or a link to it)."""


class WrongExtensionError(WpgError, ValueError):
    """The output's name does not end in the format's extension (.wpg)."""


class SpecialFileError(WpgError, OSError):
    """A named pipe, device or socket where a file was expected."""


class WpgPermissionError(WpgError, PermissionError):
    """The file or its folder may not be read or written."""


class WpgOSError(WpgError, OSError):
    """Reading or writing failed otherwise (`errno` says why)."""


class TargetFolderMissingError(WpgOSError, FileNotFoundError):
    """The folder the output was to be written in does not exist."""


class BudgetError(WpgError, MemoryError):
    """The input is larger than allowed, or the picture would need more
    pixels or painting work than the budgets allow, or its conversion more
    bytes than max_output_bytes (FLT_ERR_OUTPUT_LIMIT)."""


class InvalidArgumentError(WpgError, ValueError):
    """A size or another value given to the call is out of range."""


# The library's problem kinds (WPG_PROBLEM_* of wpg/easy.h).
PROBLEM_KINDS: Dict[str, int] = {
    "NONE": 0,
    "TARGET_IS_INPUT": 1,
    "TARGET_IS_PICTURE": 2,
    "TARGET_TAKEN": 3,
    "TARGET_IS_DIRECTORY": 4,
    "TARGET_IS_SPECIAL": 5,
    "TARGET_READ_ONLY": 6,
    "TARGET_UNWRITABLE": 7,
    "WRONG_EXTENSION": 8,
    "INPUT_MISSING": 9,
    "INPUT_IS_DIRECTORY": 10,
    "INPUT_IS_SPECIAL": 11,
    "INPUT_UNREADABLE": 12,
    "INPUT_TOO_LARGE": 13,
    "NOT_A_PICTURE": 14,
    "OVER_BUDGET": 15,
    "FAILED": 16,
}

_BY_PROBLEM: Dict[str, Type[WpgError]] = {
    "TARGET_IS_INPUT": SameFileError,
    "TARGET_IS_PICTURE": TargetExistsError,
    "TARGET_TAKEN": TargetExistsError,
    "TARGET_IS_DIRECTORY": TargetIsDirectoryError,
    "TARGET_IS_SPECIAL": SpecialFileError,
    "TARGET_READ_ONLY": WpgPermissionError,
    "TARGET_UNWRITABLE": WpgOSError,
    "WRONG_EXTENSION": WrongExtensionError,
    "INPUT_MISSING": PictureNotFoundError,
    "INPUT_IS_DIRECTORY": InputIsDirectoryError,
    "INPUT_IS_SPECIAL": SpecialFileError,
    "INPUT_UNREADABLE": WpgPermissionError,
    "INPUT_TOO_LARGE": BudgetError,
    "NOT_A_PICTURE": NotAPictureError,
    "OVER_BUDGET": BudgetError,
}

# A failure of no listed kind, by its result code (FLT_ERR_* of wpg/result.h).
_BY_CODE: Dict[int, Type[WpgError]] = {
    0: NotAPictureError,  # a bitmap's coded rows run past its end
    -1: BudgetError,  # FLT_ERR_NO_MEMORY
    -7: NotAPictureError,  # FLT_ERR_FILE_READ: the file ends before its data
    -9: NotAPictureError,  # FLT_ERR_FILE_FORMAT
    -13: InvalidArgumentError,  # FLT_ERR_INVALID_PARAMETER
    -16: NotAPictureError,  # FLT_ERR_UNSUPPORTED_BITMAP
    -18: BudgetError,  # FLT_ERR_WORK_LIMIT
    -19: BudgetError,  # FLT_ERR_PIXEL_BUDGET
    -20: BudgetError,  # FLT_ERR_OUTPUT_LIMIT
    -21: BudgetError,  # FLT_ERR_PAGE_TOO_LARGE
}

_KIND_NAMES = {number: name for name, number in PROBLEM_KINDS.items()}


def make_error(code: int, problem: int, system_error: int, text: str,
               filename: Optional[str] = None) -> WpgError:
    kind = _KIND_NAMES.get(problem, "FAILED")
    cls = _BY_PROBLEM.get(kind) or _BY_CODE.get(code, WpgOSError if system_error else WpgError)
    if kind == "TARGET_UNWRITABLE" and system_error == errno.ENOENT:
        # As open() raises it for a file in a missing folder.
        cls = TargetFolderMissingError
    name = lib.wpgResultName(code).decode()
    meaning = lib.wpgResultMeaning(code).decode()
    if not text:
        text = f"{filename}: {meaning}" if filename else meaning
    if issubclass(cls, OSError):
        error = cls(system_error, text)
        error.filename = filename
    else:
        error = cls(text)
    error.code, error.name, error.meaning, error.problem, error.text = code, name, meaning, problem, text
    if not issubclass(cls, OSError):
        error.errno = system_error or None  # type: ignore[attr-defined]
        error.filename = filename  # type: ignore[attr-defined]
    return error


def last_error(code: int, filename: Optional[str] = None) -> WpgError:
    """The exception for a call that answered `code`, from the calling
    thread's last problem."""
    problem = CProblem()
    if lib.wpgLastProblem(ctypes.byref(problem)) == 1 and problem.code == code:
        return make_error(code, problem.kind, problem.systemError,
                          problem.text.decode("utf-8", "replace"), filename)
    return make_error(code, PROBLEM_KINDS["FAILED"], 0, "", filename)
