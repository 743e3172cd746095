#pragma once

#include <string>

namespace ara::rest {

// A URI of the REST model: an absolute URI ("http://127.0.0.1:8080/cdn/x",
// "urn:example") or an absolute path ("/cdn/certificates/<uuid>"), with an
// optional query and fragment. Default-constructed it is empty.
class Uri {
public:
    class Builder;

    Uri() = default;

    bool IsEmpty() const { return m_text.empty(); }
    // The text as built; with `decoded`, percent escapes are replaced by the
    // characters they stand for.
    std::string ToString(bool decoded = false) const;

    // Empty when the URI is an absolute path.
    const std::string& GetScheme() const { return m_scheme; }
    // Without the brackets of an IPv6 literal; empty without an authority.
    const std::string& GetHost() const { return m_host; }
    // -1 when the URI names no port.
    int GetPort() const { return m_port; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetQuery() const { return m_query; }
    const std::string& GetFragment() const { return m_fragment; }

    bool operator==(const Uri& other) const { return m_text == other.m_text; }
    bool operator!=(const Uri& other) const { return m_text != other.m_text; }

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    int m_port = -1;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
};

// Checks a text and builds a Uri from it. Refuses (std::invalid_argument)
// empty text, characters a URI cannot carry (blanks, controls, non-ASCII,
// quotes, braces, ...), bad percent escapes, a bad scheme, an empty host,
// a port that is no number up to 65535, and relative references other
// than absolute paths.
class Uri::Builder {
public:
    explicit Builder(const std::string& text);
    Uri ToUri() const { return m_uri; }

private:
    Uri m_uri;
};

}  // namespace ara::rest
