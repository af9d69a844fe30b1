/*
 * Copies one record's bytes out of the pack file. A failed open or seek and a size of 0 all give
 * an empty array, so callers cannot tell them apart.
 */
#include "engine3d/core/pakread.h"

#include "platform/base/paths.h"

#include <QFile>

QByteArray ReadPakBytes(const std::string& path, const TPakLocation& location) {
    if (location.Offset < 0 || location.Size <= 0) return {};
    QFile file(QString::fromStdString(ResolvePath(path)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (!file.seek(location.Offset)) return {};
    return file.read(location.Size);
}

QByteArray ReadPakRecord(const TPakLocation& location) {
    return ReadPakBytes(PakFilePath(), location);
}
