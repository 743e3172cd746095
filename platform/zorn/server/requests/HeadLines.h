#pragma once

#include <cstddef>

namespace zorn::detail {

// The lines of a request's head, or of the end of a chunked body, looked at
// as their bytes come and before the parser sees them: each ended by CRLF
// (400); each within the line cap, line ends not counted (a request line
// over it 414, any other line 400); no field line folded onto the one before
// it (400: a folded value would reach the server other than it was sent);
// the section, its blank line included, within the head cap (431). Of a
// head, the request line counts against the head cap; of a chunked body's
// end, whose first line is a chunk's size and, after the last chunk, whose
// further lines are the trailer section, only the trailer section does.
//
// It also tells how far the parser may be given the lines. Beast's parser
// takes a field line only with the first byte of the next one in view, and
// once a call left it three bytes or more of a line it waits for the end of
// the whole head before it parses a further line; given whole lines, each
// with just the first byte after it, it parses each field as it comes, so
// that the fields are counted as they come. Of a chunked body, it takes a
// chunk's size line given whole, and the trailer section only once it came
// whole.
class HeadLines {
public:
    enum class Section { kHead, kChunkedBodyEnd };

    HeadLines(std::size_t maxHeadBytes, std::size_t maxLineBytes, Section section = Section::kHead);

    // Looks at the section's first `size` bytes, of which those of earlier
    // calls were seen before; the status of a refusal, or 0.
    int Scan(const char* head, std::size_t size);
    // How many of the `size` bytes seen the parser may be given; 0 for none
    // (beyond what it was given).
    std::size_t Ready(std::size_t size) const;
    // Of a chunked body's end: its first line was the last chunk's size, so
    // that the trailer section follows. Until then what follows the first
    // line is a chunk's data, which Scan leaves alone.
    void TrailersFollow() { m_trailersFollow = true; }
    // The bytes of the section with its blank line; 0 until that came.
    std::size_t End() const { return m_end; }

private:
    // Checks the line that ends before `lineEnd`.
    int Line(const char* head, std::size_t lineEnd);
    // The refusal of a line over the line cap.
    int LineOverCap() const;
    // Whether the section's first `size` bytes are more than the head cap
    // takes.
    bool OverHeadCap(std::size_t size) const;
    // Whether a chunk's size line came and what follows is its data.
    bool BeforeChunkData() const;

    const std::size_t m_maxHeadBytes;
    const std::size_t m_maxLineBytes;
    const Section m_section;
    bool m_trailersFollow = false;
    std::size_t m_scanned = 0;
    std::size_t m_lines = 0;
    // Where the first line ends, the line being read starts, and the last
    // two whole lines end.
    std::size_t m_firstLineEnd = 0;
    std::size_t m_lineStart = 0;
    std::size_t m_lastLineEnd = 0;
    std::size_t m_previousLineEnd = 0;
    std::size_t m_end = 0;
};

}  // namespace zorn::detail
