/*
 * Compiles a wildcard mask into tokens, then walks a name along them. Both public matchers share
 * the compiler and the walker: file masks are compiled without sets or a limit on "*", so no mask
 * error arises there, while word masks have both and can throw. Case is dropped on both sides, in
 * the mask when it is compiled and in the name when a character is compared. A mask is compiled
 * again on every call, and nothing is kept between calls.
 */
#include "batch/wildcard_mask.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <vector>

namespace colvanta {
namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One element of a compiled mask.
struct MaskToken {
    enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;  // for sets

    // Folds `c` alone: `literal` and the range bounds must already be folded. A run answers false
    // because MatchTokens handles it before asking.
    bool Matches(char c) const {
        switch (kind) {
            case Literal:
                return Fold(c) == literal;
            case AnyChar:
                return true;
            case Set: {
                bool inSet = false;
                // A range whose bounds are reversed, as in "[z-a]", holds no character; negated,
                // it holds them all.
                for (const auto& [low, high] : ranges) inSet |= Fold(c) >= low && Fold(c) <= high;
                return inSet != negated;
            }
            case AnyRun:
                break;
        }
        return false;
    }
};

[[noreturn]] void FailMask(std::string_view mask, std::size_t position) {
    throw Failure(FormatTranslated("'%s' is an invalid mask at (%d)", std::string(mask), position));
}

std::vector<MaskToken> CompileMask(std::string_view mask, bool withSets) {
    constexpr int kMaxRuns = 30;
    std::vector<MaskToken> tokens;
    int runs = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        MaskToken token;
        const char c = mask[i];
        if (c == '*') {
            // Neighbouring stars count as one run, so "a**b" uses up one of the 30.
            if (!tokens.empty() && tokens.back().kind == MaskToken::AnyRun) continue;
            if (++runs > kMaxRuns && withSets) FailMask(mask, i + 1);
            token.kind = MaskToken::AnyRun;
        } else if (c == '?') {
            token.kind = MaskToken::AnyChar;
        } else if (c == '[' && withSets) {
            token.kind = MaskToken::Set;
            std::size_t j = i + 1;
            if (j < mask.size() && mask[j] == '!') {
                token.negated = true;
                ++j;
            }
            for (; j < mask.size() && mask[j] != ']'; ++j) {
                if (mask[j] == '-') FailMask(mask, j + 1);  // a range with nothing before it
                char high = Fold(mask[j]);
                // A "-" just before "]" makes no range: in "[a-]" the "a" stands alone and the
                // next turn rejects the "-". So does the second "-" of "[a-c-e]".
                if (j + 2 < mask.size() && mask[j + 1] == '-' && mask[j + 2] != ']') {
                    high = Fold(mask[j + 2]);
                    token.ranges.emplace_back(Fold(mask[j]), high);
                    j += 2;
                } else {
                    token.ranges.emplace_back(high, high);
                }
            }
            if (j >= mask.size()) FailMask(mask, mask.size() + 1);  // the set never closes
            if (token.ranges.empty()) FailMask(mask, j + 1);
            // Leaves `i` on the "]", which the loop's own step then passes.
            i = j;
        } else {
            token.literal = Fold(c);
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Greedy matching with backtracking to the last "*".
bool MatchTokens(std::string_view name, const std::vector<MaskToken>& tokens) {
    std::size_t n = 0;
    std::size_t t = 0;
    std::size_t starToken = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t].kind == MaskToken::AnyRun) {
            // The star first stands for nothing; its place is kept for a retry.
            starToken = t++;
            starName = n;
        } else if (t < tokens.size() && tokens[t].Matches(name[n])) {
            ++t;
            ++n;
        } else if (starToken != std::string_view::npos) {
            // The last star takes one more character and the rest is tried again. "aab" against
            // "*ab" fails at the second "a", then matches with the star holding the first.
            t = starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == MaskToken::AnyRun) ++t;
    return t == tokens.size();
}

}  // namespace

std::vector<std::string> SplitWordList(std::string_view text, bool keepEmpty) {
    std::vector<std::string> items;
    std::string current;
    bool pending = false;  // text or a separator since the last item
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';' || c == '\r' || c == '\n') {
            // CR LF is one separator; taken as two it would add an empty item when empty items are
            // kept.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (keepEmpty || !current.empty()) items.push_back(current);
            current.clear();
            pending = false;
        } else {
            current.push_back(c);
            pending = true;
        }
    }
    if (pending) items.push_back(current);
    return items;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    // Compiled, this mask would demand a dot and refuse "README".
    if (mask == "*.*") return true;
    return MatchTokens(name, CompileMask(mask, false));
}

bool MatchesAnyWord(std::string_view name, std::string_view words) {
    const std::string lowerName = LowerCaseAscii(name);
    // Words are compiled one at a time, so a malformed word after a matching one is not reported.
    // Empty words are dropped, which `front()` below relies on.
    for (std::string word : SplitWordList(LowerCaseAscii(words), false)) {
        if (word.front() != '*') word = "*" + word;
        if (word.rfind('*') != word.size() - 1) word.push_back('*');
        if (MatchTokens(lowerName, CompileMask(word, true))) return true;
    }
    return false;
}

}  // namespace colvanta
