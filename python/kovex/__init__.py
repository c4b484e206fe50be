"""kovex: Kovex exchange archives from Python.

Open an archive with :func:`open`, walk its product tree with
:meth:`Document.occurrences`, read entities, meshes (numpy arrays), views
and session settings, check it and export it as glTF. :mod:`kovex.batch`
runs the conversion over many archives on Dask. See docs/python.md.
"""

from ._errors import Error, NotAKovexArchiveError, NotFoundError, UnsupportedSchemaVersionError
from ._document import (DEFAULT_MAX_OCCURRENCES, Attribute, CheckReport, CycleEdge, Dangling, Document, Entity, EntityRef, ExportResult,
                        ExternalRef, Integrity, Light, Mesh, MeshPart, Occurrence, Problem, RepresentationRef, Session,
                        Status, View, ViewProperty, open)

__all__ = [
    "open", "Document", "Error", "NotFoundError", "NotAKovexArchiveError", "UnsupportedSchemaVersionError",
    "Attribute", "CheckReport", "CycleEdge", "Dangling", "Problem", "Entity", "EntityRef", "ExportResult", "ExternalRef", "Integrity", "Light", "Mesh", "MeshPart",
    "Occurrence", "RepresentationRef", "Session", "Status", "View", "ViewProperty", "DEFAULT_MAX_OCCURRENCES",
]
