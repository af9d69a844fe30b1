// libFuzzer target: any bytes as a PGN game through the reader, the layout,
// the navigation and the writer, and the written text read again.
#include <QApplication>
#include <cstddef>
#include <cstdint>

#include "chess/notation/notation.h"

namespace {
TNotation* notation = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "pgn_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  notation = new TNotation;
  notation->SetBounds(0, 0, 300, 400);
  notation->SetEnglish(true);
  notation->ChooserHook = [](const QString&, const QStringList& entries) {
    return static_cast<int>(entries.size()) - 1;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString text = DecodePGNBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  notation->LoadPGN(text);
  notation->StepForward();
  notation->StepForward();
  notation->JumpForward();
  notation->StepForward();
  notation->GotoEnd();
  notation->JumpBack();
  notation->StepBack();
  QString written;
  notation->GetPGNText(written);
  notation->LoadPGN(written);
  return 0;
}
