// One run of the background program: keeps a user id in "nimbo.ini" (anonymous login
// while none is stored) and sends the activity report at most once per calendar day.
// Nothing is sent while "nimbo.ini" has no room to record it (a full disk).
#pragma once

// The exit status: the result of the last step that ran (loading "inputmethod.ini",
// the anonymous login, the activity report; -4, seen as 252, for a report that
// could not be recorded).
int runNimbo();
