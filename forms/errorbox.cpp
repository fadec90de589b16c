/*
 * Shows an error report in a form that wraps well and copies it in its original form. The
 * constructor hands the box the text with joiners added and keeps the untouched report in
 * m_report, which the copy key puts on the clipboard.
 */
#include "forms/errorbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

constexpr QChar kWordJoiner(0x2060);

} // namespace

QString wrappedOnlyAfterSlashes(const QString &text)
{
    QString shown;
    // At most one joiner follows each character, so twice the length is always enough.
    shown.reserve(text.size() * 2);
    qsizetype wordStart = 0;
    while (wordStart < text.size()) {
        qsizetype wordEnd = wordStart;
        while (wordEnd < text.size() && !text[wordEnd].isSpace())
            ++wordEnd;
        const QStringView word = QStringView(text).mid(wordStart, wordEnd - wordStart);
        if (word.contains(u'/')) {
            for (qsizetype i = 0; i < word.size(); ++i) {
                shown += word[i];
                // "a-b/c" gets a joiner after "a", "-" and "b", but none after "/" or the final
                // "c".
                if (i + 1 < word.size() && word[i] != u'/')
                    shown += kWordJoiner;
            }
        } else {
            shown += word;
        }
        // The blank or line end after the word, as it is.
        if (wordEnd < text.size())
            shown += text[wordEnd];
        // Steps over one blank only; a second one in a row makes an empty word and is copied in
        // the next round.
        wordStart = wordEnd + 1;
    }
    return shown;
}

ErrorBox::ErrorBox(const QString &report, QWidget *parent)
    : QMessageBox(
        QMessageBox::Critical, QStringLiteral("Veldrana"), wrappedOnlyAfterSlashes(report), QMessageBox::Ok, parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("errorBox"));
}

void ErrorBox::keyPressEvent(QKeyEvent *event)
{
    // The box's own copy would carry the word joiners into a terminal.
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(m_report);
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}
