// The start-up thread: binds and creates the conversion engine in the
// background, loads its resources, publishes the ready flag and then runs the
// background program once an hour for the life of fcitx. When fcitx ends during
// the start, the module's destroy stops the loading before it frees the engine.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "orr_engine.h"

// Appends the full path of every regular file directly inside `dir`, in
// directory order. 0, or -1 when the folder cannot be opened.
int listDir(std::string dir, std::vector<std::string>& files);

// The twelve fixed engine resources, reading installed files from `imeDir`
// and the user's dictionary and custom phrases under `home`.
std::vector<OrrResource> fixedResources(const std::string& home, const std::string& imeDir);

// Makes `resDir` (with parents), copies every regular file of `wubiDir` into it
// (each replaced atomically) and appends a line holding `resDir` to its
// "orr.cfg". File-system calls only: no shell sees either path. 0, or -1 when
// the folder cannot be made or a file cannot be written.
int prepareWorkingResources(const std::string& wubiDir, const std::string& resDir);

// The thread body: returns only when stopped during the start-up (the ready
// flag is then set all the same: the thread is done with the engine).
void threadFunc();

// Starts the detached start-up thread unless this process has one that was not
// stopped during its start-up.
void startStartupThread();
// Asks the start-up thread to load nothing more and waits at most `bound` for
// it to be done with the engine (the ready flag then tells what it left); not
// at all when a wait for it already ran out (waitStartupDone) and it is still
// loading. True when it is done, or none ran; false when it is still inside:
// the engine is then left to it, also at the process's end.
bool stopStartupThread(std::chrono::milliseconds bound);
// The start-up thread is done with the engine, or none ran.
bool startupLeftEngine();
// Waits at most `bound` for the start-up thread to be done with the engine;
// true when it is, or none ran. A wait that runs out takes the start-up for
// stuck: later ones return false at once until it is done, so that a start-up
// which never ends holds fcitx's main thread (and the end queued behind the
// keys) once, not at every key.
bool waitStartupDone(std::chrono::milliseconds bound);
