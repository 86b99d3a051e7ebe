#include "firstrunresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerFirstrunResources() { Q_INIT_RESOURCE(firstrun); }

void initFirstrunResources() {
    static const bool registered = (registerFirstrunResources(), true);
    (void)registered;
}
