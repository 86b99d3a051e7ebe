// fcitx ends through its own handler, which leaves the process at once, on
// every signal it does not ignore: SIGTERM (what a desktop session's end
// sends), SIGHUP (sent right after it when the system stops a session, and
// when a terminal closes), SIGINT, SIGQUIT and the rarer ones. Neither the
// destroy callback nor any exit handler runs then. The module puts a handler
// of its own in front: the signal only wakes a watcher thread, which has the
// user's data (the learned words, the settings changes not saved yet) written
// where that is safe (on fcitx's main thread) and then hands the signal on to
// the handler that was there before, which ends fcitx as it always did.
// Another such signal that comes meanwhile waits with the first, so that it
// does not cut the write short. The faults (SIGSEGV, SIGABRT, ...) are the
// crash handler's: nothing is written from a process that faulted.
#pragma once

#include <functional>

namespace exitsignals {

// Runs a task where the flush may run; false when it cannot be run there.
typedef std::function<bool(std::function<void()>)> Poster;

// Puts the handler in front of the present one of each signal that ends the
// process (one that is ignored, or whose default is to be ignored or to stop
// the process, is left as it is) and starts the watcher. On a signal, `flush`
// is posted through `post` and waited for at most waitMs; then the former
// handler gets the signal. 0, or -1 (nothing installed). A second call does
// nothing.
int install(Poster post, std::function<void()> flush, int waitMs);
// Puts the former handlers back, stops and joins the watcher. Called once the
// module's own end has written the user's data: a signal whose flush is still
// waited for (fcitx's main thread was in that end) is handed on at once.
void uninstall();

}  // namespace exitsignals
