#include "settings/windowzoom.h"

#include "forms/zoomhost.h"
#include "settings/settingsstore.h"

int windowZoomFor(std::optional<int> requested, SettingsStore &store)
{
    if (requested) {
        store.write(settingskeys::kWindowZoom, QString::number(*requested));
        return *requested;
    }
    bool ok = false;
    const int remembered = store.read(settingskeys::kWindowZoom, QStringLiteral("1")).trimmed().toInt(&ok);
    return ok && remembered >= 1 && remembered <= ZoomHost::kMaxZoom ? remembered : 1;
}
