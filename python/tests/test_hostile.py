"""Hostile and broken pictures: a clear exception, never a crash (a crash
would end this process and fail the suite)."""

import random

import pytest

import wpg

GALLERY = ["first.wpg", "curves.wpg", "raster.wpg", "wpg1_bitmap.wpg", "wpg1_shapes.wpg", "wpg1_text.wpg"]


def attempt(data):
    try:
        image = wpg.render(data, width=64)
    except wpg.WpgError as error:
        assert error.code != 1 and error.name and str(error)
        return "refused"
    assert image.width == 64 and len(image.tobytes()) == image.width * image.height * 4
    return "drawn"


@pytest.mark.parametrize("name", GALLERY)
def test_cut_pictures(examples, name):
    data = (examples / name).read_bytes()
    outcomes = [attempt(data[:length]) for length in range(0, len(data), max(1, len(data) // 60))]
    # A file cut inside its header is never a picture.
    assert outcomes[0] == "refused"


@pytest.mark.parametrize("name", GALLERY)
def test_damaged_pictures(examples, name):
    data = (examples / name).read_bytes()
    chance = random.Random(name)
    for _ in range(40):
        damaged = bytearray(data)
        for _ in range(chance.randint(1, 8)):
            at = chance.randrange(16, len(damaged))
            damaged[at] = chance.choice((0x00, 0xFF, 0x7F, 0x80, chance.randrange(256)))
        attempt(bytes(damaged))


def test_a_wordperfect_document_is_not_a_picture(built):
    with pytest.raises(wpg.NotAPictureError):
        wpg.info(built / "letter.wpd")
