// Opens the module's log the way the module does and writes a few lines of
// every level, a traced scope and lines from a second thread.
#include <thread>

#include "dongle_log.h"

namespace {

void traced_work(int round) {
    DONGLELOG_FUNC_TRACE("DemoWorker::traced_work");
    DONGLELOG_DEBUG("DemoWorker::traced_work | round:%d", round);
}

}  // namespace

int main() {
    set_dongle_base_path("", "");
    dongleLibLogInit();
    DONGLELOG_INFO("DongleLogDemo::main | log opened, pid:%d", KEST_DONGLELOG::getpid());
    DONGLELOG_ERROR("DongleLogDemo::main | an error line, code:%d", -1);
    DONGLELOG_WARN("DongleLogDemo::main | a warning line");
    DONGLELOG_TRACE("DongleLogDemo::main | a trace line");
    std::thread worker([] {
        for (int i = 0; i < 3; ++i) traced_work(i);
    });
    worker.join();
    DONGLELOG_INFO("DongleLogDemo::main | done");
    return 0;
}
