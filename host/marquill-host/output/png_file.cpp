#include "output/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/errors.h"

namespace marquill_host {
namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// One write through libpng. libpng reports a failure by calling the error handler, which must
// not return; it keeps the message and jumps back to WriteRows, in which no object with a
// destructor lives.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    const Image* picture = nullptr;
    uint8_t* row = nullptr;  // width * 4 bytes
    char message[256] = "libpng failed";
};

[[noreturn]] void KeepPngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (message != nullptr)
        std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// One row of `picture` as straight-alpha R, G, B, A.
void StraightRow(const uint8_t* premultiplied, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x, premultiplied += 4, out += 4) {
        const uint8_t alpha = premultiplied[3];
        out[0] = Unpremultiply(premultiplied[2], alpha);
        out[1] = Unpremultiply(premultiplied[1], alpha);
        out[2] = Unpremultiply(premultiplied[0], alpha);
        out[3] = alpha;
    }
}

// Writes the picture of `job`; false, with libpng's message in the job, when libpng fails.
bool WriteRows(PngJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    const Image& picture = *job.picture;
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, picture.width(), picture.height(), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(job.png, 1);
    // The "sub" filter alone: cheap, and good on rows of flat colour and transparency.
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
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
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw HostError("writing " + path, std::strerror(errno));
    std::vector<uint8_t> row(size_t{picture.width()} * 4);
    PngJob job;
    job.file = file.get();
    job.picture = &picture;
    job.row = row.data();
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, KeepPngError, IgnorePngWarning);
    if (job.png != nullptr)
        job.info = png_create_info_struct(job.png);
    const bool written = job.png != nullptr && job.info != nullptr && WriteRows(job);
    png_destroy_write_struct(&job.png, &job.info);
    if (!written)
        throw HostError("writing " + path, job.message);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw HostError("writing " + path, std::strerror(errno));
}

} // namespace marquill_host
