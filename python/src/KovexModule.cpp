// kovex._kovex: the native half of the Python module. It opens documents
// with ZEMKovexParser and answers plain Python values (numbers, texts,
// tuples, lists, dicts, numpy arrays); the kovex package wraps them in its
// classes. Every call into the library runs with the GIL released and under
// one process-wide lock of the module's own, and one document is open at a
// time, since the occurrence numbers are filed process-wide under keys made
// of the root document's name.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KovexCheck.h"
#include "KovexGltfExport.h"
#include "KovexOccurrenceNumber.h"
#include "KovexOccurrenceWalk.h"
#include "KovexReports.h"
#include "KovexStatusText.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMReadLumo.h"
#include "ZEMStatusNames.h"

namespace py = pybind11;

namespace {

// A function-local static, so the mutex is made on first use. It is not recursive: work that
// already runs inside InLibrary must not call InLibrary again, which is why the private helpers of
// NativeDocument take no lock themselves.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

// Runs work with the GIL released and the library lock held. work must not
// touch Python objects.
template <typename Work>
auto InLibrary(Work&& work) {
  // The order of these two locals matters. The GIL is given up before waiting for the lock, and
  // destruction in reverse order drops the lock before asking for the GIL again, so a thread never
  // waits for the GIL while it holds the library. An exception from work unwinds the same way and
  // reaches the caller with the GIL held.
  py::gil_scoped_release release;
  std::lock_guard<std::mutex> lock(LibraryLock());
  return work();
}

// A failure, raised in Python as kovex.Error or one of its subclasses
// (kovex/_errors.py chooses the class from kind).
struct NativeFailure : std::exception {
  std::string kind;  // "not-found", "not-kovex", "unsupported-version", "busy", "closed", "budget" or ""
  std::string operation;
  std::string path;
  // Tells a failure without a status apart from one whose status happens to be S_OK; the exception
  // translator passes None when this is false.
  bool hasStatus = false;
  HRESULT status = S_OK;
  std::string cause;
  const char* what() const noexcept override { return "kovex failure"; }
};

NativeFailure Failure(std::string kind, std::string operation, std::string path, std::string cause) {
  NativeFailure failure;
  failure.kind = std::move(kind);
  failure.operation = std::move(operation);
  failure.path = std::move(path);
  failure.cause = std::move(cause);
  return failure;
}

// Builds on Failure and sets hasStatus, so the Python error receives the (code, name, text) tuple
// of StatusInfo instead of None.
NativeFailure StatusFailure(std::string kind, std::string operation, std::string path, HRESULT status,
                            std::string cause) {
  NativeFailure failure = Failure(std::move(kind), std::move(operation), std::move(path), std::move(cause));
  failure.hasStatus = true;
  failure.status = status;
  return failure;
}

// Status codes as Python sees them: the 32 bits unsigned, as written in hexadecimal.
unsigned long StatusCode(HRESULT status) { return static_cast<unsigned long>(static_cast<uint32_t>(status)); }

// Texts of the document are UTF-8; a byte sequence that is not becomes U+FFFD.
py::str Text(const std::string& text) {
  PyObject* object = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  // With "replace" malformed bytes raise nothing, so a null here means a real Python error is
  // pending, and it is passed on as it is.
  if (!object) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(object);
}

// Converts a report recursively and needs the GIL, so callers run it after InLibrary has returned.
// Keys go into the dict in the order the report holds them. JSON null falls to the default branch
// and becomes None.
py::object ToPython(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::boolean:
      return py::bool_(value.get<bool>());
    case Type::number_integer:
      return py::int_(value.get<long long>());
    // Kept apart from the signed case, since an unsigned value above 9223372036854775807 does not
    // fit a long long.
    case Type::number_unsigned:
      return py::int_(value.get<unsigned long long>());
    case Type::number_float:
      return py::float_(value.get<double>());
    case Type::string:
      return Text(value.get_ref<const std::string&>());
    case Type::array: {
      py::list list;
      for (const auto& item : value) list.append(ToPython(item));
      return list;
    }
    case Type::object: {
      py::dict dict;
      for (const auto& [key, item] : value.items()) dict[Text(key)] = ToPython(item);
      return dict;
    }
    default:
      return py::none();
  }
}

py::object Entity(const KovexEntity& entity) { return py::make_tuple(entity.id, Text(entity.name)); }

py::object Numbers(const std::vector<double>& values) {
  py::list list;
  for (double value : values) list.append(value);
  return list;
}

// An occurrence read from the walk, with what the Python side shows of it.
struct RepresentationRef {
  int instanceRep = -1;
  int referenceRep = -1;  // -1 when the InstanceRep names none of this document
  std::string name;
};

