#pragma once

#include <QString>

#include <cstdio>
#include <optional>

#include "dialog_service.h"

namespace brisolde {

// A dialog layer for the tools that drive the window without a user: Open
// always chooses one survey, Save is cancelled, and messages go to standard
// error.
class OpenOnlyDialogs final : public DialogService {
public:
    explicit OpenOnlyDialogs(QString survey) : survey_(std::move(survey)) {}

    std::optional<QString> RunOpenDialog(QWidget*, const FileDialogSettings&) override { return survey_; }
    std::optional<QString> RunSaveDialog(QWidget*, const FileDialogSettings&) override { return std::nullopt; }
    void ShowMessage(QWidget*, const QString& text, const QString&) override { Report(text); }
    void ShowError(QWidget*, const QString& text) override { Report(text); }
    void ShowModal(QDialog&) override {}

private:
    static void Report(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
    QString survey_;
};

}  // namespace brisolde
