// Every call into the system's file interface, in one place: reading the
// design table, creating a saved file, the full path of a name for a message,
// the program's own folder, the memory a calculation may take and giving
// freed memory back.
//
// Names travel as bytes, exactly as the system gives and takes them; only a
// text shown to the user is converted (by the window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/design_table.h"

namespace kv {

// A bare or relative name as the user should see it in a message: expanded
// against the current directory (the folder's bytes as the system has them).
std::string FullPath(const std::string& name);

// The folder of the running program's executable, as bytes, without a final
// "/"; empty when the system does not tell. WebAssembly under node: the
// folder of the program's script.
std::string ProgramFolder();

// The bytes of the file at `path` up to its first NUL byte (the end of the
// text of a design table), or to its end. Only a regular file is read: a
// folder, FIFO, device or socket fails at once, without waiting for a writer.
// The size the system reports is not trusted; memory grows with what is read.
// Throws FileError ("Cannot open file ...", full path, the system's cause).
std::string ReadTextUpToNul(const std::string& path);

// What ReadRegularFile came to: error 0 and the bytes, or the errno why not
// (and no bytes).
struct BoundedRead {
    int error = 0;
    std::string bytes;
};

// The whole file at `path`, when it is a regular file of at most `maxBytes`
// bytes. Opened as ReadTextUpToNul opens (a FIFO does not wait for a writer).
// Errors: EISDIR a folder, EINVAL a FIFO, device or socket, EFBIG more than
// maxBytes (nothing past maxBytes + 1 is read), or the system's.
BoundedRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The design table of the file at `path` (relative to the current directory
// when it does not start with "/"): ReadTextUpToNul, then the table's own
// line rules.
DesignTable ReadDesignTableFile(const std::string& path);

// Only a regular file (or a link to one) is one; a folder is not.
bool IsRegularFile(const std::string& name);
bool IsFolder(const std::string& name);

// How a new file gets its name. Each way falls back to the next when the
// folder's file system cannot do it; the complete file is written once.
enum class CreateWay {
    AnonymousThenLink,           // O_TMPFILE in the folder, flushed, then linkat (Linux)
    TempThenRename,              // a hidden temporary name, flushed, then renameat2(RENAME_NOREPLACE),
                                 // or link and unlink where the C library has no renameat2
    TempThenReplaceReservation,  // the same file, then the name created empty and exclusively,
                                 // and the file renamed over it (FAT, exFAT)
};

// Creates the file `name` holding `bytes`, never replacing anything that has
// that name. The file takes the name only once it is complete and flushed to
// disk, so a killed process or a full disk never leaves a partial file under
// it: nothing at all with the first two ways (ext4, xfs, tmpfs, btrfs), at
// worst an empty file with the third, when the kill falls between the
// reservation and the rename. A killed process may leave the hidden
// temporary file beside it. A file-size limit is a failed write: the call
// sets SIGXFSZ to be ignored, for good.
// Returns 0 when the file stands complete under `name`, otherwise the errno
// why the name could not be created (EEXIST: something has that name), with
// nothing left behind. Throws StreamWriteError when writing or flushing
// fails, with nothing left under `name`.
int CreateNewFile(const std::string& name, std::string_view bytes, CreateWay first = CreateWay::AnonymousThenLink);

// Hands the pages of freed memory back to the system, those amid memory
// still in use included, so that what a large calculation took does not stay
// with the program after a smaller one.
void GiveBackFreeMemory() noexcept;

// Puts `bytes` under `name`, replacing a regular file or a link of that
// name (the link itself, never the file it points to): written to a
// temporary file in the same folder, flushed to disk and renamed over the
// name, so a killed process or a full disk leaves the old file whole. A
// folder (EISDIR), FIFO, device or socket (EINVAL) under the name is left
// alone. A file-size limit is a failed write (SIGXFSZ is ignored, for good).
// Returns 0, or the errno why the file could not be put, with nothing left
// behind.
int ReplaceFile(const std::string& name, std::string_view bytes);

// The memory a calculation may still take, in bytes: the smallest of the
// system's MemAvailable (/proc/meminfo), the address-space and data limits
// of the process (RLIMIT_AS, RLIMIT_DATA) less what it already maps, and the
// memory.max of its cgroup (v2) and every cgroup above it less their
// memory.current. Without /proc, the system's free memory stands for
// MemAvailable. UINT64_MAX when none of them is known. WebAssembly: what its
// memory may still grow by.
std::uint64_t AvailableMemory();

}  // namespace kv
