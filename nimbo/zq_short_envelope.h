// The short envelope of the activity report and the catalogue requests: only the
// application id, version, system, install channel and user id travel.
#pragma once

class CommonRequest;

namespace nimbo {

// Sets appId, version, osid, df (the install channel) and uid, in that order; an
// empty user id stays off the wire.
void fillShortEnvelope(CommonRequest* base);

}  // namespace nimbo
