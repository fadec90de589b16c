#pragma once

#include <QMessageBox>

// The box that shows a run-time error's report before the program ends. A
// long path is wrapped only after a "/", never inside a file or folder name
// (the line breaker would otherwise break after a "-" or a "."), and Ctrl+C
// copies the report as it is.
class ErrorBox : public QMessageBox {
    Q_OBJECT
public:
    explicit ErrorBox(const QString &report, QWidget *parent = nullptr);

    const QString &report() const { return m_report; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_report;
};

// The text with a word joiner between the characters of every word that
// holds a "/", but after each "/": such a word can be wrapped only there.
QString wrappedOnlyAfterSlashes(const QString &text);
