// The session-properties component: the late type
// ZEMKovexDefaultSessionPropertiesImpl, registered in the component
// dictionary when the library is loaded. A host makes an object of it with
// ZEMCreateLateTypeInstance (or the late type's ZEMICreateInstance), asks
// the object for ZEMIKovexUnstream and hands it a document's
// default-session-properties element: background, projection and lights go
// to the selected viewer. Objects and interfaces handed out carry one
// reference each, owned by the caller, who releases it.
#pragma once

#include "ZEMBaseUnknown.h"
#include "ZEMComponentDictionary.h"
#include "ZEMICreateInstance.h"
#include "ZEMIKovexUnstream.h"

// The late type's name, as the component dictionary knows it.
#define ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE "ZEMKovexDefaultSessionPropertiesImpl"

// The creators of the two interface objects, as registered in the
// dictionary: object is the component's object (null for the late type's
// own ZEMICreateInstance), other the object the query came through. Each
// answers the interface object with one reference, or null when memory runs out.
ZEMBaseUnknown* CreateTIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance(ZEMBaseUnknown* object,
                                                                                        ZEMBaseUnknown* other);
ZEMBaseUnknown* CreateTIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream(ZEMBaseUnknown* object,
                                                                                  ZEMBaseUnknown* other);
