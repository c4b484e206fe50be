// The session-properties component's two entries in the component
// dictionary, made while the library is loaded and removed when it is
// unloaded.
//
// Order: constructed last of the module's load-time objects, after the
// trace channel and the integrity switch (see ZEMKovexImportToolsModule.cpp),
// and destroyed first. The dictionary and the meta-objects it fills are
// built on first use inside ZEMBase, loaded and initialised before this
// library.
#include "ZEMEKovexDefaultSessionPropertiesCreateInstance.h"
#include "ZEMEKovexDefaultSessionPropertiesUnstream.h"
#include "ZEMKovexDefaultSessionProperties.h"

namespace {

class ZEMKovexSessionRegistration {
 public:
  ZEMKovexSessionRegistration() {
    ZEMFillDictionary(ZEMEKovexDefaultSessionPropertiesCreateInstance::MetaObject(), ZEMICreateInstance::MetaObject(),
                      &CreateTIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance, nullptr, 1);
    ZEMFillDictionary(ZEMEKovexDefaultSessionPropertiesUnstream::MetaObject(), ZEMIKovexUnstream::MetaObject(),
                      &CreateTIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream, nullptr, 1);
  }
  ~ZEMKovexSessionRegistration() {
    ZEMRemoveFromDictionary(ZEMEKovexDefaultSessionPropertiesUnstream::MetaObject(), ZEMIKovexUnstream::MetaObject(),
                            &CreateTIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream);
    ZEMRemoveFromDictionary(ZEMEKovexDefaultSessionPropertiesCreateInstance::MetaObject(),
                            ZEMICreateInstance::MetaObject(),
                            &CreateTIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance);
  }
  ZEMKovexSessionRegistration(const ZEMKovexSessionRegistration&) = delete;
  ZEMKovexSessionRegistration& operator=(const ZEMKovexSessionRegistration&) = delete;
};

[[gnu::init_priority(60000)]] ZEMKovexSessionRegistration registration;

}  // namespace
