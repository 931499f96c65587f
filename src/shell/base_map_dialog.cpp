/*
 * Edits a tile URL and its credit in two text boxes. A change to the URL runs UpdateOkButton,
 * which works on the same trimmed text that UrlTemplate returns, so what is checked is what the
 * caller gets.
 */
#include "base_map_dialog.h"

#include <QPushButton>

#include "tile_source.h"

namespace brisolde {

TBaseMapDialog::TBaseMapDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    connect(ui.ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.TileUrlBox, &QLineEdit::textChanged, this, &TBaseMapDialog::UpdateOkButton);
    // No textChanged has arrived yet, so the button's first state is set by hand.
    UpdateOkButton();
}

void TBaseMapDialog::SetBaseMap(const QString& urlTemplate, const QString& attribution)
{
    ui.TileUrlBox->setText(urlTemplate);
    ui.AttributionBox->setText(attribution);
}

QString TBaseMapDialog::UrlTemplate() const
{
    return ui.TileUrlBox->text().trimmed();
}

QString TBaseMapDialog::Attribution() const
{
    const QString attribution = ui.AttributionBox->text().trimmed();
    // A typed credit wins, and an empty one stays empty for other URLs.
    if (attribution.isEmpty() && UrlTemplate() == QLatin1String(kOpenStreetMapTileUrl))
        return QString::fromUtf8(kOpenStreetMapAttribution);
    return attribution;
}

void TBaseMapDialog::UpdateOkButton()
{
    const QString url = UrlTemplate();
    ui.ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(url.isEmpty() || TileSource::IsUsableUrlTemplate(url));
}

}  // namespace brisolde
