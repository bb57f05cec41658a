/*
 * Checks that bytes written past a ten-byte limit read back whole and in order, and do so again
 * after Clear.
 */
#include "engine/part_output.h"

#include <string>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(PartOutput, WhatGoesBeyondItsMemoryComesBackInOrderFromItsFile) {
    PartOutput part(10);
    for (int round = 0; round < 2; ++round) {  // reused for the next part
        SCOPED_TRACE(round);
        std::string written;
        for (int i = 0; i < 5000; ++i) {
            const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\r\n" : ",");
            // Pieces 0 to 3 fill nine bytes of memory; "4," would make eleven, so the file starts
            // there.
            part.Write(piece);
            written += piece;
        }
        EXPECT_EQ(part.size(), written.size());
        std::string read;
        part.ForEachPiece([&](std::string_view piece) { read.append(piece); });
        EXPECT_EQ(read, written);
        part.Clear();
        EXPECT_EQ(part.size(), 0u);
    }
}

}  // namespace
}  // namespace colvanta
