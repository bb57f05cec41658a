#pragma once

#include "common/byte_sink.h"

#include <string>

typedef struct _GsfOutput GsfOutput;
typedef struct _GsfOutfile GsfOutfile;

namespace colvanta {

// An OLE2 compound document holding one stream, written by libgsf: the container of an
// Excel 97-2003 workbook. The stream's bytes are written through Write; Close finishes
// the file. Write and Close throw Failure when the file refuses them.
class CompoundDocumentStream : public ByteSink {
  public:
    // Creates (or empties) the file at `path`, its root named as Excel's workbooks are.
    CompoundDocumentStream(const std::string& path, const std::string& streamName);
    ~CompoundDocumentStream() override;
    CompoundDocumentStream(const CompoundDocumentStream&) = delete;
    CompoundDocumentStream& operator=(const CompoundDocumentStream&) = delete;

    void Write(std::string_view bytes) override;
    void Close();

  private:
    void Release();

    std::string path_;
    GsfOutput* file_ = nullptr;
    GsfOutfile* document_ = nullptr;
    GsfOutput* stream_ = nullptr;
};

}  // namespace colvanta
