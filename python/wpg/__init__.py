"""Read, render and convert WordPerfect Graphics (WPG) pictures.

A ctypes binding of libwpgeasy (the C interface wpg/easy.h). A picture is
given as a path, as bytes (a whole WPG file in memory) or as a binary file
object; every call reads it afresh, under the same byte, pixel and painting
budgets as the wpg tool. A failure raises a WpgError subclass that is also
the built-in exception for it (FileNotFoundError, ValueError, MemoryError...).
The calls hold no state of their own and release the GIL while the library
works, so threads and processes may call them at once.
"""

import ctypes
import io
import math
import mmap
import os
from typing import BinaryIO, NamedTuple, Optional, Sequence, Tuple, Union

from ._errors import (PROBLEM_KINDS, BudgetError, InputIsDirectoryError, InvalidArgumentError, NotAPictureError,
                      PictureNotFoundError, SameFileError, SpecialFileError, TargetExistsError,
                      TargetFolderMissingError, TargetIsDirectoryError, WpgError, WpgOSError, WpgPermissionError,
                      WrongExtensionError,
                      last_error, make_error)
from ._image import Image
from ._pictures import ContainedPicture, pictures
from ._library import SUCCESS as _SUCCESS
from ._library import CPictureInfo as _CPictureInfo
from ._library import lib as _lib
from ._version import __version__

__all__ = [
    "__version__", "Image", "PictureInfo", "info", "render", "render_rgba", "convert", "convert_to_bytes",
    "WpgError", "NotAPictureError", "PictureNotFoundError", "InputIsDirectoryError", "TargetIsDirectoryError",
    "TargetExistsError", "SameFileError", "WrongExtensionError", "SpecialFileError", "WpgPermissionError",
    "WpgOSError", "TargetFolderMissingError", "BudgetError", "InvalidArgumentError", "PICTURE_BYTE_LIMIT", "pictures", "ContainedPicture",
]

PathLike = Union[str, "os.PathLike[str]"]
Source = Union[PathLike, bytes, bytearray, memoryview, BinaryIO]
Colour = Union[str, Sequence[int]]

#: The most bytes a picture may have, as a file or in memory
#: (WPG_PICTURE_BYTE_LIMIT of wpg/easy.h).
PICTURE_BYTE_LIMIT = 1 << 28

# wpgConvertFile's flags WPG_CONVERT_OVERWRITE, WPG_CONVERT_WPG1 and
# WPG_CONVERT_WPG1_16_COLOURS.
_CONVERT_OVERWRITE = 1
_CONVERT_WPG1 = 2
_CONVERT_WPG1_16_COLOURS = 4
# FLT_ERR_PIXEL_BUDGET of wpg/result.h.
_PIXEL_BUDGET = -19
# The longest side of a rendering, as wpgFitSize allows it.
_MAX_SIDE = 32767

_kernel = ctypes.CDLL("libwpgkernel.so.0")  # already loaded with libwpgeasy
_kernel.imgGetPixelBudget.argtypes = []
_kernel.imgGetPixelBudget.restype = ctypes.c_int64


class PictureInfo(NamedTuple):
    version: int  # 1 or 2
    layers: int
    objects: int
    extent: Tuple[float, float, float, float]  # left, bottom, right, top in WPG units
    width: int  # default rendering size in pixels
    height: int
    inches: Tuple[float, float]  # the frame's width and height on paper
    units_per_inch: float  # WPG units of one inch


