// The XML dialect of the account and user-data service: the request document, its
// printed form, and the common reading of a reply.
#pragma once

#include <tinyxml2.h>

#include <string>
#include <unordered_map>

namespace nimbo {

// A document that processes entities and preserves white space, with tinyxml2's
// default declaration (version 1.0, encoding UTF-8) as its first child.
void startRequestDocument(tinyxml2::XMLDocument* doc);
// Appends <name>text</name> to `parent`; an empty text prints as a start tag directly
// followed by its end tag.
tinyxml2::XMLElement* appendTextElement(tinyxml2::XMLElement* parent, const char* name,
                                        const std::string& text);
// The document in tinyxml2's indented form with its terminating zero byte, in a
// buffer from malloc; `*length` counts the zero byte. Null and -1 when memory runs out.
char* printToMalloc(tinyxml2::XMLDocument* doc, int* length);

// Parses a reply and reads its "result" element. On a parse failure "retcode" is the
// XML library's error number and null is returned. A well-formed reply without
// "result" or without a non-empty "status" writes nothing (the road treats a reply
// without "retcode" as unusable) and returns null. Otherwise "retcode" and "desc"
// are set and "result" is returned.
tinyxml2::XMLElement* readReplyResult(tinyxml2::XMLDocument* doc, const void* data, int length,
                                      std::unordered_map<std::string, std::string>& result,
                                      const char* caller);

}  // namespace nimbo

// The text of the first child element `name` of `element`; empty when there is none
// or it has no text.
std::string GetChildElementText(tinyxml2::XMLElement* element, std::string name);
