"""Calls from several threads and processes at once give what one call
alone gives: the package and the library keep no shared state."""

import concurrent.futures
import multiprocessing

import wpg

PICTURES = ["first.wpg", "curves.wpg", "raster.wpg", "wpg1_shapes.wpg", "wpg1_text.wpg", "text.wpg"]


def rendering(path):
    return wpg.render(path, width=96).tobytes()


def test_threads(examples):
    paths = [str(examples / name) for name in PICTURES] * 4
    alone = {path: rendering(path) for path in paths}
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(rendering, paths))
    assert together == [alone[path] for path in paths]


def test_threads_with_failures_keep_their_own_errors(examples, tmp_path):
    bad = tmp_path / "bad.wpg"
    bad.write_bytes(b"\xffWPC" + bytes(60))

    def one(i):
        if i % 2:
            try:
                wpg.info(tmp_path / f"missing{i}.wpg")
            except FileNotFoundError as error:
                return error.filename
        try:
            wpg.info(bad)
        except wpg.NotAPictureError as error:
            return error.name

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        names = list(pool.map(one, range(64)))
    assert all(name == str(tmp_path / f"missing{i}.wpg") if i % 2 else name.startswith("FLT_ERR_")
               for i, name in enumerate(names))


def test_processes(examples):
    paths = [str(examples / name) for name in PICTURES]
    alone = [rendering(path) for path in paths]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        assert pool.map(rendering, paths) == alone
