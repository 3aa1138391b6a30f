"""convert and convert_to_bytes, and every refusal of the output rules: the
target is checked before any work and nothing of the user's is lost."""

import errno
import io
import os
import resource
import shutil
import signal
import stat
import threading

import pytest

import wpg


def test_convert_writes_a_wpg2_picture_from_every_source(examples, built, tmp_path):
    cases = {
        "wpg1 path": examples / "wpg1_shapes.wpg",
        "wpg2 bytes": (examples / "curves.wpg").read_bytes(),
        "file object": io.BytesIO((examples / "wpg1_text.wpg").read_bytes()),
        "bitmaps alone": built / "wpg1_bitmap_only.wpg",
    }
    for name, source in cases.items():
        target = tmp_path / f"{name}.wpg"
        wpg.convert(source, target)
        converted = wpg.info(target)
        assert converted.version == 2 and converted.objects > 0, name


def test_convert_to_bytes_is_a_wpg2_file(examples):
    for source in (examples / "wpg1_shapes.wpg", (examples / "wpg1_shapes.wpg").read_bytes()):
        data = wpg.convert_to_bytes(source)
        assert data[:4] == b"\xffWPC" and data[9] == 0x16
        assert wpg.info(data).version == 2
        # Dashed outlines go out as their dashes: at least the objects read.
        assert wpg.info(data).objects >= wpg.info(examples / "wpg1_shapes.wpg").objects


def make_target(kind, folder, examples, built):
    """A target of `kind` in `folder`: (the target path, the source path)."""
    source = folder / "source.wpg"
    shutil.copy(examples / "wpg1_shapes.wpg", source)
    target = folder / "target.wpg"
    if kind == "the source":
        target = source
    elif kind == "a hard link to the source":
        os.link(source, target)
    elif kind == "a symbolic link to the source":
        target.symlink_to(source)
    elif kind == "an existing WPG2 picture":
        shutil.copy(examples / "first.wpg", target)
    elif kind == "an existing bitmap-only WPG1 picture":
        shutil.copy(built / "wpg1_bitmap_only.wpg", target)
    elif kind == "a PNG name":
        target = folder / "target.png"
    elif kind == "no extension":
        target = folder / "target"
    elif kind == "a folder":
        target = folder / "folder.wpg"
        target.mkdir()
    elif kind == "a named pipe":
        os.mkfifo(target)
    elif kind == "a read-only file":
        target.write_bytes(b"keep me")
        target.chmod(0o444)
    elif kind == "a read-only folder":
        locked = folder / "locked"
        locked.mkdir()
        locked.chmod(0o555)
        target = locked / "target.wpg"
    elif kind == "a device":
        target = folder / "null.wpg"
        target.symlink_to("/dev/null")
    else:
        raise AssertionError(kind)
    return target, source


# Each refusal: the exception, the built-in it also is, the words it names.
REFUSALS = [
    ("the source", wpg.SameFileError, ValueError, "input itself"),
    ("a hard link to the source", wpg.SameFileError, ValueError, "input itself"),
    ("a symbolic link to the source", wpg.SameFileError, ValueError, "input itself"),
    ("an existing WPG2 picture", wpg.TargetExistsError, FileExistsError, "existing WPG picture"),
    ("an existing bitmap-only WPG1 picture", wpg.TargetExistsError, FileExistsError, "existing WPG picture"),
    ("a PNG name", wpg.WrongExtensionError, ValueError, ".wpg"),
    ("no extension", wpg.WrongExtensionError, ValueError, ".wpg"),
    ("a folder", wpg.TargetIsDirectoryError, IsADirectoryError, "directory"),
    ("a named pipe", wpg.SpecialFileError, OSError, "named pipe"),
    ("a device", wpg.SpecialFileError, OSError, "device"),
    ("a read-only file", wpg.WpgPermissionError, PermissionError, "not writable"),
    ("a read-only folder", wpg.WpgPermissionError, PermissionError, "not writable"),
]


