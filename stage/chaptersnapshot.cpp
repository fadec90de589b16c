#include "stage/chaptersnapshot.h"

#include "forms/clickablelabel.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

#include <algorithm>

namespace {

std::vector<Surface *> stageSurfaces(Stage &stage)
{
    std::vector<Surface *> surfaces { &stage.main(), &stage.back(), &stage.view(), &stage.work() };
    for (int slot = 0; slot < Stage::kCharacterBuffers; ++slot)
        surfaces.push_back(&stage.characterBuffer(slot));
    return surfaces;
}

} // namespace

void ChapterSnapshot::capture(const ProgramState &programState, Stage &stage, MessageWindow *messageWindow)
{
    m_charaIds = programState.characterIds;
    m_charaCount = programState.lastCharacterSlot;
    m_surfaces.clear();
    for (const Surface *surface : stageSurfaces(stage))
        m_surfaces.push_back(*surface);
    m_pendingColumns = stage.pendingColumns();
    if (messageWindow) {
        const ClickableLabel &caption = messageWindow->chapterCaption();
        m_captionShown = !caption.isHidden();
        m_captionText = caption.text();
        m_captionFont = caption.font();
    }
    m_captured = true;
}

bool ChapterSnapshot::restore(ProgramState &programState, Stage &stage, MessageWindow *messageWindow) const
{
    if (!m_captured)
        return false;
    programState.characterIds = m_charaIds;
    programState.lastCharacterSlot = m_charaCount;
    const std::vector<Surface *> surfaces = stageSurfaces(stage);
    for (size_t i = 0; i < surfaces.size() && i < m_surfaces.size(); ++i)
        *surfaces[i] = m_surfaces[i];
    stage.setPendingColumns(m_pendingColumns);
    if (messageWindow) {
        ClickableLabel &caption = messageWindow->chapterCaption();
        caption.setText(m_captionText);
        caption.setFont(m_captionFont);
        caption.setVisible(m_captionShown);
    }
    return true;
}

void ChapterSnapshot::collectImages(std::vector<QImage> &images) const
{
    const auto add = [&images](const QImage &image) {
        const bool known = std::any_of(images.begin(), images.end(),
            [&image](const QImage &held) { return held.constBits() == image.constBits(); });
        if (!known && !image.isNull())
            images.push_back(image);
    };
    for (const Surface &surface : m_surfaces)
        add(surface.image());
    for (const std::optional<Stage::PendingColumn> &pending : m_pendingColumns) {
        if (pending)
            add(pending->picture.image());
    }
}
