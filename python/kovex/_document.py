"""Documents and what they hold: the Pythonic layer over the native module."""

from __future__ import annotations

import os
import re
from dataclasses import dataclass, field
from typing import Any, Dict, Iterator, List, Optional, Tuple, Union

import numpy

from . import _kovex

PathLike = Union[str, "os.PathLike[str]"]

#: The longest product tree ``Document.occurrences`` expands unless told otherwise.
DEFAULT_MAX_OCCURRENCES = 1_000_000


@dataclass(frozen=True)
class Status:
    """A status code of the library: its name, its number and its words."""

    name: str
    code: int
    words: str


@dataclass(frozen=True)
class EntityRef:
    """An entity named by its identifier and its name (``ExternalId``, else ``name``)."""

    id: int
    name: str


@dataclass(frozen=True)
class ExternalRef:
    """A reference into another document of the archive: its file and identifier."""

    file: str
    id: int


@dataclass(frozen=True)
class RepresentationRef:
    """A representation an entity aggregates: the InstanceRep and the
    ReferenceRep it instantiates (id -1 and an empty name when that one lies
    outside this document)."""

    instance_rep: int
    id: int
    name: str


@dataclass(frozen=True)
class Attribute:
    """A user-defined attribute: its name, its declared type (None when the
    archive's schemas do not give one), its value typed by that declaration
    (int, float, bool, else the text) and its text as written."""

    name: str
    type: Optional[str]
    value: Any
    text: str


@dataclass(frozen=True)
class Entity:
    """A Reference3D or an Instance3D with its names and attributes.

    ``instances`` and ``representations`` are filled for a Reference3D;
    ``reference``, ``external``, ``unresolved`` and ``placement`` for an
    Instance3D (``placement``: its 4x4 matrix relative to the reference that
    aggregates it, None without ``RelativeMatrix``).
    """

    kind: str
    id: int
    name: str
    v_name: Optional[str]
    description: Optional[str]
    version: Optional[str]
    external_id: Optional[str]
    attributes: Tuple[Attribute, ...]
    instances: Tuple[int, ...] = ()
    representations: Tuple[RepresentationRef, ...] = ()
    reference: Optional[EntityRef] = None
    external: Optional[ExternalRef] = None
    unresolved: bool = False
    placement: Optional[numpy.ndarray] = field(default=None, compare=False)

    def attribute(self, name: str) -> Any:
        """The typed value of the user-defined attribute of that name; KeyError when absent."""
        for attribute in self.attributes:
            if attribute.name == name:
                return attribute.value
        raise KeyError(name)


@dataclass(frozen=True)
class Occurrence:
    """One occurrence of the expanded product tree: an instance reached by one path from the root.

    Attributes:
        number: the library's occurrence number (from 2, as view properties
            name occurrences), None when the opening numbered none.
        index: the walk order, from 0 (depth first, instances by ascending identifier).
        parent: the index of the occurrence above, None below the root.
        depth: 1 below the root reference.
        path: the instance identifiers from the root down to this one.
        instance: the Instance3D.
        reference: the Reference3D it instantiates, None when it names none,
            lies in another document (``external``) or cannot be resolved (``unresolved``).
        cycle: the reference is already on the path; nothing is expanded below.
        placement: the 12 numbers of ``RelativeMatrix`` (rotation column by
            column, then the translation), None without one.
        matrix: the world placement, a 4x4 numpy array (the placements from
            the root multiplied; a missing one counts as the identity).
        representations: the reference's representations.
    """

    number: Optional[int]
    index: int
    parent: Optional[int]
    depth: int
    path: Tuple[int, ...]
    instance: EntityRef
    reference: Optional[EntityRef]
    external: Optional[ExternalRef]
    unresolved: bool
    cycle: bool
    placement: Optional[Tuple[float, ...]]
    matrix: numpy.ndarray = field(compare=False)
    representations: Tuple[RepresentationRef, ...] = ()


@dataclass(frozen=True)
class MeshPart:
    """One mesh of the representation's Lumo block within the joined arrays."""

    node: str
    first_vertex: int
    vertex_count: int
    first_triangle: int
    triangle_count: int


