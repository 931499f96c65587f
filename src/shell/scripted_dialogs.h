#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <utility>

#include "dialog_service.h"

namespace brisolde {

// A dialog layer for the tools that drive the window without a user: Open
// always chooses the same surveys, Save is cancelled, questions are answered
// No, and messages go to standard error.
class OpenOnlyDialogs final : public DialogService {
public:
    explicit OpenOnlyDialogs(QStringList surveys) : surveys_(std::move(surveys)) {}

    QStringList RunOpenDialog(QWidget*, const FileDialogSettings&) override { return surveys_; }
    std::optional<QString> RunSaveDialog(QWidget*, const FileDialogSettings&) override { return std::nullopt; }
    void ShowMessage(QWidget*, const QString& text, const QString&) override { Report(text); }
    void ShowError(QWidget*, const QString& text) override { Report(text); }
    bool AskYesNo(QWidget*, const QString& text, const QString&) override
    {
        Report(text);
        return false;
    }
    void ShowModal(QDialog&) override {}

private:
    static void Report(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
    QStringList surveys_;
};

}  // namespace brisolde
