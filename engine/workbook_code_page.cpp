/*
 * Wraps an iconv descriptor that turns UTF-8 into one code page and reports whether every
 * character fitted. The constructor opens it or throws, and each Convert starts from a reset
 * state.
 */
#include "engine/workbook_code_page.h"

#include "common/failure.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace colvanta {

CodePageConverter::CodePageConverter(std::uint16_t codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t handle = iconv_open(name.c_str(), "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw Failure("The character set " + name + " is not available on this system");
    }
    // Stored only once it is valid; when the constructor throws, the destructor does not run and
    // closes nothing.
    handle_ = handle;
}

CodePageConverter::~CodePageConverter() {
    iconv_close(static_cast<iconv_t>(handle_));
}

bool CodePageConverter::Convert(std::string_view utf8, std::string& out) {
    auto handle = static_cast<iconv_t>(handle_);
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char chunk[256];
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t rc = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        // E2BIG only means that the chunk is full, so the loop goes on. Other errors give false,
        // with the text converted so far already in `out`.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        // glibc counts characters it replaced without an error as irreversible.
        if (rc != static_cast<std::size_t>(-1) && rc > 0) return false;
    }
    return true;
}

}  // namespace colvanta
