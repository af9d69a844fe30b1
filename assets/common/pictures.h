// Picture files as the game's loaders read them: JPEG through QImage, 24-bit
// BMP, 32-bit TGA with alpha, and uncompressed A8R8G8B8 DDS (one picture or
// the six faces of a cube map, with or without a mip chain). Each encoder
// returns the file's bytes; the same picture always gives the same bytes.
#pragma once

#include <QByteArray>
#include <QImage>

#include <array>

namespace assets {

QByteArray EncodeJpeg(const QImage& image, int quality = 90);
QByteArray EncodeBmp24(const QImage& image);
QByteArray EncodeTga32(const QImage& image);
QByteArray EncodeDds(const QImage& image, bool mipChain);
// Faces in Direct3D's order: +x, -x, +y, -y, +z, -z; all square, one size.
QByteArray EncodeDdsCube(const std::array<QImage, 6>& faces, bool mipChain);

}  // namespace assets
