"""The exceptions of the kovex package."""

from __future__ import annotations

from typing import Optional, Tuple


class Error(Exception):
    """A failure of the library, of a document, or of an operation on it.

    Attributes:
        status: the name of the library's status code (``"E_FAIL"``,
            ``"ZEM_E_VERSION_NOT_SUPPORTED"``...), or None when the failure
            has no status of the library (a closed document, a budget).
        code: the status code as an unsigned 32-bit number
            (``0x80000004``), or None.
        words: the status in words (``"schema version not supported"``), or None.
        cause: why it failed, as the library reports it (the system's error
            text and path, the ZIP or XML error, the limit hit), or an empty text.
        path: the document the operation was working on.
        operation: what failed: ``"open"``, ``"mesh"``, ``"export"``...
    """

    def __init__(self, operation: str, path: str, status: Optional[str], code: Optional[int],
                 words: Optional[str], cause: str) -> None:
        self.operation = operation
        self.path = path
        self.status = status
        self.code = code
        self.words = words
        self.cause = cause
        super().__init__(self._message())

    def _message(self) -> str:
        text = f"{self.path}: {self.operation} failed"
        if self.code is not None:
            text += f": {self.words} ({self.status}, 0x{self.code:08X})"
        if self.cause:  # without the path said already, as the tool writes it
            text += ": " + self.cause.removeprefix(f"{self.path}: ")
        return text

    def __str__(self) -> str:
        return self._message()

    def __reduce__(self):  # so that Dask and multiprocessing can carry it between processes
        return (type(self), (self.operation, self.path, self.status, self.code, self.words, self.cause))


class NotFoundError(Error, LookupError):
    """The file, or the entity asked for, does not exist."""


class NotAKovexArchiveError(Error):
    """The file exists but is not a Kovex archive (nor a Kovex XML document)."""


class UnsupportedSchemaVersionError(Error):
    """The document's schema version is one this library does not read."""


_KINDS = {
    "not-found": NotFoundError,
    "not-kovex": NotAKovexArchiveError,
    "unsupported-version": UnsupportedSchemaVersionError,
}


def _from_native(kind: str, operation: str, path: str, status: Optional[Tuple[int, str, str]],
                 cause: str) -> Error:
    """Builds the exception the native module raises (status: code, name, words)."""
    cls = _KINDS.get(kind, Error)
    if status is None:
        return cls(operation, path, None, None, None, cause)
    code, name, words = status
    return cls(operation, path, name, code, words, cause)
