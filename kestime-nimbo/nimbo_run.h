// One run of the background program: keeps a user id in "nimbo.ini" (anonymous login
// while none is stored) and sends the activity report at most once per calendar day.
#pragma once

// The exit status: the result of the last step that ran (loading "inputmethod.ini",
// the anonymous login, the activity report).
int runNimbo();
