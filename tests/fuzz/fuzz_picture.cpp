// Picture bytes through the loader and the transparent drawing: a picture
// or the invalid-picture error, nothing else.
#include "forms/surface.h"
#include "fuzzsupport.h"
#include "media/picture.h"
#include "stage/transparentdrawing.h"

#include <cstdint>
#include <cstdlib>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 1 << 20)
        return 0;
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Picture picture;
    try {
        picture = loadPictureData(bytes);
    } catch (const RuntimeError &error) {
        if (error.kind() != ErrorKind::InvalidPicture)
            std::abort();
        return 0;
    }
    if (picture.isEmpty() || picture.naturalSize().isEmpty())
        std::abort();
    TransparentDrawing effect;
    effect.maskColor = 0x8000FF;
    Surface work(QSize(600, 400), Qt::black);
    effect.drawTransparent(work, 0, 0, 600, 400, picture);
    effect.drawTransparent(work, 400, 0, -200, 400, picture);
    effect.drawTransparent(work, 200, 0, 200, 400, picture);
    effect.drawTransparent(work, -50, -50, 7, 3, picture);
    return 0;
}
