/*
 * Checks the support texts against literal results, so the English wording, the escapes and the
 * line ends are all fixed here. The expected texts are the untranslated messages, and the system's
 * own name is tested with a file written into a temporary folder, while the kernel and machine
 * parts come from the computer running the test.
 */
#include "shell/support_report.h"

#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(UrlEscape, KeepsLettersDigitsAndThreeMarks) {
    // The lone 0xE9 is not valid UTF-8 and shows that bytes are escaped, not characters. The null
    // byte needs the explicit length 2, since a string built from the literal alone would end
    // before it.
    const std::pair<std::string, std::string> cases[] = {
        {"a b-c.d_e/f", "a%20b-c.d_e%2Ff"},
        {"\r\n", "%0D%0A"},
        {"\xE9", "%E9"},
        {"AZaz09", "AZaz09"},
        {"~!*'();:@&=+$,?#[]%", "%7E%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%3F%23%5B%5D%25"},
        {std::string("\0\x7F", 2), "%00%7F"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(UrlEscape(text), escaped) << text;
}

TEST(ErrorReport, AddressWithSubjectSystemAndEveryErrorLine) {
    const std::string address =
        ErrorReportAddress("help@example.org", "Colvanta 2.0 Build130830",
                           "Debian GNU/Linux 12 (bookworm)\nLinux 6.1.0\n(x86_64)", {"x", "y"});
    EXPECT_THAT(address, StartsWith("mailto:help@example.org?Subject=Conversion%20Error%2C%20"
                                    "please%20help%21&Body=Please%20fill%20in%20details"));
    EXPECT_THAT(address, HasSubstr("Product%20Name%20%3A%20Colvanta%202.0%20Build130830%0D%0A"));
    // The system's line feeds become spaces.
    EXPECT_THAT(address, HasSubstr("OS%20%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%20"
                                   "Linux%206.1.0%20%28x86_64%29%0D%0A"));
    EXPECT_THAT(address, EndsWith("Error%20Logs%20%3A%20%0D%0Ax%0D%0Ay%0D%0A"));
    // With no system and no errors both headings remain, each followed by its line end.
    EXPECT_THAT(ErrorReportAddress("m@x", "P", "", {}),
                EndsWith("OS%20%3A%20%0D%0AError%20Logs%20%3A%20%0D%0A"));
}

TEST(OSDescription, PrettyNameThenKernelThenMachine) {
    testing::TempFolder folder;
    testing::WriteFileBytes(folder / "os-release",
                            "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                            "(bookworm)\"\nID=debian\n");
    const std::string description = OSDescription(folder / "os-release");
    // Only the start and the closing bracket are compared, because the release and machine differ
    // between computers.
    EXPECT_THAT(description, StartsWith("Debian GNU/Linux 12 (bookworm)\nLinux "));
    EXPECT_THAT(description, EndsWith(")"));
    // Without the file the kernel comes first, with no line feed before it.
    EXPECT_THAT(OSDescription(folder / "missing"), StartsWith("Linux "));
}

TEST(AboutText, NoticeEmptyLineAndPage) {
    EXPECT_EQ(AboutText("Holder Ltd", "https://example.org/"),
              "Copyright (C) Holder Ltd. All rights reserved.\r\n\r\nhttps://example.org/");
}

}  // namespace
}  // namespace colvanta
