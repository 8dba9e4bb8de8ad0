/*
 * Writes a byte buffer to a path through QSaveFile, returning a message with the path and Qt's
 * error text on failure, or nothing on success.
 */
#include "whole_file.h"

#include "qt_text.h"

#include <QSaveFile>

namespace vdx {

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
    QSaveFile file(fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly))
        return "cannot create " + path + ": " + file.errorString().toStdString();
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit())
        return "cannot write " + path + ": " + file.errorString().toStdString();
    return std::nullopt;
}

} // namespace vdx
