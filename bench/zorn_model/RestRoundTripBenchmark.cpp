// REST round trips against the merged server "pnc_zorn" over loopback, each
// on a connection of its own as the vehicle's clients make them: a GET of
// pncStatus, a POST of a small JSON body to a switch control element, and an
// event stream on pncStatus up to its first event. The requests are fixed
// bytes, so that the rows of two builds of the server compare directly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/zorn_model/LoopbackHttp.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/MergedServer.h"

namespace {

// Event streams end on the server once a heartbeat finds their client gone:
// a short heartbeat, room for many and a bounded number of iterations keep
// the streams of the iterations before from refusing the next.
constexpr char kConfiguration[] =
    R"({"port":0,"threads":256,"maxConnections":1024,"maxSubscriptions":255,"heartbeatMs":10})";
constexpr int kStreamsPerRun = 500;

class RunningServer {
public:
    RunningServer() {
        m_etc.Write("pnc_zorn_conf.json", kConfiguration);
        m_element = ZornServer::SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(),
                                                          ara::rest::Uri());
        m_merged.GetSwitchControlsRef()->Add(m_element);
        m_merged.StartServer();
    }
    ~RunningServer() { m_merged.StopServer(); }

    pnc::bench::LoopbackHttp Client() const {
        return pnc::bench::LoopbackHttp(m_merged.GetZorn()->GetAbsoluteUri().GetPort());
    }
    std::string Head(const std::string& method, const std::string& path) const {
        return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
               pnc::test::ClientAuthorization() + "\r\nConnection: close\r\n";
    }
    std::string StatusPath() { return m_merged.GetPncStatusRef()->GetUri().GetPath(); }
    std::string ElementPath() const { return m_element->GetUri().GetPath(); }

private:
    pnc::test::ClientSecretFile m_secret;
    pnc::test::ScratchEtcDir m_etc;
    pnc::pnc_zorn::merged_zorn::MergedServer m_merged;
    std::shared_ptr<ZornServer::SwitchControlObject> m_element;
};

void GetPncStatus(benchmark::State& state) {
    RunningServer server;
    const auto client = server.Client();
    const std::string request = server.Head("GET", server.StatusPath()) + "Accept: application/json\r\n\r\n";
    for (auto _ : state) {
        if (client.Exchange(request).status != 200) {
            state.SkipWithError("pncStatus was not answered 200");
            break;
        }
    }
}

void PostJsonBody(benchmark::State& state) {
    RunningServer server;
    const auto client = server.Client();
    const std::string body = R"({"switchValue":"activated"})";
    const std::string request = server.Head("POST", server.ElementPath()) +
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    const int first = client.Exchange(request).status;
    for (auto _ : state) {
        if (first == 0 || first >= 500 || client.Exchange(request).status != first) {
            state.SkipWithError("the update was not answered alike each time");
            break;
        }
    }
    state.counters["status"] = first;
}

void FirstEventOfAStream(benchmark::State& state) {
    RunningServer server;
    const auto client = server.Client();
    const std::string request = server.Head("GET", server.StatusPath()) + "Accept: text/event-stream\r\n\r\n";
    for (auto _ : state) {
        if (!client.FirstEvent(request)) {
            state.SkipWithError("no first event");
            break;
        }
    }
}

BENCHMARK(GetPncStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(PostJsonBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstEventOfAStream)->Unit(benchmark::kMicrosecond)->Iterations(kStreamsPerRun);

}  // namespace
