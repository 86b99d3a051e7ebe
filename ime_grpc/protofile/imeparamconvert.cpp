/*
 * Converts panel messages between ImeParamsBody and the protobuf ImeParam, repairing text to valid
 * UTF-8 on the way out. validSequenceLength judges one sequence at a time. isValidUtf8 walks the
 * whole text with it, and repairUtf8 uses the same walk to copy good sequences and replace each
 * bad byte with U+FFFD. bodyToWire repairs every string field but leaves data as raw bytes, and
 * wireToBody copies the fields back as they arrived.
 */
#include "imeparamconvert.h"

namespace imeparam {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not
// one (overlong forms, surrogates and values past U+10FFFF are invalid too).
size_t validSequenceLength(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    size_t len = 0;
    // The narrowed ranges below stop a lead byte from starting an overlong form, a surrogate or a
    // value past U+10FFFF: after 0xE0 the second byte must be at least 0xA0, and after 0xED it
    // must be at most 0x9F.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this check also keeps the reads
    // below inside the string.
    if (i + len > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[i + 1]);
    if (second < lo || second > hi) return 0;
    for (size_t k = 2; k < len; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return len;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t len = validSequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string repairUtf8(const std::string& text) {
    // Valid text, the common case, is returned without a byte-by-byte copy.
    if (isValidUtf8(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const size_t len = validSequenceLength(text, i);
        // Only one byte is skipped per bad sequence, so decoding starts again at the next byte: x
        // followed by 0xFF becomes x followed by U+FFFD.
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}

void bodyToWire(const ImeParamsBody& body, const std::string& senderName, Ime::ImeParam* wire) {
    wire->Clear();
    wire->set_clientname(repairUtf8(senderName));
    wire->set_command(repairUtf8(body.command));
    if (!body.params.empty()) {
        auto* params = wire->mutable_params();
        for (const auto& entry : body.params) {
            (*params)[repairUtf8(entry.first)] = repairUtf8(entry.second);
        }
    }
    // data is binary-safe and goes out unrepaired; an empty payload leaves the field unset.
    if (!body.data.empty()) wire->mutable_data()->append(body.data);
    wire->set_response(body.response);
    wire->set_errcode(body.errcode);
    wire->set_errstr(repairUtf8(body.errstr));
}

ImeParamsBodyPtr wireToBody(const Ime::ImeParam& wire) {
    ImeGrpcParam params;
    for (const auto& entry : wire.params()) params.insert({entry.first, entry.second});
    return std::make_shared<ImeParamsBody>(wire.clientname(), wire.command(), params, wire.data(),
                                           wire.response(), wire.errcode(), wire.errstr(), false);
}

}  // namespace imeparam
