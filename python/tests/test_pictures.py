"""wpg.pictures: the pictures inside the gallery's WordPerfect document and
Presentations slide show (both made by the tests' container builders)."""

import pytest

import wpg


def test_document_pictures_have_their_names_captions_and_bytes(examples):
    document = examples / "document.wpd"
    found = list(wpg.pictures(document))
    assert [p.index for p in found] == [1, 2]
    first, scene = found
    assert first.name == "FIRST.WPG"
    assert first.caption == "Figure 1 A red rectangle and a blue zigzag"
    assert first.role == "picture" and first.version == 2
    # The picture packet holds first.wpg byte for byte.
    assert first.data == (examples / "first.wpg").read_bytes()
    assert scene.name.endswith("LANDSCAP.WPG") and scene.caption == ""
    # The same from the document's bytes.
    again = list(wpg.pictures(document.read_bytes()))
    assert [p.data for p in again] == [p.data for p in found]


def test_pictures_render_like_loose_pictures(examples):
    first = next(wpg.pictures(examples / "document.wpd"))
    assert first.render(64).tobytes() == wpg.render(examples / "first.wpg", 64).tobytes()
    background = next(p for p in wpg.pictures(examples / "slideshow.shw") if p.role == "background")
    image = background.render(40, background="white")
    assert (image.width, image.height) == (40, 30)  # a 10 x 7.5 inch slide


def test_slide_show_lists_background_layout_and_slide(examples):
    roles = [(p.role, p.name) for p in wpg.pictures(examples / "slideshow.shw")]
    assert roles == [("background", "Background"), ("layout", "Title"), ("slide", "slide 1")]


@pytest.mark.parametrize("source, error, words", [
    (b"\xffWPC\x10\x00\x00\x00\x01\x16\x01\x00" + bytes(20), wpg.NotAPictureError, "not a container"),
    (b"\xffWPC\x00\x01\x00\x00\x01\x0a\x00\x01" + bytes(300), wpg.NotAPictureError, "WordPerfect 5.1 document"),
    (b"plain text", wpg.NotAPictureError, "not a WPG picture"),
])
def test_what_is_no_container_raises_with_what_it_is(source, error, words):
    with pytest.raises(error) as raised:
        wpg.pictures(source)
    assert words in str(raised.value)


def test_a_missing_document_raises_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        wpg.pictures(tmp_path / "missing.wpd")


def test_a_folder_raises_is_a_directory(tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        wpg.pictures(tmp_path)
    assert isinstance(raised.value, wpg.InputIsDirectoryError) and "directory" in str(raised.value)
