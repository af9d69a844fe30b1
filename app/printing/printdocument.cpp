/*
 * Prints without asking; C linkage keeps the exported name plain, so that it can be looked up by
 * kPrintFunction.
 */
#include "app/printing/printdocument.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

extern "C" bool RedudePrintDocument(QTextDocument& document) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return false;
    QPrinter printer(info);
    document.print(&printer);
    return true;
}
