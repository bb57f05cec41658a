// How cells read as numbers and dates: alone in their column, and as a column decides.
#include "engine/column_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colvanta {
namespace {

// Builds the settings of one made-up region. The cases lean on the date pattern as much as on the
// separators: where no day in a column is above 12, it settles the order, so 02/01/2026 is 1
// February under "mm/dd/yy" and 2 January under "dd/mm/yyyy".
RegionalSettings Region(const char* currency, const char* thousands, const char* decimal,
                        const char* shortDate) {
    RegionalSettings regional{currency, thousands, decimal, TextEncoding::SingleByte};
    regional.shortDateFormat = shortDate;
    return regional;
}

// Has no currency symbol of its own, yet the cases below still expect "CHF 12.00" and "1.234,56
// EUR" to read as numbers under it. Otherwise it equals kUs.
const RegionalSettings kC = Region("", ",", ".", "mm/dd/yy");
const RegionalSettings kUs = Region("$", ",", ".", "mm/dd/yy");
const RegionalSettings kGerman = Region("€", ".", ",", "dd.mm.yyyy");
// The thousands separator is the narrow no-break space. The cases expect U+00A0 to group digits
// here as well, so the region's separator is not the only one accepted.
const RegionalSettings kFrench = Region("€", "\u202F", ",", "dd/mm/yyyy");
const RegionalSettings kSwiss = Region("CHF", "\u2019", ".", "dd.mm.yy");
// Same separators as kUs but day first. The lakh grouping of "12,34,567.00" comes from the cell's
// own shape, as nothing in these settings asks for it.
const RegionalSettings kIndian = Region("₹", ",", ".", "dd/mm/yy");

// The cells of one column, typed as the column decides. `readEverything`: with evidence
// that decides the same but says the column may hold numbers and dates, so that no cell
// is taken for text unread.
std::vector<TypedCell> TypeColumn(const std::vector<std::string>& cells,
                                  const RegionalSettings& regional,
                                  const NumberSyntax* syntax = nullptr,
                                  bool readEverything = false) {
    // The cells are UTF-8 literals, so the encoding is passed as Utf8 whatever the region's own
    // encoding field says.
    TableTyping typing(regional, syntax, TextEncoding::Utf8);
    std::vector<ColumnEvidence> evidence(1);
    // Every cell is observed before any is typed, because a later cell can change how an earlier
    // one reads: 15/01/2026 in the second row turns 02/01/2026 above it into 2 January under a US
    // region.
    for (const std::string& cell : cells) typing.Observe(cell, ColumnType::Auto, evidence[0]);
    if (readEverything) {
        // Raises only the count of date-shaped cells. dayFirst and monthFirst stay as they were,
        // so the order of day and month is decided as before.
        ++evidence[0].dates;
        // A column that already has a number may hold numbers anyway, and its counts must stay
        // untouched so that it decides the same. With none, 1 number is set against at least 2
        // texts, which keeps decorations such as "(12)" from being read.
        if (evidence[0].numbers == 0) {
            evidence[0].numbers = 1;  // still fewer than the texts: no column of numbers
            evidence[0].texts += 2;
        }
    }
    typing.Decide(evidence);
    std::vector<TypedCell> typed;
    for (const std::string& cell : cells) typed.push_back(typing.Type(0, cell, ColumnType::Auto));
    return typed;
}

// "number 1200 #,##0.00", "date 2026-01-02 dd.mm.yyyy", "text".
std::string Shown(const TypedCell& cell);

// The cells of one column as the column decides to store them.
std::vector<std::string> ShownColumn(const std::vector<std::string>& cells,
                                     const RegionalSettings& regional,
                                     const NumberSyntax* syntax = nullptr) {
    std::vector<std::string> shown;
    // Gives one string per cell in the order of the cells, so a test can compare the whole column
    // at once.
    for (const TypedCell& cell : TypeColumn(cells, regional, syntax)) shown.push_back(Shown(cell));
    return shown;
}

// A column's cells, and what each should store, as a case of a table.
struct ColumnCase {
    const char* name;
    const RegionalSettings* regional;
    std::vector<std::string> cells;
    // One entry for each cell, in the same order. It stays empty in the test that compares two
    // typings with each other instead of with fixed results.
    std::vector<std::string> shown;
};

std::string Shown(const TypedCell& cell) {
    switch (cell.kind) {
        case TypedCell::Kind::Number:
            // The format is taken from the look itself, not from FormatText. A plain number
            // without a format of its own therefore ends in a bare space, which is why "42" is
            // expected as "number 42 ".
            return "number " + cell.StoredText() + " " + NumberFormatOf(cell.number.look);
        case TypedCell::Kind::Date:
            return "date " + cell.StoredText() + " " + cell.date.numberFormat;
        case TypedCell::Kind::Text:
            // Tells text that the column's decimal separator ruled out from ordinary text; without
            // this a lost number such as "12.5" in a comma column would look like any word.
            return cell.contradicts ? "text (other separator)" : "text";
        default:
            return "empty";
    }
}

// A lone cell is all the evidence its column has. "42,10" can only have a decimal comma, so it
// overrules the "." of its region, while "1,234" fits both readings and falls back to the region.
// A lone number also makes a column of numbers, so currencies, parentheses and trailing minus
// signs are read.
TEST(TableTyping, ACellAloneInItsColumnReadsAsWrittenInEveryLocale) {
    struct Case {
        const char* locale;
        const RegionalSettings* regional;
        const char* text;
        const char* shown;  // what a workbook stores, with its number format
    };
    const Case cases[] = {
        // The separator that ends the number with other than three digits is decimal.
        {"C", &kC, "42,10", "number 42.1 0.00"},
        {"C", &kC, "12,5", "number 12.5 0.0"},
        {"C", &kC, "1.200,00", "number 1200 #,##0.00"},
        {"C", &kC, "1,800.00", "number 1800 #,##0.00"},
        {"C", &kC, "3.14159", "number 3.14159 0.00000"},
        {"de_DE", &kGerman, "42.10", "number 42.1 0.00"},
        {"de_DE", &kGerman, "1.200,00", "number 1200 #,##0.00"},
        // One separator and three digits: the region decides.
        {"C", &kC, "1,234", "number 1234 #,##0"},
        {"de_DE", &kGerman, "1.234", "number 1234 #,##0"},
        {"de_DE", &kGerman, "1,234", "number 1.234 0.000"},
        {"en_US", &kUs, "1.234", "number 1.234 0.000"},
        // Groups of three only (or the Indian lakh grouping).
        {"en_US", &kUs, "12,34", "number 12.34 0.00"},  // two digits: "," is decimal
        {"en_US", &kUs, "1,2345.00", "text"},
        {"en_IN", &kIndian, "12,34,567.00", "number 1234567 #,##0.00"},
        {"en_IN", &kIndian, "₹ 1,00,000", "number 100000 \"₹ \"#,##0"},
        // Spaces, no-break spaces and apostrophes group digits too.
        {"fr_FR", &kFrench, "1\u202F234,56", "number 1234.56 #,##0.00"},
        {"fr_FR", &kFrench, "1\u00A0234\u00A0567,8 €", "number 1234567.8 #,##0.0\" €\""},
        {"fr_FR", &kFrench, "12,5\u00A0%", "number 0.125 0.0%"},
        {"de_CH", &kSwiss, "1'234.50", "number 1234.5 #,##0.00"},
        {"de_CH", &kSwiss, "CHF 1\u2019234.50", "number 1234.5 \"CHF \"#,##0.00"},
        {"C", &kC, "1 234 567", "number 1234567 #,##0"},
        // Negatives and currencies, in a column of numbers.
        {"de_DE", &kGerman, "310,00-", "number -310 0.00"},
        {"en_US", &kUs, "(1,234.56)", "number -1234.56 #,##0.00;(#,##0.00)"},
        {"en_US", &kUs, "$1,237.50", "number 1237.5 \"$\"#,##0.00"},
        {"en_US", &kUs, "-$1,234.50", "number -1234.5 \"$\"#,##0.00"},
        {"de_DE", &kGerman, "€ 1.234,56", "number 1234.56 \"€ \"#,##0.00"},
        {"C", &kC, "1.234,56 EUR", "number 1234.56 #,##0.00\" EUR\""},
        {"C", &kC, "CHF 12.00", "number 12 \"CHF \"0.00"},
        {"C", &kC, "-12%", "number -0.12 0%"},
        {"C", &kC, "12.5%", "number 0.125 0.0%"},
        // Codes and what only looks like a number stay text.
        {"C", &kC, "00123", "text"},
        {"C", &kC, "1.2.3", "text"},
        {"C", &kC, "192.168.1.1", "text"},
        {"C", &kC, "$5%", "text"},
        {"C", &kC, "- 12", "text"},
        {"C", &kC, "ABC-123", "text"},
        {"C", &kC, "1000000000000000", "text"},
        // Dates are never numbers.
        {"C", &kC, "12.01.2026", "date 2026-12-01 mm.dd.yyyy"},
        {"de_DE", &kGerman, "12.01.2026", "date 2026-01-12 dd.mm.yyyy"},
        {"de_DE", &kGerman, "31.02.2026", "text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownColumn({c.text}, *c.regional)[0], c.shown)
            << c.locale << " \"" << c.text << '"';
    }
}

TEST(TableTyping, AColumnDecidesItsDecimalSeparatorAndNamesWhatContradicts) {
    // In the first case four cells, such as "42,10" and "(820,40)", read only with a decimal
    // comma, so the ambiguous "1.234" becomes 1234 against the US region. In the third, three
    // comma cells stand against one "12.5", which is then flagged. In the fifth, "(12)" is one
    // possible number among five texts, too few for a column of numbers.
    const ColumnCase cases[] = {
        {"a German ledger under a US locale",
         &kUs,
         {"Betrag", "1.200,00", "42,10", "1.234", "315,50-", "(820,40)", "-----------"},
         {"text", "number 1200 #,##0.00", "number 42.1 0.00", "number 1234 #,##0",
          "number -315.5 0.00", "number -820.4 0.00;(0.00)", "text"}},
        {"a US statement under a German locale",
         &kGerman,
         {"Amount", "1,800.00", "12.5", "1,234", "$1,237.50"},
         {"text", "number 1800 #,##0.00", "number 12.5 0.0", "number 1234 #,##0",
          "number 1237.5 \"$\"#,##0.00"}},
        {"one cell written the other way stays text",
         &kC,
         {"1.234,50", "2.000,00", "7,25", "12.5"},
         {"number 1234.5 #,##0.00", "number 2000 #,##0.00", "number 7.25 0.00",
          "text (other separator)"}},
        {"ambiguous cells take the region's separator",
         &kGerman,
         {"1.234", "5.000"},
         {"number 1234 #,##0", "number 5000 #,##0"}},
        {"negatives and currencies outside a column of numbers stay text",
         &kUs,
         {"Note", "see (12)", "(12)", "paid", "open", "EUR"},
         {"text", "text", "text", "text", "text", "text"}},
        {"plain numbers are numbers in any column",
         &kUs,
         {"Note", "42", "paid", "open"},
         {"text", "number 42 ", "text", "text"}},
    };
    // Whole columns are compared, so a missing or extra cell fails as well as a wrong one.
    for (const ColumnCase& c : cases)
        EXPECT_EQ(ShownColumn(c.cells, *c.regional), c.shown) << c.name;
}

TEST(TableTyping, ALayoutsNumberKeysDecide) {
    // Only these three keys are set, and each differs from the US region used below, so a result
    // that follows the region shows that a key was ignored.
    NumberSyntax german;
    german.decimalSeparator = ",";
    german.thousandsSeparator = ".";
    german.currencySymbol = "€";
    NumberSyntax noNegatives;
    // This one key governs both ways of writing a negative: "(12.00)" and "12.00-" are each
    // expected to stay text, while "12.00" is still a number.
    noNegatives.accountingNegatives = false;
    struct Case {
        const NumberSyntax* syntax;
        std::vector<std::string> cells;
        std::vector<std::string> shown;
    };
    // In the first case "42.10" is the only cell that settles a separator by itself, and it speaks
    // for ".". The layout's "," still wins, so the cell is flagged as contradicting. The layout's
    // symbol also displaces the region's: "$5" is text and "€ 5" is a number.
    const Case cases[] = {
        // A date is never a number, whatever the separators: 12.01.2026 is no 12012026
        // (no day above 12: the region, US here, puts the month first).
        {&german,
         {"12.01.2026", "02.01.2026", "1.234", "42.10", "$5", "€ 5"},
         {"date 2026-12-01 mm.dd.yyyy", "date 2026-02-01 mm.dd.yyyy", "number 1234 #,##0",
          "text (other separator)", "text", "number 5 \"€ \"0"}},
        {&noNegatives, {"12.00", "(12.00)", "12.00-"}, {"number 12 0.00", "text", "text"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownColumn(c.cells, kUs, c.syntax), c.shown) << c.cells[0];
}

TEST(TableTyping, DateShapesAndTheOrderOfDayAndMonth) {
    // The format records how the cell was written, so "2026/1/2" gives "yyyy/m/d" and "3 Okt 2025"
    // gives a single "d". Two-digit years count in "12-Jan-26" but not between spaces, where "28
    // Feb 17" stays text. In the third case 15/01/2026 also settles 03/04/26 as 3 April.
    const ColumnCase cases[] = {
        {"shapes that fix the order",
         &kUs,
         {"2026-01-12", "2026/1/2", "12-Jan-26", "12 Jan 2026", "Jan 12 2026", "January 12, 2026",
          "12. März 2026", "3 Okt 2025", "2026年1月12日"},
         {"date 2026-01-12 yyyy-mm-dd", "date 2026-01-02 yyyy/m/d", "date 2026-01-12 dd-mmm-yy",
          "date 2026-01-12 dd mmm yyyy", "date 2026-01-12 mmm dd yyyy",
          "date 2026-01-12 mmmm dd, yyyy", "date 2026-03-12 dd. mmmm yyyy",
          "date 2025-10-03 d mmm yyyy", "date 2026-01-12 yyyy\"年\"m\"月\"dd\"日\""}},
        {"impossible dates are text, not numbers",
         &kUs,
         {"31.02.2026", "13/13/2026", "2026-02-30", "30 Feb 2026", "28 Feb 17", "Feb 17 23"},
         {"text", "text", "text", "text", "text", "text"}},
        {"a day above 12 decides the column",
         &kUs,
         {"02/01/2026", "15/01/2026", "03/04/26"},
         {"date 2026-01-02 dd/mm/yyyy", "date 2026-01-15 dd/mm/yyyy", "date 2026-04-03 dd/mm/yy"}},
        {"and a month first likewise",
         &kGerman,
         {"02.01.2026", "01.15.2026"},
         {"date 2026-02-01 mm.dd.yyyy", "date 2026-01-15 mm.dd.yyyy"}},
        {"without such a day the region decides",
         &kGerman,
         {"02/01/2026"},
         {"date 2026-01-02 dd/mm/yyyy"}},
        {"a US region", &kUs, {"02/01/2026"}, {"date 2026-02-01 mm/dd/yyyy"}},
    };
    for (const ColumnCase& c : cases)
        EXPECT_EQ(ShownColumn(c.cells, *c.regional), c.shown) << c.name;
}

// A column whose evidence saw no number (or no date) types its cells without reading them
// as one: the same cells as when every cell is read.
TEST(TableTyping, AColumnWithoutNumbersOrDatesTypesAsIfEveryCellWereRead) {
    // The expected lists are empty because the two typings are compared with each other. The
    // columns mix blanks, rules, codes and lone symbols, cells that must come out the same whether
    // they were parsed or skipped.
    const ColumnCase cases[] = {
        {"names", &kUs, {"Customer", "Contoso Ltd", "Coho Winery", "-----", "  "}, {}},
        {"names and dates", &kUs, {"Due", "2026-01-12", "02/01/2026", "15/01/2026", "n/a"}, {}},
        {"dates only", &kGerman, {"02.01.2026", "12. März 2026", "31.02.2026"}, {}},
        {"codes and decorations", &kUs, {"ACC-7389", "(see)", "$", "EUR", "12-Jan", "-"}, {}},
        {"numbers among texts", &kGerman, {"Note", "paid", "1.234", "12,5", "12.5", "x"}, {}},
        {"a thin space region", &kFrench, {"Name", "Dupont", "1\u202F234,50"}, {}},
    };
    for (const ColumnCase& c : cases) {
        std::vector<std::string> shown, everything;
        for (const TypedCell& cell : TypeColumn(c.cells, *c.regional)) shown.push_back(Shown(cell));
        for (const TypedCell& cell : TypeColumn(c.cells, *c.regional, nullptr, true))
            everything.push_back(Shown(cell));
        // If the evidence overlooked a cell that can be read, the first list would show text where
        // the second shows a number or a date.
        EXPECT_EQ(shown, everything) << c.name;
    }
}

// Puts the seven counters in one line in a fixed order, so two sets of evidence compare as strings
// and a failure prints all the counts.
std::string EvidenceText(const ColumnEvidence& e) {
    return std::to_string(e.dotDecimal) + " " + std::to_string(e.commaDecimal) + " " +
           std::to_string(e.dayFirst) + " " + std::to_string(e.monthFirst) + " " +
           std::to_string(e.numbers) + " " + std::to_string(e.texts) + " " +
           std::to_string(e.dates);
}

TEST(TableTyping, TypingWhileTheEvidenceIsGatheredReadsAsTypingAfterIt) {
    // A table typed by what its first rows say, gathering the evidence as it goes, must
    // store what the table typed after all its evidence stores whenever the two typings
    // read every cell alike; and the evidence gathered so is the evidence.
    const std::vector<std::vector<std::string>> columns = {
        {"Qty", "3,513", "1,607", "260", "12,345", "1.234", "-----"},
        {"Price", "2,356.14", "1.446,44", "197.49", "12,5", "(1,234.50)", "$12.00", "7%"},
        {"Due", "2026-01-12", "02/01/2026", "15/01/2026", "n/a", "12. März 2026", "31.02.2026"},
        {"Code", "ACC-7389", "00123", "(see)", "EUR", "12-Jan", "-", "1e5", "12 EUR"},
        {"Late", "", "x", "y", "z", "1,5", "2,25", "3,125", "4.5"},
        {"Swiss", "1\u2019234.50", "CHF 12", "1 234,50", "1\u202F234,50", "12.345,6"},
    };
    const RegionalSettings* regions[] = {&kUs, &kGerman, &kFrench, &kSwiss, &kIndian, &kC};
    for (const RegionalSettings* regional : regions) {
        // Tries guesses made from 0, 3, 6 and 9 rows. The longest columns have nine, heading
        // included, so the last round has seen everything and the first decides on no evidence at
        // all.
        for (std::size_t firstRows = 0; firstRows <= 9; firstRows += 3) {
            SCOPED_TRACE(regional->decimalSeparator + " after " + std::to_string(firstRows));
            TableTyping after(*regional, nullptr, TextEncoding::Utf8);
            std::vector<ColumnEvidence> all(columns.size()), first(columns.size());
            for (std::size_t k = 0; k < columns.size(); ++k) {
                for (std::size_t r = 0; r < columns[k].size(); ++r) {
                    after.Observe(columns[k][r], ColumnType::Auto, all[k]);
                    // The same cell goes into both sets, so `first` is always a true part of
                    // `all`, as ReadsEveryCellAs requires of the typing it is given.
                    if (r < firstRows) after.Observe(columns[k][r], ColumnType::Auto, first[k]);
                }
            }
            // Copied before either typing decides. Observe is const, so both start from the same
            // rules and differ only in the evidence they are given.
            TableTyping guess = after;
            after.Decide(all);
            guess.Decide(first);
            std::vector<ColumnEvidence> gathered(columns.size());
            std::vector<std::string> shownAfter, shownWhile;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                for (const std::string& cell : columns[k]) {
                    shownAfter.push_back(Shown(after.Type(k, cell, ColumnType::Auto)));
                    // The cell is typed by what the first rows decided, even as its evidence is
                    // added to gathered[k]; new evidence has no effect on the typing until Decide
                    // is called.
                    shownWhile.push_back(
                        Shown(guess.ObserveAndType(k, cell, ColumnType::Auto, gathered[k])));
                    // Typed by the final typing while observing: the readings it shares
                    // change nothing.
                    ColumnEvidence unused;
                    // Compares with the result just pushed for the same cell, so this must stay
                    // after the push to shownAfter.
                    EXPECT_EQ(Shown(after.ObserveAndType(k, cell, ColumnType::Auto, unused)),
                              shownAfter.back())
                        << cell;
                }
                // Must hold for every number of first rows: what a typing has decided may change
                // how a cell is typed but not what is counted from it.
                EXPECT_EQ(EvidenceText(gathered[k]), EvidenceText(all[k])) << columns[k][0];
            }
            // A copy, because `guess` is still needed as it was when it typed the cells. The
            // typing with the full evidence is the one that is asked, and the early one is its
            // argument.
            TableTyping decided = guess;
            decided.Decide(gathered);
            const bool same = decided.ReadsEveryCellAs(guess);
            // Keeps the test from passing for nothing: an answer that was always false would skip
            // the comparison below in every round.
            if (firstRows == 9) {
                EXPECT_TRUE(same);  // every row seen
            }
            // The typings may differ when the answer is false. After three rows "Late" has shown
            // no number, so the guess takes "1,5" for text, while the full evidence, two comma
            // cells to one dot cell, makes it 1.5.
            if (same) {
                EXPECT_EQ(shownWhile, shownAfter);
            }
        }
    }
}

TEST(CellNumber, PlainTextIsTheExactValueInCForm) {
    // The text is worked out from the digits as written: "1237.50" keeps its last zero, "0.001%"
    // moves the point two places to 0.00001, and "-0" loses its sign. "1e3" is written out, but
    // "1.5e-30" keeps its exponent.
    const std::pair<const char*, const char*> cases[] = {
        {"1.234,56-", "-1234.56"},
        {"12.5%", "0.125"},
        {"(1,234.56)", "-1234.56"},
        {"$1,237.50", "1237.50"},
        {"1e3", "1000"},
        {".5", "0.5"},
        {"-0", "0"},
        {"1.5e-30", "1.5e-30"},
        {"0.001%", "0.00001"},
    };
    NumberSyntaxRules rules;
    for (const auto& [text, plain] : cases) {
        // Only "1.234,56-" contains ",56", so it alone is read with a decimal comma; "(1,234.56)"
        // has ".56" and keeps the point. The separator is set anew for each case because `rules`
        // is shared by all of them.
        rules.decimal = std::string_view(text).find(",56") != std::string_view::npos ? "," : ".";
        const auto number = ReadCellNumber(text, rules);
        // Stops the test here on failure, since the next line dereferences the optional.
        ASSERT_TRUE(number) << text;
        EXPECT_EQ(number->PlainText(), plain) << text;
    }
}

}  // namespace
}  // namespace colvanta
