"""Finding and declaring libwpgeasy (the C interface wpg/easy.h)."""

import ctypes
import os
from typing import Iterator

_SONAME = "libwpgeasy.so.0"
_HERE = os.path.dirname(os.path.abspath(__file__))

SUCCESS = 1


class CPictureInfo(ctypes.Structure):
    _fields_ = [
        ("version", ctypes.c_int32),
        ("layers", ctypes.c_int32),
        ("objects", ctypes.c_int64),
        ("extentLeft", ctypes.c_double),
        ("extentBottom", ctypes.c_double),
        ("extentRight", ctypes.c_double),
        ("extentTop", ctypes.c_double),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("frameLeft", ctypes.c_double),
        ("frameBottom", ctypes.c_double),
        ("frameRight", ctypes.c_double),
        ("frameTop", ctypes.c_double),
        ("frameDeclared", ctypes.c_int32),
        ("reserved", ctypes.c_int32),
        ("unitsPerInch", ctypes.c_double),
        ("widthInches", ctypes.c_double),
        ("heightInches", ctypes.c_double),
    ]


class CProblem(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int32),
        ("code", ctypes.c_int32),
        ("systemError", ctypes.c_int32),
        ("text", ctypes.c_char * 512),
    ]


def _candidates() -> Iterator[str]:
    named = os.environ.get("WPG_EASY_LIBRARY")
    if named:
        yield named
        return
    # A wheel carries the libraries in the package's own folder.
    bundled = os.path.join(_HERE, "_libs", _SONAME)
    if os.path.exists(bundled):
        yield bundled
    # `make install` says where it put them, relative to the package.
    try:
        from . import _location  # type: ignore[attr-defined]
    except ImportError:
        pass
    else:
        yield os.path.normpath(os.path.join(_HERE, _location.LIBRARY_DIR_FROM_PACKAGE, _SONAME))
    yield _SONAME


def _declare(lib: ctypes.CDLL) -> None:
    i32, u32, size, text = ctypes.c_int32, ctypes.c_uint32, ctypes.c_size_t, ctypes.c_char_p
    info_p = ctypes.POINTER(CPictureInfo)
    signatures = {
        "wpgPictureInfo": ([text, info_p], i32),
        "wpgPictureInfoMemory": ([text, size, info_p], i32),
        "wpgFitSize": ([info_p, i32, i32, ctypes.POINTER(i32), ctypes.POINTER(i32)], i32),
        "wpgRenderRgba": ([text, i32, i32, ctypes.c_void_p, i32], i32),
        "wpgRenderRgbaMemory": ([text, size, i32, i32, ctypes.c_void_p, i32], i32),
        "wpgConvertFile": ([text, text, u32], i32),
        "wpgConvertMemory": ([text, size, text, u32], i32),
        "wpgConvertToBuffer": ([text, text, size, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(size)], i32),
        "wpgConvertToBufferWithFlags": ([text, text, size, u32, ctypes.POINTER(ctypes.c_void_p),
                                         ctypes.POINTER(size)], i32),
        "wpgFreeBuffer": ([ctypes.c_void_p], None),
        "wpgSetOutputByteLimit": ([ctypes.c_int64], ctypes.c_int64),
        "wpgLastProblem": ([ctypes.POINTER(CProblem)], i32),
        "wpgResultName": ([i32], text),
        "wpgResultMeaning": ([i32], text),
    }
    for name, (arguments, result) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = result


def load() -> ctypes.CDLL:
    tried = []
    for candidate in _candidates():
        try:
            lib = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate}: {error}")
            continue
        try:
            _declare(lib)
        except AttributeError as error:
            tried.append(f"{candidate}: too old ({error})")
            continue
        return lib
    raise ImportError("wpg: no usable libwpgeasy (" + "; ".join(tried) + ")")


lib = load()
