#pragma once

#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// The push of one field value to the adapter, shared by the settable fields:
// the set request is issued on a thread of its own (on the caller's thread
// when no thread can be had), and the caller waits for it and then for the
// adapter's answer in slices of 100 ms, logging the field's waiting text after
// each slice that ends without it. The SOME/IP layer ends every answer's wait
// within the deployment's reply timeout.
class CFieldPush_k {
public:
    struct Texts {
        std::string waiting;
        std::string failed;
        std::string succeeded;
    };

    static constexpr std::chrono::milliseconds kWaitSlice{100};

    CFieldPush_k(Texts texts, const ara::log::Logger& logger) : m_texts(std::move(texts)), m_logger(logger) {}

    // True only when the adapter answered the set without error; an exception
    // of the request, an error answer or none within the timeout give the
    // field's failure text and false.
    // `set` issues the set request and returns the future of the adapter's answer.
    template <typename Set>
    bool Push(Set&& set) const {
        try {
            // With both launch policies the library runs the task on the caller's thread when it
            // cannot start a thread for lack of resources.
            auto request = std::async(std::launch::async | std::launch::deferred, std::forward<Set>(set));
            WaitInSlices(request);
            auto answer = request.get();
            WaitInSlices(answer);
            answer.get();
        } catch (...) {
            m_logger.LogInfo() << m_texts.failed;
            return false;
        }
        m_logger.LogInfo() << m_texts.succeeded;
        return true;
    }

private:
    template <typename AnyFuture>
    void WaitInSlices(const AnyFuture& future) const {
        while (future.wait_for(kWaitSlice) == std::future_status::timeout) {
            m_logger.LogInfo() << m_texts.waiting;
        }
    }

    const Texts m_texts;
    const ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter
