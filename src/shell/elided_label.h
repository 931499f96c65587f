#pragma once

#include <QFrame>
#include <QString>

namespace brisolde {

// A one-line text that never asks for more room than its window has: where
// it is narrower than the text, the middle gives way to an ellipsis, and the
// whole text is its tool tip.
class ElidedLabel final : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // What is painted at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace brisolde
