// kestime-nimbo: started by the input-method module every 60 minutes; no arguments.
#include "log_init.h"
#include "nimbo_run.h"

int main(int, char**) {
    logInit();
    return runNimbo();
}