@dataclass(frozen=True)
class Mesh:
    """The triangles of one representation, converted by the library.

    ``positions`` (float32, n x 3), ``normals`` (float32, n x 3, None when
    the representation gives none), ``triangles`` (uint32, m x 3, indices
    into ``positions``). The meshes of every node of the block are joined
    in block order; ``parts`` says where each lies. ``size`` is the byte
    count of the block, ``doc_type`` its document type.
    """

    id: int
    doc_type: Optional[str]
    size: int
    positions: numpy.ndarray = field(compare=False)
    normals: Optional[numpy.ndarray] = field(compare=False)
    triangles: numpy.ndarray = field(compare=False)
    parts: Tuple[MeshPart, ...] = ()


@dataclass(frozen=True)
class Integrity:
    """The integrity certificate check of the opening: ``outcome`` is
    ``"passed"``, ``"failed"`` or ``"not checked"``."""

    checked: bool
    certified: bool

    @property
    def outcome(self) -> str:
        if not self.checked:
            return "not checked"
        return "passed" if self.certified else "failed"


@dataclass(frozen=True)
class ViewProperty:
    """What a view changes for one occurrence (see ``kovex views``)."""

    occurrence: int
    path: Optional[str]
    relative_position: Optional[Tuple[float, ...]]
    graphic_properties: Optional[Dict[str, Any]]
    alternate_representation: Optional[str]


@dataclass(frozen=True)
class View:
    """A view of the document: number 0 is the default view. ``viewpoint``
    is the camera as ``kovex views --json`` gives it (kind, position, sight,
    right, up, distances and angle, or matrices), None without one."""

    number: int
    name: str
    description: str
    viewpoint: Optional[Dict[str, Any]]
    properties: Tuple[ViewProperty, ...]


@dataclass(frozen=True)
class Light:
    kind: str
    color: Tuple[float, float, float]
    intensity: float
    direction: Optional[Tuple[float, float, float]] = None
    position: Optional[Tuple[float, float, float]] = None


@dataclass(frozen=True)
class Session:
    """The default session properties as a viewer is given them.

    ``status`` is what applying them answered (``"applied"``, ``"no
    session properties"``); the other members are None (lights: empty)
    for what the document does not set. A light slot the document leaves
    empty is None.
    """

    status: str
    session_properties: bool
    background: Optional[Tuple[float, float, float]]
    graduated: Optional[bool]
    projection: Optional[str]
    lights: Tuple[Optional[Light], ...]


@dataclass(frozen=True)
class Problem:
    """A finding of :meth:`Document.check`: where (an entry, an entity, the certificate) and what is wrong."""

    place: str
    problem: str


@dataclass(frozen=True)
class Dangling:
    """An Instance3D or InstanceRep whose reference does not exist."""

    kind: str
    entity: EntityRef
    reason: str


@dataclass(frozen=True)
class CycleEdge:
    """An instance closing a cycle: the reference aggregating it and the one,
    already on the path, that it instantiates."""

    owner: EntityRef
    instance: EntityRef
    reference: EntityRef
    from_root: bool


@dataclass(frozen=True)
class CheckReport:
    """What ``kovex check`` finds in the archive (see docs/kovex-tool.md).

    ``ok`` when the document opens and there is no problem (warnings
    aside). ``schema`` is ``"supported"``, ``"newer minor version than this
    reader knows"`` or ``"not supported"``; ``integrity`` the certificate's
    outcome (``"passed"``, ``"failed"``, ``"switched off"``, ``"not
    applicable"``), with both times it compares (seconds since 1970, None
    when absent).
    """

    ok: bool
    opened: bool
    status: Status
    open_error: Optional[str]
    schema_version: Tuple[int, int]
    schema: str
    integrity: str
    certificate_time: Optional[int]
    newest_entry_time: Optional[int]
    techrep_elements: int
    entries: int
    xml_entries: int
    representations: int
    dangling: Tuple[Dangling, ...]
    cycles: Tuple[CycleEdge, ...]
    problems: Tuple[Problem, ...]
    warnings: Tuple[Problem, ...]


