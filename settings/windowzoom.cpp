#include "settings/windowzoom.h"

#include "forms/zoomhost.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"

int windowZoomFor(std::optional<int> requested, SettingsStore &store)
{
    if (requested) {
        store.write(settingskeys::kWindowZoom, QString::number(*requested));
        return *requested;
    }
    bool ok = false;
    const QString text = store.read(settingskeys::kWindowZoom, QStringLiteral("1"));
    const int remembered = text.trimmed().toInt(&ok);
    if (ok && remembered >= 1 && remembered <= ZoomHost::kMaxZoom)
        return remembered;
    reportIgnoredSetting(settingskeys::kWindowZoom, text, 1);
    return 1;
}
