/*
 * Cuts the written bytes into blocks, compresses them on worker threads and writes the results to
 * the sink in stream order. Write fills `pending_`, Dispatch queues it as a block with its
 * dictionary, a worker in Work compresses it, and HandOver takes finished blocks off the front.
 * `mutex_` guards the queue, the `taken` and `done` marks and `ending_`; the other members belong
 * to the writing thread or stay fixed. Finish must be called after the last Write, since it alone
 * makes the block that ends the stream.
 */
#include "engine/parallel_deflate.h"

#include "common/failure.h"
#include "common/translate.h"

#include <zlib.h>

#ifdef COLVANTA_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>

namespace colvanta {
namespace {

// Deflate's back references reach at most 32 KiB, so a longer dictionary would gain nothing.
constexpr std::size_t kDictionaryBytes = std::size_t{32} << 10;

const std::uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<std::uint8_t*>(text.data());
}

[[noreturn]] void FailCompression() {
    throw Failure(Translate("The workbook's sheet cannot be compressed"));
}

// zlib's CRC-32 of a block, or ISA-L's faster one.
std::uint32_t CrcOf(const std::string& bytes, DeflateLibrary library) {
#ifdef COLVANTA_HAVE_ISAL
    if (library == DeflateLibrary::Isal)
        return crc32_gzip_refl(0, Bytes(bytes), static_cast<std::uint64_t>(bytes.size()));
#endif
    (void)library;
    return static_cast<std::uint32_t>(
        crc32_z(0, Bytes(bytes), static_cast<z_size_t>(bytes.size())));
}

void CompressWithZlib(const std::string& input, const std::string& dictionary, bool last,
                      std::string& output) {
    z_stream stream{};
    // Negative window bits ask for raw deflate with no zlib header or checksum; 15 gives the 32
    // KiB window that the dictionaries rely on.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) FailCompression();
    // Frees zlib's state on every way out, including the throws below.
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    if (!dictionary.empty() && deflateSetDictionary(&stream, Bytes(dictionary),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK)
        FailCompression();
    // A sync flush adds at most a few bytes to the bound.
    output.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
    stream.next_in = const_cast<Bytef*>(Bytes(input));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = Bytes(output);
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The block must be done in this one call. A full output buffer counts as failure, since zlib
    // may then still hold bytes that did not fit.
    if (status != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        FailCompression();
    output.resize(output.size() - stream.avail_out);
}

#ifdef COLVANTA_HAVE_ISAL
void CompressWithIsal(const std::string& input, const std::string& dictionary, bool last,
                      std::string& output, DeflateScratch& scratch) {
    std::string& levelBuffer = scratch.level;
    if (levelBuffer.size() < ISAL_DEF_LVL1_DEFAULT) levelBuffer.resize(ISAL_DEF_LVL1_DEFAULT);
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = Bytes(levelBuffer);
    stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    if (!dictionary.empty() &&
        isal_deflate_set_dict(&stream, const_cast<std::uint8_t*>(Bytes(dictionary)),
                              static_cast<std::uint32_t>(dictionary.size())) != COMP_OK)
        FailCompression();
    stream.end_of_stream = last ? 1 : 0;
    // The last block needs no flush, because `end_of_stream` closes the stream. The others are
    // flushed to a byte boundary so that the next block can be appended directly.
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.next_in = const_cast<std::uint8_t*>(Bytes(input));
    stream.avail_in = static_cast<std::uint32_t>(input.size());
    // Stored blocks at worst: five bytes in 64 KiB, and the headers. Made in the thread's
    // own room, which keeps its size, so that only what was made is copied, not a whole
    // room cleared for each block.
    std::string& room = scratch.output;
    // For a block of 1 MiB this is 1048576 + 131072 + 1024 = 1180672 bytes.
    if (room.size() < input.size() + input.size() / 8 + 1024)
        room.resize(input.size() + input.size() / 8 + 1024);
    std::size_t made = 0;
    for (;;) {
        // Set anew on each pass, as the resize below may move the buffer.
        stream.next_out = Bytes(room) + made;
        stream.avail_out = static_cast<std::uint32_t>(room.size() - made);
        if (isal_deflate(&stream) != COMP_OK) FailCompression();
        made = room.size() - stream.avail_out;
        // Spent input is not enough: with no room left, the library may still hold output, so the
        // loop goes round with a larger buffer.
        if (stream.avail_in == 0 && stream.avail_out > 0) break;
        room.resize(room.size() * 2);
    }
    output.assign(room, 0, made);
}
#endif

}  // namespace

bool HasIsal() {
#ifdef COLVANTA_HAVE_ISAL
    return true;
#else
    return false;
#endif
}

DeflateLibrary FastestDeflate() {
    return HasIsal() ? DeflateLibrary::Isal : DeflateLibrary::Zlib;
}

// `library` falls back to zlib where ISA-L is not built in. A block holds at least one byte, or
// Write would take nothing and loop forever.
ParallelDeflate::ParallelDeflate(ByteSink& out, unsigned threads, DeflateLibrary library,
                                 std::size_t blockBytes)
    : out_(out),
      library_(HasIsal() ? library : DeflateLibrary::Zlib),
      blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      mostWaiting_(2 * std::max(threads, 1u)) {
    pending_.reserve(blockBytes_);
    // One thread: the writing thread compresses each block itself.
    for (unsigned t = 0; threads > 1 && t < threads; ++t) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers, or none: the writing thread compresses the rest
        }
    }
}

