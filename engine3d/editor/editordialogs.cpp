/*
 * Runs file-open dialogs through a replaceable service. Execute hands itself to the installed
 * service, or to the static Qt one when none is set, and takes over the path only on success, so a
 * cancelled run keeps the earlier choice. That choice is also where the Qt dialog starts next
 * time.
 */
#include "engine3d/editor/editordialogs.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace {

class TQtDialogs final : public TEditorDialogService {
public:
    bool OpenFile(QWidget* parent, const TOpenDialog& dialog, std::string& file) override {
        const QString chosen = QFileDialog::getOpenFileName(
            parent, QString::fromStdString(dialog.Name), QString::fromStdString(dialog.FileName),
            QString::fromStdString(QtNameFilters(dialog.Filter)));
        if (chosen.isEmpty()) return false;
        file = chosen.toStdString();
        return true;
    }
};

TQtDialogs QtDialogs;
TEditorDialogService* Service = nullptr;

}  // namespace

bool TOpenDialog::Execute(QWidget* parent) {
    std::string file;
    if (!EditorDialogService().OpenFile(parent, *this, file)) return false;
    FileName = file;
    return true;
}

void SetEditorDialogService(TEditorDialogService* service) {
    Service = service;
}

TEditorDialogService& EditorDialogService() {
    return Service ? *Service : QtDialogs;
}

std::string QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are read in pairs, so a last text without patterns is dropped. "X-File (*.x)|*.x"
    // loses its bracket and comes out as "X-File (*.x)" again.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString text = parts[i];
        // The text often repeats the patterns in brackets already.
        const qsizetype bracket = text.indexOf('(');
        if (bracket >= 0) text = text.left(bracket).trimmed();
        filters << text + " (" + patterns + ")";
    }
    return filters.join(";;").toStdString();
}
