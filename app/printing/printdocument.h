// The printing module's file and its one function: prints the document on
// the default printer without a dialog, false when there is no printer.
#pragma once

class QTextDocument;

inline constexpr char kPrintModule[] = "libredude_print.so";
inline constexpr char kPrintFunction[] = "RedudePrintDocument";
using PrintDocumentFunction = bool (*)(QTextDocument& document);
