// Client updates of a switch control element on the merged server "pnc_zorn"
// over loopback HTTP, each refused, for the cost of a JSON body by its
// members: the reference is a body of two members, refused by the element's
// check once parsed; a body over the member or size cap is refused before it
// is parsed; the same bodies with the caps lifted show what the parse alone
// would cost. Compare the rows of one run with each other.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/zorn_model/LoopbackHttp.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/MergedServer.h"

namespace {

// Two members that the check refuses, then `fillers` more.
std::string Body(int fillers) {
    std::string body = R"({"switchValue":"activated","notAllowed":1)";
    for (int member = 0; member < fillers; ++member) {
        body += ",\"k" + std::to_string(member) + "\":0";
    }
    return body + "}";
}

void RefusedUpdate(benchmark::State& state, int fillers, bool capsLifted, int expectedStatus) {
    pnc::test::ClientSecretFile secret;
    pnc::test::ScratchEtcDir etc;
    etc.Write("pnc_zorn_conf.json", capsLifted ? R"({"port":0,"maxJsonBytes":4194304,"maxJsonMembers":1048576})"
                                               : R"({"port":0})");
    pnc::pnc_zorn::merged_zorn::MergedServer merged;
    const auto element =
        ZornServer::SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    merged.GetSwitchControlsRef()->Add(element);
    merged.StartServer();
    const pnc::bench::LoopbackHttp http(merged.GetZorn()->GetAbsoluteUri().GetPort());
    const std::string body = Body(fillers);
    const std::string request = "POST " + element->GetUri().GetPath() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + pnc::test::ClientAuthorization() +
                                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    for (auto _ : state) {
        if (http.Exchange(request).status != expectedStatus) {
            state.SkipWithError("unexpected answer");
            break;
        }
    }
    state.counters["bodyBytes"] = static_cast<double>(body.size());
    merged.StopServer();
}

void TwoMembersRefusedByTheCheck(benchmark::State& state) { RefusedUpdate(state, 0, false, 409); }
void FiveThousandMembersOverTheMemberCap(benchmark::State& state) { RefusedUpdate(state, 5000, false, 400); }
void FiveThousandMembersParsedWithoutCaps(benchmark::State& state) { RefusedUpdate(state, 5000, true, 409); }
void HundredThousandMembersOverTheSizeCap(benchmark::State& state) { RefusedUpdate(state, 100000, false, 413); }

BENCHMARK(TwoMembersRefusedByTheCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiveThousandMembersOverTheMemberCap)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiveThousandMembersParsedWithoutCaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(HundredThousandMembersOverTheSizeCap)->Unit(benchmark::kMicrosecond);

}  // namespace