@dataclass(frozen=True)
class ExportResult:
    """What ``Document.export`` wrote."""

    output: str
    occurrences: int
    cycles: int
    hidden: int
    nodes: int
    root_node: bool
    meshes: int
    materials: int
    cameras: int
    lights: int
    instanced_nodes: int
    bytes: int
    skipped: Tuple[Tuple[int, str], ...]


_INTEGER_TYPES = {"int", "integer", "long", "short", "byte", "nonNegativeInteger", "positiveInteger",
                  "negativeInteger", "nonPositiveInteger", "unsignedInt", "unsignedLong", "unsignedShort",
                  "unsignedByte"}
_REAL_TYPES = {"double", "float", "decimal"}


def _typed(type_name: Optional[str], text: str) -> Any:
    """The value of an attribute text by its declared XML Schema type; the text when it does not read."""
    if type_name is None:
        return text
    try:
        if type_name in _INTEGER_TYPES:
            return int(text.strip())
        if type_name in _REAL_TYPES:
            return float(text.strip())
        if type_name == "boolean":
            value = text.strip()
            if value in ("true", "1"):
                return True
            if value in ("false", "0"):
                return False
    except ValueError:
        pass
    return text


def _entity_ref(pair: Optional[Tuple[int, str]]) -> Optional[EntityRef]:
    return None if pair is None else EntityRef(*pair)


def _external(pair: Optional[Tuple[str, int]]) -> Optional[ExternalRef]:
    return None if pair is None else ExternalRef(*pair)


def _reps(items: List[Tuple[int, int, str]]) -> Tuple[RepresentationRef, ...]:
    return tuple(RepresentationRef(*item) for item in items)


def _placement_matrix(numbers: Optional[List[float]]) -> Optional[numpy.ndarray]:
    if numbers is None:
        return None
    matrix = numpy.identity(4)
    matrix[:3, :4] = numpy.array(numbers, dtype=float).reshape(4, 3).T
    return matrix


def _snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


def _snake_keys(value: Any) -> Any:
    if isinstance(value, dict):
        return {_snake(key): _snake_keys(item) for key, item in value.items()}
    if isinstance(value, list):
        return [_snake_keys(item) for item in value]
    return value


def _triple(value: Optional[List[float]]) -> Optional[Tuple[float, float, float]]:
    return None if value is None else tuple(value)  # type: ignore[return-value]


