/*
 * Counts matching output lines on a thread of its own from construction until destruction, so a
 * test can compare the running count with what it sent.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "tests/common/BoundedThread.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace pnc::auth_test {

// Reads the lines of pnc-someip playing the adapter all along and counts the pushes of one field.
class PushCounter {
public:
    PushCounter(someip_tool_test::Tool_process& adapter, const std::string& field)
        : m_reader([this, &adapter, prefix = "set " + field + " "] {
              while (m_reading) {
                  // The short wait lets the loop notice the end when no lines come.
                  const auto line = adapter.ReadLine(std::chrono::milliseconds(50));
                  if (line && line->rfind(prefix, 0) == 0) {
                      ++m_count;
                  }
              }
          }) {}
    ~PushCounter() {
        m_reading = false;
        m_reader.Join(std::chrono::seconds(10));
    }
    PushCounter(const PushCounter&) = delete;
    PushCounter& operator=(const PushCounter&) = delete;

    int Count() const { return m_count; }

private:
    std::atomic<bool> m_reading{true};
    std::atomic<int> m_count{0};
    // Declared last: the thread starts at once and uses both atomics, which must exist by then.
    test::BoundedThread m_reader;
};

}  // namespace pnc::auth_test
