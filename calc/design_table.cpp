#include "calc/design_table.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/cp1251.h"
#include "calc/errors.h"

namespace kv {

namespace {

// The path as the user should see it in a message: a relative path is
// expanded against the current directory.
std::string FullPathForMessage(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr)
        return path;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    return cwd + path;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::vector<std::string> SplitDesignTableBytes(std::string_view bytes)
{
    // A NUL byte ends the text.
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);

    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(DecodeCp1251(bytes.substr(start, i - start)));
            // CR LF is one break; a lone CR or a lone LF is one too.
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A last line without a break counts; a break at the very end adds none.
    if (start < bytes.size())
        lines.push_back(DecodeCp1251(bytes.substr(start)));
    return lines;
}

std::vector<std::string> ReadDesignTableFile(const std::string& path)
{
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileError::CannotOpen(FullPathForMessage(path), errno);

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::CannotOpen(FullPathForMessage(path), errno);
    if (S_ISDIR(st.st_mode))
        throw FileError::CannotOpen(FullPathForMessage(path), EISDIR);

    std::string bytes;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::CannotOpen(FullPathForMessage(path), errno);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return SplitDesignTableBytes(bytes);
}

}  // namespace kv
