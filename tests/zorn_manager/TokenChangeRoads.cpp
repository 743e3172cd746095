/*
 * Builds the list of token changes that a sweep puts to the test, and crosses it with the paths
 * each change is taken through. A Road is a set of callbacks: they seed the token, make the
 * change, judge from the token whether the old or the new state stands, compare the served
 * elements with that, and make one more change to show that the road still works. The callbacks
 * share their state through the TokenChangeSweep passed to each of them. A judgement of kNeither
 * means the token was left between the two states.
 */
#include "tests/zorn_manager/TokenChangeRoads.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "tests/zorn_manager/RootCaRoadFixture.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using provisioning::PkiRole;
using Held = HeldCredentials::Held;

// The contract that counts as the new state after an installation.
const std::string kCaptureEmaid = "UKSWI123456789A";

const std::string kContainers = "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers";

// The contract elements show the whole contract of slot 3 as the token holds
// it.
void ShowsContract(TokenChangeSweep& sweep, Stands) {
    // The same value says which contracts to look up and what they must equal. The Stands argument
    // goes unused, since elements and token must agree whichever state stands.
    const auto held = sweep.Shown({3});
    EXPECT_EQ(sweep.ShownContracts(held), held) << "the elements agree with the token";
}

// Installs the same capture again, so it must succeed whether the slot is empty, holds the former
// contract or already holds this one.
void LaterInstallation(TokenChangeSweep& sweep, Stands) {
    EXPECT_EQ(sweep.InstallCapture(), Told::kDone) << "a later installation into the slot";
}

// Slot 3 empty or with the test PKI's contract; the capture's contract
// installed into it.
Road ContractInstallation(const char* name, bool occupied) {
    Road road;
    road.name = name;
    // The flag is captured by value because the callbacks outlive this function.
    road.prepare = [occupied](TokenChangeSweep& sweep) {
        if (occupied) {
            sweep.token.SeedContract(3);
        }
    };
    road.change = [](TokenChangeSweep& sweep) { return sweep.InstallCapture(); };
    road.held = [occupied](TokenChangeSweep& sweep) {
        // An empty EMAID stands for an empty slot. For the empty slot the old state is "" and the
        // new one kCaptureEmaid; for the occupied slot the old state is the test PKI's EMAID.
        return sweep.ContractStands(occupied ? provisioning::TestPki::kContractEmaid : "", kCaptureEmaid);
    };
    road.shown = ShowsContract;
    road.later = LaterInstallation;
    // RoadPaths() gives the kUndo path only to roads with this set, so an installation over an
    // existing contract gets none.
    road.undone = !occupied;
    return road;
}

// The test PKI's contract in slot 3, deleted through its element.
Road ContractDeletion() {
    // Takes seeding, element check, later installation and the unset undone flag from the occupied
    // installation; only the name, the change and the judgement differ.
    Road road = ContractInstallation("a contract deletion", true);
    road.change = [](TokenChangeSweep& sweep) {
        const auto elements = sweep.ContractElements();
        // With no element front() would be undefined, and with several it could delete the wrong
        // contract, so the change is not tried.
        if (elements.size() != 1u) {
            ADD_FAILURE() << elements.size() << " contract elements";
            return Told::kFailed;
        }
        const auto answer = sweep.Request("POST", elements.front()->GetUri().ToString(),
                                          R"({"contractCertificateState":"deleteContract"})");
        // An answer without the field reads as empty and so counts as failed.
        return answer.body.value("contractCertificateState", "") == "successful" ? Told::kDone : Told::kFailed;
    };
    // The reverse of an installation: the contract is the old state, the empty slot the new one.
    road.held = [](TokenChangeSweep& sweep) {
        return sweep.ContractStands(provisioning::TestPki::kContractEmaid, "");
    };
    return road;
}

// Told by the answer to a posted container.
Told PostContainer(TokenChangeSweep& sweep, const std::string& id, const std::vector<Botan::X509_Certificate>& v2g) {
    const std::string container = action_test::SignedRootCaContainer(sweep.token.Pki(), id, v2g, {});
    const auto body = nlohmann::json{{"rootCertificateContainerRef", sweep.Upload(container)}};
    const auto answer = sweep.Request("POST", kContainers, body.dump());
    return answer.body.value("rootCertificateContainerStatus", "") == "successful" ? Told::kDone : Told::kFailed;
}

