#!/usr/bin/env python3
"""Draws every WPG picture of a folder tree with the wpg tool on a Dask
cluster, one task per file, and reports the files that failed.

    python3 dask_convert.py SOURCE OUT [--workers N | --scheduler ADDRESS]
                            [--tool wpg] [-- RENDER OPTIONS...]

The outputs are those of `wpg render FILES --out-dir OUT --keep-tree` with the
same render options (by default PNG): OUT keeps the pictures' folders below
the folder they all share, each task runs the tool on one file, so the bytes
are the tool's own. Without --scheduler a local cluster of N worker
processes (default 2), listening on the loopback only, does the work; with
it, the workers of that scheduler do, and each needs the tool (and SOURCE
and OUT at the same paths, a shared file system).

Exit status: 0 all drawn, 1 some file failed (each listed), 2 a usage error.
"""

import argparse
import os
import subprocess
import sys
from typing import List, Tuple


def find_pictures(source: str) -> List[str]:
    found = []
    for folder, subfolders, names in os.walk(source):
        subfolders.sort()
        found += [os.path.join(folder, n) for n in sorted(names) if n.lower().endswith(".wpg")]
    return found


def output_names(inputs: List[str], out: str, extension: str) -> List[str]:
    """The tool's names for a batch with --keep-tree: OUT, the input's folder
    below the folder every input shares, its name with the new extension."""
    folders = [os.path.dirname(os.path.normpath(p)) for p in inputs]
    shared = os.path.commonpath(folders) if folders else ""
    names = []
    for path, folder in zip(inputs, folders):
        stem = os.path.basename(path)
        dot = stem.rfind(".")
        if dot > 0:
            stem = stem[:dot]
        below = os.path.relpath(folder, shared)
        names.append(os.path.join(out, below, f"{stem}.{extension}") if below != "." else
                     os.path.join(out, f"{stem}.{extension}"))
    return names


def draw(tool: str, source: str, target: str, options: List[str]) -> Tuple[str, str]:
    """One task: the tool draws one file. (source, "" or why it failed)."""
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    try:
        done = subprocess.run([tool, "render", "-q", *options, source, "-o", target],
                              capture_output=True, text=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as error:
        return source, str(error)
    return source, "" if done.returncode == 0 else (done.stderr.strip() or f"exit status {done.returncode}")


def extension_of(options: List[str]) -> str:
    for i, option in enumerate(options):
        if option == "--format" and i + 1 < len(options):
            return options[i + 1].lower()
        if option.startswith("--format="):
            return option.split("=", 1)[1].lower()
    return "png"


def main(argv: List[str]) -> int:
    own, options = (argv[:argv.index("--")], argv[argv.index("--") + 1:]) if "--" in argv else (argv, [])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source", help="folder tree of .wpg pictures")
    parser.add_argument("out", help="folder for the outputs")
    place = parser.add_mutually_exclusive_group()
    place.add_argument("--workers", type=int, default=2, help="worker processes of a local cluster (default 2)")
    place.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--tool", default="wpg", help="the wpg tool on the workers (default: wpg on PATH)")
    arguments = parser.parse_args(own)
    if any(o in ("-o", "--output", "--out-dir", "--keep-tree", "--index") for o in options):
        parser.error("the outputs' names are this program's: give no -o, --out-dir, --keep-tree or --index")
    if not os.path.isdir(arguments.source):
        parser.error(f"{arguments.source} is not a folder")

    inputs = find_pictures(arguments.source)
    if not inputs:
        print(f"no .wpg pictures under {arguments.source}", file=sys.stderr)
        return 1
    targets = output_names(inputs, arguments.out, extension_of(options))

    from dask.distributed import Client, LocalCluster, as_completed

    if arguments.scheduler:
        client, cluster = Client(arguments.scheduler), None
    else:
        cluster = LocalCluster(n_workers=arguments.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        # The tool paints one picture with one thread: the cluster's workers
        # are the parallelism (the pixels do not depend on it).
        tasks = client.map(draw, [arguments.tool] * len(inputs), inputs, targets,
                           [["--threads", "1", *options]] * len(inputs), pure=False)
        failures = []
        for task in as_completed(tasks):
            source, problem = task.result()
            if problem:
                failures.append((source, problem))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    print(f"{len(inputs) - len(failures)} of {len(inputs)} pictures drawn into {arguments.out}")
    for source, problem in sorted(failures):
        print(f"failed: {source}: {problem}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
