// The component model: meta-objects, the component dictionary, interface
// objects (ties) and reference counting, used as a host uses them.
#include <gtest/gtest.h>

#include <new>

#include "ZEMComponentDictionary.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexKeptExtensions.h"
#include "ZEMMetaClass.h"
#include "ZEMTie.h"

namespace {

// Creates a late type through the component dictionary, queries its interfaces and checks
// statuses, meta-objects and reference counts at each step. A query or creation that succeeds
// hands the test a reference, which it gives back with Release. Several tests compare the live
// object count before and after, so a missed or doubled release shows up there. The later tests
// fill the dictionary with an entry of their own and build ties by hand, to reach states the
// registered component does not show. Dictionary entries outlast a single test, so what is added
// is removed again.
const char* const kLateType = ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE;

// The void pointers handed out by queries hold a ZEMBaseUnknown pointer. The cast has to go back
// to that type first and then down to the interface; a direct cast from void would skip a pointer
// adjustment, should the layout need one.
ZEMIKovexUnstream* AsUnstream(void* p) { return static_cast<ZEMIKovexUnstream*>(static_cast<ZEMBaseUnknown*>(p)); }
ZEMICreateInstance* AsCreateInstance(void* p) {
  return static_cast<ZEMICreateInstance*>(static_cast<ZEMBaseUnknown*>(p));
}

}  // namespace

// The late type is made through its ZEMICreateInstance from the dictionary, and freed by its last Release.
TEST(ComponentModel, CreatesTheLateTypeThroughTheDictionary) {
  // Runs before the live count is taken, so that extensions kept beyond the test belong to the
  // baseline and do not look like a leak at the end.
  ZEMMakeKeptExtensions();
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  void* factory = nullptr;
  // ASSERT is used where the pointer is needed afterwards: a failure ends the test here instead of
  // calling through null.
  ASSERT_EQ(ZEMQueryLateTypeInterface(kLateType, IID_ZEMICreateInstance, &factory), S_OK);
  ZEMICreateInstance* creator = AsCreateInstance(factory);
  EXPECT_STREQ(creator->IsA(), "ZEMICreateInstance");
  EXPECT_TRUE(creator->IsAKindOf("ZEMBaseUnknown"));

  void* created = nullptr;
  ASSERT_EQ(creator->CreateInstance(&created), S_OK);
  ZEMBaseUnknown* object = static_cast<ZEMBaseUnknown*>(created);
  EXPECT_STREQ(object->IsA(), "ZEMKovexDefaultSessionPropertiesImpl");
  EXPECT_TRUE(object->IsAKindOf("ZEMBaseUnknown"));
  EXPECT_FALSE(object->IsAKindOf("ZEMKovexParser"));
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  EXPECT_EQ(creator->CreateInstance(nullptr), E_INVALIDARG);

  // The factory goes first, which shows that the created object does not depend on it: the
  // object's own count is still 1 and falls to 0 with the next Release.
  EXPECT_EQ(creator->Release(), 0u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);

  // This call does the query and the creation in one step. The test owns just the new object, and
  // the live count after its release shows that no factory stays behind.
  ZEMBaseUnknown* second = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(kLateType, &second), S_OK);
  EXPECT_STREQ(second->IsA(), "ZEMKovexDefaultSessionPropertiesImpl");
  second->Release();
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

