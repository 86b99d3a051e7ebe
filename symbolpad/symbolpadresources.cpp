#include "symbolpadresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerSymbolpadResources() { Q_INIT_RESOURCE(symbolpad); }

void initSymbolpadResources() {
    static const bool registered = (registerSymbolpadResources(), true);
    (void)registered;
}
