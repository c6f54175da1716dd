/*
 * Wraps the kv file helpers so that callers get either the bytes or a std::runtime_error naming
 * the path, never an error code. Both readers share Read and differ only in how they take a
 * missing file. The writer and the early name check share ThrowWriteError, so a refused name gets
 * the same message before a long run as after it.
 */
#include "nec/text_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "output/files.h"

namespace kvnec {

namespace {

// The limit is told in whole KiB by integer division: 1536 bytes reads as 1 KiB.
std::string Cause(int error, std::size_t maxBytes, const std::string& what)
{
    switch (error) {
    case EISDIR:
        return "it is a folder";
    case EINVAL:
        return "it is not a regular file (a FIFO, device or socket)";
    case EFBIG:
        return "it is larger than " + what + " can be (" + std::to_string(maxBytes / 1024) + " KiB)";
    default:
        return std::strerror(error);
    }
}

// The attribute has to stand on the first declaration; the definition in the reopened namespace
// below is the same function.
[[noreturn]] void ThrowWriteError(const std::string& path, int error);

kv::BoundedRead Read(const std::string& path, std::size_t maxBytes, const std::string& what, bool missingIsEmpty)
{
    kv::BoundedRead r = kv::ReadRegularFile(path, maxBytes);
    // Only ENOENT is forgiven: a folder or an oversized file still throws.
    if (r.error == ENOENT && missingIsEmpty)
        r.error = 0;
    if (r.error != 0)
        throw std::runtime_error("cannot read " + what + " " + path + ": " + Cause(r.error, maxBytes, what));
    return r;
}

}  // namespace

std::string ReadTextFile(const std::string& path, std::size_t maxBytes, const std::string& what)
{
    return Read(path, maxBytes, what, false).bytes;
}

std::string ReadTextFileIfAny(const std::string& path, std::size_t maxBytes, const std::string& what)
{
    return Read(path, maxBytes, what, true).bytes;
}

namespace {

void ThrowWriteError(const std::string& path, int error)
{
    if (error == EISDIR)
        throw std::runtime_error("cannot write " + path + ": a folder has that name");
    if (error == EINVAL)
        throw std::runtime_error("cannot write " + path + ": it is not a regular file (a FIFO, device or socket)");
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

void WriteTextFile(const std::string& path, std::string_view text)
{
    const int error = kv::ReplaceFile(path, text);
    if (error != 0)
        ThrowWriteError(path, error);
}

void CheckWritableName(const std::string& path)
{
    // symlink_status does not follow a link, so a link to a folder passes here as a link. A name
    // that is free or cannot be examined also passes, leaving any failure to the write itself.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return;
    if (std::filesystem::is_directory(status))
        ThrowWriteError(path, EISDIR);
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status))
        ThrowWriteError(path, EINVAL);
}

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown)
        return std::string(text);
    // Cut before a UTF-8 continuation byte, so the message stays valid text.
    std::size_t cut = kShown;
    // text[cut] is the first byte left out. If a two-byte letter fills bytes 59 and 60, text[60]
    // is a continuation byte, so cut drops to 59 and the whole letter goes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace kvnec
