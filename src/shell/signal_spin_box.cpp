/*
 * Lets a cleared box or the special text stand for the minimum. Typed strips the decoration, the
 * two tests judge what is left, and the overrides leave other input to QSpinBox.
 */
#include "signal_spin_box.h"

namespace brisolde {

QString SignalSpinBox::Typed(const QString& input) const
{
    // Prefix and suffix are trimmed too, so they still match once the user has deleted the space
    // beside the number.
    QString typed = input.trimmed();
    const QString prefixText = prefix().trimmed();
    const QString suffixText = suffix().trimmed();
    if (!prefixText.isEmpty() && typed.startsWith(prefixText, Qt::CaseInsensitive))
        typed.remove(0, prefixText.size());
    if (!suffixText.isEmpty() && typed.endsWith(suffixText, Qt::CaseInsensitive))
        typed.chop(suffixText.size());
    return typed.trimmed();
}

bool SignalSpinBox::MeansMinimum(const QString& input) const
{
    const QString typed = Typed(input);
    return typed.isEmpty() || (!specialValueText().isEmpty() && typed.compare(specialValueText(), Qt::CaseInsensitive) == 0);
}

bool SignalSpinBox::StartsSpecialText(const QString& input) const
{
    const QString typed = Typed(input);
    return !typed.isEmpty() && specialValueText().startsWith(typed, Qt::CaseInsensitive);
}

QValidator::State SignalSpinBox::validate(QString& input, int& pos) const
{
    // Must come before the next test: the complete special text also starts itself and would stay
    // Intermediate.
    if (MeansMinimum(input))
        return QValidator::Acceptable;
    if (StartsSpecialText(input))
        return QValidator::Intermediate;
    return QSpinBox::validate(input, pos);
}

int SignalSpinBox::valueFromText(const QString& text) const
{
    if (MeansMinimum(text))
        return minimum();
    return QSpinBox::valueFromText(text);
}

void SignalSpinBox::fixup(QString& input) const
{
    if (StartsSpecialText(input)) {
        // Completes a beginning, "an" to "any", which valueFromText then reads as the minimum.
        input = specialValueText();
        return;
    }
    QSpinBox::fixup(input);
}

}  // namespace brisolde