// Plain C++ data on purpose: rows are filled during the walk, without the GIL, and turned into
// Python objects afterwards.
struct OccurrenceRow {
  long long index = 0;
  long long parent = -1;
  int depth = 1;
  // 0 stands for no number and is shown to Python as None.
  int number = 0;
  // Instance ids from the top of the tree down to and including this occurrence.
  std::vector<int> path;
  KovexEntity instance;
  KovexEntity reference;
  KovexOccurrence::Target target = KovexOccurrence::Target::Unresolved;
  std::string externalFile;
  int externalId = -1;
  bool cycle = false;
  bool hasMatrix = false;
  // The twelve numbers as the document gives them, meaningful only when hasMatrix is true. world
  // is filled either way, with the identity standing in for a missing placement.
  double local[12] = {};
  double world[16] = {};  // row-major 4x4
  // Points into the map that Occurrences keeps, so occurrences of the same reference share one
  // list; null when there is no local reference element.
  const std::vector<RepresentationRef>* representations = nullptr;
};

// The twelve numbers of a placement (rotation column by column, then the
// translation) as a row-major 4x4 matrix.
void PlacementMatrix(const double placement[12], double out[16]) {
  for (int row = 0; row < 3; ++row) {
    // Transposes the column-wise input: placement[0..2] is the first rotation column and lands in
    // out[0], out[4] and out[8], while the translation placement[9..11] lands in out[3], out[7]
    // and out[11].
    for (int column = 0; column < 4; ++column) out[4 * row + column] = placement[3 * column + row];
  }
  out[12] = out[13] = out[14] = 0;
  out[15] = 1;
}

// Computes a times b, so with column vectors b is applied first: a parent's world matrix goes in
// a, the child's placement in b. out must not be the same array as a or b, since entries are
// written while both are still being read.
void Multiply(const double a[16], const double b[16], double out[16]) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * row + k] * b[4 * k + column];
      out[4 * row + column] = sum;
    }
}

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

py::array_t<double> Matrix4(const double values[16]) {
  // A new numpy array is C-contiguous, which matches the row-major input, so a flat copy of 16
  // values fills it correctly.
  py::array_t<double> matrix({4, 4});
  std::copy(values, values + 16, matrix.mutable_data());
  return matrix;
}

// What one representation converted to: the meshes of its Lumo block, joined.
struct MeshData {
  std::string docType;
  unsigned int size = 0;
  std::vector<float> positions;
  std::vector<float> normals;
  // Goes false as soon as one part comes without a full set of normals, and then no normals are
  // handed out for the joined mesh.
  bool withNormals = true;
  // Three vertex indices per triangle, counted from the start of the joined positions and not from
  // the start of a part.
  std::vector<uint32_t> triangles;
  std::vector<std::pair<std::string, std::vector<uint32_t>>> parts;  // node name, first vertex and triangle and counts
};

py::tuple StatusInfo(HRESULT status) {
  return py::make_tuple(StatusCode(status), std::string(ZEMStatusName(status)), std::string(ZEMStatusText(status)));
}

// The export's options from their Python names; TypeError for a name it
// does not have, ValueError for a unit it does not know.
KovexExportOptions ExportOptions(const py::dict& settings) {
  // Starts from the defaults of KovexExportOptions and changes only what the dict names. Entries
  // are applied in dict order, so if both units and unit_scale are given, the later one decides
  // the scale and the name. It reads Python objects, so it has to run with the GIL held.
  KovexExportOptions options;
  for (const auto& [key, value] : settings) {
    std::string name = py::cast<std::string>(key);
    if (name == "max_occurrences") {
      options.maxOccurrences = py::cast<long long>(value);
    } else if (name == "max_depth") {
      options.maxDepth = py::cast<int>(value);
    } else if (name == "units") {
      options.unitName = py::cast<std::string>(value);
      options.unitScale = KovexUnitScale(options.unitName);
      // A scale of zero or less is how an unknown unit name shows itself here.
      if (options.unitScale <= 0) throw py::value_error("export() got an unknown unit '" + options.unitName + "'");
    } else if (name == "unit_scale") {
      options.unitScale = py::cast<double>(value);
      // Written as a negated comparison so that NaN is refused too; a plain test for "<= 0" would
      // let it through.
      if (!(options.unitScale > 0)) throw py::value_error("export() needs a unit_scale above 0 (metres per unit)");
      options.unitName.clear();
      // Finds the unit word whose scale equals the given number exactly. A scale that matches none
      // of the words leaves the name empty and the number is used alone.
      for (const char* word : {"mm", "cm", "dm", "m", "km", "in", "ft"})
        if (KovexUnitScale(word) == options.unitScale) options.unitName = word;
    } else if (name == "up") {
      std::string up = py::cast<std::string>(value);
      if (up != "y" && up != "z") throw py::value_error("export() takes up='y' or up='z'");
      options.yUp = up == "y";
    } else if (name == "instancing") {
      options.instancing = py::cast<bool>(value);
    } else if (name == "compress") {
      options.compress = py::cast<bool>(value);
    } else if (name == "apply_default_view") {
      options.applyDefaultView = py::cast<bool>(value);
    } else {
      throw py::type_error("export() got an unexpected option '" + name + "'");
    }
  }
  return options;
}

