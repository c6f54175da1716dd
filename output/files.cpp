#include "output/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/heap.h>
#endif

#include "calc/errors.h"

namespace kv {

namespace {

class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    { }
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Release() { fd_ = -1; }
    // Closes now; false when the system reports an error (a delayed write
    // failure shows here).
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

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

// Written whole and flushed to disk.
bool WriteAndFlush(int fd, std::string_view bytes)
{
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// The folder a name lands in: the part before its last "/", or the current
// directory for a bare name.
std::string FolderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A file size limit must fail the write (EFBIG), not kill the program. Set
// on every save, since nothing else of the program would restore it.
void IgnoreFileSizeSignal()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// What one way of creating a file came to.
struct Attempt {
    bool unsupported = false;  // the folder's file system cannot do it: try the next way
    int error = 0;             // else 0 or the errno of creating the name
};

Attempt CreateAnonymousThenLink(const std::string& name, std::string_view bytes)
{
#if defined(__linux__) && defined(O_TMPFILE)
    // linkat names the anonymous file through /proc; without /proc the file
    // could never get its name.
    if (::access("/proc/self/fd", X_OK) != 0)
        return {.unsupported = true};
    Fd fd(::open(FolderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        // EOPNOTSUPP: no O_TMPFILE on this file system; EISDIR: a kernel that
        // does not know the flag.
        const int error = errno;
        if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
            return {.unsupported = true};
        return {.error = error};
    }
    if (!WriteAndFlush(fd.get(), bytes))
        throw StreamWriteError();  // the anonymous file goes with its descriptor
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return {.error = errno};
    return {};
#else
    // Anonymous files named through /proc are Linux's own.
    (void)name;
    (void)bytes;
    return {.unsupported = true};
#endif
}

// A name no one else uses in `folder`, created exclusively and opened into
// `fd`; empty (errno set) when the folder refuses it.
std::string CreateTempIn(const std::string& folder, int& fd)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        std::string temp = folder + "/.kvarnis-" + suffix + ".tmp";
        const int opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (opened >= 0) {
            fd = opened;
            return temp;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// The name reserved with an exclusive create, then the complete file at
// `temp` renamed over that empty reservation of ours; for file systems
// without RENAME_NOREPLACE (FAT, exFAT). A kill between the two leaves an
// empty file under the name, never a partial one. On failure neither stays.
int ReplaceReservation(const std::string& temp, const std::string& name)
{
    const int reserved = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (reserved < 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    ::close(reserved);
    if (::rename(temp.c_str(), name.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

// The complete file at `temp` takes `name` in one step, unless something has
// that name: renameat2(RENAME_NOREPLACE) where the C library has it (Linux);
// elsewhere a second link, which never replaces a name either, and `temp`
// then unlinked (a failed unlink leaves it beside, as a kill would).
// Unsupported where the file system can do neither (FAT and exFAT: no
// RENAME_NOREPLACE, no hard links).
Attempt NameWithoutReplacing(const std::string& temp, const std::string& name)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL: the file system does not know RENAME_NOREPLACE.
    const int error = errno;
    return error == EINVAL || error == ENOSYS ? Attempt{.unsupported = true} : Attempt{.error = error};
#else
    if (::link(temp.c_str(), name.c_str()) == 0) {
        ::unlink(temp.c_str());
        return {};
    }
    // EPERM: a file system without hard links; EMLINK: one that allows a
    // file no second name (emscripten's).
    const int error = errno;
    if (error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP)
        return {.unsupported = true};
    return {.error = error};
#endif
}

Attempt CreateTempThenRename(const std::string& name, std::string_view bytes, bool noReplaceRename)
{
    int opened = -1;
    const std::string temp = CreateTempIn(FolderOf(name), opened);
    if (temp.empty())
        return {.error = errno};
    Fd fd(opened);
    const bool written = WriteAndFlush(fd.get(), bytes);
    const bool closed = fd.Close();
    if (!written || !closed) {
        ::unlink(temp.c_str());
        throw StreamWriteError();
    }
    if (noReplaceRename) {
        const Attempt named = NameWithoutReplacing(temp, name);
        if (!named.unsupported) {
            if (named.error != 0)
                ::unlink(temp.c_str());
            return named;
        }
        // The file is complete: it takes the name through a reservation
        // instead of being written again.
    }
    return {.error = ReplaceReservation(temp, name)};
}

#if !defined(__EMSCRIPTEN__)

// The number after `key` in a "Key:   1234 kB" line of a /proc file, in bytes.
bool ProcKib(const char* path, const char* key, std::uint64_t& bytes)
{
    std::FILE* f = std::fopen(path, "re");
    if (f == nullptr)
        return false;
    bool found = false;
    char line[256];
    const std::size_t keyLength = std::strlen(key);
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long kib = 0;
        if (std::strncmp(line, key, keyLength) == 0 && std::sscanf(line + keyLength, "%llu", &kib) == 1) {
            bytes = static_cast<std::uint64_t>(kib) * 1024u;
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

// The first line of a small file, without its line break.
bool FirstLine(const std::string& path, std::string& line)
{
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    char buffer[4096];
    const bool got = std::fgets(buffer, sizeof buffer, f) != nullptr;
    std::fclose(f);
    if (!got)
        return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

// A process limit less what the process already has of it.
std::uint64_t LimitLeft(int resource, const char* usedKey)
{
    rlimit limit{};
    std::uint64_t used = 0;
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        !ProcKib("/proc/self/status", usedKey, used))
        return UINT64_MAX;
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

// memory.max less memory.current for the process's cgroup (v2) and every
// cgroup above it, the smallest.
std::uint64_t CgroupLeft()
{
    std::string line;
    std::FILE* f = std::fopen("/proc/self/cgroup", "re");
    if (f == nullptr)
        return UINT64_MAX;
    char buffer[4096];
    bool found = false;
    while (!found && std::fgets(buffer, sizeof buffer, f) != nullptr) {
        if (std::strncmp(buffer, "0::", 3) == 0) {
            line = buffer + 3;
            found = true;
        }
    }
    std::fclose(f);
    if (!found)
        return UINT64_MAX;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();

    std::uint64_t left = UINT64_MAX;
    std::string group = line;
    for (;;) {
        const std::string folder = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
        std::string max;
        std::string current;
        unsigned long long maxBytes = 0;
        unsigned long long currentBytes = 0;
        if (FirstLine(folder + "/memory.max", max) && FirstLine(folder + "/memory.current", current) &&
            std::sscanf(max.c_str(), "%llu", &maxBytes) == 1 &&
            std::sscanf(current.c_str(), "%llu", &currentBytes) == 1)
            left = std::min<std::uint64_t>(left, maxBytes > currentBytes ? maxBytes - currentBytes : 0);
        const std::size_t slash = group.rfind('/');
        if (group.empty() || group == "/" || slash == std::string::npos)
            break;
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
    return left;
}

#endif

}  // namespace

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

std::string ProgramFolder()
{
#if defined(__EMSCRIPTEN__)
    // Under node the program is its script, in node's folder __dirname; a
    // browser has no such folder.
    return emscripten_run_script_string("typeof __dirname === 'string' ? __dirname : ''");
#else
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    path.resize(slash);
    return path;
#endif
}

namespace {

// The file at `path` opened for reading when it is a regular file; else -1
// with `error` set (EISDIR for a folder, EINVAL for a FIFO, device or socket).
// O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOCTTY: a terminal
// must not become the program's.
int OpenRegular(const std::string& path, int& error)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st { };
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        error = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int opened = fd.get();
    fd.Release();
    return opened;
}

}  // namespace

std::string ReadTextUpToNul(const std::string& path)
{
    int error = 0;
    const Fd fd(OpenRegular(path, error));
    if (fd.get() < 0)
        throw FileError::CannotOpen(FullPath(path), error);

    // The text ends at the first NUL: nothing after it is read, so a sparse
    // file of any reported size costs one buffer.
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::CannotOpen(FullPath(path), errno);
        }
        if (got == 0)
            break;
        const auto* nul = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(got)));
        text.append(buffer, nul != nullptr ? static_cast<std::size_t>(nul - buffer) : static_cast<std::size_t>(got));
        if (nul != nullptr)
            break;
    }
    return text;
}

DesignTable ReadDesignTableFile(const std::string& path)
{
    return DesignTable(ReadTextUpToNul(path));
}

BoundedRead ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    BoundedRead result;
    const Fd fd(OpenRegular(path, result.error));
    if (fd.get() < 0)
        return result;
    // Read one byte past the bound to know it is passed; the size the system
    // reports is not trusted (a file may grow while it is read).
    char buffer[65536];
    for (;;) {
        const std::size_t room = maxBytes - std::min(maxBytes, result.bytes.size()) + 1;
        const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, room));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            break;
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(got));
        if (result.bytes.size() > maxBytes) {
            result.error = EFBIG;
            break;
        }
    }
    if (result.error != 0)
        result.bytes.clear();
    return result;
}

bool IsRegularFile(const std::string& name)
{
    struct stat st { };
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& name)
{
    struct stat st { };
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateNewFile(const std::string& name, std::string_view bytes, CreateWay first)
{
    IgnoreFileSizeSignal();
    if (first == CreateWay::AnonymousThenLink) {
        const Attempt a = CreateAnonymousThenLink(name, bytes);
        if (!a.unsupported)
            return a.error;
    }
    return CreateTempThenRename(name, bytes, first != CreateWay::TempThenReplaceReservation).error;
}

void GiveBackFreeMemory() noexcept
{
#if defined(__GLIBC__)
    // Freed memory below the top of the heap stays resident unless asked for:
    // a large model text leaves its lines scattered there.
    ::malloc_trim(0);
#endif
}

int ReplaceFile(const std::string& name, std::string_view bytes)
{
    IgnoreFileSizeSignal();
    // What stands under the name now: a link is replaced as a name, never
    // followed; anything but a regular file or a link is left alone.
    struct stat old { };
    const bool exists = ::lstat(name.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return EINVAL;
    int opened = -1;
    const std::string folder = FolderOf(name);
    const std::string temp = CreateTempIn(folder, opened);
    if (temp.empty())
        return errno;
    Fd fd(opened);
    // The new file keeps the permissions of the one it replaces.
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);
    int error = WriteAndFlush(fd.get(), bytes) ? 0 : errno;
    if (!fd.Close() && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The new name itself reaches the disk with its folder.
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return 0;
}

std::uint64_t AvailableMemory()
{
#if defined(__EMSCRIPTEN__)
    // WebAssembly's memory grows up to its maximum and never shrinks: at
    // least what it may still grow by is left (malloc's free memory inside
    // it not counted).
    const std::size_t max = emscripten_get_heap_max();
    const std::size_t now = emscripten_get_heap_size();
    return max > now ? max - now : 0;
#else
    std::uint64_t available = UINT64_MAX;
    std::uint64_t memAvailable = 0;
    if (ProcKib("/proc/meminfo", "MemAvailable:", memAvailable)) {
        available = memAvailable;
    } else if (const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE); pages > 0 && size > 0) {
        // Without /proc: the free memory, less than MemAvailable would be
        // (that counts the caches the system can drop too).
        available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
    }
    available = std::min(available, LimitLeft(RLIMIT_AS, "VmSize:"));
    available = std::min(available, LimitLeft(RLIMIT_DATA, "VmData:"));
    available = std::min(available, CgroupLeft());
    return available;
#endif
}

}  // namespace kv
