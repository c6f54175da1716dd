// File names between Qt's text and the file system's bytes.
#pragma once

#include <string>

#include <QFile>
#include <QString>

inline std::string ToFsName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

inline QString FromFsName(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}
