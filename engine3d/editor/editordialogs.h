// The editor's file-open dialogs and the service that runs them: Qt's file
// dialog in the program, a scripted one in tests.
#pragma once

#include <string>

class QWidget;

// One file-open dialog of the window: its title, its filter in the
// "Text|*.a;*.b|..." form, and the file last chosen.
struct TOpenDialog {
    std::string Name;
    std::string Filter;
    std::string FileName;
    // Asks the service; True and FileName set when a file was chosen.
    bool Execute(QWidget* parent = nullptr);
};

class TEditorDialogService {
public:
    virtual ~TEditorDialogService() = default;
    // True with File set when the user chose one; False when cancelled.
    virtual bool OpenFile(QWidget* parent, const TOpenDialog& dialog, std::string& file) = 0;
};

// Null restores Qt's file dialog; the caller keeps ownership.
void SetEditorDialogService(TEditorDialogService* service);
TEditorDialogService& EditorDialogService();

// "Text|*.a;*.b|Other|*.c" as Qt's name filters "Text (*.a *.b)", "Other (*.c)".
std::string QtNameFilters(const std::string& filter);
