// The start-up thread: binds and creates the conversion engine in the
// background, loads its resources, publishes the ready flag and then runs the
// background program once an hour for the life of fcitx. When fcitx ends during
// the start, the module's destroy stops the loading before it frees the engine.
#pragma once

#include <chrono>
#include <functional>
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
// the folder cannot be made or a file cannot be written. `goOn` (when given)
// is asked before each file and after each piece of one read: false stops the
// copy there (-1, the files copied so far in place).
int prepareWorkingResources(const std::string& wubiDir, const std::string& resDir,
                            const std::function<bool()>& goOn = nullptr);

// The thread body: the repair of what a stopped program left of the user
// files (when the look at create found such work), then the engine. Returns
// only when stopped during the start-up (the ready flag is then set all the
// same: the thread is done with the engine).
void threadFunc();

// A start-up that has made no progress for this long is taken for stuck (a
// home folder on a network that no longer answers): keys, and fcitx's end,
// wait no longer for it. Progress is a step begun (the user files' repair, the
// library, the working copy, the engine's creation, one resource), a piece of
// a file read (8 KB) or of the repair program's output, or the start-up
// thread (while it waits for the repair program, the program) running (the
// engine parsing inside one call) or ready to run for much of the time and
// waiting for a CPU (a busy machine), as ProgressJudge tells: a start that is
// slow but goes on is waited for however long it takes; only one blocked or
// asleep for the bound is not, short wake-ups or not.
constexpr std::chrono::milliseconds kStartupStepStuck{3000};

// Starts the detached start-up thread unless this process has one that was not
// stopped during its start-up.
void startStartupThread();
// Asks the start-up thread to load nothing more (it stops at its next step or
// piece read) and waits for it to be done with the engine (the ready flag
// then tells what it left): at most `bound`, and only while it makes
// progress; not at all when a wait for it already found it stuck
// (waitStartupDone). True when it is done, or none ran; false when it is
// still inside: the engine is then left to it, also at the process's end.
bool stopStartupThread(std::chrono::milliseconds bound);
// The start-up thread is done with the engine, or none ran.
bool startupLeftEngine();
// Waits for the start-up thread to be done with the engine as long as it goes
// on: true when it is, or none ran. False once it has made no progress for
// `bound` (kStartupStepStuck says what progress is): it is then taken for
// stuck, and later waits return false at once until it makes progress again,
// so that a start-up which never ends holds fcitx's main thread (and the end
// queued behind the keys) for one bound, not at every key. False at once, too,
// once fcitx is ending (releaseStartupWaits).
bool waitStartupDone(std::chrono::milliseconds bound);
// fcitx is ending (a signal, seen off fcitx's main thread): a wait for the
// start-up under way, or to come, lets go at once, so that what is queued
// behind a key on fcitx's main thread runs. Nothing is freed; a repair of the
// user files the start-up waits for is ended, and the start-up goes no further.
void releaseStartupWaits();