class NativeDocument;
NativeDocument* g_OpenDocument = nullptr;  // guarded by the library lock

// The entity names the parser's name operations give, null when absent.
py::object OptionalText(HRESULT status, const ZEMUnicodeString& text) {
  // Only S_OK counts as present: any other status, including other success codes, gives None. An
  // empty text with S_OK stays an empty string.
  return status == S_OK ? py::object(Text(text.Utf8())) : py::object(py::none());
}

// One open document and its parser. The constructor opens it and reads a summary, which the
// properties answer from without touching the library. The other operations enter InLibrary, call
// Usable, gather plain C++ data, and build Python objects only once the GIL is back. Close, or
// else the destructor, releases the parser and lets another document open.
class NativeDocument {
 public:
  explicit NativeDocument(const std::string& path) : _Path(path) {
    std::string cause;
    bool fileExists = false;
    HRESULT status = InLibrary([&] {
      // Tested under the lock, so two threads cannot both find the slot free. The throw comes
      // before the parser is created, so nothing has to be released.
      if (g_OpenDocument)
        throw Failure("busy", "open", path,
                      "another document is open in this process (" + g_OpenDocument->_Path +
                          "); close it first: occurrence numbers are filed process-wide");
      std::error_code error;
      // Probed before parsing, only to choose the kind of error later. With the error_code
      // overload a failed probe throws nothing and counts as a missing file.
      fileExists = std::filesystem::exists(std::filesystem::path(path), error);
      _Parser = new ZEMKovexParser;
      ZEMKovexImportToolsTraces.SetCapture([this](const std::string& line) { _Trace.push_back(line); });
      HRESULT opened = _Parser->InitParsing(ZEMUnicodeString(path));
      // The capture holds this, so it is taken away as soon as opening ends. _Trace therefore has
      // the lines of the opening and none from later calls.
      ZEMKovexImportToolsTraces.SetCapture({});
      if (KovexOpenSucceeded(opened)) {
        g_OpenDocument = this;
        ReadSummary();
      } else {
        // The detail is read from the parser, so it must be fetched before the parser is released.
        // The release has to happen here, because C++ does not run the destructor of an object
        // whose constructor throws.
        cause = FailureDetail();
        ReleaseParser();
      }
      return opened;
    });
    // Kept for documents that open as well, since an accepted opening may still carry a status
    // other than S_OK.
    _Status = status;
    if (KovexOpenSucceeded(status)) return;
    // A missing file wins over whatever status the parser gave. Of the remaining failures, the
    // version status has its own kind and the others are reported as "not-kovex".
    std::string kind = !fileExists                 ? "not-found"
                       : status == ZEM_E_VERSION_NOT_SUPPORTED ? "unsupported-version"
                                                       : "not-kovex";
    if (!fileExists && cause.empty()) cause = path + ": no such file or directory";
    throw StatusFailure(kind, "open", path, status, cause);
  }

  ~NativeDocument() {
    if (!_Parser) return;
    // Takes the lock directly, with the GIL still held. A thread inside InLibrary gives up the
    // lock before it wants the GIL back, so this wait does not hold that thread up.
    std::lock_guard<std::mutex> lock(LibraryLock());
    ReleaseParser();
  }

  NativeDocument(const NativeDocument&) = delete;
  NativeDocument& operator=(const NativeDocument&) = delete;

  void Close() {
    // Closing twice does nothing. ReleaseParser tests the pointer again under the lock, for the
    // case that another thread closed the document while this one waited.
    if (!_Parser) return;
    InLibrary([&] {
      ReleaseParser();
      return 0;
    });
  }

  bool Closed() const { return _Parser == nullptr; }
  const std::string& Path() const { return _Path; }
  HRESULT Status() const { return _Status; }
  py::tuple SchemaVersion() const { return py::make_tuple(_Major, _Minor); }
  // Answered from the summary, so it still works after Close; None when the document has no root
  // reference.
  py::object Root() const { return _RootId < 0 ? py::object(py::none()) : Entity(_Root); }
  py::tuple Integrity() const { return py::make_tuple(_IntegrityChecked, _IntegrityCertified); }
  py::tuple Counts() const { return py::make_tuple(_References, _Instances, _ReferenceReps, _InstanceReps); }
  py::list Trace() const {
    py::list lines;
    for (const std::string& line : _Trace) lines.append(Text(line));
    return lines;
  }

