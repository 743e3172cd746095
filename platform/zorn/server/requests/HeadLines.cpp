#include "platform/zorn/server/requests/HeadLines.h"

#include <cstring>

namespace zorn::detail {
namespace {

// A line that starts with a blank continues the one before it.
bool Folded(char first) { return first == ' ' || first == '\t'; }

}  // namespace

HeadLines::HeadLines(std::size_t maxHeadBytes, std::size_t maxLineBytes, Section section)
    : m_maxHeadBytes(maxHeadBytes), m_maxLineBytes(maxLineBytes), m_section(section) {}

int HeadLines::Scan(const char* head, std::size_t size) {
    while (m_end == 0 && m_scanned < size && !BeforeChunkData()) {
        const void* found = std::memchr(head + m_scanned, '\n', size - m_scanned);
        if (found == nullptr) {
            m_scanned = size;
            break;
        }
        const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - head) + 1;
        if (const int refusal = Line(head, lineEnd)) {
            return refusal;
        }
        m_scanned = lineEnd;
    }
    if (m_end != 0 || BeforeChunkData()) {
        return 0;
    }
    // The line still coming: its CR may be there already.
    const std::size_t partial = size - m_lineStart;
    if (partial > m_maxLineBytes + 1) {
        return LineOverCap();
    }
    if (m_lines > 0 && partial > 0 && Folded(head[m_lineStart])) {
        return 400;
    }
    return OverHeadCap(size) ? 431 : 0;
}

int HeadLines::Line(const char* head, std::size_t lineEnd) {
    if (lineEnd - m_lineStart < 2 || head[lineEnd - 2] != '\r') {
        return 400;  // a line end other than CRLF
    }
    const std::size_t length = lineEnd - 2 - m_lineStart;
    if (length > m_maxLineBytes) {
        return LineOverCap();
    }
    if (m_lines > 0 && Folded(head[m_lineStart])) {
        return 400;
    }
    if (OverHeadCap(lineEnd)) {
        return 431;
    }
    if (++m_lines == 1) {
        m_firstLineEnd = lineEnd;
    }
    m_previousLineEnd = m_lastLineEnd;
    m_lastLineEnd = lineEnd;
    m_lineStart = lineEnd;
    if (length == 0 && m_lines > 1) {
        m_end = lineEnd;
    }
    return 0;
}

int HeadLines::LineOverCap() const { return m_lines == 0 && m_section == Section::kHead ? 414 : 400; }

bool HeadLines::OverHeadCap(std::size_t size) const {
    if (m_section == Section::kHead) {
        return size > m_maxHeadBytes;
    }
    // A chunk's size line is no part of the trailer section.
    return m_lines > 0 && size - m_firstLineEnd > m_maxHeadBytes;
}

bool HeadLines::BeforeChunkData() const {
    return m_section == Section::kChunkedBodyEnd && m_lines == 1 && !m_trailersFollow;
}

std::size_t HeadLines::Ready(std::size_t size) const {
    if (m_end != 0) {
        return m_end;
    }
    // The parser, once it waits for the trailer section, must be given at
    // least two bytes more than before: nothing until the section is whole.
    if (m_lines == 0 || m_trailersFollow) {
        return 0;
    }
    if (m_lastLineEnd < size) {
        return m_lastLineEnd + 1;
    }
    // The request line is taken without a look beyond it; a field line
    // waits for the first byte of the next.
    return m_lines == 1 ? m_lastLineEnd : m_previousLineEnd + 1;
}

}  // namespace zorn::detail
