#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/zorn_manager/TokenChangeSweep.h"

namespace pnc::test {

// Every road of a credential change that the sweeps stop: a contract into an
// empty and into an occupied slot, a contract deletion, a root CA container,
// a vehicle certificate request and renewal, a factory reset.
std::vector<Road> TokenChangeRoads();

// One road along one of its paths: a sweep's test parameter.
struct RoadPath {
    Road road;
    Path path;
};

void PrintTo(const RoadPath& sweep, std::ostream* out);
// Every road along each of the paths that it can take.
std::vector<RoadPath> RoadPaths(std::initializer_list<Path> paths);
// "a contract deletion, its recovery" as "AContractDeletionItsRecovery".
std::string RoadPathName(const ::testing::TestParamInfo<RoadPath>& info);

}  // namespace pnc::test
