// Writes a realistic 8-column PRN report of about the given size to standard output:
// every 60 lines a page of title, column headings, rule, data rows with right-aligned
// numbers and thousands separators, a blank line and a totals line.
//   generate_report <megabytes> [max-lines]
// or writes many small reports (about 2 KB each) into a folder:
//   generate_report --small <count> <folder>
#include "common/whole_number.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The seed is fixed, so the same program run with the same arguments writes the same report. It
// must not be zero: the shifts and XORs below would then give zero for ever.
std::uint64_t state = 88172645463325252ULL;
std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// A comma goes before a digit when the digits left, itself included, are a multiple of three: in
// 1234567 that is at 6 and 3 left, giving "1,234,567". The test for `i > 0` keeps "123" from
// starting with a comma.
std::string Grouped(std::uint64_t whole) {
    std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Works in whole cents, so nothing is rounded: 827711982 gives "8,277,119.82" and 5 gives "0.05".
// The buffer just holds the point, two digits and the closing zero.
std::string Money(std::uint64_t cents) {
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, ".%02u", static_cast<unsigned>(cents % 100));
    return Grouped(cents / 100) + fraction;
}

// Text that fills the width or exceeds it is returned whole, so a long value pushes the later
// columns right instead of being cut.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The callers pick from these lists with `% 10`, `% 5` and `% 4`; those numbers must change with
// the lists.
const char* const kCustomers[] = {
    "Northwind Traders", "Contoso Ltd",          "Fabrikam Inc",     "Adventure Works",
    "Tailspin Toys",     "Wide World Importers", "Alpine Ski House", "Blue Yonder Airlines",
    "Coho Winery",       "Litware Inc"};
const char* const kRegions[] = {"North", "South", "East", "West", "Central"};
const char* const kStatus[] = {"Shipped", "Open", "Invoiced", "Back order"};

}  // namespace

// One short page: title, headings, rule, data rows, blank line, total.
std::string SmallReport(int number) {
    // The column widths 24, 10, 8 and 16 add up to the 58 dashes of the rule.
    std::string text = "      DAILY SALES " + std::to_string(number) + "\r\n" +
                       Left("Customer", 24) + Left("Region", 10) + Right("Qty", 8) +
                       Right("Amount", 16) + "\r\n" + std::string(58, '-') + "\r\n";
    std::uint64_t total = 0;
    for (int row = 0; row < 26; ++row) {
        const std::uint64_t qty = 1 + Next() % 5000;
        const std::uint64_t amount = qty * (99 + Next() % 25000);
        total += amount;
        text += Left(kCustomers[Next() % 10], 24) + Left(kRegions[Next() % 5], 10) +
                Right(Grouped(qty), 8) + Right(Money(amount), 16) + "\r\n";
    }
    // 42 is the width of the first three columns, which puts the total under the amounts.
    return text + "\r\n" + Left("Total", 42) + Right(Money(total), 16) + "\r\n";
}

// Stops with 1 at the first file that cannot be opened, leaving those already written. The folder
// must exist, as opening a file does not create it.
int WriteSmallReports(int count, const std::string& folder) {
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/report" + std::to_string(i) + ".prn";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        const std::string text = SmallReport(i);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--small") {
        return WriteSmallReports(colvanta::ParseWholeNumber<int>(argv[2]).value_or(0), argv[3]);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate_report <megabytes> [max-lines]\n");
        return 2;
    }
    // A megabyte is 1,000,000 bytes here. An argument that is no number counts as 0, and then no
    // page is written.
    const std::uint64_t target =
        colvanta::ParseWholeNumber<std::uint64_t>(argv[1]).value_or(0) * 1000 * 1000;
    const std::uint64_t maxLines =
        argc > 2 ? colvanta::ParseWholeNumber<std::uint64_t>(argv[2]).value_or(0) : UINT64_MAX;
    std::uint64_t written = 0;
    std::uint64_t lines = 0;
    std::string page;
    auto emit = [&](const std::string& line) {
        page += line;
        page += "\r\n";
        ++lines;
    };
    // Both limits are looked at between pages, so the last page is always whole. A page has 60
    // lines: a maximum of 100 gives 120.
    for (int pageNumber = 1; written < target && lines < maxLines; ++pageNumber) {
        page.clear();
        emit(std::string(30, ' ') + "MONTHLY SALES REPORT" + std::string(30, ' ') + "Page " +
             std::to_string(pageNumber));
        emit(Left("Date", 12) + Left("Account", 12) + Left("Customer", 24) + Left("Region", 10) +
             Right("Qty", 8) + Right("Unit Price", 14) + Right("Amount", 18) + "  Status");
        emit(std::string(108, '-'));
        std::uint64_t qtyTotal = 0;
        // Needs 64 bits: 55 rows of up to 5000 pieces at 250,098 cents can reach 68,776,950,000.
        std::uint64_t amountTotal = 0;
        for (int row = 0; row < 55; ++row) {
            const std::uint64_t qty = 1 + Next() % 5000;
            const std::uint64_t price = 99 + Next() % 250000;
            const std::uint64_t amount = qty * price;
            qtyTotal += qty;
            amountTotal += amount;
            char date[16];
            // Days end at 28, so the date exists in every month.
            std::snprintf(date, sizeof date, "2026-%02u-%02u",
                          static_cast<unsigned>(1 + Next() % 12),
                          static_cast<unsigned>(1 + Next() % 28));
            emit(Left(date, 12) + Left("ACC-" + std::to_string(100000 + Next() % 900000), 12) +
                 Left(kCustomers[Next() % 10], 24) + Left(kRegions[Next() % 5], 10) +
                 Right(Grouped(qty), 8) + Right(Money(price), 14) + Right(Money(amount), 18) +
                 "  " + kStatus[Next() % 4]);
        }
        emit("");
        // 58 covers the four columns before the quantity, and the 14 blanks skip the unit price,
        // so both totals stand under their columns.
        emit(Left("Page total", 58) + Right(Grouped(qtyTotal), 8) + std::string(14, ' ') +
             Right(Money(amountTotal), 18));
        std::fwrite(page.data(), 1, page.size(), stdout);
        written += page.size();
    }
    return 0;
}