// Both interfaces, by identifier and by name; the unstream interface object is linked to its object.
TEST(ComponentModel, AnswersBothInterfacesAndCountsReferences) {
  ZEMMakeKeptExtensions();
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  ZEMBaseUnknown* object = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(kLateType, &object), S_OK);

  void* byId = nullptr;
  void* byName = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, &byId), S_OK);
  ASSERT_EQ(object->QueryInterface("ZEMIKovexUnstream", &byName), S_OK);
  EXPECT_EQ(byId, byName);  // linked: one interface object per object
  ZEMIKovexUnstream* unstream = AsUnstream(byId);
  EXPECT_STREQ(unstream->IsA(), "ZEMIKovexUnstream");
  EXPECT_EQ(unstream->GetImpl(), object);
  // The two queries add their references to the shared interface object, not to the
  // implementation. The count is therefore 2, the test's own reference plus the interface
  // object's, and not 3.
  EXPECT_EQ(object->GetReferenceCount(), 2u);  // the interface object holds one

  // From the interface back to the object, and on to the other interface.
  void* identity = nullptr;
  // Asking for the base interface must lead back to the same address as the object itself, so that
  // two pointers can be compared to see whether they mean one object.
  ASSERT_EQ(unstream->QueryInterface(IID_ZEMBaseUnknown, &identity), S_OK);
  EXPECT_EQ(identity, object);
  void* creatorFromTie = nullptr;
  ASSERT_EQ(unstream->QueryInterface("ZEMICreateInstance", &creatorFromTie), S_OK);
  void* creatorFromObject = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ZEMICreateInstance, &creatorFromObject), S_OK);
  EXPECT_NE(creatorFromTie, creatorFromObject);  // not linked: one per query
  void* self = nullptr;
  // This is the third reference to the unstream interface object, after byId and byName.
  ASSERT_EQ(unstream->QueryInterface(IID_ZEMIKovexUnstream, &self), S_OK);
  EXPECT_EQ(self, byId);

  EXPECT_EQ(unstream->UnstreamInto(nullptr, nullptr), ZEM_E_NOTIMPL);
  EXPECT_EQ(unstream->UnstreamTechnoRep(nullptr, nullptr), ZEM_E_NOTIMPL);

  // The creators and the identity reference go first, so that the object's count can be checked as
  // exactly 1 below.
  AsCreateInstance(creatorFromTie)->Release();
  AsCreateInstance(creatorFromObject)->Release();
  static_cast<ZEMBaseUnknown*>(identity)->Release();
  // Three references are held, so the releases answer 2, 1 and 0. The last one ends the interface
  // object, which gives back its hold on the implementation and takes that count from 2 to 1.
  EXPECT_EQ(unstream->Release(), 2u);
  EXPECT_EQ(unstream->Release(), 1u);
  EXPECT_EQ(unstream->Release(), 0u);
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

