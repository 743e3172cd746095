/*
 * Splits a URI text into its parts in one pass, from the outside in: fragment, query, scheme,
 * authority, then path. All characters and escapes are checked before the split, so the later
 * steps and the decoding in ToString can rely on them. Any violation throws through Refuse, so a
 * Builder that exists holds a complete Uri. The parts keep their percent escapes; only ToString
 * can decode, and it works on the whole text.
 */
#include "platform/zorn/common/rest/Uri.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace ara::rest {
namespace {

[[noreturn]] void Refuse(const std::string& text, const char* reason) {
    throw std::invalid_argument("Uri: \"" + text + "\" refused: " + reason);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a hex digit, which callers ensure with IsHex. 'F' is lowered to 'f' and gives 5 + 10 =
// 15.
int HexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// RFC 3986 unreserved, reserved and '%'.
bool IsUriCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
        return true;
    }
    // strchr also finds the terminating zero of its string, so '\0' has to be excluded first.
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

void CheckCharacters(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsUriCharacter(text[i])) {
            Refuse(text, "character not allowed in a URI");
        }
        // The length test comes first, so a text ending in "%2" is refused before the digits after
        // it are read.
        if (text[i] == '%' && (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]))) {
            Refuse(text, "bad percent escape");
        }
    }
}

bool IsScheme(const std::string& scheme) {
    if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) {
        return false;
    }
    for (const char c : scheme) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool HasBracket(const std::string& part) { return part.find_first_of("[]") != std::string::npos; }

int ParsePort(const std::string& text, const std::string& port) {
    // Five digits give at most 99999, so the sum below cannot overflow an int. Leading zeros pass:
    // "00080" is 80.
    if (port.empty() || port.size() > 5) {
        Refuse(text, "bad port");
    }
    int value = 0;
    for (const char c : port) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            Refuse(text, "bad port");
        }
        value = value * 10 + (c - '0');
    }
    if (value > 65535) {
        Refuse(text, "bad port");
    }
    return value;
}

}  // namespace

Uri::Builder::Builder(const std::string& text) {
    if (text.empty()) {
        Refuse(text, "empty");
    }
    CheckCharacters(text);
    Uri& uri = m_uri;
    uri.m_text = text;

    std::string rest = text;
    // The fragment is cut first because it may contain '?': "/a#b?c" has the fragment "b?c" and no
    // query. With both parts gone, a ':', '/' or '@' inside them cannot be mistaken for a
    // delimiter below.
    if (const auto hash = rest.find('#'); hash != std::string::npos) {
        uri.m_fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    if (const auto question = rest.find('?'); question != std::string::npos) {
        uri.m_query = rest.substr(question + 1);
        rest.erase(question);
    }
    if (HasBracket(uri.m_query) || HasBracket(uri.m_fragment)) {
        Refuse(text, "bracket outside a host");
    }

    // Has to precede the test for a single slash, which would take "//host/x" as a path.
    if (rest.rfind("//", 0) == 0) {
        Refuse(text, "no scheme");
    }
    if (!rest.empty() && rest[0] == '/') {
        uri.m_path = rest;
    } else {
        const auto colon = rest.find(':');
        // A colon alone is not enough: in "a/b:c" the part before it holds a slash and is no
        // scheme, so the text is refused as a relative reference.
        if (colon == std::string::npos || !IsScheme(rest.substr(0, colon))) {
            Refuse(text, "neither an absolute URI nor an absolute path");
        }
        uri.m_scheme = rest.substr(0, colon);
        rest.erase(0, colon + 1);
        if (rest.rfind("//", 0) == 0) {
            rest.erase(0, 2);
            const auto slash = rest.find('/');
            std::string authority = rest.substr(0, slash);
            uri.m_path = slash == std::string::npos ? std::string() : rest.substr(slash);
            // User information is dropped from the host but remains in the stored text, so
            // ToString still shows it. The last '@' counts, so an earlier one belongs to the
            // dropped part.
            if (const auto at = authority.rfind('@'); at != std::string::npos) {
                authority.erase(0, at + 1);
            }
            std::string port;
            // The colons of an IPv6 literal would be taken for the port separator, so it is read
            // up to its bracket: "[::1]:80" closes at index 4 and gives host "::1" and port 80.
            // Only the characters are checked, not the form of the address.
            if (!authority.empty() && authority[0] == '[') {
                const auto close = authority.find(']');
                if (close == std::string::npos || close == 1) {
                    Refuse(text, "bad IPv6 host");
                }
                uri.m_host = authority.substr(1, close - 1);
                for (const char c : uri.m_host) {
                    if (!IsHex(c) && c != ':' && c != '.') {
                        Refuse(text, "bad IPv6 host");
                    }
                }
                const std::string after = authority.substr(close + 1);
                if (!after.empty()) {
                    if (after[0] != ':') {
                        Refuse(text, "bad authority");
                    }
                    port = after.substr(1);
                    uri.m_port = ParsePort(text, port);
                }
            } else {
                const auto portColon = authority.find(':');
                uri.m_host = authority.substr(0, portColon);
                if (portColon != std::string::npos) {
                    uri.m_port = ParsePort(text, authority.substr(portColon + 1));
                }
                if (HasBracket(uri.m_host)) {
                    Refuse(text, "bracket outside a host");
                }
            }
            if (uri.m_host.empty()) {
                Refuse(text, "empty host");
            }
        } else {
            if (rest.empty()) {
                Refuse(text, "empty after the scheme");
            }
            // Without an authority the rest is the path, which need not start with a slash:
            // "urn:example" has the path "example".
            uri.m_path = rest;
        }
    }
    if (HasBracket(uri.m_path)) {
        Refuse(text, "bracket outside a host");
    }
}

std::string Uri::ToString(bool decoded) const {
    if (!decoded) {
        return m_text;
    }
    std::string text;
    text.reserve(m_text.size());
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        // One pass, so decoded characters are not decoded again: "%2541" gives "%41", not "A". The
        // result may contain delimiters or control characters that were escaped, so it may not
        // parse back to the same URI.
        if (m_text[i] == '%' && i + 2 < m_text.size()) {
            text += static_cast<char>(HexValue(m_text[i + 1]) * 16 + HexValue(m_text[i + 2]));
            i += 2;
        } else {
            text += m_text[i];
        }
    }
    return text;
}

}  // namespace ara::rest
