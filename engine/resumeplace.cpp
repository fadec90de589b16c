#include "engine/resumeplace.h"

#include "story/chapters.h"
#include "story/runtimeerror.h"
#include "story/scenariocommand.h"
#include "story/scenariofile.h"
#include "story/storypath.h"

#include <cstdlib>

std::optional<int> resumeLineIn(const QString &storyFolder, int chapter, const ReadMarks::Place &place)
{
    std::optional<int> found;
    try {
        ScenarioFile file;
        file.open(resolveStoryPath(storyFolder, chapters::fileName(int16_t(chapter))));
        while (!file.atEnd()) {
            const ScenarioCommand command = ScenarioCommand::parse(file.readLine());
            if (command.kind() != ScenarioCommand::Kind::WaitingMessage
                || ReadMarks::keyOf(chapter, command.message().body()) != place.message)
                continue;
            const int line = file.lineNumber();
            if (!found || std::abs(line - place.line) < std::abs(*found - place.line))
                found = line;
            if (line >= place.line)
                break;
        }
    } catch (const RuntimeError &) {
        // A chapter that cannot be read offers no place; reading it reports
        // the fault in its turn.
        return std::nullopt;
    }
    return found;
}