  // Lists the product tree in walk order, each occurrence with its accumulated matrix. The walk
  // fills rows inside the library, and the second half turns them into dicts. If the walk stops at
  // the limit, the call fails and no partial list is returned.
  py::list Occurrences(long long maxOccurrences) {
    std::vector<OccurrenceRow> rows;
    // Declared outside the lambda because the rows point into it until the Python list is built.
    std::unordered_map<int, std::vector<RepresentationRef>> representations;
    bool complete = InLibrary([&] {
      Usable("occurrences");
      if (_RootId < 0) throw Failure("", "occurrences", _Path, "the document has no root reference");
      KovexOccurrenceNumbers numbers(*_Parser);
      KovexWalkLimits limits;
      limits.maxOccurrences = maxOccurrences;
      return KovexWalkOccurrences(*_Parser, _RootId, limits, [&](const KovexOccurrence& walked) {
        OccurrenceRow row;
        row.index = walked.index;
        row.parent = walked.parent;
        row.depth = walked.depth;
        row.number = numbers.Next(walked);
        row.instance = walked.instance;
        row.reference = walked.reference;
        row.target = walked.target;
        row.externalFile = walked.externalFile;
        row.externalId = walked.externalId;
        row.cycle = walked.cycle;
        row.hasMatrix = KovexReadInstanceMatrix(*_Parser, walked.instanceElement, row.local);
        double local[16];
        if (row.hasMatrix)
          PlacementMatrix(row.local, local);
        else
          std::copy(kIdentity, kIdentity + 16, local);
        // Relies on the walk reporting a parent before its children and on its indices being
        // positions in rows. The pointer is used only before the push_back below, which may move
        // the rows.
        const OccurrenceRow* above = walked.parent >= 0 ? &rows[static_cast<size_t>(walked.parent)] : nullptr;
        if (above) {
          row.path = above->path;
          // The parent's world matrix goes on the left. Without rotations, a parent moved by (10,
          // 0, 0) and a child placed at (0, 5, 0) give a world translation of (10, 5, 0), held in
          // world[3], world[7] and world[11].
          Multiply(above->world, local, row.world);
        } else {
          std::copy(local, local + 16, row.world);
        }
        row.path.push_back(walked.instance.id);
        if (walked.referenceElement) {
          // The representations of a reference are looked up once and reused: a part placed 500
          // times costs one query.
          auto found = representations.find(walked.reference.id);
          if (found == representations.end())
            found = representations.emplace(walked.reference.id, RepresentationsOf(walked.referenceElement)).first;
          // Stays valid while more entries are added, since an unordered_map does not move its
          // elements when it rehashes.
          row.representations = &found->second;
        }
        rows.push_back(std::move(row));
      });
    });
    if (!complete)
      throw Failure("budget", "occurrences", _Path,
                    "the product tree has more than " + std::to_string(maxOccurrences) +
                        " occurrences (max_occurrences)");
    py::list list;
    for (const OccurrenceRow& row : rows) {
      py::tuple path(row.path.size());
      for (size_t i = 0; i < row.path.size(); ++i) path[i] = row.path[i];
      // At most one of reference and external is set, as both are chosen from the same target; the
      // other is None.
      py::object reference = row.target == KovexOccurrence::Target::Local ? Entity(row.reference) : py::none();
      py::object external = row.target == KovexOccurrence::Target::External
                                ? py::object(py::make_tuple(Text(row.externalFile), row.externalId))
                                : py::object(py::none());
      // None tells Python that the instance has no placement of its own, which the matrix alone
      // cannot show, since it is always given.
      py::object local = row.hasMatrix ? Numbers(std::vector<double>(row.local, row.local + 12)) : py::none();
      py::list reps;
      if (row.representations)
        for (const RepresentationRef& rep : *row.representations)
          reps.append(py::make_tuple(rep.instanceRep, rep.referenceRep, Text(rep.name)));
      py::dict item;
      item["index"] = row.index;
      item["parent"] = row.parent < 0 ? py::object(py::none()) : py::object(py::int_(row.parent));
      item["depth"] = row.depth;
      item["number"] = row.number ? py::object(py::int_(row.number)) : py::object(py::none());
      item["path"] = path;
      item["instance"] = Entity(row.instance);
      item["reference"] = reference;
      item["external"] = external;
      item["unresolved"] = row.target == KovexOccurrence::Target::Unresolved;
      item["cycle"] = row.cycle;
      item["placement"] = local;
      item["matrix"] = Matrix4(row.world);
      item["representations"] = reps;
      list.append(item);
    }
    return list;
  }

