/*
 * Estimates how far a run has come from planned file sizes and a running counter of bytes read.
 * Planned sets the totals and clears the counts, so it comes first; FileStarted and FileFinished
 * then enclose each file. Fraction and Text both rest on BytesDone.
 */
#include "batch/run_progress.h"

#include "common/size_text.h"
#include "common/translate.h"

#include <algorithm>

namespace colvanta {

void RunProgress::Planned(long files, std::uint64_t bytes, Clock::time_point now) {
    planned_ = true;
    files_ = files;
    bytes_ = bytes;
    filesDone_ = 0;
    bytesDone_ = currentBytes_ = 0;
    started_ = now;
}

void RunProgress::FileStarted(std::uint64_t bytes, std::uint64_t readNow) {
    currentBytes_ = bytes;
    readAtFileStart_ = readNow;
}

void RunProgress::FileFinished() {
    ++filesDone_;
    // The file counts with its full announced size, however much was read; clearing currentBytes_
    // keeps it from counting twice.
    bytesDone_ += currentBytes_;
    currentBytes_ = 0;
}

std::uint64_t RunProgress::BytesDone(std::uint64_t readNow) const {
    // A counter below its starting value would wrap around in unsigned subtraction, so it counts
    // as nothing read.
    const std::uint64_t read = readNow >= readAtFileStart_ ? readNow - readAtFileStart_ : 0;
    // Half the bytes read count, up to the file's size: with 300 done and a 200-byte file, 100
    // read gives 350 and 600 read gives 500.
    return std::min(bytesDone_ + std::min(currentBytes_, read / 2), bytes_);
}

double RunProgress::Fraction(std::uint64_t readNow) const {
    if (bytes_ > 0) return static_cast<double>(BytesDone(readNow)) / static_cast<double>(bytes_);
    // When the planned files are all empty, progress goes by file count.
    if (files_ > 0) return static_cast<double>(filesDone_) / static_cast<double>(files_);
    return 0;
}

double RunProgress::SecondsSincePlanned(Clock::time_point now) const {
    return std::chrono::duration<double>(now - started_).count();
}

std::string RunProgress::Text(long filesDone, long files, std::uint64_t bytesDone,
                              std::uint64_t bytes, double seconds) {
    std::string text = FormatTranslated("%d of %d files, %s of %s", filesDone, files,
                                        SizeText(bytesDone), SizeText(bytes));
    // These conditions also keep both divisions from dividing by zero. 600 of 1000 bytes in 3
    // seconds is 200 a second, leaving 2 seconds.
    if (seconds >= 1 && bytesDone > 0) {
        const double rate = static_cast<double>(bytesDone) / seconds;
        text += ", " + SizeText(static_cast<std::uint64_t>(rate)) + "/s";
        if (bytes > bytesDone) {
            text +=
                ", " + FormatTranslated(
                           "%s left", DurationText(static_cast<double>(bytes - bytesDone) / rate));
        }
    }
    return text;
}

std::string RunProgress::Text(std::uint64_t readNow, Clock::time_point now) const {
    return Text(filesDone_, files_, BytesDone(readNow), bytes_, SecondsSincePlanned(now));
}

}  // namespace colvanta
