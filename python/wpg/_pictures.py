"""The pictures inside WordPerfect documents, templates and Presentations
files: wpg.pictures(path_or_bytes) lists them through libwpgeasy's container
functions (wpgOpenContainer and the rest), each with its name, caption and
exact bytes, and renders them like any picture given as bytes."""

import ctypes
import os
from typing import Iterator, Optional, Union

from ._errors import last_error
from ._library import SUCCESS, lib

_ROLES = {0: "picture", 1: "background", 2: "layout", 3: "slide", 4: "OLE stream"}


class _CContainedPicture(ctypes.Structure):
    _fields_ = [("index", ctypes.c_int32), ("role", ctypes.c_int32), ("version", ctypes.c_int32),
                ("size", ctypes.c_uint32), ("name", ctypes.c_char * 256), ("caption", ctypes.c_char * 512),
                ("where", ctypes.c_char * 96)]


def _declare() -> None:
    i32, handle = ctypes.c_int32, ctypes.c_void_p
    signatures = {
        "wpgOpenContainer": ([ctypes.c_char_p, ctypes.POINTER(handle)], i32),
        "wpgOpenContainerMemory": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(handle)], i32),
        "wpgContainerDescription": ([handle], ctypes.c_char_p),
        "wpgContainerCount": ([handle], i32),
        "wpgContainerPicture": ([handle, i32, ctypes.POINTER(_CContainedPicture),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_uint8))], i32),
        "wpgCloseContainer": ([handle], None),
    }
    for name, (arguments, result) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = result


_declare()


class ContainedPicture:
    """One picture of a container: its number (from 1), name (its original
    file's, a layout's, or ""), caption ("" when its box has none), role
    ("picture", "background", "layout", "slide", "OLE stream"), WPG version
    and exact bytes."""

    __slots__ = ("index", "name", "caption", "role", "where", "version", "data", "container")

    def __init__(self, index: int, name: str, caption: str, role: str, where: str, version: int, data: bytes,
                 container: str):
        self.index, self.name, self.caption, self.role = index, name, caption, role
        self.where, self.version, self.data, self.container = where, version, data, container

    def render(self, width: Optional[int] = None, height: Optional[int] = None, **options):
        """The picture drawn as wpg.render draws a picture given as bytes."""
        from . import render
        return render(self.data, width, height, **options)

    def __repr__(self) -> str:
        return f"<wpg.ContainedPicture {self.index} of {self.container!r}: {self.name or self.role!r}, " \
               f"{len(self.data)} bytes>"


def pictures(source: Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]) -> Iterator[ContainedPicture]:
    """An iterator over the pictures of the document, template, slide show or OLE file
    given as a path or as its bytes. A file that is no container (a loose
    WPG picture included) or that lies about its layout raises
    NotAPictureError with what it is; a missing file PictureNotFoundError."""
    container = ctypes.c_void_p()
    if isinstance(source, (str, os.PathLike)):
        shown: Optional[str] = os.fsdecode(source)
        code = lib.wpgOpenContainer(os.fsencode(source), ctypes.byref(container))
    elif isinstance(source, (bytes, bytearray, memoryview)):
        shown = None
        data = bytes(source)
        code = lib.wpgOpenContainerMemory(data, len(data), ctypes.byref(container))
    else:
        raise TypeError(f"a container is a path or bytes, not {type(source).__name__}")
    if code != SUCCESS:
        raise last_error(code, shown)
    try:
        # Every picture is copied out before the call returns, so a failure
        # raises here and the container is closed at once.
        found = []
        for index in range(1, lib.wpgContainerCount(container) + 1):
            c = _CContainedPicture()
            bytes_at = ctypes.POINTER(ctypes.c_uint8)()
            code = lib.wpgContainerPicture(container, index, ctypes.byref(c), ctypes.byref(bytes_at))
            if code != SUCCESS:
                raise last_error(code, shown)
            found.append(ContainedPicture(index, c.name.decode("utf-8", "replace"),
                                          c.caption.decode("utf-8", "replace"), _ROLES.get(c.role, "picture"),
                                          c.where.decode("utf-8", "replace"), c.version,
                                          ctypes.string_at(bytes_at, c.size), shown or "bytes"))
    finally:
        lib.wpgCloseContainer(container)
    return iter(found)
