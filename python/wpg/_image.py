"""wpg.Image: the pixels of one rendering."""

from typing import Any, Dict, Tuple


class Image:
    """A rendered picture: `height` rows of `width` pixels, each of the
    bytes of `mode` ("RGBA": red, green, blue, alpha, not premultiplied,
    transparent where nothing is drawn; "RGB" when rendered over a
    background). numpy.asarray(image) gives a (height, width, channels)
    array of uint8 without copying."""

    __slots__ = ("_width", "_height", "_mode", "_pixels")

    def __init__(self, width: int, height: int, mode: str, pixels: bytes):
        channels = len(mode)
        if mode not in ("RGBA", "RGB") or len(pixels) != width * height * channels:
            raise ValueError(f"{len(pixels)} bytes are not {width} x {height} pixels of {mode}")
        self._width, self._height, self._mode, self._pixels = width, height, mode, pixels

    @property
    def width(self) -> int:
        return self._width

    @property
    def height(self) -> int:
        return self._height

    @property
    def size(self) -> Tuple[int, int]:
        return self._width, self._height

    @property
    def mode(self) -> str:
        return self._mode

    def tobytes(self) -> bytes:
        """The pixels, row after row, without padding."""
        return self._pixels

    def to_pil(self) -> Any:
        """A Pillow image of the same mode (needs Pillow)."""
        from PIL import Image as PilImage

        return PilImage.frombytes(self._mode, self.size, self._pixels)

    @property
    def __array_interface__(self) -> Dict[str, Any]:
        return {
            "shape": (self._height, self._width, len(self._mode)),
            "typestr": "|u1",
            "data": self._pixels,
            "version": 3,
        }

    def __repr__(self) -> str:
        return f"<wpg.Image {self._mode} {self._width}x{self._height}>"
