#include "app/failure_box.h"

#include <exception>

#include <QString>

#include "app/dialogs.h"
#include "calc/errors.h"

bool RunShowingFailure(QWidget* parent, Dialogs& dialogs, const std::function<void()>& work)
{
    QString failure;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        // Shown once the work's own objects are gone: the box needs memory too.
        failure = QString::fromStdString(kv::ErrorBoxTextFor(e));
    }
    dialogs.ErrorBox(parent, failure);
    return false;
}
