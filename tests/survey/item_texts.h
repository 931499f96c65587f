#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include "selector_list.h"

// The texts of the list's items, in order.
inline QByteArrayList ItemTexts(const brisolde::SelectorList& list)
{
    QByteArrayList texts;
    for (const brisolde::SelectorItem& item : list)
        texts << QByteArray::fromStdString(item.Text);
    return texts;
}
