#include "prefcenterresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPrefcenterResources() { Q_INIT_RESOURCE(prefcenter); }

void initPrefcenterResources() {
    static const bool registered = (registerPrefcenterResources(), true);
    (void)registered;
}