// Container "C-OLD" (the capture's V2G root in V2G slot 1, the test PKI's MO
// root in PE slot 1) replaced by "C-NEW" (its V2G root and its MO root in V2G
// slots 1 and 2, no PE root).
Road RootCaContainer() {
    Road road;
    road.name = "a root CA container";
    // Seeds only the PE root and the container id. The judgement also expects the capture's V2G
    // root under 5_21, so that one must be on the token already.
    road.prepare = [](TokenChangeSweep& sweep) {
        sweep.token.SeedRootCertificate(false, 0, sweep.Root(PkiRole::MoRootCa));
        sweep.persistence->SaveKeyValue("rootcaCID", "C-OLD");
    };
    road.change = [](TokenChangeSweep& sweep) {
        return PostContainer(sweep, "C-NEW", {sweep.Root(PkiRole::V2gRootCa), sweep.Root(PkiRole::MoRootCa)});
    };
    road.held = [](TokenChangeSweep& sweep) {
        const auto roots = sweep.held.Roots();
        const std::string id = sweep.StoredValue("rootcaCID");
        // The lists are compared in order, so each is written with its labels ascending, as the
        // roots are expected to be read.
        const std::vector<std::string> old_roots = {sweep.RootLine("5_11", sweep.Root(PkiRole::MoRootCa)),
                                                    sweep.RootLine("5_21", sweep.CaptureRoot())};
        const std::vector<std::string> new_roots = {sweep.RootLine("5_21", sweep.Root(PkiRole::V2gRootCa)),
                                                    sweep.RootLine("5_22", sweep.Root(PkiRole::MoRootCa))};
        // Roots and id must have changed together: the new roots with "C-OLD" still stored match
        // neither case and give kNeither.
        if (roots == old_roots && id == "C-OLD") {
            return Stands::kOld;
        }
        if (roots == new_roots && id == "C-NEW") {
            return Stands::kNew;
        }
        // kNeither alone would not tell which half is off, so both are printed.
        ADD_FAILURE() << "roots " << ::testing::PrintToString(roots) << ", rootcaCID " << id;
        return Stands::kNeither;
    };
    road.shown = [](TokenChangeSweep& sweep, Stands stands) {
        const auto shown = sweep.Request("GET", kContainers).body.value("elements", nlohmann::json::array());
        // Stops here on a wrong count, so that shown[0] is never read from an empty array.
        ASSERT_EQ(shown.size(), 1u) << shown.dump();
        EXPECT_EQ(shown[0].value("rootCertificateContainerStatus", ""), "successful");
        EXPECT_EQ(shown[0].value("rootCertificateContainerId", ""), stands == Stands::kNew ? "C-NEW" : "C-OLD")
            << "the element agrees with the token";
    };
    // A third id and another root set, so that the post is a real change whichever container
    // stands.
    road.later = [](TokenChangeSweep& sweep, Stands) {
        EXPECT_EQ(PostContainer(sweep, "C-LATER", {sweep.CaptureRoot()}), Told::kDone) << "a later container";
    };
    return road;
}

