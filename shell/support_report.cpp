/*
 * Builds the texts for asking for support and for the About box. OSDescription gathers what it can
 * read about the system, and ErrorReportAddress joins such a description, the product name and the
 * error lines into one mailto address, with UrlEscape applied to the subject and to each piece of
 * the body.
 */
#include "shell/support_report.h"

#include "common/translate.h"

#include <sys/utsname.h>

#include <fstream>

namespace colvanta {

const char* const SupportMailbox = COLVANTA_SUPPORT_MAILBOX;
const char* const ProductPageUrl = COLVANTA_PRODUCT_PAGE_URL;
const char* const AboutHolderText = COLVANTA_ABOUT_HOLDER;

std::string UrlEscape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // The worst case, in which each byte becomes three characters.
    escaped.reserve(text.size() * 3);
    for (const char c : text) {
        // A plain char may be signed, and a byte such as 0xE9 would then give a negative index
        // into kHex below.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_') {
            escaped += c;
        } else if (byte == ' ') {
            escaped += "%20";
        } else {
            escaped += '%';
            // The high half comes first: 0xE9 gives 14 and 9, so "%E9".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

std::string OSDescription(const std::string& osReleaseFile) {
    std::string description;
    // A file that does not open yields no lines, and the description then starts with the kernel.
    std::ifstream release(osReleaseFile);
    for (std::string line; std::getline(release, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=". There is no break, so a later such line replaces an
        // earlier one.
        description = line.substr(12);
        if (description.size() >= 2 && (description.front() == '"' || description.front() == '\''))
            description = description.substr(1, description.size() - 2);
    }
    struct utsname system {};
    if (uname(&system) == 0) {
        // The line feed goes in only after a name, so the text never starts with an empty line.
        if (!description.empty()) description += '\n';
        description +=
            std::string(system.sysname) + " " + system.release + "\n(" + system.machine + ")";
    }
    return description;
}

std::string ErrorReportAddress(const std::string& mailbox, const std::string& productName,
                               const std::string& osDescription,
                               const std::vector<std::string>& errors) {
    std::string system = osDescription;
    for (char& c : system) {
        if (c == '\n') c = ' ';
    }
    std::string errorLines = Translate("Error Logs : ") + "\r\n";
    for (const std::string& line : errors) errorLines += line + "\r\n";
    // The "?Subject=" and "&Body=" marks stay outside UrlEscape, while an "&" or "=" within the
    // texts is escaped and cannot start another field. The mailbox goes in as given.
    return "mailto:" + mailbox +
           "?Subject=" + UrlEscape(Translate("Conversion Error, please help!")) + "&Body=" +
           UrlEscape(Translate("Please fill in details of your error to send in for support.") +
                     "\r\n\r\n") +
           UrlEscape(Translate("Product Name : ") + productName + "\r\n") +
           UrlEscape(Translate("OS : ") + system + "\r\n") + UrlEscape(errorLines);
}

std::string AboutText(const std::string& holder, const std::string& productPage) {
    return FormatTranslated("Copyright (C) %s. All rights reserved.", holder) + "\r\n\r\n" +
           productPage;
}

}  // namespace colvanta
