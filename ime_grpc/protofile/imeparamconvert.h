// Conversions between the wire message Ime::ImeParam and ImeParamsBody, the
// same on the server and in the panels' client library.
#pragma once

#include <string>

#include "ime.pb.h"
#include "imeparamsbody.h"

namespace imeparam {

// Builds the wire message of a body. `senderName` goes out as clientname (the
// server passes its own name; a client passes the body's clientname). String
// fields with invalid UTF-8 are repaired, since proto3 receivers refuse such a
// message and end the whole stream.
void bodyToWire(const ImeParamsBody& body, const std::string& senderName, Ime::ImeParam* wire);

// Builds a new body from a received message; `flag` is always false.
ImeParamsBodyPtr wireToBody(const Ime::ImeParam& wire);

// Returns the text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repairUtf8(const std::string& text);
bool isValidUtf8(const std::string& text);

}  // namespace imeparam