// Interfaces nobody registered, and bad out-pointers.
TEST(ComponentModel, RefusesUnknownInterfaces) {
  ZEMBaseUnknown* object = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(kLateType, &object), S_OK);
  const ZEMIID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // A non-null start value, the variable's own address, makes it visible that a failed query
  // clears the output. It is set again before the second query because the first has already
  // nulled it.
  void* out = &out;
  EXPECT_EQ(object->QueryInterface(unknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  out = &out;
  EXPECT_EQ(object->QueryInterface("ZEMNoSuchInterface", &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, nullptr), E_INVALIDARG);
  // The output starts as a copy of a live pointer. A failed creation must overwrite it without
  // releasing what it pointed to, since object is still used and released below.
  ZEMBaseUnknown* none = object;
  EXPECT_EQ(ZEMCreateLateTypeInstance("ZEMNoSuchLateType", &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // No object is involved in this query, yet the interface object it returns carries a reference
  // that has to be released.
  EXPECT_EQ(ZEMQueryLateTypeInterface(kLateType, IID_ZEMIKovexUnstream, &out), S_OK);  // a class-level tie
  AsUnstream(out)->Release();
  object->Release();
}

// The meta-objects of the component's classes carry the description it registered.
TEST(ComponentModel, DescribesTheComponentsClasses) {
  ZEMBaseUnknown* object = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(kLateType, &object), S_OK);
  EXPECT_STREQ(object->IsA(), kLateType);  // meta-objects are made on first use
  // The base may be null: the create-instance extension has none, and EXPECT_STREQ accepts two
  // null pointers as equal.
  struct Case {
    const char* name;
    int kind;
    const char* base;
    const char* lateType;
  };
  // The implementation has "ZEMNull" as its late type, while both extensions name the
  // implementation they extend. All three must still report the same late type name.
  const Case kCases[] = {
      {"ZEMKovexDefaultSessionPropertiesImpl", 1, "ZEMBaseUnknown", "ZEMNull"},
      {"ZEMEKovexDefaultSessionPropertiesCreateInstance", 3, nullptr, "ZEMKovexDefaultSessionPropertiesImpl"},
      {"ZEMEKovexDefaultSessionPropertiesUnstream", 3, "ZEMBaseUnknown", "ZEMKovexDefaultSessionPropertiesImpl"},
  };
  for (const Case& c : kCases) {
    const ZEMMetaObject* meta = ZEMFindMetaObject(c.name);
    // Stops at a name that is not found, because the checks below go through the pointer.
    ASSERT_NE(meta, nullptr) << c.name;
    EXPECT_EQ(meta->GetClassKind(), c.kind) << c.name;
    EXPECT_STREQ(meta->GetBase() ? meta->GetBase()->GetClassName() : nullptr, c.base) << c.name;
    EXPECT_STREQ(meta->GetLateType(), c.lateType) << c.name;
    EXPECT_STREQ(meta->GetLateTypeName(), kLateType) << c.name;
    EXPECT_STREQ(meta->GetModuleName(), "ZEMKovexImportTools") << c.name;
    EXPECT_EQ(meta->GetObjectSize(), 32u) << c.name;
  }

  void* unstream = nullptr;
  void* creator = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, &unstream), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_ZEMICreateInstance, &creator), S_OK);
  // The downcast is unchecked. It holds for the meta-objects of interface objects, which carry the
  // interface and extension links read below, and must not be used on those in the table above.
  const auto* unstreamMeta = static_cast<const ZEMMetaClass*>(AsUnstream(unstream)->GetMetaObject());
  const auto* creatorMeta = static_cast<const ZEMMetaClass*>(AsCreateInstance(creator)->GetMetaObject());
  // The kinds agree with how the queries behave: 7 belongs to the unstream interface object,
  // shared by repeated queries, and 6 to the creator, made anew for each query.
  EXPECT_EQ(unstreamMeta->GetClassKind(), 7);
  EXPECT_EQ(creatorMeta->GetClassKind(), 6);
  EXPECT_TRUE(*unstreamMeta->GetInterfaceId() == IID_ZEMIKovexUnstream);
  EXPECT_TRUE(*creatorMeta->GetInterfaceId() == IID_ZEMICreateInstance);
  // Identifiers are compared by value but meta-objects by address, so this relies on there being a
  // single meta-object per class.
  EXPECT_EQ(unstreamMeta->GetInterfaceMetaObject(), ZEMIKovexUnstream::MetaObject());
  EXPECT_EQ(creatorMeta->GetInterfaceMetaObject(), ZEMICreateInstance::MetaObject());
  EXPECT_EQ(unstreamMeta->GetExtensionMetaClass(), ZEMFindMetaObject("ZEMEKovexDefaultSessionPropertiesUnstream"));
  EXPECT_EQ(creatorMeta->GetExtensionMetaClass(),
            ZEMFindMetaObject("ZEMEKovexDefaultSessionPropertiesCreateInstance"));
  AsUnstream(unstream)->Release();
  AsCreateInstance(creator)->Release();
  object->Release();
}

// When the class allocator gives nothing, CreateInstance answers E_OUTOFMEMORY and a query the same.
TEST(ComponentModel, ReportsMemoryExhaustion) {
  ZEMMakeKeptExtensions();
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  void* factory = nullptr;
  ASSERT_EQ(ZEMQueryLateTypeInterface(kLateType, "ZEMICreateInstance", &factory), S_OK);
  // Set after the factory has been obtained, so that the one failure hits the new object and not
  // the factory.
  ZEMBaseUnknown::FailNextAllocations(1);
  void* created = &created;
  EXPECT_EQ(AsCreateInstance(factory)->CreateInstance(&created), E_OUTOFMEMORY);
  // On failure CreateInstance leaves the output as it was, whereas the failed QueryInterface
  // further down sets it to null. Callers have to go by the status.
  EXPECT_EQ(created, &created);
  AsCreateInstance(factory)->Release();

  // The single failure was used up by CreateInstance, so this creation succeeds and the next
  // failure can be aimed at the interface object alone.
  ZEMBaseUnknown* object = nullptr;
  ASSERT_EQ(ZEMCreateLateTypeInstance(kLateType, &object), S_OK);
  ZEMBaseUnknown::FailNextAllocations(1);
  void* unstream = &unstream;
  EXPECT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, &unstream), E_OUTOFMEMORY);
  EXPECT_EQ(unstream, nullptr);
  ZEMBaseUnknown::FailNextAllocations(0);
  // The same query succeeds once memory is available, so the failed attempt left no half-made link
  // on the object.
  ASSERT_EQ(object->QueryInterface(IID_ZEMIKovexUnstream, &unstream), S_OK);
  AsUnstream(unstream)->Release();
  object->Release();
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