  // kind: "Reference3D" or "Instance3D".
  py::dict EntityInfo(const std::string& kind, int id) {
    struct Names {
      // Each text keeps its own status, so one that is absent becomes None without failing the
      // whole call.
      HRESULT nameStatus = E_FAIL, descriptionStatus = E_FAIL, versionStatus = E_FAIL, externalStatus = E_FAIL;
      ZEMUnicodeString name, description, version, externalId;
    } names;
    KovexEntity entity;
    std::vector<std::string> attributeNames, attributeTypes, attributeValues;
    bool typesAligned = false;
    std::vector<int> instances;
    std::vector<RepresentationRef> reps;
    KovexOccurrence target;
    bool hasMatrix = false;
    double placement[12] = {};
    InLibrary([&] {
      Usable(kind == "Reference3D" ? "reference" : "instance");
      ZEMLightXmlElementItf* element = nullptr;
      HRESULT found = kind == "Reference3D" ? _Parser->GetReference3DFromLocalID(id, &element)
                                            : _Parser->GetInstance3DFromLocalID(id, &element);
      // The status reported is ZEM_S_NOT_FOUND whatever the lookup answered, so a failed lookup
      // and a null element look the same to Python.
      if (FAILED(found) || !element)
        throw StatusFailure("not-found", kind == "Reference3D" ? "reference" : "instance", _Path, ZEM_S_NOT_FOUND,
                            "no " + kind + " of identifier " + std::to_string(id));
      entity = KovexDescribeEntity(*_Parser, element);
      names.nameStatus = _Parser->GetName(element, names.name);
      names.descriptionStatus = _Parser->GetDescription(element, names.description);
      names.versionStatus = _Parser->GetVersion(element, names.version);
      names.externalStatus = _Parser->GetExternalId(element, names.externalId);
      ZEMListValZEMUnicodeString attrNames, attrTypes, attrValues;
      static_cast<void>(_Parser->GetUserDefinedAttributes(element, attrNames, attrTypes, attrValues));
      // The library's lists count from 1, the vectors here from 0.
      for (int i = 1; i <= attrNames.Size(); ++i) attributeNames.push_back(attrNames[i].Utf8());
      for (int i = 1; i <= attrValues.Size(); ++i) attributeValues.push_back(attrValues[i].Utf8());
      // The library lists declared types only for the attributes that have
      // one: a type goes with its attribute only when every one has a type.
      typesAligned = attrTypes.Size() == attrNames.Size();
      for (int i = 1; typesAligned && i <= attrTypes.Size(); ++i) attributeTypes.push_back(attrTypes[i].Utf8());
      if (kind == "Reference3D") {
        ZEMRawCollPV children;
        if (_Parser->GetInstancesFromReference3D(entity.id, &children) == S_OK)
          for (int i = 1; i <= children.Size(); ++i)
            instances.push_back(KovexDescribeEntity(*_Parser, static_cast<ZEMLightXmlElementItf*>(children[i])).id);
        reps = RepresentationsOf(element);
      } else {
        ZEMLightXmlElementItf* reference = nullptr;
        ZEMUnicodeString file;
        int externalId = -1;
        HRESULT status = _Parser->GetReference3DFromInstance3D(entity.id, &reference, file, externalId);
        // A file name decides first: when one is given the target is external, even if an element
        // came back too. Success with neither a file nor an element means the instance names no
        // reference.
        if (SUCCEEDED(status) && !file.IsEmpty()) {
          target.target = KovexOccurrence::Target::External;
          target.externalFile = file.Utf8();
          target.externalId = externalId;
        } else if (SUCCEEDED(status) && reference) {
          target.target = KovexOccurrence::Target::Local;
          target.reference = KovexDescribeEntity(*_Parser, reference);
        } else if (SUCCEEDED(status)) {
          target.target = KovexOccurrence::Target::NoReference;
        }
        hasMatrix = KovexReadInstanceMatrix(*_Parser, element, placement);
      }
      return 0;
    });
    py::dict out;
    out["kind"] = kind;
    out["id"] = entity.id;
    out["name"] = Text(entity.name);
    out["v_name"] = OptionalText(names.nameStatus, names.name);
    out["description"] = OptionalText(names.descriptionStatus, names.description);
    out["version"] = OptionalText(names.versionStatus, names.version);
    out["external_id"] = OptionalText(names.externalStatus, names.externalId);
    py::list attributes;
    // Names lead the loop. A missing value becomes an empty text, and a type is shown only when
    // the type list is as long as the name list.
    for (size_t i = 0; i < attributeNames.size(); ++i)
      attributes.append(py::make_tuple(Text(attributeNames[i]),
                                       typesAligned ? py::object(Text(attributeTypes[i])) : py::object(py::none()),
                                       i < attributeValues.size() ? Text(attributeValues[i]) : py::str("")));
    out["attributes"] = attributes;
    if (kind == "Reference3D") {
      py::list children;
      for (int child : instances) children.append(child);
      out["instances"] = children;
      py::list representations;
      for (const RepresentationRef& rep : reps)
        representations.append(py::make_tuple(rep.instanceRep, rep.referenceRep, Text(rep.name)));
      out["representations"] = representations;
    } else {
      out["reference"] = target.target == KovexOccurrence::Target::Local ? Entity(target.reference) : py::none();
      out["external"] = target.target == KovexOccurrence::Target::External
                            ? py::object(py::make_tuple(Text(target.externalFile), target.externalId))
                            : py::object(py::none());
      out["unresolved"] = target.target == KovexOccurrence::Target::Unresolved;
      out["placement"] = hasMatrix ? Numbers(std::vector<double>(placement, placement + 12)) : py::none();
    }
    return out;
  }

