// The text of PGN bytes read from a file or a network.
#pragma once

#include <QByteArray>
#include <QString>

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped),
// Windows-1252 otherwise. PGN text is written as UTF-8.
QString DecodePGNBytes(const QByteArray& bytes);