class _Picture:
    """A source as the library takes it: a path, or bytes in memory."""

    __slots__ = ("path", "data", "shown")

    def __init__(self, source: Source):
        self.path: Optional[bytes] = None
        self.data: Optional[bytes] = None
        if isinstance(source, (str, os.PathLike)):
            self.path = os.fsencode(source)
            self.shown: Optional[str] = os.fsdecode(source)
        elif isinstance(source, (bytes, bytearray, memoryview)):
            self.data = bytes(source)
            self.shown = None
        elif isinstance(source, io.TextIOBase):
            raise TypeError("the file object gives text, not bytes: open it in binary mode ('rb')")
        elif hasattr(source, "read"):
            self.data = _read_all(source)
            self.shown = getattr(source, "name", None) if isinstance(getattr(source, "name", None), str) else None
        else:
            raise TypeError(f"a picture is a path, bytes or a binary file object, not {type(source).__name__}")

    def check(self, code: int) -> None:
        if code != _SUCCESS:
            error = last_error(code, self.shown)
            # bytes are a picture's contents; a file's name is a str or a Path.
            data = self.data
            if data is not None and len(data) < 4096 and not data.startswith(b"\xffWPC"):
                try:
                    named = os.path.exists(data)
                except (ValueError, OSError):
                    named = False
                if named:
                    error.text += f" (bytes are the picture itself: to read the file {os.fsdecode(data)!r}, " \
                                  "give its name as a str or a pathlib.Path)"
            raise error


def _read_all(stream: BinaryIO) -> bytes:
    # One byte past the limit is enough for the library to refuse it.
    pieces, total = [], 0
    while total <= PICTURE_BYTE_LIMIT:
        piece = stream.read(PICTURE_BYTE_LIMIT + 1 - total)
        if isinstance(piece, str):
            raise TypeError("the file object gives text, not bytes: open it in binary mode ('rb')")
        if not piece:
            break
        pieces.append(bytes(piece))
        total += len(piece)
    return b"".join(pieces)


def _load_info(picture: _Picture) -> _CPictureInfo:
    c_info = _CPictureInfo()
    if picture.path is not None:
        code = _lib.wpgPictureInfo(picture.path, ctypes.byref(c_info))
    else:
        code = _lib.wpgPictureInfoMemory(picture.data, len(picture.data), ctypes.byref(c_info))
    picture.check(code)
    return c_info


def info(source: Source) -> PictureInfo:
    """What the picture holds: version, layers, objects, extent, the
    default rendering size, its size in inches and the units per inch its
    coordinates are in."""
    c = _load_info(_Picture(source))
    return PictureInfo(c.version, c.layers, c.objects,
                       (c.extentLeft, c.extentBottom, c.extentRight, c.extentTop), c.width, c.height,
                       (c.widthInches, c.heightInches), c.unitsPerInch)


def _side(value: Optional[int], what: str) -> int:
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, int) or not 1 <= value <= _MAX_SIDE:
        raise ValueError(f"{what} must be a whole number of pixels from 1 to {_MAX_SIDE}, not {value!r}")
    return value


def _render_size(picture: _Picture, c_info: _CPictureInfo, width: Optional[int], height: Optional[int],
                 dpi: Optional[float]) -> Tuple[int, int]:
    box_w, box_h = _side(width, "width"), _side(height, "height")
    if dpi is not None:
        if box_w or box_h:
            raise ValueError("give dpi or width/height, not both")
        if isinstance(dpi, bool) or not isinstance(dpi, (int, float)) or not 0 < dpi < math.inf:
            raise ValueError(f"dpi must be a number above 0, not {dpi!r}")
        # Renders fit the frame: the page the picture declares, or its extent.
        span_x = abs(c_info.frameRight - c_info.frameLeft)
        span_y = abs(c_info.frameTop - c_info.frameBottom)
        if span_x <= 0 or span_y <= 0:
            raise ValueError("the picture has no extent to measure at a dpi")
        # Each side from the extent on its own, as the tool does: fitting
        # the pair again could take a pixel off one side.
        # Halves round up, not to even.
        sides = [max(1, math.floor(span * dpi / c_info.unitsPerInch + 0.5)) for span in (span_x, span_y)]
        if max(sides) > _MAX_SIDE:
            raise ValueError(f"at {dpi} dpi the picture is {sides[0]} x {sides[1]} pixels, "
                             f"more than {_MAX_SIDE} on a side")
        return sides[0], sides[1]
    out_w, out_h = ctypes.c_int32(), ctypes.c_int32()
    picture.check(_lib.wpgFitSize(ctypes.byref(c_info), box_w, box_h, ctypes.byref(out_w), ctypes.byref(out_h)))
    return out_w.value, out_h.value


