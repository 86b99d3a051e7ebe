// The graphical programs' logs: DTK's console and file appenders, with the file
// kept private, and what a log line may show of the text the user enters.
#pragma once

#include <QString>

// Registers the console appender and, when its folder and file can be made
// private (0700 and 0600), the file appender. Called once the application's
// organisation and name are set: they name the file.
void openProgramLog();

// Makes the folder of `file` 0700 and the file 0600 before a log writes to it;
// false when either belongs to someone else or cannot be made.
bool prepareProgramLogFile(const QString& file);

// Text the user typed, wrote or picked as a log line shows it: its length only
// ("<6 bytes>", as the input-method module writes it), or the text itself when
// "common/print_decoding_log" of the user's input settings asks for it.
QString loggableText(const QString& text);
