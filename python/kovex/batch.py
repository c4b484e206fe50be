"""kovex.batch: the conversion of many archives on Dask.

Each archive is one task: a worker process opens it, exports it as glTF
(.glb) and answers its occurrence table, one row per occurrence. The tables
are gathered into one pandas DataFrame; an archive that fails gives one row
that says why, never a failed run. The same code runs on a LocalCluster
(worker processes on this machine, the default) and on an existing cluster
(``scheduler="tcp://host:8786"``), whose workers must see the archives and
the output folder under the same paths and have the kovex package installed.

Command line::

    python3 -m kovex.batch DIR -o OUT [--scheduler ADDRESS] [--workers N]

converts every ``*.kovex`` below DIR, writes OUT/<relative path>.glb and
OUT/occurrences.csv, and shows Dask's progress bar.
"""

from __future__ import annotations

import argparse
import os
import sys
import threading
from pathlib import Path
from typing import Any, Dict, Iterable, List, Optional, Sequence, Union

import pandas

from ._document import DEFAULT_MAX_OCCURRENCES, open as open_document
from ._errors import Error

PathLike = Union[str, "os.PathLike[str]"]

#: The columns of the occurrence table, in order. ``occurrence`` is the
#: library's occurrence number; ``matrix`` the 12 numbers of the instance's
#: placement as the document writes them (rotation column by column, then the
#: translation); ``world`` the 16 numbers of the world placement, row by row.
#: An archive that failed has one row with ``archive`` and the ``error_*``
#: columns filled and the others empty.
COLUMNS = [
    "archive", "occurrence", "index", "depth", "path", "instance_id", "instance_name", "reference_id",
    "reference_name", "external_file", "external_id", "unresolved", "cycle", "matrix", "world",
    "error_operation", "error_status", "error_code", "error",
]

_DTYPES = {
    "archive": "string", "occurrence": "Int64", "index": "Int64", "depth": "Int64", "path": "string",
    "instance_id": "Int64", "instance_name": "string", "reference_id": "Int64", "reference_name": "string",
    "external_file": "string", "external_id": "Int64", "unresolved": "boolean", "cycle": "boolean",
    "matrix": "string", "world": "string", "error_operation": "string", "error_status": "string",
    "error_code": "Int64", "error": "string",
}

# One document open per worker process at a time, whatever the worker's
# thread count: the library files occurrence numbers process-wide, keyed by
# the root document's name (docs/python.md).
_DOCUMENT_SLOT = threading.Lock()


def _numbers(values: Iterable[float]) -> str:
    return " ".join(repr(float(value)) for value in values)


def empty_table() -> pandas.DataFrame:
    """An occurrence table without rows."""
    return _table([])


def _table(rows: List[Dict[str, Any]]) -> pandas.DataFrame:
    frame = pandas.DataFrame(rows, columns=COLUMNS)
    return frame.astype(_DTYPES)


def find_archives(folder: PathLike) -> List[str]:
    """Every ``*.kovex`` file below folder, sorted."""
    return sorted(str(path) for path in Path(folder).rglob("*.kovex") if path.is_file())


def output_path(archive: PathLike, output_dir: PathLike, base: Optional[PathLike] = None) -> str:
    """Where the export of archive goes: its path relative to base (else its
    name) under output_dir, with the suffix .glb."""
    archive_path = Path(archive)
    relative = Path(os.path.relpath(archive_path, base)) if base is not None else Path(archive_path.name)
    if relative.is_absolute() or ".." in relative.parts:
        relative = Path(archive_path.name)
    return str(Path(output_dir) / relative.with_suffix(".glb"))


def _error_row(archive: str, error: BaseException) -> Dict[str, Any]:
    row: Dict[str, Any] = {"archive": archive, "error": str(error)}
    if isinstance(error, Error):
        row.update(error_operation=error.operation, error_status=error.status, error_code=error.code)
    else:
        row.update(error_operation="task", error_status=type(error).__name__)
    return row


def convert_archive(archive: str, output: Optional[str] = None,
                    max_occurrences: int = DEFAULT_MAX_OCCURRENCES,
                    export_options: Optional[Dict[str, Any]] = None) -> pandas.DataFrame:
    """Opens one archive, exports it to output (a .glb path; no export when
    None) with the options of :meth:`kovex.Document.export`, and answers its
    occurrence table; a failure gives one error row. This is the task each
    worker runs."""
    try:
        with _DOCUMENT_SLOT, open_document(archive) as document:
            rows = []
            for occurrence in document.occurrences(max_occurrences):
                rows.append({
                    "archive": archive,
                    "occurrence": occurrence.number,
                    "index": occurrence.index,
                    "depth": occurrence.depth,
                    "path": "/".join(str(id) for id in occurrence.path),
                    "instance_id": occurrence.instance.id,
                    "instance_name": occurrence.instance.name,
                    "reference_id": occurrence.reference.id if occurrence.reference else None,
                    "reference_name": occurrence.reference.name if occurrence.reference else None,
                    "external_file": occurrence.external.file if occurrence.external else None,
                    "external_id": occurrence.external.id if occurrence.external else None,
                    "unresolved": occurrence.unresolved,
                    "cycle": occurrence.cycle,
                    "matrix": None if occurrence.placement is None else _numbers(occurrence.placement),
                    "world": _numbers(occurrence.matrix.reshape(-1)),
                })
            if output is not None:
                Path(output).parent.mkdir(parents=True, exist_ok=True)
                document.export(output, **{"max_occurrences": max_occurrences, **(export_options or {})})
        return _table(rows)
    except Exception as error:  # every failure of one archive is a row of the table
        return _table([_error_row(archive, error)])


