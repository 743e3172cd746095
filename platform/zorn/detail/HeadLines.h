#pragma once

#include <cstddef>

namespace zorn::detail {

// The lines of a request's head, looked at as its bytes come and before the
// parser sees them: each ended by CRLF (400); the request line (414) and each
// field line (400) within the line cap, line ends not counted; no field line
// folded onto the one before it (400: a folded value would reach the server
// other than it was sent); the head, its blank line included, within the
// head cap (431).
//
// It also tells how far the parser may be given the head. Beast's parser
// takes a field line only with the first byte of the next one in view, and
// once a call left it three bytes or more of a line it waits for the end of
// the whole head before it parses a further line; given whole lines, each
// with just the first byte after it, it parses each field as it comes, so
// that the fields are counted as they come.
class HeadLines {
public:
    HeadLines(std::size_t maxHeadBytes, std::size_t maxLineBytes);

    // Looks at the head's first `size` bytes, of which those of earlier calls
    // were seen before; the status of a refusal, or 0.
    int Scan(const char* head, std::size_t size);
    // How many of the `size` bytes seen the parser may be given.
    std::size_t Ready(std::size_t size) const;
    // The bytes of the head with its blank line; 0 until that came.
    std::size_t End() const { return m_end; }

private:
    // Checks the line that ends before `lineEnd`.
    int Line(const char* head, std::size_t lineEnd);
    // The refusal of a line over the line cap.
    int LineOverCap() const;

    const std::size_t m_maxHeadBytes;
    const std::size_t m_maxLineBytes;
    std::size_t m_scanned = 0;
    std::size_t m_lines = 0;
    // Where the line being read starts, and the last two whole lines end.
    std::size_t m_lineStart = 0;
    std::size_t m_lastLineEnd = 0;
    std::size_t m_previousLineEnd = 0;
    std::size_t m_end = 0;
};

}  // namespace zorn::detail