@pytest.mark.parametrize("kind, error, builtin, words", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_convert_refuses_a_target(examples, built, tmp_path, kind, error, builtin, words):
    target, source = make_target(kind, tmp_path, examples, built)
    before = {p.name: (p.read_bytes() if p.is_file() and not p.is_symlink() and stat.S_ISREG(p.stat().st_mode)
                       else None) for p in tmp_path.iterdir()}
    outcome = {}

    def attempt():
        try:
            wpg.convert(source, target)
        except Exception as caught:  # noqa: BLE001 - the test looks at what it was
            outcome["error"] = caught

    # A named pipe must be refused without being opened: a reader would wait.
    worker = threading.Thread(target=attempt, daemon=True)
    worker.start()
    worker.join(10)
    assert not worker.is_alive(), f"convert onto {kind} did not return"
    caught = outcome.get("error")
    assert isinstance(caught, error) and isinstance(caught, builtin) and isinstance(caught, wpg.WpgError), caught
    assert words in str(caught)
    assert caught.code < 0 and caught.name.startswith("FLT_ERR_")
    # Nothing was written or replaced, and no partial file is left.
    after = {p.name: (p.read_bytes() if p.is_file() and not p.is_symlink() and stat.S_ISREG(p.stat().st_mode)
                      else None) for p in tmp_path.iterdir()}
    assert after == before


def test_a_disk_that_takes_no_more_is_an_os_error_with_its_reason(examples, tmp_path):
    # A file size limit fails writes with EFBIG, as a full disk fails them
    # with ENOSPC.
    target = tmp_path / "out.wpg"
    before = resource.getrlimit(resource.RLIMIT_FSIZE)
    handler = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    try:
        resource.setrlimit(resource.RLIMIT_FSIZE, (20, before[1]))
        with pytest.raises(OSError) as caught:
            wpg.convert(examples / "wordperfect.wpg", target)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, before)
        signal.signal(signal.SIGXFSZ, handler)
    assert isinstance(caught.value, wpg.WpgError)
    assert caught.value.errno == errno.EFBIG
    assert os.strerror(errno.EFBIG) in str(caught.value) and str(target) in str(caught.value)
    assert list(tmp_path.iterdir()) == []


def test_overwrite_replaces_an_existing_picture_keeping_its_mode_and_owner(examples, tmp_path):
    target = tmp_path / "old.wpg"
    shutil.copy(examples / "first.wpg", target)
    target.chmod(0o640)
    if os.geteuid() == 0:
        os.chown(target, 1234, 5678)
    before = target.stat()
    wpg.convert(examples / "wpg1_shapes.wpg", target, overwrite=True)
    after = target.stat()
    assert wpg.info(target).version == 2
    assert wpg.info(target).objects >= wpg.info(examples / "wpg1_shapes.wpg").objects
    assert (stat.S_IMODE(after.st_mode), after.st_uid, after.st_gid) == \
        (stat.S_IMODE(before.st_mode), before.st_uid, before.st_gid)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.wpg"]


def test_the_refusal_of_an_existing_picture_names_the_way_to_replace_it(examples, tmp_path):
    target = tmp_path / "old.wpg"
    shutil.copy(examples / "first.wpg", target)
    with pytest.raises(wpg.TargetExistsError, match="overwrite=True"):
        wpg.convert(examples / "curves.wpg", target)


def test_overwrite_never_allows_writing_onto_the_source(examples, tmp_path):
    source = tmp_path / "only.wpg"
    shutil.copy(examples / "wpg1_shapes.wpg", source)
    with pytest.raises(wpg.SameFileError):
        wpg.convert(source, source, overwrite=True)
    assert source.read_bytes() == (examples / "wpg1_shapes.wpg").read_bytes()


@pytest.mark.parametrize("source, error, builtin", [
    ("missing.wpg", wpg.PictureNotFoundError, FileNotFoundError),
    ("a folder", wpg.InputIsDirectoryError, IsADirectoryError),
    ("notes.wpg", wpg.NotAPictureError, ValueError),
    ("letter.wpd", wpg.NotAPictureError, ValueError),
])
def test_a_bad_source_is_refused_and_no_target_is_made(built, tmp_path, source, error, builtin):
    (tmp_path / "a folder").mkdir()
    (tmp_path / "notes.wpg").write_text("a text file, long enough for a whole WPG header\n")
    shutil.copy(built / "letter.wpd", tmp_path / "letter.wpd")
    target = tmp_path / "out.wpg"
    with pytest.raises(error) as caught:
        wpg.convert(tmp_path / source, target)
    assert isinstance(caught.value, builtin)
    assert not target.exists()
    if isinstance(caught.value, OSError):
        assert caught.value.errno and source in str(caught.value)


def test_two_writers_of_one_new_name_do_not_both_succeed(examples, tmp_path):
    for round in range(20):
        target = tmp_path / f"race{round}.wpg"
        results = []
        barrier = threading.Barrier(2)

        def writer(source):
            barrier.wait()
            try:
                wpg.convert(source, target)
                results.append("done")
            except wpg.TargetExistsError:
                results.append("refused")

        threads = [threading.Thread(target=writer, args=(examples / name,))
                   for name in ("wpg1_shapes.wpg", "wpg1_text.wpg")]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert sorted(results) == ["done", "refused"], f"round {round}: {results}"
