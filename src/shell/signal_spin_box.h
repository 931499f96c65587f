#pragma once

#include <QSpinBox>
#include <QString>

namespace brisolde {

// The "Stronger than" box: a dBm value, or at its minimum the special text
// ("any"). Clearing the box or typing that text (in any letter case) gives
// the minimum back, as the arrows do.
class SignalSpinBox final : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;

private:
    // The typed part of `input`, without the prefix, the suffix and spaces.
    QString Typed(const QString& input) const;
    // Empty or the special text: the minimum.
    bool MeansMinimum(const QString& input) const;
    // The start of the special text, on its way there.
    bool StartsSpecialText(const QString& input) const;
};

}  // namespace brisolde
