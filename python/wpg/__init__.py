"""Read, render and convert WordPerfect Graphics (WPG) pictures.

A ctypes binding of libwpgeasy (the C interface wpg/easy.h). Every call
loads the file afresh; a failure raises WpgError carrying the library's
result code, its name and its meaning.
"""

import ctypes
import os
from typing import NamedTuple, Optional, Tuple, Union

__all__ = ["WpgError", "PictureInfo", "info", "render", "render_rgba", "convert"]

_SONAME = "libwpgeasy.so.0"
_SUCCESS = 1

PathLike = Union[str, bytes, "os.PathLike[str]"]


class _CPictureInfo(ctypes.Structure):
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
    ]


def _library_candidates():
    named = os.environ.get("WPG_EASY_LIBRARY")
    if named:
        yield named
        return
    try:
        from . import _location  # written by `make install`
    except ImportError:
        pass
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        yield os.path.normpath(os.path.join(here, _location.LIBRARY_DIR_FROM_PACKAGE, _SONAME))
    yield _SONAME


def _load_library():
    tried = []
    for candidate in _library_candidates():
        try:
            lib = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate}: {error}")
            continue
        _declare(lib)
        return lib
    raise ImportError("wpg: libwpgeasy not found (" + "; ".join(tried) + ")")


def _declare(lib):
    i32, p = ctypes.c_int32, ctypes.c_char_p
    lib.wpgPictureInfo.argtypes = [p, ctypes.POINTER(_CPictureInfo)]
    lib.wpgPictureInfo.restype = i32
    lib.wpgFitSize.argtypes = [ctypes.POINTER(_CPictureInfo), i32, i32, ctypes.POINTER(i32), ctypes.POINTER(i32)]
    lib.wpgFitSize.restype = i32
    lib.wpgRenderRgba.argtypes = [p, i32, i32, ctypes.c_void_p, i32]
    lib.wpgRenderRgba.restype = i32
    lib.wpgConvert.argtypes = [p, p]
    lib.wpgConvert.restype = i32
    lib.wpgResultName.argtypes = [i32]
    lib.wpgResultName.restype = p
    lib.wpgResultMeaning.argtypes = [i32]
    lib.wpgResultMeaning.restype = p


_lib = _load_library()


class WpgError(Exception):
    """A call of the library failed: `code` is its result code, `name` and
    `meaning` say which failure it is."""

    def __init__(self, code: int, path: Optional[str] = None):
        self.code = code
        self.name = _lib.wpgResultName(code).decode()
        self.meaning = _lib.wpgResultMeaning(code).decode()
        self.path = path
        where = f"{path}: " if path else ""
        super().__init__(f"{where}{self.name} ({code}): {self.meaning}")


class PictureInfo(NamedTuple):
    version: int
    layers: int
    objects: int
    extent: Tuple[float, float, float, float]  # left, bottom, right, top in WPG units
    width: int  # default rendering size in pixels
    height: int


def _check(code: int, path) -> None:
    if code != _SUCCESS:
        raise WpgError(code, os.fsdecode(path) if path is not None else None)


def _load_info(path: PathLike) -> Tuple[bytes, _CPictureInfo]:
    name = os.fsencode(path)
    c_info = _CPictureInfo()
    _check(_lib.wpgPictureInfo(name, ctypes.byref(c_info)), path)
    return name, c_info


def info(path: PathLike) -> PictureInfo:
    """What the WPG file at `path` holds: version, layers, objects, extent and
    the default rendering size."""
    _, c = _load_info(path)
    return PictureInfo(c.version, c.layers, c.objects,
                       (c.extentLeft, c.extentBottom, c.extentRight, c.extentTop), c.width, c.height)


def render_rgba(path: PathLike, width: Optional[int] = None,
                height: Optional[int] = None) -> Tuple[int, int, bytes]:
    """Renders the picture fitted into width x height, keeping its aspect
    ratio (a side left out follows from the other; neither: the default size).
    Returns (width, height, pixels): rows of 4-byte red, green, blue, alpha,
    not premultiplied, transparent where nothing is drawn."""
    name, c_info = _load_info(path)
    out_w, out_h = ctypes.c_int32(), ctypes.c_int32()
    _check(_lib.wpgFitSize(ctypes.byref(c_info), width or 0, height or 0,
                           ctypes.byref(out_w), ctypes.byref(out_h)), path)
    stride = out_w.value * 4
    buffer = ctypes.create_string_buffer(stride * out_h.value)
    _check(_lib.wpgRenderRgba(name, out_w.value, out_h.value, buffer, stride), path)
    return out_w.value, out_h.value, buffer.raw


def render(path: PathLike, width: Optional[int] = None, height: Optional[int] = None):
    """As render_rgba, but a Pillow image (mode RGBA) when Pillow is
    installed, else only the pixel bytes."""
    w, h, pixels = render_rgba(path, width, height)
    try:
        from PIL import Image
    except ImportError:
        return pixels
    return Image.frombytes("RGBA", (w, h), pixels)


def convert(source: PathLike, target: PathLike) -> None:
    """Loads `source` (WPG1 or WPG2) and saves it as the WPG2 file `target`,
    which is replaced only once it is complete."""
    _check(_lib.wpgConvert(os.fsencode(source), os.fsencode(target)), source)
