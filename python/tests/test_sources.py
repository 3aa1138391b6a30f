"""A picture given as a path, as bytes or as a binary file object."""

import io
import pathlib

import pytest

import wpg


class Trickle(io.RawIOBase):
    """A raw stream that answers at most 7 bytes a read, as a pipe may."""

    def __init__(self, data):
        self._data, self._at = data, 0

    def readable(self):
        return True

    def readinto(self, buffer):
        piece = self._data[self._at:self._at + min(7, len(buffer))]
        buffer[:len(piece)] = piece
        self._at += len(piece)
        return len(piece)


KINDS = ("str path", "pathlib path", "bytes", "bytearray", "memoryview", "BytesIO", "open file",
         "unbuffered file", "short reads")


def source(path, kind):
    data = path.read_bytes()
    makers = {
        "str path": lambda: str(path),
        "pathlib path": lambda: pathlib.Path(path),
        "bytes": lambda: data,
        "bytearray": lambda: bytearray(data),
        "memoryview": lambda: memoryview(data),
        "BytesIO": lambda: io.BytesIO(data),
        "open file": lambda: open(path, "rb"),
        "unbuffered file": lambda: open(path, "rb", buffering=0),
        "short reads": lambda: Trickle(data),
    }
    assert set(makers) == set(KINDS)
    return makers[kind]()


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("name", ["curves.wpg", "wpg1_shapes.wpg"])
def test_every_source_gives_the_same_picture(examples, kind, name):
    path = examples / name
    expected = wpg.render(str(path), width=48).tobytes()
    assert wpg.render(source(path, kind), width=48).tobytes() == expected
    assert wpg.info(source(path, kind)) == wpg.info(str(path))


def test_bitmap_only_wpg1_from_memory(built):
    data = (built / "wpg1_bitmap_only.wpg").read_bytes()
    assert wpg.info(data).objects == 1
    assert wpg.render(io.BytesIO(data)).size == (4, 3)


@pytest.mark.parametrize("source, words", [
    (12, "int"),
    (None, "NoneType"),
    (["a.wpg"], "list"),
])
def test_other_sources_are_a_type_error(source, words):
    with pytest.raises(TypeError, match=words):
        wpg.info(source)


def test_a_text_mode_file_is_a_type_error(examples):
    with open(examples / "first.wpg", encoding="latin-1") as text:
        with pytest.raises(TypeError, match="binary"):
            wpg.render(text)


def test_bytes_beyond_the_limit_are_refused_before_reading(tmp_path):
    # A sparse file: the size alone is refused, nothing is read.
    big = tmp_path / "big.wpg"
    with open(big, "wb") as f:
        f.truncate(wpg.PICTURE_BYTE_LIMIT + 1)
    with pytest.raises(wpg.BudgetError) as caught:
        wpg.info(big)
    assert isinstance(caught.value, MemoryError)
    with pytest.raises(wpg.BudgetError):
        wpg.info(bytes(wpg.PICTURE_BYTE_LIMIT + 1))


def test_an_empty_source_is_not_a_picture():
    with pytest.raises(wpg.NotAPictureError):
        wpg.info(b"")
    with pytest.raises(wpg.NotAPictureError):
        wpg.render(io.BytesIO(b""))


def test_the_file_object_is_read_from_where_it_stands(examples):
    data = (examples / "first.wpg").read_bytes()
    stream = io.BytesIO(b"junk" + data)
    stream.seek(4)
    assert wpg.info(stream) == wpg.info(data)


def test_a_file_name_given_as_bytes_is_read_as_the_picture_and_says_so(examples, monkeypatch):
    monkeypatch.chdir(examples)
    with pytest.raises(wpg.NotAPictureError, match="give its name as a str or a pathlib.Path"):
        wpg.render(b"first.wpg")
    with pytest.raises(wpg.NotAPictureError) as caught:
        wpg.render(b"no such file.wpg")
    assert "pathlib" not in str(caught.value)