  // Returns one representation as numpy arrays: positions and normals with three floats per
  // vertex, triangles with three indices each. The conversion runs without the GIL, and the arrays
  // are allocated and filled after it is back.
  py::dict Mesh(int referenceRepId) {
    MeshData mesh = InLibrary([&] {
      Usable("mesh");
      ZEMLightXmlElementItf* referenceRep = nullptr;
      if (FAILED(_Parser->GetReferenceRepFromLocalID(referenceRepId, &referenceRep)) || !referenceRep)
        throw StatusFailure("not-found", "mesh", _Path, ZEM_S_NOT_FOUND,
                            "no ReferenceRep of identifier " + std::to_string(referenceRepId));
      return ReadMesh(referenceRep, referenceRepId);
    });
    size_t vertices = mesh.positions.size() / 3, triangles = mesh.triangles.size() / 3;
    py::array_t<float> positions({vertices, size_t(3)});
    std::copy(mesh.positions.begin(), mesh.positions.end(), positions.mutable_data());
    py::object normals = py::none();
    // Normals are given only when every part had them and their count matches the positions;
    // otherwise the entry is None, so an array that is present lines up with the vertices one to
    // one.
    if (mesh.withNormals && mesh.normals.size() == mesh.positions.size()) {
      py::array_t<float> array({vertices, size_t(3)});
      std::copy(mesh.normals.begin(), mesh.normals.end(), array.mutable_data());
      normals = array;
    }
    py::array_t<uint32_t> indices({triangles, size_t(3)});
    std::copy(mesh.triangles.begin(), mesh.triangles.end(), indices.mutable_data());
    py::list parts;
    // Each tuple is the name, first vertex, vertex count, first triangle and triangle count, which
    // lets Python slice one part out of the joined arrays.
    for (const auto& [name, counts] : mesh.parts)
      parts.append(py::make_tuple(Text(name), counts[0], counts[1], counts[2], counts[3]));
    py::dict out;
    out["doc_type"] = mesh.docType.empty() ? py::object(py::none()) : py::object(Text(mesh.docType));
    out["size"] = mesh.size;
    out["positions"] = positions;
    out["normals"] = normals;
    out["triangles"] = indices;
    out["parts"] = parts;
    return out;
  }

  py::object Views() {
    nlohmann::ordered_json report = InLibrary([&] {
      Usable("views");
      return KovexViewsReport(*_Parser, _Path);
    });
    return ToPython(report);
  }

  // The report function hands its status back through a reference, and it is tested only after
  // InLibrary. A failure raises an error and the report is dropped; a success code other than S_OK
  // still returns it.
  py::object Session() {
    HRESULT status = S_OK;
    nlohmann::ordered_json report = InLibrary([&] {
      Usable("session");
      return KovexSessionReport(*_Parser, _Path, status);
    });
    if (FAILED(status)) throw StatusFailure("", "session", _Path, status, "");
    return ToPython(report);
  }

  // Runs the check on the path, not on the open parser, though the document must still be open.
  // What the check finds comes back as data in the dict, with "ok" as the summary, instead of
  // being raised.
  py::dict Check() {
    KovexCheckReport report = InLibrary([&] {
      Usable("check");
      return KovexCheckDocument(_Path);
    });
    auto entity = [](const KovexEntity& e) { return Entity(e); };
    py::dict out;
    out["ok"] = report.Ok();
    out["opened"] = report.opened;
    out["status"] = StatusInfo(report.openStatus);
    out["open_error"] = report.opened ? py::object(py::none()) : py::object(Text(report.openError));
    out["schema_version"] = py::make_tuple(report.major, report.minor);
    out["schema"] = Text(report.schema);
    const KovexIntegrity& integrity = report.integrity;
    out["integrity"] = Text(integrity.outcome);
    out["certificate_time"] = integrity.hasCertificate ? py::object(py::int_(integrity.certificateTime)) : py::none();
    out["newest_entry_time"] = integrity.hasKovexEntry ? py::object(py::int_(integrity.newestEntryTime)) : py::none();
    out["techrep_elements"] = integrity.techRepElements;
    out["entries"] = report.entries;
    out["xml_entries"] = report.xmlEntries;
    out["representations"] = report.representations;
    // The findings become plain tuples without field names, so the order of the members is what
    // Python code depends on; changing it here means changing the readers as well.
    py::list dangling, cycles, problems;
    for (const KovexDangling& item : report.dangling)
      dangling.append(py::make_tuple(item.kind, entity(item.entity), Text(item.reason)));
    for (const KovexCycleEdge& cycle : report.cycles)
      cycles.append(py::make_tuple(entity(cycle.owner), entity(cycle.instance), entity(cycle.reference), cycle.fromRoot));
    for (const KovexCheckProblem& problem : report.problems)
      problems.append(py::make_tuple(Text(problem.place), Text(problem.problem), problem.warning));
    out["dangling"] = dangling;
    out["cycles"] = cycles;
    out["problems"] = problems;
    return out;
  }

