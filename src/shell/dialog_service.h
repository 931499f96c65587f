#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace brisolde {

// What a file dialog is set up with. Filters are kept in the
// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" form: description and
// pattern alternate, separated by "|".
struct FileDialogSettings {
    QString Title;
    QString Filter;
    QString DefaultExt;  // without the dot; added to a name typed without one
    QString InitialDir;
    QString FileName;  // a full path the dialog suggests; empty for none
    bool OverwritePrompt = false;
};

// The modal dialogs and message boxes of the window. The program uses the Qt
// ones (MakeQtDialogService); tests answer them from a script.
class DialogService {
public:
    virtual ~DialogService() = default;

    // The chosen files' full paths, in the order the dialog hands them over;
    // empty when the user cancels.
    virtual QStringList RunOpenDialog(QWidget* parent, const FileDialogSettings& settings) = 0;
    // The chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> RunSaveDialog(QWidget* parent, const FileDialogSettings& settings) = 0;

    // A message box with one OK button and no icon.
    virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;

    // The application's standard error box, for failed file operations.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;

    // A question with Yes and No, No the default; true for Yes. Without a
    // caption the box is titled with the program's name.
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption = QString()) = 0;

    // Shows a dialog modally and returns when it has closed.
    virtual void ShowModal(QDialog& dialog) = 0;
};

std::unique_ptr<DialogService> MakeQtDialogService();

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" becomes
// "Text Files (*.txt);;All Files (*.*)"; a description that does not name its
// patterns gets them appended in parentheses.
QString QtFileFilter(const QString& pipeFilter);

// The extension of a "|" filter's first pattern ("PCX5 Files (*.wpt)|*.wpt|..."
// gives "wpt"); empty when that pattern is a wildcard such as "*.*".
QString FilterExtension(const QString& pipeFilter);

}  // namespace brisolde