// The vehicle's first certificate, for the request it made at start.
Road VehicleCertificateRequest() {
    Road road;
    road.name = "a vehicle certificate request";
    road.prepare = [](TokenChangeSweep& sweep) { sweep.token.RemoveVehicle(); };
    // The change answers a request, so one must be pending before it starts.
    road.begin = [](TokenChangeSweep& sweep) { sweep.VehicleIn({"csrPending"}); };
    road.change = [](TokenChangeSweep& sweep) { return sweep.AnswerRequest(); };
    road.held = [](TokenChangeSweep& sweep) {
        const Held vehicle = sweep.held.Vehicle();
        // The vehicle was removed in preparation, so nothing on the token is the old state here,
        // not a loss.
        if (vehicle.state == Held::State::Nothing) {
            return Stands::kOld;
        }
        // A whole set of vehicle data is not enough: its certificate, found under the label made
        // of "5_7" and the vehicle's id, must be the very one the backend issued.
        return vehicle.state == Held::State::Whole &&
                       sweep.held.CertificateDer("5_7" + vehicle.id) == sweep.backend.IssuedDer()
                   ? Stands::kNew
                   : Stands::kNeither;
    };
    // Without a certificate the road asks for one again at start.
    road.shown = [](TokenChangeSweep& sweep, Stands stands) {
        // Either state is accepted while looking, so that a wrong one fails the comparison below
        // with the element printed.
        const auto element = sweep.VehicleIn({"csrPending", "successful"});
        EXPECT_EQ(element.value("pncVehicleCertificateState", ""), stands == Stands::kNew ? "successful" : "csrPending")
            << "the element agrees with the token: " << element.dump();
    };
    road.later = [](TokenChangeSweep& sweep, Stands stands) {
        // With the new certificate no request is open, so a renewal starts one; with the old state
        // the request is still pending and only needs its answer.
        EXPECT_EQ(stands == Stands::kNew ? sweep.RenewVehicleCertificate() : sweep.AnswerRequest(), Told::kDone)
            << "a later vehicle certificate";
    };
    return road;
}

// The test PKI's vehicle certificate replaced by the one a new request gets.
Road VehicleCertificateRenewal() {
    Road road;
    road.name = "a vehicle certificate renewal";
    road.prepare = [](TokenChangeSweep& sweep) { sweep.OwnVehicle(); };
    road.begin = [](TokenChangeSweep& sweep) {
        // The renewal is asked for through the element, and the road goes on only when its request
        // is pending.
        EXPECT_EQ(
            sweep.Request("POST", sweep.VehiclePath(), R"({"pncVehicleCertificateState":"requestNew"})").status, 200);
        sweep.VehicleIn({"csrPending"});
    };
    road.change = [](TokenChangeSweep& sweep) { return sweep.AnswerRequest(); };
    road.held = [](TokenChangeSweep& sweep) {
        const Held vehicle = sweep.held.Vehicle();
        // Unlike for a first certificate, an empty token is a failure here: the former certificate
        // has to stand until the new one takes its place.
        if (vehicle.state != Held::State::Whole) {
            return Stands::kNeither;
        }
        const auto der = sweep.held.CertificateDer("5_7" + vehicle.id);
        // Both states are whole, so only the certificate's bytes tell them apart.
        return der == sweep.token.Pki().Certificate(PkiRole::Vehicle).BER_encode() ? Stands::kOld
               : der == sweep.backend.IssuedDer()                                  ? Stands::kNew
                                                                                    : Stands::kNeither;
    };
    road.shown = [](TokenChangeSweep& sweep, Stands stands) {
        const auto element = sweep.VehicleIn({"csrPending", "successful"});
        // "successful" alone could also be the former certificate; the id 4711 marks the issued
        // one.
        const bool issued = element.value("pncVehicleCertificateState", "") == "successful" &&
                            element.value("vehicleCertificateId", "") == "4711";
        EXPECT_EQ(issued, stands == Stands::kNew) << "the element agrees with the token: " << element.dump();
    };
    road.later = [](TokenChangeSweep& sweep, Stands) {
        // Whether a request is still open does not follow from the token's state here, so the
        // element is asked instead of the Stands argument.
        const bool pending = sweep.VehicleIn({"csrPending", "successful"}).value("pncVehicleCertificateState", "") ==
                             "csrPending";
        EXPECT_EQ(pending ? sweep.AnswerRequest() : sweep.RenewVehicleCertificate(), Told::kDone)
            << "a later vehicle certificate";
    };
    return road;
}

// A reset that the answer does not confirm is told as kNothing, where the contract and container
// roads tell kFailed.
Told PostReset(TokenChangeSweep& sweep) {
    const auto answer = sweep.Request("POST", sweep.ResetPath(), R"({"isFactoryDefault":true})");
    return answer.body.value("isFactoryDefault", false) ? Told::kDone : Told::kNothing;
}

