// music_generator music --out PROGRAM_DIR --manifest FILE [--made FILE]:
// writes the pieces into PROGRAM_DIR/Music/ as Standard MIDI files.
#include <QByteArray>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "assets/common/generator.h"
#include "assets/music/pieces.h"

int main(int argc, char** argv) {
    return assets::RunGenerator(
        argc, argv, {{"music", [](assets::Output& out) {
                          for (const music::Piece& piece : music::Pieces()) {
                              std::vector<std::uint8_t> bytes;
                              // The piece is composed here, not when the list is built, so a
                              // notation error surfaces as an exception that can be reported with
                              // the piece's file name.
                              try {
                                  bytes = piece.make().Bytes();
                              } catch (const std::exception& e) {
                                  std::fprintf(stderr, "music: %s: %s\n", piece.name, e.what());
                                  return false;
                              }
                              // This constructor copies the bytes, so the array does not depend on
                              // the vector's lifetime.
                              const QByteArray file(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
                              // The first failure ends the run; pieces handed to the output before
                              // it are not taken back.
                              if (!out.Write(std::string("Music/") + piece.name, file))
                                  return false;
                          }
                          return true;
                      }}});
}