  py::dict Export(const std::string& output, const py::dict& settings) {
    // Converted before entering the library, because it reads Python objects and its errors should
    // come before any export work starts.
    KovexExportOptions options = ExportOptions(settings);
    KovexExportResult result;
    bool written = InLibrary([&] {
      Usable("export");
      return KovexExportFile(*_Parser, options, output, result);
    });
    // A failed export has no status code, so the error carries only the text the exporter left in
    // result.
    if (!written) throw Failure("", "export", _Path, result.error);
    py::dict out;
    out["output"] = output;
    out["occurrences"] = result.occurrences;
    out["cycles"] = result.cycles;
    out["nodes"] = result.nodes;
    out["root_node"] = result.rootNode;
    out["meshes"] = result.meshes;
    out["materials"] = result.materials;
    out["hidden"] = result.hidden;
    out["cameras"] = result.cameras;
    out["lights"] = result.lights;
    out["instanced_nodes"] = result.instancedNodes;
    out["bytes"] = result.bytes;
    py::list skipped;
    for (const KovexExportSkipped& skip : result.skipped) skipped.append(py::make_tuple(skip.id, Text(skip.reason)));
    out["skipped"] = skipped;
    return out;
  }

 private:
  // Called first inside each InLibrary block that uses the document. Testing under the lock
  // matters: another thread may close the document while this one waits, and the parser pointer
  // would then be null.
  void Usable(const char* operation) const {
    if (!_Parser) throw Failure("closed", operation, _Path, "the document is closed");
  }

  // The library lock is held.
  void ReleaseParser() {
    if (!_Parser) return;
    _Parser->Release();
    _Parser = nullptr;
    // Cleared before the test below, so that closing the open document also clears the occurrence
    // numbers. A failed opening never took the slot and gets the same clearing.
    if (g_OpenDocument == this) g_OpenDocument = nullptr;
    // The numbers this opening filed, so that the next document of the same
    // name is numbered afresh.
    if (!g_OpenDocument) ZEMKovexImportUtilities::ClearOccurences();
  }

  // Why the parser's last opening or conversion failed, as it reports it.
  std::string FailureDetail() const { return KovexFailureDetail(*_Parser); }

  // Runs once, during a successful opening and under the lock. The fields it fills are not written
  // again, so the properties read them without the lock. The statuses are ignored on purpose: a
  // value the parser cannot give keeps what its variable held before the call.
  void ReadSummary() {
    unsigned short major = 0, minor = 0;
    static_cast<void>(_Parser->GetKovexSchemaVersion(major, minor));
    _Major = major;
    _Minor = minor;
    static_cast<void>(_Parser->GetIntegrityOutcome(_IntegrityChecked, _IntegrityCertified));
    static_cast<void>(_Parser->GetEntityCounts(_References, _Instances, _ReferenceReps, _InstanceReps));
    ZEMLightXmlElementItf* root = nullptr;
    static_cast<void>(_Parser->GetProductStructureRootReference(&root));
    // Without a root _RootId stays -1, which makes Root answer None and Occurrences refuse to
    // walk.
    if (root) {
      _Root = KovexDescribeEntity(*_Parser, root);
      _RootId = _Root.id;
    }
  }

