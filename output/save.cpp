#include "output/save.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/errors.h"
#include "calc/numbers.h"

namespace kv {

namespace {

// Only a regular file (or a link to one) counts as taken; a folder does not.
bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bare or relative name as the user should see it in a message: expanded
// against the current directory.
std::string FullPath(const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return name;
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr)
        return name;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    return cwd + name;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

std::string SaveNeverOverwrite(const std::string& confirmedPath, std::string_view extension,
                               std::string_view bytes)
{
    std::string name = confirmedPath;
    std::int64_t k = 1;
    int fd = -1;
    for (;;) {
        // The unique-name loop: a taken name is replaced by antenna(k) with
        // the dialog's extension, resolved against the current directory.
        while (FileExists(name)) {
            name = "antenna(" + FormatNumber(static_cast<long double>(k), '.') + ")" + std::string(extension);
            ++k;
        }
        // Created exclusively: a file that appeared since the test is never
        // overwritten, the loop moves on instead.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            break;
        const int error = errno;
        if (error == EEXIST && FileExists(name))
            continue;
        if (error == EEXIST && IsFolder(name))
            throw FileError::CannotCreate(FullPath(name), EISDIR);
        throw FileError::CannotCreate(FullPath(name), error);
    }

    const bool written = WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // Nothing half-written is left behind.
        ::unlink(name.c_str());
        throw StreamWriteError();
    }
    return name;
}

}  // namespace kv