// Does not finish the stream: a worker completes the block it is on, and blocks not yet taken are
// dropped. The joins come before the members go, as workers use the queue until they return.
ParallelDeflate::~ParallelDeflate() {
    {
        // Setting the mark under the lock keeps a worker from missing it between testing its
        // condition and going to sleep.
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// With blocks of 4096 bytes and 4000 pending, a write of 200 takes 96, dispatches the full block
// and leaves 104 pending.
void ParallelDeflate::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), blockBytes_ - pending_.size());
        pending_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (pending_.size() == blockBytes_) Dispatch(false);
    }
}

ParallelDeflate::Result ParallelDeflate::Finish() {
    // Dispatched even when `pending_` is empty, because only a block marked last ends the stream;
    // with nothing written, that empty block is the whole stream.
    Dispatch(true);
    while (!blocks_.empty()) HandOver(true);
    return result_;
}

void ParallelDeflate::Dispatch(bool last) {
    auto block = std::make_unique<Block>();
    block->input.swap(pending_);
    pending_.reserve(blockBytes_);
    // Copied before `previous_` moves on: the dictionary is what came before this block, not the
    // block itself.
    block->dictionary = previous_;
    block->last = last;
    // The dictionary of the next block: the last 32 KiB of the stream so far.
    if (block->input.size() >= kDictionaryBytes) {
        previous_.assign(block->input, block->input.size() - kDictionaryBytes);
    } else {
        // Short blocks add up: 32768 bytes kept plus a block of 1000 make 33768, and the oldest
        // 1000 are erased.
        previous_ += block->input;
        if (previous_.size() > kDictionaryBytes)
            previous_.erase(0, previous_.size() - kDictionaryBytes);
    }
    while (blocks_.size() >= mostWaiting_) HandOver(true);
    if (workers_.empty()) {
        // Queued already done, so HandOver treats it like a worker's block. A failure here throws
        // straight out of Write or Finish.
        Compress(*block, library_, ownScratch_);
        block->done = true;
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    } else {
        {
            const std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        changed_.notify_all();
    }
    HandOver(false);
}

void ParallelDeflate::HandOver(bool wait) {
    for (;;) {
        std::unique_ptr<Block> block;
        {
            std::unique_lock lock(mutex_);
            if (blocks_.empty()) return;
            if (wait) changed_.wait(lock, [&] { return blocks_.front()->done; });
            if (!blocks_.front()->done) return;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        // Only the first block is waited for; after it, the loop takes whatever is ready and stops
        // at the first unfinished block, which keeps the order.
        wait = false;
        if (block->failed) FailCompression();
        // Written without the lock, so a slow sink does not hold up the workers.
        out_.Write(block->output);
        // Joins the checksums of the two stretches without reading the bytes again; it needs the
        // length of the second, which is the block's input.
        result_.crc = static_cast<std::uint32_t>(
            crc32_combine(result_.crc, block->crc, static_cast<z_off_t>(block->input.size())));
        result_.bytesIn += block->input.size();
        result_.bytesOut += block->output.size();
    }
}

void ParallelDeflate::Work() {
    DeflateScratch scratch;
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Call with the lock held. It finds the earliest block no worker has, the one HandOver
            // will need soonest.
            const auto untaken = [&] {
                const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                                [](const auto& b) { return !b->taken; });
                return found == blocks_.end() ? nullptr : found->get();
            };
            changed_.wait(lock, [&] { return ending_ || untaken(); });
            if (ending_) return;
            block = untaken();
            // Marked under the same lock that found it, so no two workers get one block. The
            // pointer stays good while unlocked, since HandOver removes only blocks that are done.
            block->taken = true;
        }
        try {
            Compress(*block, library_, scratch);
        } catch (...) {
            // An exception leaving the thread would end the program, so it is kept as a mark,
            // which HandOver turns into a Failure on the writing thread.
            block->failed = true;
        }
        {
            const std::lock_guard lock(mutex_);
            block->done = true;
        }
        // Workers and the writing thread wait on the same condition, so waking just one might wake
        // a worker while the writer sleeps on.
        changed_.notify_all();
    }
}

void ParallelDeflate::Compress(Block& block, DeflateLibrary library, DeflateScratch& scratch) {
    block.crc = CrcOf(block.input, library);
#ifdef COLVANTA_HAVE_ISAL
    if (library == DeflateLibrary::Isal) {
        CompressWithIsal(block.input, block.dictionary, block.last, block.output, scratch);
        return;
    }
#endif
    (void)scratch;
    CompressWithZlib(block.input, block.dictionary, block.last, block.output);
}

}  // namespace colvanta
