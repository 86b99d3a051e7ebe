// The voice objects of the module, in one unit so their order is fixed: the
// speech session (whose result thread calls into the other two) is constructed
// last and so destroyed, its threads joined, first.
#include "iat_wapper.h"
#include "voice_commit_mgr.h"
#include "voice_control.h"

thread_mutex isIatMutex;
VoiceCommitMgr imemgr;
Record record;

namespace {
IatWapper theIatWapper;
}  // namespace

IatWapper* iatWapper = &theIatWapper;
