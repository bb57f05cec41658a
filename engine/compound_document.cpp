#include "engine/compound_document.h"

#include "common/failure.h"
#include "common/translate.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace colvanta {
namespace {

// The class of an Excel workbook's root storage, {00020820-0000-0000-C000-000000000046},
// as the compound document stores it.
constexpr guint8 kExcelWorkbookClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::string ReasonOf(GsfOutput* output) {
    const GError* error = output ? gsf_output_error(output) : nullptr;
    return error && error->message ? error->message : std::string(std::strerror(errno));
}

// Closes and frees `output`; the reason it could not be closed, or empty. The document
// closes the file it was written to itself.
std::string Finish(GsfOutput* output) {
    if (!output) return {};
    const bool closed = gsf_output_is_closed(output) || gsf_output_close(output);
    const std::string reason = closed ? std::string() : ReasonOf(output);
    g_object_unref(output);
    return reason;
}

}  // namespace

CompoundDocumentStream::CompoundDocumentStream(const std::string& path,
                                               const std::string& streamName)
    : path_(path) {
    // Opened here rather than by libgsf, which would write beside `path` and rename: the
    // caller's file may have no name in any folder.
    std::FILE* handle = std::fopen(path.c_str(), "wb");
    if (!handle) {
        throw Failure(
            FormatTranslated("Cannot create file %s: %s", path, std::string(std::strerror(errno))));
    }
    file_ = gsf_output_stdio_new_FILE(path.c_str(), handle, FALSE);
    document_ = gsf_outfile_msole_new(file_);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(document_), kExcelWorkbookClass);
    stream_ = gsf_outfile_new_child(document_, streamName.c_str(), FALSE);
    if (!stream_) {
        const std::string reason = ReasonOf(GSF_OUTPUT(document_));
        Release();
        throw Failure(FormatTranslated("Cannot write the workbook %s: %s", path_, reason));
    }
}

CompoundDocumentStream::~CompoundDocumentStream() {
    Release();
}

void CompoundDocumentStream::Release() {
    // Not closed: what was written is the caller's to throw away.
    Finish(std::exchange(stream_, nullptr));
    Finish(GSF_OUTPUT(std::exchange(document_, nullptr)));
    Finish(std::exchange(file_, nullptr));
}

void CompoundDocumentStream::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!gsf_output_write(stream_, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()))) {
        throw Failure(
            FormatTranslated("Cannot write the workbook %s: %s", path_, ReasonOf(stream_)));
    }
}

void CompoundDocumentStream::Close() {
    // The stream, then the directory and tables of the document, then the file; each is
    // finished even when one before it failed.
    std::string reason;
    for (GsfOutput* output :
         {std::exchange(stream_, nullptr), GSF_OUTPUT(std::exchange(document_, nullptr)),
          std::exchange(file_, nullptr)}) {
        const std::string failed = Finish(output);
        if (reason.empty()) reason = failed;
    }
    if (!reason.empty())
        throw Failure(FormatTranslated("Cannot write the workbook %s: %s", path_, reason));
}

}  // namespace colvanta
