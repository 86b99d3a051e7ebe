// Checks on texts that end up in "nimbo.ini", a URL or a log line.
#pragma once

#include <string>

namespace nimbo {

// No line break or NUL: such a value would split into extra lines of the file.
bool isSafeIniText(const std::string& text);
// `text` without its line breaks and NULs: a value the service sent, made fit to store.
std::string iniSafe(const std::string& text);
// A usable key of section "common": a safe text, not empty, without "=", "[" or "]",
// not starting with a comment mark and without blanks at its ends.
bool isSafeIniKey(const std::string& key);
// "host" or "host:port" made of letters, digits, ".", "-" and one port of digits;
// an IPv6 literal in brackets is allowed as well.
bool isValidHost(const std::string& host);

}  // namespace nimbo
