#pragma once

#include "engine/column_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace colvanta {

// A rising run of positions kept as a bitmap: bit p is set for position p.
class PositionSet {
  public:
    void Clear() { words_.clear(); }
    void Add(std::int64_t position) {
        const auto w = static_cast<std::size_t>(position) / 64;
        if (w >= words_.size()) words_.resize(w + 1, 0);
        words_[w] |= std::uint64_t{1} << (static_cast<std::size_t>(position) % 64);
    }
    void swap(PositionSet& other) noexcept { words_.swap(other.words_); }

    // Reads the positions in rising order.
    class Walk {
      public:
        explicit Walk(const PositionSet& set) : words_(set.words_) {}
        // The next position; false after the last.
        bool Next(std::int64_t& position) {
            while (bits_ == 0) {
                if (++w_ >= words_.size()) return false;
                bits_ = words_[w_];
            }
            position = static_cast<std::int64_t>(w_ * 64) + std::countr_zero(bits_);
            bits_ &= bits_ - 1;
            return true;
        }

      private:
        const std::vector<std::uint64_t>& words_;
        std::size_t w_ = static_cast<std::size_t>(-1);
        std::uint64_t bits_ = 0;
    };

  private:
    std::vector<std::uint64_t> words_;
};

// The merged columns of a file. Their starts rise strictly from column to column, and so
// do their ends, so each is kept as a set of positions: the k-th start and the k-th end
// are column k's. A file whose widest line has millions of fields holds them in a bit
// per position.
class ColumnBounds {
  public:
    std::size_t size() const { return count_; }
    const PositionSet& starts() const { return starts_; }
    const PositionSet& ends() const { return ends_; }
    // The columns as spans, for tables of ordinary width.
    std::vector<FieldSpan> ToNodes() const;

    // Reads the columns' bounds left to right.
    class Walk {
      public:
        explicit Walk(const ColumnBounds& bounds) : starts_(bounds.starts_), ends_(bounds.ends_) {}
        bool Next(std::int64_t& start, std::int64_t& end) {
            return starts_.Next(start) && ends_.Next(end);
        }

      private:
        PositionSet::Walk starts_;
        PositionSet::Walk ends_;
    };

  private:
    friend class ColumnBoundsMerger;
    PositionSet starts_;
    PositionSet ends_;
    std::size_t count_ = 0;
};

// The merged columns of a file, built line by line: for each column index the smallest
// start and the largest end over the lines that have the most fields.
class ColumnBoundsMerger {
  public:
    // Takes in a line of `count` fields; forEach(onField) calls onField(StartPos, EndPos) for
    // each of them in order, and is called only when the line takes part in the bounds.
    template <typename ForEach>
    void AddLine(std::size_t count, ForEach&& forEach) {
        if (count == 0 || count < merged_.count_) return;
        if (count > merged_.count_) {
            merged_.starts_.Clear();
            merged_.ends_.Clear();
            merged_.count_ = count;
            forEach([&](std::int64_t start, std::int64_t end) {
                merged_.starts_.Add(start);
                merged_.ends_.Add(end);
            });
            return;
        }
        starts_.Clear();
        ends_.Clear();
        ColumnBounds::Walk before(merged_);
        forEach([&](std::int64_t start, std::int64_t end) {
            std::int64_t mergedStart = 0;
            std::int64_t mergedEnd = 0;
            before.Next(mergedStart, mergedEnd);
            starts_.Add(std::min(start, mergedStart));
            ends_.Add(std::max(end, mergedEnd));
        });
        merged_.starts_.swap(starts_);
        merged_.ends_.swap(ends_);
    }
    void AddLine(const std::vector<FieldSpan>& fields);
    // Takes in the bounds merged over another part of the file, as if its lines had
    // been added here.
    void Merge(const ColumnBoundsMerger& other);
    const ColumnBounds& merged() const { return merged_; }

  private:
    ColumnBounds merged_;
    PositionSet starts_;  // the next bounds, while a line is merged
    PositionSet ends_;
};

}  // namespace colvanta
