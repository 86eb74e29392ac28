#include "output/png_file.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "output/replaced_file.h"

namespace marquill_host {
namespace {

// One write through libpng. libpng reports a failure by calling the error handler, which must
// not return; it keeps the message and jumps back to WriteRows, in which no object with a
// destructor lives.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    const Image* picture = nullptr;
    uint8_t* row = nullptr; // width * 4 bytes
    char message[256] = "libpng failed";
    int writeError = -1; // errno of the write that failed, 0 when it set none; -1 before that
};

[[noreturn]] void KeepPngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (message != nullptr)
        std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// libpng's writes, through the job's stream: a short write keeps the system's reason, which
// libpng's own writer drops for a bare "Write Error".
void WriteBytes(png_structp png, png_bytep bytes, png_size_t size)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(bytes, 1, size, job->file) != size) {
        job->writeError = errno;
        png_error(png, "the bytes could not all be written");
    }
}

void FlushNothing(png_structp) {}

// One row of `picture` as straight-alpha R, G, B, A.
void StraightRow(const uint8_t* premultiplied, uint32_t width, uint8_t* out)
{
    const uint8_t* table = UnpremultiplyTable();
    for (uint32_t x = 0; x < width; ++x, premultiplied += 4, out += 4) {
        const uint8_t alpha = premultiplied[3];
        const uint8_t* straight = table + size_t{alpha} * 256;
        out[0] = straight[premultiplied[2]];
        out[1] = straight[premultiplied[1]];
        out[2] = straight[premultiplied[0]];
        out[3] = alpha;
    }
}

// Writes the picture of `job`; false, with libpng's message in the job, when libpng fails.
bool WriteRows(PngJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    const Image& picture = *job.picture;
    png_set_write_fn(job.png, &job, WriteBytes, FlushNothing);
    png_set_IHDR(job.png, job.info, picture.width(), picture.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // No filter and run-length matching: a strip is mostly rows and runs of transparency and
    // flat colour, which this packs well at a fraction of deflate's usual cost.
    png_set_compression_level(job.png, 1);
    png_set_compression_strategy(job.png, Z_RLE);
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(job.png, job.info);
    for (uint32_t y = 0; y < picture.height(); ++y) {
        StraightRow(picture.Row(y), picture.width(), job.row);
        png_write_row(job.png, job.row);
    }
    png_write_end(job.png, job.info);
    return true;
}

} // namespace

void WriteStripPng(const Image& picture, const std::string& path)
{
    // Written beside its place and renamed into it once whole: a failed write leaves no cut
    // picture under a name the list may give.
    ReplacedFile file(path);
    std::vector<uint8_t> row(size_t{picture.width()} * 4);
    PngJob job;
    job.file = file.file();
    job.picture = &picture;
    job.row = row.data();
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, KeepPngError, IgnorePngWarning);
    if (job.png != nullptr)
        job.info = png_create_info_struct(job.png);
    const bool written = job.png != nullptr && job.info != nullptr && WriteRows(job);
    png_destroy_write_struct(&job.png, &job.info);
    if (!written && job.writeError >= 0)
        file.Fail(job.writeError);
    if (!written)
        throw HostError("writing " + path, job.message);
    file.Commit();
}

StripPngWriters::StripPngWriters(unsigned threads)
{
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        threads_.emplace_back([this] { Work(); });
}

StripPngWriters::~StripPngWriters()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void StripPngWriters::ThrowFailure()
{
    if (failure_) {
        const std::exception_ptr failure = failure_;
        failure_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void StripPngWriters::Write(Image picture, std::string path)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // As many waiting as there are writers: enough to keep them busy, little memory.
    changed_.wait(lock, [&] { return queue_.size() < threads_.size() || failure_; });
    ThrowFailure();
    queue_.emplace_back(std::move(picture), std::move(path));
    lock.unlock();
    changed_.notify_all();
}

void StripPngWriters::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
    ThrowFailure();
}

void StripPngWriters::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty())
            return;
        std::pair<Image, std::string> job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        changed_.notify_all();
        std::exception_ptr failed;
        try {
            WriteStripPng(job.first, job.second);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        --busy_;
        if (failed && !failure_)
            failure_ = failed;
        changed_.notify_all();
    }
}

} // namespace marquill_host
