#pragma once

#include "common/byte_sink.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace colvanta {

// A zip file written through minizip: entries it deflates itself, and entries deflated
// elsewhere whose raw deflate stream is handed to it, with zip64 records where such an
// entry may pass 4 GiB.
class ZipPackage {
  public:
    // Creates (or replaces) `path`. Throws Failure.
    explicit ZipPackage(const std::string& path);
    // Unfinished, the file is left as it is: the caller drops it.
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // An entry deflated here.
    void Add(const std::string& name, std::string_view bytes);
    // An entry deflated elsewhere: its stream goes to `raw()`, and EndRaw gives the CRC-32
    // and the size of what was deflated. `zip64`: the entry may pass 4 GiB.
    void BeginRaw(const std::string& name, bool zip64);
    ByteSink& raw() { return raw_; }
    void EndRaw(std::uint32_t crc, std::uint64_t size);
    // Where the next byte goes in the file: after BeginRaw, where the entry's stream begins.
    std::uint64_t position() const;
    // Overwrites bytes already written (a part of a stream whose length is fixed but whose
    // text was known only at the end). Throws Failure.
    void Overwrite(std::uint64_t offset, std::string_view bytes);
    // Writes the central directory and closes the file. Throws Failure.
    void Close();

  private:
    class RawSink : public ByteSink {
      public:
        explicit RawSink(ZipPackage& package) : package_(package) {}
        void Write(std::string_view bytes) override;

      private:
        ZipPackage& package_;
    };
    void Check(int status) const;

    std::string path_;
    std::FILE* file_ = nullptr;  // opened for minizip, which writes through it
    void* zip_ = nullptr;
    RawSink raw_{*this};
};

}  // namespace colvanta
