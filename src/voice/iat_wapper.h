// One speech session at a time over the speech library. This is the part the
// module's start-up and the voice button need: login, the session state and
// opening and closing a session. Audio capture and result polling build on it.
#pragma once

#include "thread_mutex.h"

class IatWapper {
public:
    // 0 when the speech library accepted the login, -1 otherwise.
    int LoginVox();
    void LogoutVox();
    // A session is open.
    bool isWorking();
    // 0: a session is open (also when one already was); -1: refused.
    int sessionBegin(const char* params);
    int sessionEnd();

private:
    thread_mutex ojbMutex;
    const char* session_id = nullptr;
};

extern IatWapper* iatWapper;