def _rgba(picture: _Picture, width: Optional[int], height: Optional[int],
          dpi: Optional[float]) -> Tuple[int, int, bytes]:
    c_info = _load_info(picture)
    w, h = _render_size(picture, c_info, width, height, dpi)
    # The library refuses a rendering over the pixel budget; asking first
    # keeps Python from taking the memory for it.
    budget = _kernel.imgGetPixelBudget()
    if w * h > budget:
        raise make_error(_PIXEL_BUDGET, PROBLEM_KINDS["OVER_BUDGET"], 0,
                         f"{w} x {h} pixels are more than the pixel budget of {budget}", picture.shown)
    stride = w * 4
    # Anonymous pages are taken only as the library writes them: a picture
    # it refuses (its bitmaps over the budget) costs none of its size.
    buffer = mmap.mmap(-1, stride * h)
    try:
        view = ctypes.c_char.from_buffer(buffer)
        try:
            pixels = ctypes.addressof(view)
            if picture.path is not None:
                code = _lib.wpgRenderRgba(picture.path, w, h, pixels, stride)
            else:
                code = _lib.wpgRenderRgbaMemory(picture.data, len(picture.data), w, h, pixels, stride)
        finally:
            del view
        picture.check(code)
        return w, h, bytes(buffer)
    finally:
        buffer.close()


def _parse_colour(colour: Colour) -> Optional[Tuple[int, int, int]]:
    if isinstance(colour, str):
        text = colour.strip().lower()
        if text in ("none", "transparent"):
            return None
        names = {"white": (255, 255, 255), "black": (0, 0, 0)}
        if text in names:
            return names[text]
        digits = text[1:] if text.startswith("#") else ""
        if len(digits) == 3:
            digits = "".join(d * 2 for d in digits)
        try:
            if len(digits) == 6:
                return int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16)
        except ValueError:
            pass
        raise ValueError(f"background {colour!r} is not a colour (#RRGGBB, #RGB, white, black or none)")
    values = tuple(colour)
    if len(values) != 3 or not all(isinstance(v, int) and 0 <= v <= 255 for v in values):
        raise ValueError(f"background {colour!r} is not three values from 0 to 255")
    return values  # type: ignore[return-value]


