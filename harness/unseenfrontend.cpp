/*
 * Sets up a stage that only loads, its pictures fetched through a cache that is either the
 * object's own or the caller's.
 */
#include "harness/unseenfrontend.h"

#include "program/program.h"

// Only a reference is passed on; m_ownPictures is built before the stage that loads through it.
UnseenFrontEnd::UnseenFrontEnd(Program &program)
    : UnseenFrontEnd(program, m_ownPictures)
{
}

UnseenFrontEnd::UnseenFrontEnd(Program &program, PictureCache &pictures)
    : m_pictures(pictures)
    , m_frame(QSize(Stage::kWidth, Stage::kHeight), Qt::black)
    , m_stage(program.programState, program.transparentDrawing, program.services.storyFolder, m_frame,
          Stage::Drawing::LoadOnly, [this](const QString &path) { return m_pictures.load(path); })
    , m_dialogs(program)
{
}