// Contracts in slots 0 and 4 and the vehicle's own certificate, reset.
Road FactoryReset() {
    Road road;
    road.name = "a factory reset";
    road.prepare = [](TokenChangeSweep& sweep) {
        sweep.OwnVehicle();
        sweep.token.SeedContract(0);
        sweep.token.SeedContract(4);
    };
    road.change = PostReset;
    road.held = [](TokenChangeSweep& sweep) {
        // The reset must take all three or none: contract 0 gone while contract 4 is still whole
        // fits neither test and gives kNeither.
        const Held held[] = {sweep.held.Contract(0), sweep.held.Contract(4), sweep.held.Vehicle()};
        const auto all = [&](Held::State state) {
            return std::all_of(std::begin(held), std::end(held), [&](const Held& each) { return each.state == state; });
        };
        return all(Held::State::Nothing) ? Stands::kNew : all(Held::State::Whole) ? Stands::kOld : Stands::kNeither;
    };
    road.shown = [](TokenChangeSweep& sweep, Stands stands) {
        // Slots 0 and 4 are the ones seeded above; after a reset both sides must show them as
        // gone.
        const auto held = sweep.Shown({0, 4});
        EXPECT_EQ(sweep.ShownContracts(held), held) << "the elements agree with the token";
        const auto reset = sweep.Request("GET", sweep.ResetPath()).body;
        EXPECT_EQ(reset.value("isFactoryDefault", false), stands == Stands::kNew) << reset.dump();
        // Without vehicle data the road asks for a certificate at once.
        const auto element = sweep.VehicleIn({"csrPending", "successful"});
        EXPECT_EQ(element.value("pncVehicleCertificateState", ""), stands == Stands::kNew ? "csrPending" : "successful")
            << "the element agrees with the token: " << element.dump();
    };
    road.later = [](TokenChangeSweep& sweep, Stands stands) {
        // After a reset a new certificate request is pending, and answering it shows the road to a
        // certificate still works. If the old state stands, the reset itself is tried again.
        if (stands == Stands::kNew) {
            EXPECT_EQ(sweep.AnswerRequest(), Told::kDone) << "a vehicle certificate after the reset";
        } else {
            EXPECT_EQ(PostReset(sweep), Told::kDone) << "a later reset";
        }
    };
    return road;
}

}  // namespace

// The names end up in test names through RoadPathName(), so each must differ from the others.
std::vector<Road> TokenChangeRoads() {
    return {ContractInstallation("a contract into an empty slot", false),
            ContractInstallation("a contract into an occupied slot", true),
            ContractDeletion(),
            RootCaContainer(),
            VehicleCertificateRequest(),
            VehicleCertificateRenewal(),
            FactoryReset()};
}

// googletest finds this by argument-dependent lookup and prints the names instead of the
// parameter's raw bytes.
void PrintTo(const RoadPath& sweep, std::ostream* out) { *out << sweep.road.name << ", " << PathName(sweep.path); }

// Pairs each road with each path given, in that order, but leaves out kUndo for roads that have
// nothing to undo. Each pair holds its own copy of the road, as the list it comes from is
// temporary.
std::vector<RoadPath> RoadPaths(std::initializer_list<Path> paths) {
    std::vector<RoadPath> sweeps;
    for (const auto& road : TokenChangeRoads()) {
        for (const Path path : paths) {
            if (path != Path::kUndo || road.undone) {
                sweeps.push_back({road, path});
            }
        }
    }
    return sweeps;
}

// Makes a test name by dropping the spaces and raising the letter after each: "a contract into an
// empty slot" becomes "AContractIntoAnEmptySlot", followed by the path's name. Other characters
// pass unchanged, so names must be of letters, digits and spaces, as googletest refuses
// punctuation.
std::string RoadPathName(const ::testing::TestParamInfo<RoadPath>& info) {
    std::string name;
    bool upper = true;
    for (const char c : std::string(info.param.road.name) + " " + PathName(info.param.path)) {
        if (c == ' ') {
            upper = true;
        } else {
            // toupper() is undefined for negative values, which a plain char can have, hence the
            // cast to unsigned char.
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
    }
    return name;
}

}  // namespace pnc::test
