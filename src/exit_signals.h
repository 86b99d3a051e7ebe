// fcitx ends on SIGTERM (what a desktop session's end sends) and SIGINT through
// its own handler, which leaves the process at once: neither the destroy
// callback nor any exit handler runs. The module puts a handler of its own in
// front: the signal only wakes a watcher thread, which has the user's data (the
// learned words, the settings changes not saved yet) written where that is
// safe (on fcitx's main thread) and then hands the signal on to the handler
// that was there before, which ends fcitx as it always did.
#pragma once

#include <functional>

namespace exitsignals {

// Runs a task where the flush may run; false when it cannot be run there.
typedef std::function<bool(std::function<void()>)> Poster;

// Puts the handlers in front of the present ones and starts the watcher. On a
// signal, `flush` is posted through `post` and waited for at most waitMs; then
// the former handler gets the signal. 0, or -1 (nothing installed). A second
// call does nothing.
int install(Poster post, std::function<void()> flush, int waitMs);
// Puts the former handlers back, stops and joins the watcher.
void uninstall();

}  // namespace exitsignals
