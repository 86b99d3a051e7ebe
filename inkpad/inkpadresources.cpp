#include "inkpadresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerInkpadResources() { Q_INIT_RESOURCE(inkpad); }

void initInkpadResources() {
    static const bool registered = (registerInkpadResources(), true);
    (void)registered;
}