def run(archives: Sequence[PathLike], output_dir: Optional[PathLike] = None, *, scheduler: Optional[str] = None,
        client: Any = None, workers: int = 2, progress: bool = False, base: Optional[PathLike] = None,
        max_occurrences: int = DEFAULT_MAX_OCCURRENCES,
        export_options: Optional[Dict[str, Any]] = None) -> pandas.DataFrame:
    """Converts archives on Dask and answers their gathered occurrence table.

    Each archive is exported to :func:`output_path` under output_dir (no
    export when None), with export_options (those of
    :meth:`kovex.Document.export`). The tasks run on ``client`` when given, else on the
    cluster at ``scheduler``, else on a LocalCluster of ``workers`` worker
    processes of one thread each, closed at the end. ``progress`` shows
    Dask's progress bar. Rows come in the order of archives, then walk order.
    """
    from dask.distributed import Client, LocalCluster
    from dask.distributed import progress as show_progress

    paths = [os.fspath(archive) for archive in archives]
    outputs = [None if output_dir is None else output_path(path, output_dir, base) for path in paths]
    owned = []
    try:
        if client is None:
            if scheduler:
                client = Client(scheduler)
            else:
                cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
                owned.append(cluster)
                client = Client(cluster)
            owned.insert(0, client)
        futures = client.map(convert_archive, paths, outputs, max_occurrences=max_occurrences,
                             export_options=export_options, pure=False)
        if progress and futures:
            show_progress(futures)
        tables = []
        for path, future in zip(paths, futures):
            try:
                tables.append(future.result())
            except Exception as error:  # the worker died on this archive, or the task was lost
                tables.append(_table([_error_row(path, RuntimeError(f"{path}: task failed: "
                                                                    f"{type(error).__name__}: {error}"))]))
        return pandas.concat(tables, ignore_index=True) if tables else empty_table()
    finally:
        for resource in owned:
            resource.close()


def main(argv: Optional[Sequence[str]] = None) -> int:
    """The command line: python3 -m kovex.batch DIR -o OUT."""
    parser = argparse.ArgumentParser(
        prog="python3 -m kovex.batch",
        description="Converts every Kovex archive below DIR to glTF on Dask and writes their occurrences "
                    "as one CSV table.")
    parser.add_argument("inputs", nargs="+", metavar="DIR",
                        help="folder searched for *.kovex archives (or archives themselves)")
    parser.add_argument("-o", "--output", required=True, metavar="OUT",
                        help="output folder: the .glb files and occurrences.csv")
    parser.add_argument("--csv", metavar="PATH", help="where the table goes (default OUT/occurrences.csv)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="address of an existing Dask scheduler (default: a LocalCluster on this machine)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2,
                        help="worker processes of the LocalCluster (default: one per core)")
    parser.add_argument("--no-export", action="store_true", help="only gather the occurrence tables")
    parser.add_argument("--max-occurrences", type=int, default=DEFAULT_MAX_OCCURRENCES,
                        help="refuse archives of more occurrences than this (default %(default)s)")
    parser.add_argument("--units", help="the documents' length unit for the export (default mm)")
    parser.add_argument("--up", choices=["y", "z"], help="axis that is up in the exported files (default y)")
    parser.add_argument("--instancing", action="store_true", help="repeated placements as GPU instancing")
    parser.add_argument("--compress", action="store_true", help="compressed geometry (EXT_meshopt_compression)")
    parser.add_argument("--no-progress", action="store_true", help="do not show the progress bar")
    options = parser.parse_args(argv)

    archives: List[str] = []
    base: Optional[str] = None
    for item in options.inputs:
        if os.path.isdir(item):
            archives.extend(find_archives(item))
            base = item if len(options.inputs) == 1 else None
        else:
            archives.append(item)
    if not archives:
        print(f"kovex.batch: no *.kovex archive in {' '.join(options.inputs)}", file=sys.stderr)
        return 1
    export_options: Dict[str, Any] = {"instancing": options.instancing, "compress": options.compress}
    if options.units:
        export_options["units"] = options.units
    if options.up:
        export_options["up"] = options.up
    output_dir = Path(options.output)
    output_dir.mkdir(parents=True, exist_ok=True)
    table = run(archives, None if options.no_export else output_dir, scheduler=options.scheduler,
                workers=max(1, options.workers), progress=not options.no_progress, base=base,
                max_occurrences=options.max_occurrences, export_options=export_options)
    csv = Path(options.csv) if options.csv else output_dir / "occurrences.csv"
    table.to_csv(csv, index=False)
    failed = table.loc[table["error"].notna(), "archive"].unique()
    print(f"\n{len(archives)} archives, {len(archives) - len(failed)} converted, {len(failed)} failed; "
          f"{int(table['error'].isna().sum())} occurrences -> {csv}", file=sys.stderr)
    for archive in failed:
        message = table.loc[(table["archive"] == archive) & table["error"].notna(), "error"].iloc[0]
        print(f"kovex.batch: {message}", file=sys.stderr)
    return 1 if len(failed) else 0


if __name__ == "__main__":
    # Through the imported module, so that the tasks name kovex.batch.convert_archive,
    # which the workers import, rather than this __main__.
    from kovex.batch import main as batch_main

    sys.exit(batch_main())
