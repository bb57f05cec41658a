/*
 * Merged bounds are read back as spans, and both single lines and whole parts are fed through the
 * one AddLine template.
 */
#include "engine/column_bounds.h"

namespace colvanta {

std::vector<FieldSpan> ColumnBounds::ToNodes() const {
    std::vector<FieldSpan> nodes;
    nodes.reserve(count_);
    Walk walk(*this);
    for (FieldSpan node; walk.Next(node.StartPos, node.EndPos);) nodes.push_back(node);
    return nodes;
}

void ColumnBoundsMerger::AddLine(const std::vector<FieldSpan>& fields) {
    AddLine(fields.size(), [&](auto emit) {
        for (const FieldSpan& field : fields) emit(field.StartPos, field.EndPos);
    });
}

void ColumnBoundsMerger::Merge(const ColumnBoundsMerger& other) {
    // The part counts as one line: merging 3 columns into 5 changes nothing, while 7 replace them.
    AddLine(other.merged_.size(), [&](auto emit) {
        ColumnBounds::Walk walk(other.merged_);
        for (std::int64_t start, end; walk.Next(start, end);) emit(start, end);
    });
}

}  // namespace colvanta
