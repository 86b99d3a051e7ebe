/*
 * Shared helpers for the account requests and replies. A request document is started with its
 * declaration, filled with text elements, then printed into a malloc buffer that the caller frees.
 * A reply is parsed into a document the caller owns, and its "result" element is handed back after
 * "retcode" and "desc" are written to the map.
 */
#include "zq_account_xml.h"

#include <cstdlib>
#include <cstring>

#include "dongle_log.h"

namespace nimbo {

void startRequestDocument(tinyxml2::XMLDocument* doc) { doc->InsertFirstChild(doc->NewDeclaration()); }

tinyxml2::XMLElement* appendTextElement(tinyxml2::XMLElement* parent, const char* name,
                                        const std::string& text) {
    tinyxml2::XMLElement* element = parent->GetDocument()->NewElement(name);
    element->SetText(text.c_str());
    parent->InsertEndChild(element);
    return element;
}

char* printToMalloc(tinyxml2::XMLDocument* doc, int* length) {
    tinyxml2::XMLPrinter printer;
    doc->Print(&printer);
    int size = printer.CStrSize();
    // CStrSize already counts the terminating zero byte, so the copy below carries it and
    // `*length` includes it.
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (!buffer) {
        DONGLELOG_ERROR("nimbo::printToMalloc | out of memory for %d bytes", size);
        *length = -1;
        return nullptr;
    }
    memcpy(buffer, printer.CStr(), static_cast<size_t>(size));
    *length = size;
    return buffer;
}

tinyxml2::XMLElement* readReplyResult(tinyxml2::XMLDocument* doc, const void* data, int length,
                                      std::unordered_map<std::string, std::string>& result,
                                      const char* caller) {
    // Parsing with the explicit length means the reply need not end in a zero byte.
    tinyxml2::XMLError rc = doc->Parse(static_cast<const char*>(data), static_cast<size_t>(length));
    if (rc != tinyxml2::XML_SUCCESS) {
        DONGLELOG_ERROR("%s | reply is not well-formed XML, rc:%d (%s)", caller, static_cast<int>(rc),
                        tinyxml2::XMLDocument::ErrorIDToName(rc));
        result["retcode"] = std::to_string(static_cast<int>(rc));
        return nullptr;
    }
    tinyxml2::XMLElement* top = doc->FirstChildElement("result");
    tinyxml2::XMLElement* status = top ? top->FirstChildElement("status") : nullptr;
    // An empty status text is refused just like a missing one, so "retcode" is only set here to a
    // non-empty code.
    if (!status || !status->GetText() || !*status->GetText()) {
        DONGLELOG_ERROR("%s | reply lacks result/status, not usable", caller);
        return nullptr;
    }
    result["retcode"] = status->GetText();
    // A missing "descinfo" gives an empty "desc" rather than leaving the key out.
    result["desc"] = GetChildElementText(top, "descinfo");
    return top;
}

}  // namespace nimbo

std::string GetChildElementText(tinyxml2::XMLElement* element, std::string name) {
    if (!element) return std::string();
    tinyxml2::XMLElement* child = element->FirstChildElement(name.c_str());
    const char* text = child ? child->GetText() : nullptr;
    return text ? std::string(text) : std::string();
}