def _over(pixels: bytes, background: Tuple[int, int, int]) -> bytes:
    """RGBA pixels laid over an opaque background: RGB pixels."""
    try:
        import numpy
    except ImportError:
        numpy = None
    if numpy is not None:
        rgba = numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(-1, 4).astype(numpy.uint32)
        alpha = rgba[:, 3:4]
        under = numpy.array(background, dtype=numpy.uint32)
        rgb = (rgba[:, :3] * alpha + under * (255 - alpha) + 127) // 255
        return rgb.astype(numpy.uint8).tobytes()
    out = bytearray(len(pixels) // 4 * 3)
    r0, g0, b0 = background
    for i in range(len(pixels) // 4):
        r, g, b, a = pixels[4 * i:4 * i + 4]
        if a != 255:
            rest = 255 - a
            r = (r * a + r0 * rest + 127) // 255
            g = (g * a + g0 * rest + 127) // 255
            b = (b * a + b0 * rest + 127) // 255
        out[3 * i:3 * i + 3] = bytes((r, g, b))
    return bytes(out)


def render(source: Source, width: Optional[int] = None, height: Optional[int] = None, *,
           dpi: Optional[float] = None, background: Optional[Colour] = None) -> Image:
    """Renders the picture fitted into width x height pixels keeping its
    aspect ratio (a side left out follows from the other; neither: the
    default size, or the picture's size at `dpi` pixels per inch). Without a
    background the Image is RGBA, transparent where nothing is drawn; with
    one (#RRGGBB, #RGB, white, black or an (r, g, b) tuple) it is RGB."""
    w, h, pixels = _rgba(_Picture(source), width, height, dpi)
    paper = _parse_colour(background) if background is not None else None
    if paper is None:
        return Image(w, h, "RGBA", pixels)
    return Image(w, h, "RGB", _over(pixels, paper))


def render_rgba(source: Source, width: Optional[int] = None,
                height: Optional[int] = None) -> Tuple[int, int, bytes]:
    """render's pixels as (width, height, RGBA bytes)."""
    return _rgba(_Picture(source), width, height, None)


def _format_flags(version: int, colors: int) -> int:
    if version not in (1, 2):
        raise ValueError(f"version is 1 or 2, not {version!r}")
    if colors not in (16, 256):
        raise ValueError(f"colors is 16 or 256, not {colors!r}")
    if version == 2 and colors != 256:
        # A WPG2 file has no colour table to choose; the wpg tool refuses
        # --colors without --wpg1 too.
        raise ValueError(f"colors={colors} chooses the colour table of a WPG1 file: give version=1 too")
    if version == 2:
        return 0
    return _CONVERT_WPG1_16_COLOURS if colors == 16 else _CONVERT_WPG1


class _OutputByteLimit:
    """The library's output byte limit for conversions on this thread, for
    the length of a with block (None: the default of 64 MiB; 0: no limit)."""

    def __init__(self, max_output_bytes: Optional[int]):
        if max_output_bytes is not None and (not isinstance(max_output_bytes, int) or max_output_bytes < 0):
            raise ValueError(f"max_output_bytes is a count of bytes, 0 or more, not {max_output_bytes!r}")
        self.wanted = max_output_bytes
        self.previous: Optional[int] = None

    def __enter__(self) -> None:
        if self.wanted is not None:
            self.previous = _lib.wpgSetOutputByteLimit(self.wanted)

    def __exit__(self, *_: object) -> None:
        if self.previous is not None:
            _lib.wpgSetOutputByteLimit(self.previous)


def convert(source: Source, target: PathLike, overwrite: bool = False, version: int = 2,
            colors: int = 256, max_output_bytes: Optional[int] = None) -> None:
    """Loads the picture (WPG1 or WPG2, or a PNG, JPEG or SVG picture, which
    becomes one raster at its real size over white) and saves it as the WPG
    file `target`: WPG2, or with version=1 WPG1 for WordPerfect 5.x with a
    colour table of `colors` (16 or 256) entries. By the wpg tool's rules:
    never onto the source, the name must end in .wpg, pipes, devices,
    folders and read-only files are refused before any work, and an existing
    WPG picture is replaced only with overwrite=True. The output is renamed
    over the target only once complete, keeping the replaced file's owner,
    group and mode. A file that would take more than max_output_bytes (64
    MiB unless given; 0 for no limit), or bitmaps of more pixels than such a
    file carries, raise BudgetError (FLT_ERR_OUTPUT_LIMIT) and nothing is
    written."""
    flags = _format_flags(version, colors)
    picture = _Picture(source)
    if not isinstance(target, (str, os.PathLike)):
        raise TypeError(f"the target is a path, not {type(target).__name__}")
    name = os.fsencode(target)
    if overwrite:
        flags |= _CONVERT_OVERWRITE
    with _OutputByteLimit(max_output_bytes):
        if picture.path is not None:
            code = _lib.wpgConvertFile(picture.path, name, flags)
        else:
            code = _lib.wpgConvertMemory(picture.data, len(picture.data), name, flags)
    if code != _SUCCESS:
        error = last_error(code, picture.shown or os.fsdecode(target))
        if isinstance(error, TargetExistsError) and not overwrite:
            error.text += ": overwrite=True"
        raise error


def convert_to_bytes(source: Source, version: int = 2, colors: int = 256,
                     max_output_bytes: Optional[int] = None) -> bytes:
    """The picture converted to a WPG file (as convert makes it, within
    max_output_bytes), as bytes."""
    flags = _format_flags(version, colors)
    picture = _Picture(source)
    block, size = ctypes.c_void_p(), ctypes.c_size_t()
    with _OutputByteLimit(max_output_bytes):
        if picture.path is not None:
            code = _lib.wpgConvertToBufferWithFlags(picture.path, None, 0, flags, ctypes.byref(block),
                                                    ctypes.byref(size))
        else:
            code = _lib.wpgConvertToBufferWithFlags(None, picture.data, len(picture.data), flags,
                                                    ctypes.byref(block), ctypes.byref(size))
    try:
        picture.check(code)
        return ctypes.string_at(block, size.value) if size.value else b""
    finally:
        _lib.wpgFreeBuffer(block)