  // Lists the representations of one reference; the caller must hold the library lock. A failed
  // query gives an empty list, not an error, so one reference does not stop a whole walk.
  std::vector<RepresentationRef> RepresentationsOf(ZEMLightXmlElementItf* reference) {
    std::vector<RepresentationRef> reps;
    ZEMRawCollPV instanceReps;
    if (FAILED(_Parser->GetRepInstancesFromReference3D(reference, &instanceReps))) return reps;
    for (int i = 1; i <= instanceReps.Size(); ++i) {
      auto* instanceRep = static_cast<ZEMLightXmlElementItf*>(instanceReps[i]);
      RepresentationRef rep;
      static_cast<void>(_Parser->GetEntityLocalID(instanceRep, rep.instanceRep));
      ZEMLightXmlElementItf* referenceRep = nullptr;
      ZEMUnicodeString file;
      int externalId = -1;
      // Only a ReferenceRep in this document is filled in. One in another file, or one that cannot
      // be resolved, is still listed, with -1 and an empty name.
      if (SUCCEEDED(_Parser->GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId)) &&
          referenceRep && file.IsEmpty()) {
        KovexEntity entity = KovexDescribeEntity(*_Parser, referenceRep);
        rep.referenceRep = entity.id;
        rep.name = entity.name;
      }
      reps.push_back(rep);
    }
    return reps;
  }

  // Converts one representation and joins the meshes of all its nodes into single arrays; the
  // caller must hold the library lock.
  MeshData ReadMesh(ZEMLightXmlElementItf* referenceRep, int id) {
    MeshData mesh;
    char* buffer = nullptr;
    ZEMUnicodeString docType;
    HRESULT status = _Parser->GetGeometricRepresentationBuffer(referenceRep, &buffer, mesh.size, docType);
    mesh.docType = docType.Utf8();
    // Stricter than FAILED: a success code other than S_OK is treated as a failure too. The buffer
    // is freed before the throw, and freeing a null pointer does nothing.
    if (status != S_OK) {
      std::free(buffer);
      throw StatusFailure("", "mesh", _Path, status, FailureDetail());
    }
    ZEMLumoScene scene;
    HRESULT read = ZEMReadLumo(buffer, mesh.size, scene);
    std::free(buffer);
    if (FAILED(read))
      throw StatusFailure("", "mesh", _Path, read,
                          "ReferenceRep " + std::to_string(id) + " is not a Lumo block (document type " +
                              (mesh.docType.empty() ? std::string("none") : mesh.docType) + ")");
    for (const ZEMLumoNode& node : scene.Nodes)
      for (const ZEMLumoMesh& part : node.Meshes) {
        // Where this part starts, taken before its data is appended. If 4 vertices and 2 triangles
        // are already joined, first is 4 and firstTriangle is 2.
        uint32_t first = static_cast<uint32_t>(mesh.positions.size() / 3);
        uint32_t firstTriangle = static_cast<uint32_t>(mesh.triangles.size() / 3);
        mesh.positions.insert(mesh.positions.end(), part.Positions.begin(), part.Positions.end());
        // Once a part lacks normals, the joined normals no longer line up with the positions, so
        // withNormals is cleared for good, even if later parts have them.
        if (part.Normals.size() == part.Positions.size())
          mesh.normals.insert(mesh.normals.end(), part.Normals.begin(), part.Normals.end());
        else
          mesh.withNormals = false;
        for (const ZEMLumoFace& face : part.Faces)
          for (uint32_t index : face.Triangles) mesh.triangles.push_back(first + index);
        uint32_t triangleCount = static_cast<uint32_t>(mesh.triangles.size() / 3) - firstTriangle;
        mesh.parts.emplace_back(node.Name, std::vector<uint32_t>{first, static_cast<uint32_t>(part.GetVertexCount()),
                                                                 firstTriangle, triangleCount});
      }
    return mesh;
  }

  std::string _Path;
  // Owned by this object and given back through Release, not delete. Null means closed, and no
  // method opens it again.
  ZEMKovexParser* _Parser = nullptr;
  HRESULT _Status = S_OK;
  std::vector<std::string> _Trace;
  int _Major = 0, _Minor = 0;
  bool _IntegrityChecked = false, _IntegrityCertified = false;
  int _References = 0, _Instances = 0, _ReferenceReps = 0, _InstanceReps = 0;
  KovexEntity _Root;
  // -1 while no root is known.
  int _RootId = -1;
};


}  // namespace

PYBIND11_MODULE(_kovex, module) {
  module.doc() = "Native half of the kovex package; use the kovex package itself.";

  // Turns a NativeFailure into the Python exception built by kovex._errors. Other exception types
  // are not caught here, so they leave the lambda and pybind11 offers them to its other
  // translators.
  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const NativeFailure& failure) {
      // Imported when a failure happens, not when the module loads, so loading this module does
      // not need the Python package to be importable yet.
      py::object make = py::module_::import("kovex._errors").attr("_from_native");
      py::object status = failure.hasStatus ? py::object(StatusInfo(failure.status)) : py::object(py::none());
      py::object error = make(failure.kind, failure.operation, Text(failure.path), status, Text(failure.cause));
      // The object made in Python is already an exception instance, so its own type is passed
      // along with it; this is how the subclass chosen there survives.
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    }
  });

  module.def("status_info", &StatusInfo, py::arg("code"),
             "(code, hexadecimal text, words) of a status code of the library.");

  // With the default holder the C++ object is destroyed when Python drops its last reference, so a
  // document that was never closed gives up its parser then. Until that happens, opening another
  // one fails as "busy".
  py::class_<NativeDocument>(module, "NativeDocument")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def("close", &NativeDocument::Close)
      .def_property_readonly("closed", &NativeDocument::Closed)
      .def_property_readonly("path", &NativeDocument::Path)
      .def_property_readonly("status", [](const NativeDocument& d) { return StatusInfo(d.Status()); })
      .def_property_readonly("schema_version", &NativeDocument::SchemaVersion)
      .def_property_readonly("root", &NativeDocument::Root)
      .def_property_readonly("integrity", &NativeDocument::Integrity)
      .def_property_readonly("counts", &NativeDocument::Counts)
      .def_property_readonly("trace", &NativeDocument::Trace)
      .def("occurrences", &NativeDocument::Occurrences, py::arg("max_occurrences"))
      .def("entity", &NativeDocument::EntityInfo, py::arg("kind"), py::arg("id"))
      .def("mesh", &NativeDocument::Mesh, py::arg("rep_id"))
      .def("views", &NativeDocument::Views)
      .def("session", &NativeDocument::Session)
      .def("check", &NativeDocument::Check)
      .def("export", &NativeDocument::Export, py::arg("path"), py::arg("options"));
}
