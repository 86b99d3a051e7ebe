#include "appcommonresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerAppCommonResources() { Q_INIT_RESOURCE(appcommon); }

void initAppCommonResources() {
    static const bool registered = (registerAppCommonResources(), true);
    (void)registered;
}
