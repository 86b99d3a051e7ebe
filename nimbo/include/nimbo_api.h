// The online-service client: one blocking call per operation on the caller's thread.
// Calls from several threads are serialised inside the library.
//
// Result codes: 0 success, -1 no usable reply (no connection, no body, a body that
// does not unscramble or parse), -2 an HTTP status other than 200 (0 when no response
// arrived), otherwise the service's numeric result code.
#pragma once

#include "nimbo_export.h"

namespace NimboApi {

// Obtains an anonymous user id and stores it under "uid" in "nimbo.ini".
// The HTTP status is examined first: no response or a status other than 200 is -2.
NIMBO_EXPORT int getAnonLoginInfo();

}  // namespace NimboApi
