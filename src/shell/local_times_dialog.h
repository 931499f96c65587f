#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QLineEdit;

namespace brisolde {

// File > "Local time offsets...": for each open survey, how far ahead of UTC
// the clock that wrote its local times was ("+HH:MM"; empty: not known).
// OK waits until every offset typed is one.
class TLocalTimesDialog : public QDialog {
    Q_OBJECT

public:
    // `files` as the window names them, `names` as the survey holds them.
    TLocalTimesDialog(const QStringList& files, const std::vector<std::string>& names,
                      const std::vector<std::pair<std::string, std::int32_t>>& offsets, QWidget* parent = nullptr);

    // The offsets given, by the survey's name of each file.
    std::vector<std::pair<std::string, std::int32_t>> Offsets() const;

    QList<QLineEdit*> Fields;
    QDialogButtonBox* Buttons = nullptr;

private:
    void CheckFields();
    std::vector<std::string> names_;
};

// "+07:00" for 420, "-05:30" for -330.
QString OffsetText(std::int32_t minutes);

}  // namespace brisolde
