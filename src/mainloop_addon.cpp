// The module's second fcitx add-on, loaded from the same shared object: a
// plain fcitx module whose only job is to let fcitx's main loop watch the
// event fd of MainThreadQueue, so work posted from other threads runs on
// fcitx's main thread as soon as it is posted.
#include <fcitx/instance.h>
#include <fcitx/module.h>
#include <sys/select.h>

#include "dongle_log.h"
#include "main_thread_queue.h"

namespace {

struct MainLoopAddon {
    FcitxInstance* owner;
};

void* MainLoopCreate(FcitxInstance* instance) {
    MainLoopAddon* addon = new MainLoopAddon{instance};
    MainThreadQueue::instance().attachWatch(instance);
    return addon;
}

void MainLoopSetFD(void* arg) {
    MainLoopAddon* addon = static_cast<MainLoopAddon*>(arg);
    const int fd = MainThreadQueue::instance().eventFd();
    if (fd < 0) return;
    FD_SET(fd, FcitxInstanceGetReadFDSet(addon->owner));
    if (FcitxInstanceGetMaxFD(addon->owner) < fd) FcitxInstanceSetMaxFD(addon->owner, fd);
}

void MainLoopProcessEvent(void* arg) {
    MainLoopAddon* addon = static_cast<MainLoopAddon*>(arg);
    const int fd = MainThreadQueue::instance().eventFd();
    if (fd < 0 || !FD_ISSET(fd, FcitxInstanceGetReadFDSet(addon->owner))) return;
    MainThreadQueue::instance().drain();
}

void MainLoopDestroy(void* arg) {
    MainThreadQueue::instance().detach();
    delete static_cast<MainLoopAddon*>(arg);
}

}  // namespace

extern "C" {
__attribute__((visibility("default")))
FcitxModule module = {MainLoopCreate, MainLoopSetFD, MainLoopProcessEvent, MainLoopDestroy, nullptr};
}
