/*
 * Builds a zip archive on one stdio stream that the package owns and minizip writes through, by
 * way of the callbacks below. Small entries go through Add, which has minizip deflate them; an
 * entry deflated elsewhere goes through BeginRaw, writes to the raw sink, then EndRaw, and both
 * routes share that sink. One entry is open at a time, and Close ends the archive. A minizip
 * status other than ZIP_OK met before destruction becomes a Failure in Check.
 */
#include "engine/zip_package.h"

#include "common/failure.h"
#include "common/translate.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace colvanta {
namespace {

// Every entry is dated 1 January 1980, the first day a zip file knows, so that the same
// report makes the same file.
zip_fileinfo EntryInfo() {
    zip_fileinfo info{};
    // The date fills the upper 16 bits: years since 1980 from bit 25, month from bit 21, day from
    // bit 16. minizip reads its separate calendar fields only when this value is zero.
    info.dosDate = (0u << 25) | (1u << 21) | (1u << 16);
    return info;
}

// minizip writes through the package's own file, so that the package knows where each
// entry lies.
std::FILE* FileOf(voidpf stream) {
    return static_cast<std::FILE*>(stream);
}

voidpf ZCALLBACK OpenOwnFile(voidpf opaque, const void*, int) {
    return *static_cast<std::FILE**>(opaque);
}

uLong ZCALLBACK ReadOwnFile(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(std::fread(buffer, 1, size, FileOf(stream)));
}

uLong ZCALLBACK WriteOwnFile(voidpf, voidpf stream, const void* buffer, uLong size) {
    // With items of one byte the result counts bytes, so a short count tells minizip that the
    // write failed.
    return static_cast<uLong>(std::fwrite(buffer, 1, size, FileOf(stream)));
}

ZPOS64_T ZCALLBACK TellOwnFile(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(ftello(FileOf(stream)));
}

long ZCALLBACK SeekOwnFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return fseeko(FileOf(stream), static_cast<off_t>(offset), whence);
}

// The package closes the file itself, after minizip is done with it.
int ZCALLBACK KeepOwnFile(voidpf, voidpf stream) {
    return std::fflush(FileOf(stream));
}

int ZCALLBACK OwnFileError(voidpf, voidpf stream) {
    return std::ferror(FileOf(stream));
}

}  // namespace

ZipPackage::ZipPackage(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "w+b");
    if (!file_) {
        throw Failure(
            FormatTranslated("Cannot create file %s: %s", path, std::string(std::strerror(errno))));
    }
    // The last field is the opaque pointer that OpenOwnFile gets back, so minizip receives the
    // stream already opened above.
    zlib_filefunc64_def functions{OpenOwnFile, ReadOwnFile, WriteOwnFile, TellOwnFile,
                                  SeekOwnFile, KeepOwnFile, OwnFileError, &file_};
    zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip_) {
        // The destructor does not run when a constructor throws.
        std::fclose(file_);
        throw Failure(FormatTranslated("Cannot create file %s", path));
    }
}

ZipPackage::~ZipPackage() {
    // zipClose still writes through the file, so it comes before fclose. After Close both pointers
    // are null and nothing is left to do.
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
    if (file_) std::fclose(file_);
}

void ZipPackage::Check(int status) const {
    if (status == ZIP_OK) return;
    const std::string reason =
        errno != 0 ? std::strerror(errno) : "zip error " + std::to_string(status);
    throw Failure(FormatTranslated("Cannot write the workbook %s: %s", path_, reason));
}

void ZipPackage::Add(const std::string& name, std::string_view bytes) {
    const zip_fileinfo info = EntryInfo();
    errno = 0;
    Check(zipOpenNewFileInZip64(static_cast<zipFile>(zip_), name.c_str(), &info, nullptr, 0,
                                nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0));
    raw_.Write(bytes);
    Check(zipCloseFileInZip(static_cast<zipFile>(zip_)));
}

void ZipPackage::BeginRaw(const std::string& name, bool zip64) {
    const zip_fileinfo info = EntryInfo();
    errno = 0;
    Check(zipOpenNewFileInZip2_64(static_cast<zipFile>(zip_), name.c_str(), &info, nullptr, 0,
                                  nullptr, 0, nullptr, Z_DEFLATED, 1, 1, zip64 ? 1 : 0));
}

void ZipPackage::RawSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // minizip takes the length as an unsigned int, so 5 GiB go in five writes.
        const auto take = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        errno = 0;
        package_.Check(
            zipWriteInFileInZip(static_cast<zipFile>(package_.zip_), bytes.data(), take));
        bytes.remove_prefix(take);
    }
}

void ZipPackage::EndRaw(std::uint32_t crc, std::uint64_t size) {
    errno = 0;
    Check(zipCloseFileInZipRaw64(static_cast<zipFile>(zip_), size, crc));
}

std::uint64_t ZipPackage::position() const {
    return static_cast<std::uint64_t>(ftello(file_));
}

void ZipPackage::Overwrite(std::uint64_t offset, std::string_view bytes) {
    errno = 0;
    // pwrite bypasses the stdio buffer: bytes still waiting there would later land on top of the
    // new ones. It also leaves the file offset alone, so minizip goes on where it was.
    if (std::fflush(file_) != 0) Check(ZIP_ERRNO);
    while (!bytes.empty()) {
        const ssize_t n =
            pwrite(fileno(file_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Check(ZIP_ERRNO);
        offset += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ZipPackage::Close() {
    // Cleared before the call, so that the destructor does not close the archive again if Check
    // throws.
    void* zip = std::exchange(zip_, nullptr);
    errno = 0;
    Check(zipClose(static_cast<zipFile>(zip), nullptr));
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0) Check(ZIP_ERRNO);
}

}  // namespace colvanta
