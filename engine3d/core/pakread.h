// Reading the stored bytes of one pack record. Each read opens the pack file
// again, seeks to the record's data and takes what is there: a record whose
// size runs past the end of the file gives fewer bytes.
#pragma once

#include "engine3d/core/pak.h"

#include <QByteArray>
#include <string>

// Up to Location.Size bytes from Location.Offset of the pack file at Path;
// empty when the file cannot be opened or the location is negative.
QByteArray ReadPakBytes(const std::string& path, const TPakLocation& location);

// The same from the program's pack file "Data\data.pak".
QByteArray ReadPakRecord(const TPakLocation& location);