class Document:
    """An opened Kovex archive (or plain Kovex XML document).

    Made by :func:`kovex.open`. Use it as a context manager, or call
    :meth:`close`: a document holds its whole element tree in memory until
    then. Only one document is open at a time in a process (see docs/python.md);
    opening another raises :class:`kovex.Error` until this one is closed.
    """

    def __init__(self, path: PathLike) -> None:
        self._native = _kovex.NativeDocument(os.fspath(path))

    # Context manager and closing.
    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def close(self) -> None:
        """Releases the document; later calls on it raise :class:`kovex.Error`. Closing twice is harmless."""
        self._native.close()

    @property
    def closed(self) -> bool:
        return self._native.closed

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"schema {self.schema_version[0]}.{self.schema_version[1]}"
        return f"<kovex.Document {self.path!r} {state}>"

    # What the opening found.
    @property
    def path(self) -> str:
        """The path the document was opened from."""
        return self._native.path

    @property
    def status(self) -> Status:
        """What the opening answered: S_OK, a newer minor schema version, or a failed certificate."""
        code, name, words = self._native.status
        return Status(name, code, words)

    @property
    def schema_version(self) -> Tuple[int, int]:
        """The schema version (major, minor) of the document."""
        return self._native.schema_version

    @property
    def root(self) -> Optional[Entity]:
        """The root Reference3D of the product structure, None when there is none."""
        root = self._native.root
        return None if root is None else self.reference(root[0])

    @property
    def integrity(self) -> Integrity:
        """The outcome of the integrity certificate check."""
        return Integrity(*self._native.integrity)

    @property
    def entity_counts(self) -> Dict[str, int]:
        """How many entities of each kind the document holds."""
        return dict(zip(("Reference3D", "Instance3D", "ReferenceRep", "InstanceRep"), self._native.counts))

    @property
    def trace(self) -> List[str]:
        """The lines the library traced while opening (the certificate check's)."""
        return self._native.trace

    # The product structure.
    def occurrences(self, max_occurrences: int = DEFAULT_MAX_OCCURRENCES) -> Iterator[Occurrence]:
        """Yields every occurrence of the product tree in walk order (depth first).

        A reference met again on its own path closes a cycle: that occurrence
        is yielded with ``cycle`` set and nothing below it. Raises
        :class:`kovex.Error` before yielding anything when the tree has more
        than ``max_occurrences`` occurrences.

        >>> with kovex.open("product.kovex") as doc:
        ...     for occurrence in doc.occurrences():
        ...         print(occurrence.number, occurrence.instance.name, occurrence.matrix[:3, 3])
        """
        for item in self._native.occurrences(int(max_occurrences)):
            yield Occurrence(
                number=item["number"], index=item["index"], parent=item["parent"], depth=item["depth"],
                path=item["path"], instance=EntityRef(*item["instance"]),
                reference=_entity_ref(item["reference"]), external=_external(item["external"]),
                unresolved=item["unresolved"], cycle=item["cycle"],
                placement=None if item["placement"] is None else tuple(item["placement"]),
                matrix=item["matrix"], representations=_reps(item["representations"]))

    def reference(self, id: int) -> Entity:
        """The Reference3D of that identifier; :class:`kovex.NotFoundError` when there is none."""
        return self._entity("Reference3D", id)

    def instance(self, id: int) -> Entity:
        """The Instance3D of that identifier; :class:`kovex.NotFoundError` when there is none."""
        return self._entity("Instance3D", id)

    def _entity(self, kind: str, id: int) -> Entity:
        info = self._native.entity(kind, int(id))
        attributes = tuple(Attribute(name, type_name, _typed(type_name, text), text)
                           for name, type_name, text in info["attributes"])
        common = dict(kind=info["kind"], id=info["id"], name=info["name"], v_name=info["v_name"],
                      description=info["description"], version=info["version"],
                      external_id=info["external_id"], attributes=attributes)
        if kind == "Reference3D":
            return Entity(**common, instances=tuple(info["instances"]),
                          representations=_reps(info["representations"]))
        return Entity(**common, reference=_entity_ref(info["reference"]), external=_external(info["external"]),
                      unresolved=info["unresolved"], placement=_placement_matrix(info["placement"]))

    # Geometry.
    def mesh(self, rep_id: int) -> Mesh:
        """The triangles of ReferenceRep ``rep_id``, converted by the library to its
        Lumo block and read back. Raises :class:`kovex.Error` when the
        representation gives no mesh (exact geometry, tolerances, a
        conversion that failed), with the library's status and cause.

        >>> mesh = doc.mesh(20)
        >>> mesh.positions.shape, mesh.triangles.shape
        ((8, 3), (10, 3))
        """
        info = self._native.mesh(int(rep_id))
        return Mesh(id=int(rep_id), doc_type=info["doc_type"], size=info["size"], positions=info["positions"],
                    normals=info["normals"], triangles=info["triangles"],
                    parts=tuple(MeshPart(*part) for part in info["parts"]))

    # Views and session.
    def views(self) -> List[View]:
        """The default view (number 0) and the alternate views, each with its camera and view properties."""
        report = self._native.views()
        views = []
        for view in report["views"]:
            properties = tuple(
                ViewProperty(occurrence=p["occurrence"], path=p["path"],
                             relative_position=None if p["relativePosition"] is None else tuple(p["relativePosition"]),
                             graphic_properties=_snake_keys(p["graphicProperties"]),
                             alternate_representation=p["alternateRepresentation"])
                for p in view["properties"])
            views.append(View(number=view["number"], name=view["name"], description=view["description"],
                              viewpoint=_snake_keys(view["viewpoint"]), properties=properties))
        return views

    def session(self) -> Session:
        """The default session properties (background, projection, lights), as
        the library's session-properties component gives them to a viewer."""
        report = self._native.session()
        lights = tuple(None if light is None else
                       Light(kind=light["kind"], color=_triple(light["color"]), intensity=light["intensity"],
                             direction=_triple(light.get("direction")), position=_triple(light.get("position")))
                       for light in report["lights"])
        return Session(status=report["status"]["words"], session_properties=report["sessionProperties"],
                       background=_triple(report["background"]), graduated=report["graduated"],
                       projection=report["projection"], lights=lights)

    # Checking.
    def check(self) -> CheckReport:
        """Everything ``kovex check`` verifies: every entry read whole and its
        CRC checked, every XML entry parsed, every named entry present,
        every representation converted, every reference resolved, no cycle,
        and the integrity certificate. Reads the archive again from its path."""
        info = self._native.check()
        code, name, words = info["status"]
        problems = [(Problem(place, problem), warning) for place, problem, warning in info["problems"]]
        return CheckReport(
            ok=info["ok"], opened=info["opened"], status=Status(name, code, words), open_error=info["open_error"],
            schema_version=info["schema_version"], schema=info["schema"], integrity=info["integrity"],
            certificate_time=info["certificate_time"], newest_entry_time=info["newest_entry_time"],
            techrep_elements=info["techrep_elements"], entries=info["entries"], xml_entries=info["xml_entries"],
            representations=info["representations"],
            dangling=tuple(Dangling(kind, EntityRef(*entity), reason) for kind, entity, reason in info["dangling"]),
            cycles=tuple(CycleEdge(EntityRef(*o), EntityRef(*i), EntityRef(*r), root)
                         for o, i, r, root in info["cycles"]),
            problems=tuple(p for p, warning in problems if not warning),
            warnings=tuple(p for p, warning in problems if warning))

    # Export.
    def export(self, path: PathLike, **options: Any) -> ExportResult:
        """Writes the product tree as glTF 2.0, as ``kovex export`` does:
        ``NAME.glb`` (binary), ``NAME.gltf`` (with its buffer in ``NAME.bin``).

        Options, as the tool's (docs/kovex-tool.md): ``units`` (the
        document's length unit: ``"mm"`` (default), ``"cm"``, ``"dm"``,
        ``"m"``, ``"km"``, ``"in"``, ``"ft"``) or ``unit_scale`` (metres per
        document unit); ``up`` (``"y"``, glTF's, the default, or ``"z"``, the
        document's); ``instancing`` (repeated leaf placements as
        EXT_mesh_gpu_instancing); ``compress`` (EXT_meshopt_compression);
        ``apply_default_view`` (the default view's placements, colours and
        hiding; True by default); ``max_occurrences`` and ``max_depth``
        (refuse larger trees; 1,000,000 and 256). An unknown option raises
        TypeError, a wrong value ValueError.

        Files are written under temporary names beside their targets and
        renamed when complete; on a failure nothing is left and
        :class:`kovex.Error` is raised.

        >>> doc.export("gripper.glb", units="mm", instancing=True)
        """
        info = self._native.export(os.fspath(path), options)
        return ExportResult(output=info["output"], occurrences=info["occurrences"], cycles=info["cycles"],
                            hidden=info["hidden"], nodes=info["nodes"], root_node=info["root_node"],
                            meshes=info["meshes"], materials=info["materials"], cameras=info["cameras"],
                            lights=info["lights"], instanced_nodes=info["instanced_nodes"], bytes=info["bytes"],
                            skipped=tuple(info["skipped"]))


def open(path: PathLike) -> Document:  # noqa: A001 - the module's entry point, as io.open
    """Opens a Kovex archive (or a plain Kovex XML document).

    Raises :class:`kovex.NotFoundError` when the file does not exist,
    :class:`kovex.NotAKovexArchiveError` when it is no Kovex document,
    :class:`kovex.UnsupportedSchemaVersionError` for a schema version this
    library does not read, and :class:`kovex.Error` for any other failure;
    each carries the library's status and cause.

    >>> import kovex
    >>> with kovex.open("product.kovex") as doc:
    ...     print(doc.schema_version, doc.root.name)
    (4, 2) Gripper
    """
    return Document(path)
