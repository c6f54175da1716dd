#include "output/save.h"

#include <cerrno>

#include "calc/errors.h"
#include "calc/numbers.h"
#include "output/files.h"

namespace kv {

std::string SaveNeverOverwrite(const std::string& confirmedPath, std::string_view extension, std::string_view bytes)
{
    std::string name = confirmedPath;
    std::int64_t k = 1;
    for (;;) {
        // The unique-name loop: a taken name is replaced by antenna(k) with
        // the dialog's extension, resolved against the current directory.
        while (IsRegularFile(name)) {
            name = "antenna(" + FormatNumber(static_cast<ext::Ext>(k), '.') + ")" + std::string(extension);
            ++k;
        }
        // Never replacing: a file that appeared since the test is left alone,
        // the loop moves on instead.
        const int error = CreateNewFile(name, bytes);
        if (error == 0)
            return name;
        if (error == EEXIST && IsRegularFile(name))
            continue;
        if (error == EEXIST && IsFolder(name))
            throw FileError::CannotCreate(FullPath(name), EISDIR);
        throw FileError::CannotCreate(FullPath(name), error);
    }
}

}  // namespace kv
