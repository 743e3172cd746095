/*
 * Checks how Sample_cache moves samples from waiting to visible: Add only queues them, and Update
 * makes them visible through Samples. The tests run both policies, newest_n and last_n, then a
 * filter and a change of configuration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/com/proxy/Sample_cache.h"

namespace {

using rin::com::cpp_binding::Event_cache_update_policy;
using Cache = rin::com::someip::Sample_cache<int>;

std::vector<int> Values(const Cache& cache) {
    std::vector<int> values;
    for (const auto& sample : cache.Samples()) {
        values.push_back(*sample);
    }
    return values;
}

void Add(Cache& cache, std::initializer_list<int> values) {
    for (const int value : values) {
        cache.Add(std::make_shared<const int>(value));
    }
}

// With room for 2, sample 1 is pushed out before the first Update. An Update with nothing waiting
// returns false and still empties the cache.
TEST(SampleCache, NewestNHoldsOnlyTheNewestSinceTheLastUpdate) {
    Cache cache;
    cache.Configure(Event_cache_update_policy::newest_n, 2);
    Add(cache, {1, 2, 3});
    EXPECT_TRUE(cache.Update({}));
    EXPECT_EQ(Values(cache), (std::vector<int>{2, 3}));
    Add(cache, {4});
    cache.Update({});
    EXPECT_EQ(Values(cache), (std::vector<int>{4}));
    EXPECT_FALSE(cache.Update({}));
    EXPECT_TRUE(Values(cache).empty());
}

// Old and new samples share the 3 places: 1, 2 and then 3, 4 leave 2, 3, 4. An Update without news
// changes nothing.
TEST(SampleCache, LastNKeepsOlderSamples) {
    Cache cache;
    cache.Configure(Event_cache_update_policy::last_n, 3);
    Add(cache, {1, 2});
    cache.Update({});
    Add(cache, {3, 4});
    cache.Update({});
    EXPECT_EQ(Values(cache), (std::vector<int>{2, 3, 4}));
    EXPECT_FALSE(cache.Update({}));
    EXPECT_EQ(Values(cache), (std::vector<int>{2, 3, 4}));
}

TEST(SampleCache, FilterAndReconfiguration) {
    Cache cache;
    cache.Configure(Event_cache_update_policy::last_n, 5);
    Add(cache, {1, 2, 3, 4});
    // Four samples fit into five places, so only the filter can have removed 1 and 3.
    cache.Update([](const int& value) { return value % 2 == 0; });
    EXPECT_EQ(Values(cache), (std::vector<int>{2, 4}));

    // A new configuration empties the cache but keeps what waits for Update, as far as it fits.
    Add(cache, {5, 6, 7});
    cache.Configure(Event_cache_update_policy::newest_n, 2);
    EXPECT_TRUE(Values(cache).empty());
    EXPECT_TRUE(cache.HasReceived());
    cache.Update({});
    EXPECT_EQ(Values(cache), (std::vector<int>{6, 7}));
}

}  // namespace
