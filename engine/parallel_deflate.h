#pragma once

#include "common/byte_sink.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace colvanta {

// Which library compresses: ISA-L where the build has it (several times faster at the
// same level), else zlib.
enum class DeflateLibrary { Isal, Zlib };
bool HasIsal();
DeflateLibrary FastestDeflate();

// One raw deflate stream (as a zip entry holds it) made of blocks compressed at level 1
// on worker threads, the way pigz makes one: each block is primed with the 32 KiB before
// it as its dictionary and ends with a sync flush, so that the blocks joined in order are
// the stream; the last one ends it. Blocks go to `out` in order, on the thread that
// writes, so `out` needs no lock; at most two blocks per thread wait at a time.
// The room a thread compresses in, kept from block to block.
struct DeflateScratch {
    std::string level;   // ISA-L's buffer of its level
    std::string output;  // where a block is made before it is copied out
};

class ParallelDeflate : public ByteSink {
  public:
    struct Result {
        std::uint32_t crc = 0;       // CRC-32 of what was written
        std::uint64_t bytesIn = 0;   // bytes written
        std::uint64_t bytesOut = 0;  // bytes of the stream
    };

    ParallelDeflate(ByteSink& out, unsigned threads, DeflateLibrary library = FastestDeflate(),
                    std::size_t blockBytes = std::size_t{1} << 20);
    ~ParallelDeflate() override;
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void Write(std::string_view bytes) override;
    // Ends the stream and hands out what is left. Throws Failure where a block failed.
    Result Finish();

  private:
    struct Block {
        std::string input;
        std::string dictionary;
        std::string output;
        std::uint32_t crc = 0;
        bool last = false;
        bool taken = false;
        bool done = false;
        bool failed = false;
    };

    void Dispatch(bool last);
    // Hands the finished blocks at the front to `out`; with `wait`, waits for the first.
    void HandOver(bool wait);
    void Work();
    static void Compress(Block& block, DeflateLibrary library, DeflateScratch& scratch);

    ByteSink& out_;
    DeflateLibrary library_;
    std::size_t blockBytes_;
    std::size_t mostWaiting_;
    std::string pending_;   // input of the block being filled
    std::string previous_;  // the last 32 KiB before it
    Result result_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Block>> blocks_;  // in stream order, not yet handed over
    bool ending_ = false;
    std::vector<std::thread> workers_;
    DeflateScratch ownScratch_;  // for compressing on the writing thread alone
};

}  // namespace colvanta
