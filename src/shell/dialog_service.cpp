/*
 * Runs the window's modal dialogs with Qt's own classes and translates between "|" filters and
 * Qt's ";;" form. Open and save share RunFileDialog, which builds the dialog from the settings,
 * runs it and returns the chosen paths, with an empty list standing for cancel. The two extension
 * functions read a filter's first pattern, one from each form, and both leave the decision on
 * wildcards to PatternExtension.
 */
#include "dialog_service.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace brisolde {

QString QtFileFilter(const QString& pipeFilter)
{
    if (pipeFilter.isEmpty())
        return {};
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Each step takes a description and the pattern after it. A last description without a pattern
    // is kept as it stands.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        QString patterns = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        // "Logs|*.txt;*.csv" becomes "Logs (*.txt *.csv)", while "Text (*.txt)|*.txt" already
        // shows its pattern and is left alone. The comparison is made after semicolons have become
        // spaces.
        if (patterns.isEmpty() || description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters.append(description);
        else if (description.isEmpty())
            filters.append(QLatin1Char('(') + patterns + QLatin1Char(')'));
        else
            filters.append(description + QLatin1String(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QLatin1String(";;"));
}

namespace {

// The extension of a pattern: "*.wpt" gives "wpt"; wildcards give nothing.
QString PatternExtension(const QString& pattern)
{
    if (!pattern.startsWith(QLatin1String("*.")))
        return {};
    // Everything after the first dot is kept, so "*.tar.gz" gives "tar.gz", while "*.*" leaves "*"
    // and is turned down below.
    const QString extension = pattern.mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return {};
    return extension;
}

// The extension of a Qt filter's first pattern ("PCX5 Files (*.wpt)" gives "wpt").
QString QtFilterExtension(const QString& qtFilter)
{
    // The last pair of parentheses is used because the description may have its own: "Tracks (old)
    // (*.trk)" gives "trk".
    const qsizetype open = qtFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = qtFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return PatternExtension(qtFilter.mid(open + 1, close - open - 1).section(QLatin1Char(' '), 0, 0));
}

// The files chosen; empty when the user cancels. Open takes several files.
QStringList RunFileDialog(QWidget* parent, const FileDialogSettings& settings, bool save)
{
    QFileDialog dialog(parent, settings.Title, settings.InitialDir, QtFileFilter(settings.Filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet; ExistingFiles allows several, but
    // they must exist.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    // Qt's option is worded the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.OverwritePrompt);
    dialog.setDefaultSuffix(settings.DefaultExt);
    if (!settings.FileName.isEmpty())
        dialog.selectFile(settings.FileName);
    if (save) {
        // As the Windows save dialog does: a name typed without an extension
        // takes the chosen file type's extension, or the default one.
        auto followFilter = [&dialog, &settings](const QString& filter) {
            const QString extension = QtFilterExtension(filter);
            // A wildcard type such as "*.*" has no extension to give, so the default one comes
            // back, replacing that of a type chosen earlier.
            dialog.setDefaultSuffix(extension.isEmpty() ? settings.DefaultExt : extension);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
        // filterSelected reports only later choices, so the type selected at the start is applied
        // by hand. The lambda's references stay valid because the dialog runs and ends within this
        // function.
        followFilter(dialog.selectedNameFilter());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

class QtDialogService final : public DialogService {
public:
    QStringList RunOpenDialog(QWidget* parent, const FileDialogSettings& settings) override
    {
        return RunFileDialog(parent, settings, false);
    }

    std::optional<QString> RunSaveDialog(QWidget* parent, const FileDialogSettings& settings) override
    {
        const QStringList files = RunFileDialog(parent, settings, true);
        if (files.isEmpty())
            return std::nullopt;
        // A save dialog in AnyFile mode yields a single name, so the first entry is the whole
        // answer.
        return files.constFirst();
    }

    void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    void ShowError(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
        box.exec();
    }

    bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Question, caption.isEmpty() ? QCoreApplication::applicationName() : caption,
                        text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        // Any result other than Yes counts as no, including closing the box without choosing.
        return box.exec() == QMessageBox::Yes;
    }

    void ShowModal(QDialog& dialog) override { dialog.exec(); }
};

}  // namespace

QString FilterExtension(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    // Without a "|" there is a description at most, and no pattern to take an extension from.
    if (parts.size() < 2)
        return {};
    return PatternExtension(parts.at(1).section(QLatin1Char(';'), 0, 0).trimmed());
}

std::unique_ptr<DialogService> MakeQtDialogService()
{
    return std::make_unique<QtDialogService>();
}

}  // namespace brisolde
