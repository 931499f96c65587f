/*
 * Builds a form with one offset field per file and turns what is typed into minutes. Position ties
 * everything together: field i belongs to files[i] and to names_[i], so the two lists must run in
 * the same order. Every text change runs CheckFields, which colours bad fields and sets OK, and
 * Offsets parses the fields anew when asked.
 */
#include "local_times_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "local_time_offset.h"
#include "messages.h"

namespace brisolde {

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString OffsetText(std::int32_t minutes)
{
    // The sign is written apart from the digits, since zero hours could not carry it: -45 gives
    // magnitude 45, hours 0 and minutes 45, so "-00:45". Zero comes out as "+00:00".
    const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

TLocalTimesDialog::TLocalTimesDialog(const QStringList& files, const std::vector<std::string>& names,
                                     const std::vector<std::pair<std::string, std::int32_t>>& offsets, QWidget* parent)
    : QDialog(parent), names_(names)
{
    setObjectName(QStringLiteral("LocalTimesDialog"));
    setWindowTitle(FromUtf8(LocalTimesCaption()));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(FromUtf8(LocalTimesExplanation()), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* form = new QFormLayout;
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setPlaceholderText(QStringLiteral("+HH:MM"));
        // Files beyond the end of names_ get an empty field. If a name occurs twice in the
        // offsets, the later entry wins.
        for (const auto& [name, minutes] : offsets)
            if (static_cast<std::size_t>(i) < names_.size() && name == names_[static_cast<std::size_t>(i)])
                field->setText(OffsetText(minutes));
        // Connected only after the text is filled in: CheckFields uses Buttons, which is still
        // null in this loop.
        connect(field, &QLineEdit::textChanged, this, &TLocalTimesDialog::CheckFields);
        form->addRow(files[i], field);
        Fields << field;
    }
    layout->addLayout(form);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(Buttons);
    // Judges the offsets filled in above and needs Buttons to exist.
    CheckFields();
}

void TLocalTimesDialog::CheckFields()
{
    bool ok = true;
    for (QLineEdit* field : Fields) {
        const QString text = field->text().trimmed();
        // An empty field counts as good, so OK is available even when no offset is given.
        const bool good = text.isEmpty() || ParseUtcOffset(text.toStdString()).has_value();
        field->setStyleSheet(good ? QString() : QStringLiteral("background: #ffd0d0"));
        ok = ok && good;
    }
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

std::vector<std::pair<std::string, std::int32_t>> TLocalTimesDialog::Offsets() const
{
    std::vector<std::pair<std::string, std::int32_t>> offsets;
    // A field that does not parse yields no pair, so the result may be shorter than the list of
    // files; with three fields and the middle one empty, the first and third remain, each under
    // its own name.
    for (qsizetype i = 0; i < Fields.size() && static_cast<std::size_t>(i) < names_.size(); ++i)
        if (const auto minutes = ParseUtcOffset(Fields[i]->text().trimmed().toStdString()))
            offsets.emplace_back(names_[static_cast<std::size_t>(i)], *minutes);
    return offsets;
}

}  // namespace brisolde