namespace {
const ZEMIID kTestIid = {0x7e570001, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
// Returns null on purpose. A query that reaches this creator ends in E_OUTOFMEMORY, which sets it
// apart from the E_NOINTERFACE of an entry that was not found.
ZEMBaseUnknown* CreatorThatFails(ZEMBaseUnknown*, ZEMBaseUnknown*) { return nullptr; }
// Stands in for an extension's own constructor function; Tie_Construct calls it when it is given
// no extension to share.
ZEMBaseUnknown* MakePlainExtension() { return new (std::nothrow) ZEMBaseUnknown; }
const ZEMMetaObject* TestInterfaceMeta() {
  return fct_RetrieveInterfaceMetaObject(kTestIid, "ZEMITestComponentModel", ZEMBaseUnknown::MetaObject(), "tests",
                                         0);
}
// The late type named here is the key under which the dictionary entry is later looked up. Unlike
// the interface meta-object, this one has no identifier.
const ZEMMetaObject* TestExtensionMeta() {
  return fct_RetrieveMetaObject("ZEMETestComponentModel", ZEMClassExtension, nullptr, "ZEMTestLateType", "tests", 0);
}
}  // namespace

// Entries are refused when malformed or repeated, answer nothing while inactive, and can be removed.
TEST(ComponentModel, FillsAndEmptiesTheDictionary) {
  const ZEMMetaObject* extension = TestExtensionMeta();
  const ZEMMetaObject* iface = TestInterfaceMeta();
  EXPECT_EQ(ZEMFillDictionary(nullptr, iface, &CreatorThatFails, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(ZEMFillDictionary(extension, nullptr, &CreatorThatFails, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(ZEMFillDictionary(extension, iface, nullptr, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(ZEMFillDictionary(extension, extension, &CreatorThatFails, nullptr, 1), E_INVALIDARG);  // no iid

  // The last argument, 0, stores the entry as inactive. It still occupies its place: adding it
  // again with 1 fails and does not activate it, so it has to be removed before the active one can
  // go in.
  ASSERT_EQ(ZEMFillDictionary(extension, iface, &CreatorThatFails, nullptr, 0), S_OK);
  EXPECT_EQ(ZEMFillDictionary(extension, iface, &CreatorThatFails, nullptr, 1), E_FAIL);
  void* out = nullptr;
  EXPECT_EQ(ZEMQueryLateTypeInterface("ZEMTestLateType", kTestIid, &out), E_NOINTERFACE);  // inactive
  EXPECT_EQ(ZEMRemoveFromDictionary(extension, iface, &CreatorThatFails), S_OK);

  ASSERT_EQ(ZEMFillDictionary(extension, iface, &CreatorThatFails, nullptr, 1), S_OK);
  EXPECT_EQ(ZEMLookupDictionary("ZEMTestLateType", kTestIid), &CreatorThatFails);
  // The entry is found by interface name and its creator runs, but the null it returns is reported
  // as exhausted memory.
  EXPECT_EQ(ZEMQueryLateTypeInterface("ZEMTestLateType", "ZEMITestComponentModel", &out), E_OUTOFMEMORY);
  EXPECT_EQ(ZEMRemoveFromDictionary(extension, iface, &CreatorThatFails), S_OK);
  // Removing an entry that is already gone is not an error; S_FALSE tells the caller that nothing
  // was there.
  EXPECT_EQ(ZEMRemoveFromDictionary(extension, iface, &CreatorThatFails), S_FALSE);
  EXPECT_EQ(ZEMLookupDictionary("ZEMTestLateType", kTestIid), nullptr);
}

// A shared extension is bound to the calling tie's object for one call, nested calls included, then restored.
TEST(ComponentModel, BindsTheSharedExtensionForEachCall) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  // The ties keep using this local meta-object, so it must outlive them; both are destructed
  // before the test ends.
  ZEMMetaClass meta(kTestIid, "ZEMITestComponentModel", TestInterfaceMeta(), TestExtensionMeta(), ZEMClassTieLinked);
  ZEMBaseUnknown* firstObject = new ZEMBaseUnknown;
  ZEMBaseUnknown* secondObject = new ZEMBaseUnknown;
  ZEMBaseUnknown* firstOwner = new ZEMBaseUnknown;
  ZEMBaseUnknown* secondOwner = new ZEMBaseUnknown;
  ZEMTieData first(firstOwner);
  ZEMTieData second(secondOwner);

  // The extension name does not match the one in the meta-object, so nothing is built. The same
  // tie is then constructed properly, which shows that the refusal left it usable.
  EXPECT_EQ(Tie_Construct(first, &meta, firstObject, "ZEMEWrongExtension", ZEMClassExtension, nullptr,
                          &MakePlainExtension, nullptr),
            nullptr);
  // With null in the place of a shared extension, a new one is made and returned. Passing that one
  // to the second tie makes both ties use it.
  ZEMBaseUnknown* kept = Tie_Construct(first, &meta, firstObject, "ZEMETestComponentModel", ZEMClassExtension,
                                       nullptr, &MakePlainExtension, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Tie_Construct(second, &meta, secondObject, "ZEMETestComponentModel", ZEMClassExtension, kept,
                          &MakePlainExtension, nullptr),
            kept);
  EXPECT_EQ(first.GetExtension(), kept);
  EXPECT_EQ(second.GetExtension(), kept);
  EXPECT_EQ(kept->GetReferenceCount(), 3u);  // the keeper's and one a tie
  // The count is 2 because the tie holds a reference to its object beside the test's own.
  EXPECT_EQ(firstObject->GetReferenceCount(), 2u);

  // Linked ties are found again by object, with a new reference.
  EXPECT_EQ(Tie_Link(firstObject, nullptr, kTestIid), firstOwner);
  EXPECT_EQ(first.GetReferenceCount(), 1u);  // AddRef of a plain owner goes to the owner itself
  // Gives back the reference that Tie_Link added, so that the owner is at 1 again for the final
  // releases.
  firstOwner->Release();

  {
    // The bindings nest like a stack, each undone as its block ends. The extension's GetImpl goes
    // from firstObject to secondObject, back to firstObject and, after the outer block, to the
    // extension itself, so contexts must end in reverse order.
    Tie_StackCtx outer(first);
    EXPECT_EQ(outer.Run(first.GetExtension(), kept), kept);
    EXPECT_EQ(kept->GetImpl(), firstObject);
    {
      Tie_StackCtx inner(second);
      EXPECT_EQ(inner.Run(second.GetExtension(), kept), kept);
      EXPECT_EQ(kept->GetImpl(), secondObject);
    }
    EXPECT_EQ(kept->GetImpl(), firstObject);
  }
  EXPECT_EQ(kept->GetImpl(), kept);
  ZEMBaseUnknown* other = new ZEMBaseUnknown;
  {
    Tie_StackCtx context(first);
    EXPECT_EQ(context.Run(other, kept), other);  // not the shared one: called as it is
    // Checked while the context is still alive: running an extension other than the shared one
    // must leave the shared one unbound.
    EXPECT_EQ(kept->GetImpl(), kept);
  }

  // The last release unlinks the tie, so the object no longer finds it, but does not end it.
  // Tie_Destruct is still needed to give back the references to object and extension.
  EXPECT_EQ(Tie_Release(first), 0u);
  EXPECT_EQ(Tie_Link(firstObject, nullptr, kTestIid), nullptr);  // unlinked at its last reference
  Tie_Destruct(first);
  Tie_Destruct(second);
  // Both counts are back to the test's own reference: the object drops from 2 to 1 and the
  // extension from 3 to 1, one for each destructed tie.
  EXPECT_EQ(firstObject->GetReferenceCount(), 1u);
  EXPECT_EQ(kept->GetReferenceCount(), 1u);
  // Each of the six objects must be at its last reference here; a count left over from a tie or a
  // link would make Release answer more than 0.
  for (ZEMBaseUnknown* o : {kept, other, firstObject, secondObject, firstOwner, secondOwner}) EXPECT_EQ(o->Release(), 0u);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}
