/*
 * Tests that results arrive in index order and that an exception ends the run, with one thread and
 * with several. The consumers append to a plain vector without a lock, which relies on the ordered
 * step running one call at a time.
 */
#include "common/parallel.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(RunInOrder, ConsumesInOrderWhateverOrderPartsFinish) {
    for (const unsigned threads : {1u, 2u, 4u}) {
        std::vector<std::size_t> consumed;
        RunInOrder(
            20, threads,
            [](std::size_t i) {
                // Early parts take longest, so later ones finish first.
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 4 == 0 ? 8 : 1));
                // A result that depends on the index lets the consumer check that it was handed
                // the right one.
                return i * 10;
            },
            [&](std::size_t i, std::size_t result) {
                EXPECT_EQ(result, i * 10);
                consumed.push_back(i);
            });
        std::vector<std::size_t> expected(20);
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        EXPECT_EQ(consumed, expected) << threads << " threads";
    }
}

TEST(RunInOrder, FirstFailureStopsTheRunAndIsRethrown) {
    for (const unsigned threads : {1u, 3u}) {
        std::vector<std::size_t> consumed;
        EXPECT_THROW(RunInOrder(
                         50, threads,
                         [](std::size_t i) {
                             if (i == 5) throw std::runtime_error("part 5");
                             return i;
                         },
                         [&](std::size_t i, std::size_t) { consumed.push_back(i); }),
                     std::runtime_error);
        // Part 5 yields no result, so the turn can't pass it. Fewer than five may be consumed,
        // since with several threads the failure can overtake earlier parts still waiting.
        ASSERT_LE(consumed.size(), 5u);
        for (std::size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
    }
}

}  // namespace
}  // namespace colvanta
