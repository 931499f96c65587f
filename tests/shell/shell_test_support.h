#pragma once

// Shared by the widget tests: a scripted dialog layer, a private settings
// folder and the test surveys.

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

#include "dialog_service.h"
#include "map_view.h"
#include "sdi_main.h"
#include "settings_store.h"

namespace shelltest {

// The child of `parent` named `name`, of type T. When there is none, the
// running test fails at the caller's line; Qt Test has no way to leave the
// test function from here, so an exception ends the run there.
template<class T>
T* Child(QObject& parent, const char* name, std::source_location where = std::source_location::current())
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!QTest::qVerify(child != nullptr, name, "no child of that name and type", where.file_name(),
                        static_cast<int>(where.line())))
        throw std::runtime_error(std::string("no child named ") + name);
    return child;
}

// The window's access points, in the list's order, and its map.
inline brisolde::SelectorModel* SelectorItemsOf(QObject& form,
                                                std::source_location where = std::source_location::current())
{
    return Child<brisolde::SelectorModel>(form, "SelectorItems", where);
}
inline brisolde::MapView* MapOf(QObject& form, std::source_location where = std::source_location::current())
{
    return Child<brisolde::MapView>(form, "MapView", where);
}

// Answers the window's dialogs from a script and records what it was asked.
class FakeDialogs final : public brisolde::DialogService {
public:
    struct Message {
        QString Text;
        QString Caption;  // empty for the standard error box
        bool IsError = false;
    };

    std::deque<QStringList> OpenAnswers;              // empty: the user cancels
    std::deque<std::optional<QString>> SaveAnswers;  // nothing: the user cancels
    std::deque<bool> ConfirmAnswers;                  // empty: the user says No
    QList<brisolde::FileDialogSettings> OpenCalls;
    QList<brisolde::FileDialogSettings> SaveCalls;
    QList<Message> Messages;
    std::deque<bool> YesNoAnswers;  // empty: No, the default
    QList<Message> Questions;
    QList<QDialog*> ModalDialogs;
    std::function<void(QDialog&)> OnModal;  // plays the user's part while a dialog is up

    QStringList RunOpenDialog(QWidget*, const brisolde::FileDialogSettings& settings) override
    {
        OpenCalls.append(settings);
        if (OpenAnswers.empty())
            return {};
        const QStringList answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }

    std::optional<QString> RunSaveDialog(QWidget*, const brisolde::FileDialogSettings& settings) override
    {
        SaveCalls.append(settings);
        return Next(SaveAnswers);
    }

    void ShowMessage(QWidget*, const QString& text, const QString& caption) override
    {
        Messages.append({text, caption, false});
    }

    void ShowError(QWidget*, const QString& text) override { Messages.append({text, QString(), true}); }

    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override
    {
        Questions.append({text, caption, false});
        if (YesNoAnswers.empty())
            return false;
        const bool answer = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return answer;
    }

    void ShowModal(QDialog& dialog) override
    {
        ModalDialogs.append(&dialog);
        if (OnModal)
            OnModal(dialog);
    }

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return std::nullopt;
        }
        const QString answer = *answers.front();
        answers.pop_front();
        return answer;
    }
};

// Sends every settings store of this process to a temporary folder. Make it
// before the first window.
class TemporarySettings {
public:
    TemporarySettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        UsePath(dir_.path());
    }

    static void UsePath(const QString& path) { brisolde::RedirectSettings(path); }

    QString Path() const { return dir_.path(); }

    // Forgets every stored value: the next window starts as on a first start.
    static void Clear()
    {
        const std::unique_ptr<QSettings> opened = brisolde::OpenSettingsStore();
        QSettings& store = *opened;
        store.clear();
        store.sync();
    }

private:
    QTemporaryDir dir_;
};

inline QString TestSurvey(const QString& name)
{
    return QStringLiteral(BRISOLDE_TEST_DATA "/shell/") + name;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The user picks an output format (by its value) with the keyboard on the
// closed box.
inline void ChooseOutputFormat(brisolde::TSDIAppForm& form, int format)
{
    QComboBox* box = Child<QComboBox>(form, "OutputTypeBox");
    const int item = box->findData(format);
    QVERIFY(item >= 0);
    while (box->currentIndex() > item)
        QTest::keyClick(box, Qt::Key_Up);
    while (box->currentIndex() < item)
        QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace shelltest
