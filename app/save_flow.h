// Saving one of the design's files through the save dialog, as both windows
// do it: the dialog preset to the default name, the file written under a name
// that never overwrites another, a confirmation or the failure's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QString>

class Dialogs;
class QWidget;

enum class SaveOutcome {
    Cancelled,  // the user closed the dialog without a name
    Saved,      // written and confirmed
    Failed,     // nothing written; the error box has been shown
};

struct SavedFile {
    QString defaultName;         // "antenna.txt"
    QString filter;              // the dialog's one filter entry
    std::string_view extension;  // of a replacement name: ".txt"
    std::uint64_t sizeBound;     // the file's bytes at the most
    // The file's bytes, built only once a name is confirmed.
    std::function<std::string()> bytes;
};

// What the save dialog may take besides the file's own bytes: near the limit,
// memory can run out inside the toolkit's libraries, where no handler can
// catch it, so the room is asked for before the dialog opens.
inline constexpr std::uint64_t kSaveDialogMemory = 64u << 20;

SaveOutcome SaveThroughDialog(QWidget* parent, Dialogs& dialogs, const SavedFile& file);
