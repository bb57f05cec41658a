#pragma once

#include <string>
#include <vector>

namespace colvanta {

// Set at build time (CMake: COLVANTA_SUPPORT_MAILBOX, COLVANTA_PRODUCT_PAGE_URL,
// COLVANTA_ABOUT_HOLDER).
extern const char* const SupportMailbox;
extern const char* const ProductPageUrl;
extern const char* const AboutHolderText;

// Percent-encoding byte by byte: A-Z, a-z, 0-9, "-", "." and "_" stay, a space is "%20",
// every other byte "%" and two upper-case hexadecimal digits.
std::string UrlEscape(const std::string& text);

// The running system: /etc/os-release's PRETTY_NAME, then the kernel's name and release,
// then the machine, with a line feed between the parts.
std::string OSDescription(const std::string& osReleaseFile = "/etc/os-release");

// The mailto address of the support e-mail: subject, the request to fill in details, the
// product, the system (its line feeds as spaces) and every error line.
std::string ErrorReportAddress(const std::string& mailbox, const std::string& productName,
                               const std::string& osDescription,
                               const std::vector<std::string>& errors);

// The About box: the rights notice with the holder, an empty line and the product page.
std::string AboutText(const std::string& holder, const std::string& productPage);

}  // namespace colvanta
