#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace colvanta {

// How far a run is, by bytes over all its files: what the command line's progress line
// and the window's progress bar show. Not locked: its owner guards it.
class RunProgress {
  public:
    using Clock = std::chrono::steady_clock;

    void Planned(long files, std::uint64_t bytes, Clock::time_point now);
    // `readNow`: how many source bytes the engine has read so far (SourceBytesRead()).
    void FileStarted(std::uint64_t bytes, std::uint64_t readNow);
    void FileFinished();

    bool planned() const { return planned_; }
    long files() const { return files_; }
    long filesDone() const { return filesDone_; }
    std::uint64_t bytes() const { return bytes_; }
    // The bytes of the files finished, and as much of the current file as has been read:
    // a conversion reads its source twice, so half of what it read is how far it is.
    std::uint64_t BytesDone(std::uint64_t readNow) const;
    // From 0 to 1; by files when the run has no bytes to read.
    double Fraction(std::uint64_t readNow) const;
    double SecondsSincePlanned(Clock::time_point now) const;

    // "18 of 60 files, 36.0 MB of 120.0 MB, 18.0 MB/s, 0:05 left": the rate once a second
    // has passed, the time left while bytes remain.
    static std::string Text(long filesDone, long files, std::uint64_t bytesDone,
                            std::uint64_t bytes, double seconds);
    std::string Text(std::uint64_t readNow, Clock::time_point now) const;

  private:
    bool planned_ = false;
    long files_ = 0;
    long filesDone_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t bytesDone_ = 0;        // of the files finished
    std::uint64_t currentBytes_ = 0;     // the size of the file being converted
    std::uint64_t readAtFileStart_ = 0;  // the engine's count when it started
    Clock::time_point started_;
};

}  // namespace colvanta
